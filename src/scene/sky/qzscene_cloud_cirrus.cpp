/*
 * Draws the cirrus layer as one large textured sheet that stays centred on the viewer and sags
 * with distance. Init loads the shader and texture and uploads the grid from BuildGrid; it must
 * succeed before Draw is of use. On each draw the sheet moves with the camera while Scroll shifts
 * the texture coordinates by the distance travelled, so the clouds appear fixed to the world.
 * Create and Destroy manage the object through the caller's slot.
 */
#include "scene/sky/qzscene_cloud_cirrus.h"

#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "renderer/qzxglvertexformat.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint8_t kCirrusTriangleStrip = 2;
constexpr uint8_t kCirrusCullNone = 0;
constexpr uint8_t kCirrusDepthDefault = 0;
// Room for a grid of 50 by 50 vertices with 6 floats each.
constexpr uint32_t kCirrusFloatsReserved = 15000;
// Room for 49 strips of 102 indices: 100 for the two rows and 2 to join the next strip.
constexpr uint32_t kCirrusIndicesReserved = 4998;
} // namespace

void qzscene_cloud_cirrus::Create(qzscene_cloud_cirrus*& slot)
{
    // The slot must hold null or a live object, since whatever it points to is destroyed first.
    Destroy(slot);
    slot = new qzscene_cloud_cirrus();
}

void qzscene_cloud_cirrus::Destroy(qzscene_cloud_cirrus*& slot)
{
    if (slot == nullptr)
    {
        return;
    }
    // The program, texture and mesh are given up before the object that holds them is deleted. The
    // slot is then nulled, so a second call does nothing.
    slot->shader.GetProgram().Release();
    slot->texture.Release();
    slot->mesh.Reset();
    delete slot;
    slot = nullptr;
}

void qzscene_cloud_cirrus::LogError(const char* message)
{
    qzsysdebug::Debug(true, "qzscene_cloud_cirrus", "%s", message);
}

// A false return leaves whatever was loaded so far in the object, for Destroy to release. Without
// a current renderer the grid is built but not uploaded, and the result is still true.
bool qzscene_cloud_cirrus::Init(qzrenderer_state* /*ctx*/, double layerDensity, double layerHeight)
{
    density = layerDensity;
    height = layerHeight;
    if (!shader.Load())
    {
        LogError("(error loading cirrus cloud shader)\n");
        return false;
    }
    qztexture_loadoptions options;
    options.mipmapped = true;
    options.anisotropy = 16.0f;
    options.free_pixels = true;
    options.defer_creation = false;
    texture = qztexturecache::LoadTexture(qzstring_path("clouds/cloud_cirrus"), options);
    if (!texture)
    {
        LogError("(error loading cirrus cloud texture)\n");
        return false;
    }
    qzrenderer* renderer = qzrenderer::GetCurrent();
    qzlist<float> vertices;
    qzlist<uint32_t> indices;
    BuildGrid(renderer != nullptr && renderer->gl_HasPrimitiveRestart(), vertices, indices);
    if (renderer != nullptr)
    {
        qzxglvertexformat format;
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3); // qz_Vertex
        format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 3); // qz_TexCoord0: u, v, fade
        format.Finish();
        qzlist<uint8_t> bytes;
        // The mesh call takes raw bytes, so the floats are copied as they are. Six floats make a
        // vertex of 24 bytes, in the order of the two attributes above.
        bytes.Resize(vertices.count * sizeof(float));
        std::memcpy(bytes.data, vertices.data, bytes.count);
        renderer->gl_MeshCreateIndexed(renderer->GetSharedObject(), qzstring_u8("clouds_cirrus"), mesh, bytes, format,
                                       kCirrusTriangleStrip, indices);
    }
    return true;
}

