#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_resource.h"
#include "xgl/shaders/object/qzxglshader_flare.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>
#include <memory>

class qzcamera;
class qzrenderer_state;

// The sun's lens flare: a glow at the sun and a row of additive elements along the line from the sun through the
// centre of the view, faded in and out as an occlusion query on a small quad at the sun says whether the sun is
// hidden. The query is never waited for: a busy one is not reissued and an unready result keeps the last answer.
// Made once by the scene's sky set-up and owned by the scene; render thread only.
class qzscene_sunblend
{
public:
    static constexpr int32_t kMaxElements = 16;      // "texture/sb_flare00_color" .. "sb_flare15_color"
    static constexpr double kSunDistance = 100000.0; // m, where the occlusion quad stands
    static constexpr double kOcclusionSize = 5000.0; // m across, at the sun distance
    static constexpr double kElementDistance = 10.0; // m, where the elements' line runs
    static constexpr double kElementSize = 15.0;     // m across for an element of relative size 1
    static constexpr double kFadeRate = 4.0;         // per s: a quarter of a second from hidden to full
    static constexpr double kMinIntensity = 0.01;    // below it nothing is drawn and no query runs

    qzscene_sunblend() = default;
    qzscene_sunblend(const qzscene_sunblend&) = delete;
    qzscene_sunblend& operator=(const qzscene_sunblend&) = delete;

    // Loads the occlusion texture, the query, the shader, the quad "flare_vb" and the element textures that
    // exist. False when the flare cannot be used: no "texture/sb_oc_color", no query or no shader.
    bool Init(qzrenderer_state* ctx);
    // One view: polls the last query, moves the fade by ±kFadeRate × frameTime (s), draws the elements while the
    // fade is above 0.001, and issues a new query when the sun is in the camera's frustum and the last query has
    // delivered. sunDirection: unit, toward the sun. Nothing at all below kMinIntensity.
    void Draw(qzrenderer_state* ctx, qzcamera& camera, const qzvector3d& sunDirection, double frameTime,
              bool allElements);
    // The elements, additive and without depth test; only element 0 (the glow at the sun) without allElements.
    void DrawElements(qzrenderer_state* ctx, const qzcamera& camera, const qzvector3d& sunDirection, bool allElements);

    // Where element index of count lies on the line from the view centre (0) to the sun (1): equal steps of
    // 2 / count from the sun, continuing past the centre.
    static double GetElementWeight(int32_t index, int32_t count);

    // Fields in the order the flare keeps them.
    double fade = 0.0; // 0 .. 1, visibility of the flare
    qzlist<qztexture_ref> element_textures;
    qzlist<double> element_sizes; // relative to the first element found
    qztexture_ref occlusion_texture;
    qzrenderer_mesh quad; // "flare_vb", corners ±0.5, a triangle strip
    qzxglshader_flare shader;
    double intensity = 1.0;  // 0 .. 1, set by the frame before each view
    uint8_t sun_visible = 0; // answer of the last query that delivered
    std::unique_ptr<qzrenderer_resource> occlusion_query;
};
