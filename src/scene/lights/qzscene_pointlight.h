#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"
#include "renderer/qzrenderer_resource.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzcamera;
class qzgraphics;
struct graphics_pointlight_record;

// One point light of a placed model: its ID from the scene's object pool, the visual node that carries it, its
// sprite texture and the occlusion query that decides whether its flare shows. The scene keeps these while a
// point-light renderer exists and removes them by ID with their model; render thread.
struct qzscene_pointlight
{
    static constexpr double kMinBrightness = 0.00001; // colour alpha below which a light is neither tested nor drawn

    // Loads the colour texture and, only when it loaded, makes the query. An entry without either keeps its ID
    // (so its model still removes it) but is never updated or drawn.
    qzscene_pointlight(int32_t lightId, qzgraphics* lightNode);
    qzscene_pointlight(qzscene_pointlight&&) noexcept = default;
    qzscene_pointlight& operator=(qzscene_pointlight&&) noexcept = default;
    ~qzscene_pointlight();

    // Drops the query and the texture; the entry is unusable afterwards.
    void Release();
    // False when the texture or the query is missing.
    bool IsUsable() const;

    // Asks the node for this view's light (exposure X: the scene's point-light exposure) and applies it. True
    // when the light is in view, so that its occlusion sphere is to be drawn.
    bool Update(qzcamera& camera, double exposure);
    // The part of Update after the node: takes the record's colour and sizes and the node's world matrix, tests
    // frustum and view distance, and folds a delivered query result into the visibility.
    bool Apply(const graphics_pointlight_record& light, const qzmatrix4d& world, qzcamera& camera);

    // Where the occlusion sphere's radius follows the distance: 0.001 × distance × window width, so it keeps a
    // small size on screen, but never below the light's min_size.
    static double ComputeOcclusionRadius(double distance, double windowWidth, double minSize);

    int32_t id = -1;
    qzmatrix4d transform; // the node's world matrix of the last update; the translation is the light's position
    uint8_t draw_flare = 0;
    uint8_t in_view = 0;
    uint8_t enabled = 1;        // 0: never drawn (its model is hidden)
    qzgraphics* node = nullptr; // not owned; the model's
    qztexture_ref colour_texture;
    double size = 0.0;                     // m, half extent of the test box and the quad's size
    double min_size = 0.0;                 // m, smallest radius of the occlusion sphere
    qzvector4d colour{1.0, 1.0, 1.0, 1.0}; // alpha is the brightness
    std::unique_ptr<qzrenderer_resource> query;
    float visibility = 0.0f; // smoothed share of passed queries
    uint8_t occluded = 0;
};