void qzscene_cloud_cirrus::BuildGrid(bool primitiveRestart, qzlist<float>& vertices, qzlist<uint32_t>& indices)
{
    vertices.Clear();
    indices.Clear();
    vertices.Reserve(kCirrusFloatsReserved);
    indices.Reserve(kCirrusIndicesReserved);
    const float last = float(kGridSide - 1);
    for (int32_t i = 0; i < kGridSide; ++i)
    {
        const float e = float(i) / last;
        const double y = kSheetSize * double(e) - kSheetSize / 2.0;
        for (int32_t j = 0; j < kGridSide; ++j)
        {
            const float m = float(j) / last;
            const double x = kSheetSize * double(m) - kSheetSize / 2.0;
            // The sheet drops with the square of the distance from its centre: twice as far out
            // lies four times as low.
            const double z = -(x * x + y * y) * kEarthDrop;
            const double du = 2.0 * double(m) - 1.0;
            const double dv = 2.0 * double(e) - 1.0;
            // The fade is 1 at the centre, 0 at the middle of an edge and about -0.41 in a corner,
            // where du and dv are both 1 in size. Negative values go into the vertices unclamped.
            const double fade = 1.0 - std::sqrt(du * du + dv * dv);
            for (double value : {x, y, z, double(m), double(e), fade})
            {
                vertices.PushBack(float(value));
            }
        }
    }
    const uint32_t side = uint32_t(kGridSide);
    // One strip per pair of neighbouring rows, alternating between them. With a side of 4 the
    // first strip is 0, 4, 1, 5, 2, 6, 3, 7; without restart, 7 and 4 follow before the next strip
    // begins with 4, 8.
    for (uint32_t s = 0; s + 1 < side; ++s)
    {
        for (uint32_t j = 0; j < side; ++j)
        {
            indices.PushBack(side * s + j);
            indices.PushBack(side * s + j + side);
        }
        if (primitiveRestart)
        {
            indices.PushBack(kRestartIndex);
        }
        else
        {
            // The strip's last index and the next strip's first: four degenerate triangles lead to the next
            // strip. The last index twice would leave a real triangle from the row's end back to its start, drawn
            // over the next strip and blended twice there.
            indices.PushBack(side * s + 2 * side - 1);
            indices.PushBack(side * s + side);
        }
    }
}

void qzscene_cloud_cirrus::Scroll(double x, double y)
{
    texture_offset.x = std::fmod(texture_offset.x + (x - last_position.x) / kSheetSize, 1.0);
    texture_offset.y = std::fmod(texture_offset.y + (y - last_position.y) / kSheetSize, 1.0);
    if (!std::isfinite(texture_offset.x) || !std::isfinite(texture_offset.y))
    {
        // A viewer at a non-finite place would leave the scroll there for good.
        texture_offset = qzvector2d{};
    }
    last_position = qzvector2d{x, y};
}

// Keeps the camera's rotation but replaces its translation, so only the height difference remains.
// For a layer at 8000 m and a camera at 2000 m the sheet is moved 6000 m along the world's z axis
// as seen in eye space; above the layer the lift is negative.
qzmatrix4d qzscene_cloud_cirrus::ComputeModelview(const qzcamera& camera) const
{
    qzmatrix4d modelview = camera.view;
    const double lift = height - camera.position.z;
    modelview.m[12] = camera.view.m[8] * lift;
    modelview.m[13] = camera.view.m[9] * lift;
    modelview.m[14] = camera.view.m[10] * lift;
    return modelview;
}

void qzscene_cloud_cirrus::Draw(qzrenderer_state* ctx, const qzcamera& camera, const qzvector3d& colour, bool intoImage)
{
    // Runs before the renderer check, so the scroll keeps up with the viewer even on calls that
    // draw nothing.
    Scroll(camera.position.x, camera.position.y);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || ctx == nullptr)
    {
        return;
    }
    renderer->SetProjectionMatrix(ctx, camera.projection);
    ctx->SetModelviewMatrix(ComputeModelview(camera));
    const qzrenderer_blendstate blend =
        intoImage ? qzrenderer_blendstate::AlphaGathered() : qzrenderer_blendstate::Alpha();
    renderer->gl_PipelineStateSetParts(ctx, blend, kCirrusCullNone, false, true, kCirrusDepthDefault);
    qzxgltexture_set textures;
    textures.Add(0, texture.Get());
    shader.ApplyTextures(nullptr, textures);
    qzxglshader_uniformwriter writer(shader);
    writer.Vec2(0, texture_offset);
    writer.Float(1, density);
    writer.Vec3(2, colour);
    renderer->gl_DrawMesh(ctx, shader, mesh, 0, 0);
}
