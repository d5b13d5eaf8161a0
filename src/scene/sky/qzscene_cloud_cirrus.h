#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzrenderer_mesh.h"
#include "xgl/shaders/sky/qzxglshader_sky_cloud_cirrus.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

class qzcamera;
class qzrenderer_state;

// The cirrus layer: a slightly curved sheet of 300 km by 300 km that stays centred on the viewer at the layer's
// height, its texture scrolled against the viewer's horizontal motion so that the clouds stay put over the ground.
// Made by the scene's cloud update, drawn by its cloud step; render thread only.
class qzscene_cloud_cirrus
{
public:
    static constexpr int32_t kGridSide = 50;                   // vertices along each side
    static constexpr double kSheetSize = 300000.0;             // m across
    static constexpr double kEarthDrop = 7.848055369600244e-8; // per m²: how far the ground falls away with distance
    static constexpr uint32_t kRestartIndex = 0xFFFFFFFFu;

    qzscene_cloud_cirrus() = default;
    qzscene_cloud_cirrus(const qzscene_cloud_cirrus&) = delete;
    qzscene_cloud_cirrus& operator=(const qzscene_cloud_cirrus&) = delete;

    // Destroys the object in the slot, if any, and puts a new empty one there.
    static void Create(qzscene_cloud_cirrus*& slot);
    // Destroys the object in the slot (shader, texture, mesh, then the object) and clears the slot.
    static void Destroy(qzscene_cloud_cirrus*& slot);
    // Logs the message as an error under "qzscene_cloud_cirrus".
    static void LogError(const char* message);

    // Loads the shader and the texture "clouds/cloud_cirrus" and makes the sheet's mesh "clouds_cirrus"; false,
    // logged, without the shader or the texture.
    bool Init(qzrenderer_state* ctx, double layerDensity, double layerHeight);
    // The sheet into the current render pass at the layer's height over the camera: scrolls the texture by the
    // camera's horizontal motion since the last draw, then draws blended over what is there without writing depth.
    // intoImage: the pass is a cloud image cleared to transparent, whose alpha gathers the coverage.
    void Draw(qzrenderer_state* ctx, const qzcamera& camera, const qzvector3d& colour, bool intoImage = false);

    // The sheet's vertices (x, y, z, u, v, fade; row by row from the south-west corner) and its triangle strips,
    // one per row of quads, each followed by a restart index or, without restart, by its last index and the next
    // strip's first (degenerate triangles between the strips).
    static void BuildGrid(bool primitiveRestart, qzlist<float>& vertices, qzlist<uint32_t>& indices);
    // The texture offset after the viewer moved to (x, y): each part moved by the motion over the sheet's size
    // and reduced to its fractional part (toward zero, so a negative offset stays negative).
    void Scroll(double x, double y);
    // The sheet's model-view: the view's rotation after a lift to the layer's height above the camera.
    qzmatrix4d ComputeModelview(const qzcamera& camera) const;

    qzrenderer_mesh mesh; // "clouds_cirrus"
    qztexture_ref texture;
    qzxglshader_sky_cloud_cirrus shader;
    qzvector2d texture_offset; // each in (-1, 1)
    qzvector2d last_position;  // m, the viewer's x and y at the previous draw
    double density = 0.0;
    double height = 0.0; // m
};
