/*
 * Decides, view by view, whether the flare of a point light is drawn. Update takes the light's
 * values from its node, and Apply turns them into in_view and draw_flare, the two flags that the
 * draw passes go by. The occlusion query drawn in an earlier view is polled here and its sample
 * count feeds a running visibility, so a flare follows its queries with a delay. Without a texture
 * or a query both flags are cleared.
 */
#include "scene/lights/qzscene_pointlight.h"

#include "graphics/values/graphics_pointlight.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_query.h"
#include "scene/qzscene.h"
#include "scene/qzscene_bounds.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>

namespace
{
constexpr float kVisibleShare = 0.25f; // below it the flare is hidden: the third failed result from full
constexpr float kPassedWeight = 0.5f;  // each delivered result weighs half, the history the other half
} // namespace

qzscene_pointlight::qzscene_pointlight(int32_t lightId, qzgraphics* lightNode)
    : id(lightId)
    , node(lightNode)
{
    qztexture_loadoptions options;
    options.anisotropy = 16.0f;
    colour_texture = qztexturecache::LoadTexture(qzstring_path("objects/pointlight/pointlight_color"), options);
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A failed creation leaves the pointer null, so IsUsable answers false and Update clears the
    // flags instead of polling.
    if (colour_texture && renderer != nullptr && !renderer->gl_QueryCreate(query))
    {
        query.reset();
    }
}

qzscene_pointlight::~qzscene_pointlight()
{
    Release();
}

void qzscene_pointlight::Release()
{
    query.reset();
    colour_texture.Release();
}

bool qzscene_pointlight::IsUsable() const
{
    return colour_texture && dynamic_cast<qzrenderer_query*>(query.get()) != nullptr;
}

bool qzscene_pointlight::Update(qzcamera& camera, double exposure)
{
    auto* light = dynamic_cast<graphics_pointlight*>(node);
    if (!IsUsable() || light == nullptr)
    {
        draw_flare = 0;
        in_view = 0;
        return false;
    }
    graphics_pointlight_record record;
    if (enabled != 0)
    {
        light->Evaluate(camera, exposure, record);
    }
    // For a disabled light the record still holds its defaults; Apply returns before it reads
    // them.
    return Apply(record, light->GetTransform(), camera);
}

bool qzscene_pointlight::Apply(const graphics_pointlight_record& light, const qzmatrix4d& world, qzcamera& camera)
{
    draw_flare = enabled;
    if (enabled == 0)
    {
        in_view = 0;
        occluded = 1;
        return false;
    }
    transform = world;
    colour = qzvector4d{light.red, light.green, light.blue, light.alpha};
    min_size = light.size;
    size = light.radius;
    // Written as a negated comparison so that a NaN brightness counts as dark.
    if (!(colour.w >= kMinBrightness))
    {
        draw_flare = 0;
        in_view = 0;
        occluded = 1;
        return false;
    }
    const qzvector3d position{transform.m[12], transform.m[13], transform.m[14]};
    const qzvector3d low{position.x - size, position.y - size, position.z - size};
    const qzvector3d high{position.x + size, position.y + size, position.z + size};
    const qzvector3d d{position.x - camera.position.x, position.y - camera.position.y, position.z - camera.position.z};
    const double reach = qzscene::GetCurrentCullSettings().MaxViewDistance;
    // Extent and reach are added as squares: with a size of 10 m and a reach of 1000 m the limit
    // is the root of 1,000,100, about 1000.05 m.
    in_view = qzscene_bounds::IsBoxInFrustum(low, high, camera) &&
                      size * size + reach * reach > d.x * d.x + d.y * d.y + d.z * d.z
                  ? 1
                  : 0;
    if (in_view == 0)
    {
        draw_flare = 0;
        return false;
    }
    auto* scripted = dynamic_cast<qzrenderer_query*>(query.get());
    uint64_t samples = 0;
    if (scripted != nullptr && scripted->PollResult(samples) == qzrenderer_query::poll::ready)
    {
        // From 0.125 one passed result gives 0.0625 + 0.5 = 0.5625, so a single pass brings a
        // hidden flare back. Without a new result occluded keeps its last verdict.
        visibility = visibility * (1.0f - kPassedWeight) + (samples > 0 ? kPassedWeight : 0.0f);
        occluded = visibility < kVisibleShare ? 1 : 0;
    }
    draw_flare = occluded == 0 ? 1 : 0;
    return true;
}

double qzscene_pointlight::ComputeOcclusionRadius(double distance, double windowWidth, double minSize)
{
    // At 200 m with a window width of 1.5 the product is 0.3 m; a min_size of 0.5 m would win.
    return std::max(distance * windowWidth * 0.001, minSize);
}
