/*
 * Draws one view of the scene, and also the shadow maps and cube maps made from the same objects.
 * Draw hands the picture to DrawScene and then adds the point lights, the sun blend and the debug
 * overlay, which need the finished depth or have to lie on top. DrawScene culls into the given
 * draw lists, sets the view's state, and goes from opaque objects through sky, water, trees and
 * clouds to blended objects. For shadows, DepthmapSetupSplits places the splits and RenderDepthmap
 * then fills their layers, both ahead of the Draw that samples them. RenderCubeMaps runs Draw once
 * per face and so overwrites the main draw lists, current_view_id and the statistics.
 */
#include "core/strings/qzstringhash.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_debugmarker.h"
#include "scene/draw/qzscene_drawstates.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_pointlightrenderer.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_trees.h"
#include "scene/qzscene.h"
#include "scene/sky/qzscene_sky.h"
#include "scene/sky/qzscene_sunblend.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double kFadeoutTolerance = 0.1;
constexpr double kExposureTolerance = 0.00001;
constexpr double kPointLightExposure = 20000.0;
constexpr double kExposureSecond = 0.000025; // second exposure value per unit of exposure
constexpr double kExposureThird = 1000.0;    // third exposure value times the exposure
constexpr double kCubeFaceNear = 0.2;        // m
constexpr double kCubeFaceFar = 100000.0;    // m

// The depth pass: kind lists 3 to 7 with their opaque and blended parts, or the models' lists 6 and 7 alone in the
// fitted mode; the frame's bit 0x10000 passes through.
constexpr uint64_t kDepthFlags = 0xc38;
constexpr uint64_t kDepthFlagsFitted = 0xc20;
constexpr uint64_t kDepthFrameFlag = 0x10000;
constexpr int32_t kDepthPassIndex = 2;        // each patch's depth shader
constexpr double kDepthCullDistance = 1.0e10; // m: the light camera's box limits the casters, not a distance

// Written as a negated "within" test so that a NaN on either side counts as a difference; a plain
// "greater than" would let a NaN stay in place.
bool Differs(double a, double b, double tolerance)
{
    return !(std::fabs(a - b) <= tolerance);
}

// Exposure and contrast are written directly; a value within the tolerance leaves the uploads alone.
void SetExposure(qzrenderer_state* ctx, const qzvector3d& exposure)
{
    // One component beyond the tolerance replaces all three, so the stored exposure is never a mix
    // of two. The tolerance is absolute, not relative to the size of the value.
    if (Differs(ctx->light0_exposure.x, exposure.x, kExposureTolerance) ||
        Differs(ctx->light0_exposure.y, exposure.y, kExposureTolerance) ||
        Differs(ctx->light0_exposure.z, exposure.z, kExposureTolerance))
    {
        ctx->light0_exposure = exposure;
        ++ctx->light_counter;
        ctx->common_changed = true;
    }
}

void SetContrast(qzrenderer_state* ctx, double contrast)
{
    // DrawScene passes only 1 or 0 here, so an upload follows only when the camera changes between
    // inside and outside.
    if (Differs(ctx->light0_contrast_factor, contrast, kExposureTolerance))
    {
        ctx->light0_contrast_factor = contrast;
        ++ctx->light_counter;
        ctx->common_changed = true;
    }
}
} // namespace

// Does nothing without a renderer. The methods here that use this pair make their early returns
// before the opening marker, so each begin gets its end.
void qzscene::MarkerBegin(const char* text)
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_DebugMarkerBegin(text);
    }
}

void qzscene::MarkerEnd(const char* text)
{
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->gl_DebugMarkerEnd(text);
    }
}

// timeValue is only handed on to DrawScene, which does not use it, and frameStep reaches only the
// sun blend. Nested markers frame each step, so a new step needs both of its own.
void qzscene::Draw(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, double timeValue, double frameStep,
                   const qzscene_viewinfo& view)
{
    qzscene_debugmarker::Begin("qzscene draw begin");
    qzscene_debugmarker::Begin("qzscene render drawscene begin");
    // Pass 1 draws with shadow maps and pass 0 without; RenderDepthmap uses pass 2 for depth
    // alone.
    const int32_t passIndex = (passMask & qzscene_passmask::kShadowMaps) != 0 ? 1 : 0;
    DrawScene(ctx, camera, ambient_colour, lights, view, passMask, timeValue, passIndex, main_drawlists);
    qzscene_debugmarker::End("qzscene render drawscene end");
    // After the whole scene pass, so the lights' queries test against everything that can hide them.
    if (point_light_renderer != nullptr && (passMask & qzscene_passmask::kPointLights) != 0)
    {
        qzscene_debugmarker::Begin("qzscene render pointlight begin");
        point_light_renderer->Draw(ctx, camera, GetPointLightExposure(), point_lights);
        qzscene_debugmarker::End("qzscene render pointlight end");
    }
    // After the scene, so the flare's query sees everything that can hide the sun.
    if ((passMask & qzscene_passmask::kSunBlend) != 0 && lights.count != 0 && sunblend != nullptr &&
        (sky == nullptr || sky->sun_glare > 0.0))
    {
        qzscene_debugmarker::Begin("qzscene render sunblend begin");
        if (sky != nullptr)
        {
            // The glare is cut at full strength: 0.3 stays 0.3, 2.5 becomes 1. Without a sky the
            // intensity keeps the value it already had.
            sunblend->intensity = std::min(sky->sun_glare, 1.0);
        }
        // Light 0 stands for the sun; the count test above guards this access.
        sunblend->Draw(ctx, camera, lights[0].direction, frameStep, (passMask & qzscene_passmask::kLensFlareAll) != 0);
        qzscene_debugmarker::End("qzscene render sunblend end");
    }
    // Counted after DrawScene, which has just refilled main_drawlists. The debug overlay culls
    // into its own lists and does not add to this number.
    statistics_draw_entries = 0;
    for (const qzscene_drawlists::kind_lists& kind : main_drawlists.kinds)
    {
        statistics_draw_entries += kind.opaque.entries.count + kind.blended.entries.count;
    }
    // Unlike the entries above, this counts the parts of every object in the kind lists, whether
    // the view sees it or not.
    statistics_parts = 0;
    for (const qzlist<qzscene_object*>& list : kind_lists)
    {
        for (const qzscene_object* object : list)
        {
            statistics_parts += object->parts.GetCount();
        }
    }
    // Last, so the debug views lie over the finished picture.
    if ((passMask & qzscene_passmask::kDebugOverlay) != 0)
    {
        DrawDebugOverlay(ctx, camera, lights, passMask, view.view_index);
    }
    qzscene_debugmarker::End("qzscene draw end");
}

// ambient is read and written: light 0 uses the value that comes in, and SetViewRenderState leaves
// the renewed colour for the next view. drawLists is refilled here and read by the object and
// photo sphere passes. A null ctx or renderer skips the state set directly here, but the passes
// are still called.
void qzscene::DrawScene(qzrenderer_state* ctx, qzcamera& camera, qzvector4d& ambient,
                        const qzlist<qzscene_light>& lightList, const qzscene_viewinfo& view, uint64_t passMask,
                        double timeValue, int32_t passIndex, qzscene_drawlists& drawLists)
{
    (void)timeValue; // the scene's own time drives the shaders
    qzrenderer* renderer = qzrenderer::GetCurrent();
    current_view_id = view.view_index;
    // Brings both fade values back to kObjectFadeout, whatever an earlier draw left, and asks for
    // an upload only if one of them has really moved.
    if (ctx != nullptr && (Differs(ctx->object_fadeout[0], kObjectFadeout, kFadeoutTolerance) ||
                           Differs(ctx->object_fadeout[1], kObjectFadeout, kFadeoutTolerance)))
    {
        ctx->object_fadeout[0] = kObjectFadeout;
        ctx->object_fadeout[1] = kObjectFadeout;
        ctx->common_changed = true;
    }
    // Has to come before every pass below that takes drawLists, as they draw what this call
    // collects.
    CullObjects(camera, passMask, false, camera, kViewCullDistance, drawLists);
    if (ctx != nullptr)
    {
        if (renderer != nullptr)
        {
            renderer->SetProjectionMatrix(ctx, camera.projection);
        }
        // Sets camera, time, light and exposure before the first draw.
        SetViewRenderState(ctx, camera, ambient, lightList);
        SetContrast(ctx, camera.inside ? 1.0 : 0.0);
        if ((passMask & qzscene_passmask::kShadowMaps) != 0 && shadow != nullptr)
        {
            shadow->SetUniforms(ctx, camera, shadow_single_map);
        }
    }
    if (renderer != nullptr)
    {
        // From here the opaque objects mark the pixels they cover; the sky below depends on these
        // marks.
        renderer->gl_StencilEnable(ctx, true);
        renderer->gl_StencilWrite(ctx, kDrawnStencil);
    }
    qzxgltexture_set passTextures;
    GetPassTextures(passIndex, passTextures);
    // The two flags choose the opaque part alone here; the call near the end swaps them for the
    // blended part, and the depth pass sets both.
    DrawObjects(ctx, camera, passIndex, passMask, passTextures, true, false, photo_sphere_count, drawLists);
    // The sky after the opaque objects, only where none of them marked the stencil: the picture is the same as with
    // the sky beneath them (it writes no depth and the opaque objects cover it whole), but the ground no longer pays
    // for the half of the sky it hides. Blended objects still find the sky behind them.
    if ((passMask & qzscene_passmask::kSkyDome) != 0 &&
        (photo_sphere_count == 0 || (passMask & qzscene_passmask::kPhotoSpheres) == 0))
    {
        qzscene_debugmarker::Begin("qzscene drawskydome begin");
        if (renderer != nullptr)
        {
            // The sky reaches only pixels without the mark. The call after it goes back to
            // writing, so that later draws mark their pixels again.
            renderer->gl_StencilTest(ctx, kDrawnStencil, false);
        }
        // A view whose sky impostor serves it lays the picture of the sky and the far clouds there instead.
        if (passIndex <= 1 && ComposesSky(camera, view.main_view, view.sky_pixels, passMask))
        {
            DrawSkyImpostor(ctx, camera, passMask);
        }
        else
        {
            DrawSkydome(ctx, camera, passMask);
        }
        if (renderer != nullptr)
        {
            renderer->gl_StencilWrite(ctx, kDrawnStencil);
        }
        qzscene_debugmarker::End("qzscene drawskydome end");
    }
    if ((passMask & qzscene_passmask::kGlobalCubeSphere) != 0)
    {
        DrawGlobalCubeSphere(ctx, camera);
    }
    // Runs twice per view: here the plain variant, and after the blended objects the alpha
    // variant.
    DrawPhotoSpherePass(ctx, camera, passMask, view.view_index, false, drawLists);
    if ((passMask & qzscene_passmask::kWater) != 0 && water != nullptr)
    {
        qzscene_debugmarker::Begin("qzscene drawwater begin");
        if (renderer != nullptr)
        {
            // The passes before leave their own pipeline state behind, so the water does not rely
            // on it.
            renderer->gl_PipelineStateSet(ctx, qzscene_drawstates::kOpaque);
        }
        DrawWater(ctx, camera, *water, time);
        qzscene_debugmarker::End("qzscene drawwater end");
    }
    DrawObjectsFadeout(ctx, camera, passIndex, passMask, passTextures, drawLists);
    DrawTrees(ctx, camera, passIndex, passMask);
    // Only the polygon offset is reset here. The lights themselves are drawn by Draw, once this
    // method has returned.
    if ((passIndex == 0 || passIndex == 1) && (passMask & qzscene_passmask::kPointLights) != 0)
    {
        qzscene_debugmarker::Begin("qzscene render pointlights begin");
        if (renderer != nullptr)
        {
            renderer->gl_PolygonOffsetDisable(ctx);
        }
        qzscene_debugmarker::End("qzscene render pointlights end");
    }
    // Passes beyond 1 hand over a sky size of 0, just as they are kept from the sky impostor
    // above.
    DrawClouds(ctx, camera, passMask, view.main_view, passIndex <= 1 ? view.sky_pixels : 0);
    DrawObjects(ctx, camera, passIndex, passMask, passTextures, false, true, photo_sphere_count, drawLists);
    DrawPhotoSpherePass(ctx, camera, passMask, view.view_index, true, drawLists);
}

// The view index doubles as the index of the photo sphere. A view without one, with a negative
// index or one past the end, draws nothing.
void qzscene::DrawPhotoSpherePass(qzrenderer_state* ctx, qzcamera& camera, uint64_t passMask, int32_t viewIndex,
                                  bool alphaVariant, qzscene_drawlists& drawLists)
{
    if ((passMask & qzscene_passmask::kPhotoSpheres) == 0 || viewIndex < 0 ||
        uint64_t(viewIndex) >= photo_spheres.count)
    {
        return;
    }
    DrawPhotoSphereShadows(ctx, camera, passMask, photo_spheres[uint64_t(viewIndex)], alphaVariant, drawLists);
}

void qzscene::DrawTrees(qzrenderer_state* ctx, qzcamera& camera, int32_t passIndex, uint64_t passMask)
{
    if ((passMask & qzscene_passmask::kTrees) == 0 || trees == nullptr)
    {
        return;
    }
    // Zeroed only when the pass really runs, so the counts belong to the last view that drew
    // trees.
    statistics_tree_tiles = 0;
    statistics_trees = 0;
    // The tiles are gathered for one camera at a time and Draw follows at once; RenderDepthmap
    // does the same with each light camera.
    trees->CollectVisibleTiles(camera);
    trees->Draw(ctx, camera, passIndex, statistics_tree_tiles, statistics_trees);
}

// ctx must not be null; DrawScene tests it before calling.
void qzscene::SetViewRenderState(qzrenderer_state* ctx, const qzcamera& camera, qzvector4d& ambient,
                                 const qzlist<qzscene_light>& lightList)
{
    ctx->SetCamera(camera);
    ctx->SetTime(time);
    // Light 0 takes the ambient colour of the previous update: the sky renews it only below.
    if (lightList.count != 0)
    {
        const qzscene_light& light = lightList[0];
        ctx->SetLight0(light.direction, ambient, light.diffuse, light.specular, camera.view);
    }
    if (sky != nullptr)
    {
        // Comes before the reads below, so that horizon, exposure and ambient colour are those for
        // this camera position.
        sky->UpdateLighting(camera.position);
        ctx->SetSkyVectors(sky->horizon_away, sky->horizon_toward, sky->fog_strength);
        SetExposure(ctx, ComputeExposure(sky->exposure));
        ctx->SetToneMapping(sky->tonemap_a, sky->tonemap_b);
        ambient = sky->ambient_colour;
    }
    else
    {
        // Without any photo sphere the previous colour stays, as it must for a scene with neither.
        if (photo_spheres.count != 0)
        {
            ambient = photo_spheres[0].ambient_colour;
        }
        // The same values ComputeExposure gives for 40000: 40000 * 0.000025 = 1 and 1000 / 40000 =
        // 0.025.
        SetExposure(ctx, qzvector3d{40000.0, 1.0, 0.025});
        ctx->SetToneMapping(qzvector4d{0.15, 0.85, 0.0, 0.0}, qzvector4d{1.6, 1.5, 1.4, 0.0});
    }
}

// Starts from an empty set and leaves it empty when there is no map to bind. The depth pass, index
// 2, gets none either, since it would be sampling the map it is drawing into.
void qzscene::GetPassTextures(int32_t passIndex, qzxgltexture_set& textures) const
{
    textures = qzxgltexture_set();
    if (passIndex == 2 || shadow == nullptr || !shadow->HasMap())
    {
        return;
    }
    const auto add = [&textures](uint64_t nameHash, qztexture* texture)
    {
        // A name the renderer has no index for, or a null texture, is left out of the set.
        const int32_t index = qzrenderer::GetTextureIndex(nameHash);
        if (texture != nullptr && index >= 0)
        {
            textures.Add(uint32_t(index), texture);
        }
    };
    // A layered map needs its lookup table beside it; a single map is bound alone and under
    // another name.
    if (shadow->layered)
    {
        add(qzstringhash("shadowmap_map_array"), shadow->GetMapTexture());
        add(qzstringhash("shadowmap_lookup"), shadow->lookup_texture.Get());
    }
    else
    {
        add(qzstringhash("shadowmap_map"), shadow->GetMapTexture());
    }
}

qzmatrix4d qzscene::ComputeModelview(const qzcamera& camera, const qzmatrix4d& transform)
{
    qzmatrix4d relative = transform;
    relative.m[12] -= camera.position.x;
    relative.m[13] -= camera.position.y;
    relative.m[14] -= camera.position.z;
    qzmatrix4d rotation = camera.view;
    // The translation of the view is cleared because the camera position has already been
    // subtracted; keeping it would apply it twice.
    rotation.m[12] = 0.0;
    rotation.m[13] = 0.0;
    rotation.m[14] = 0.0;
    qzmatrix4d modelview;
    qzmatrix4d::Multiply(rotation, relative, modelview);
    return modelview;
}

// Gives the scale itself, a product and a reciprocal: 20000 becomes (20000, 0.5, 0.05). The scale
// must not be zero, as the third value divides by it.
qzvector3d qzscene::ComputeExposure(double exposureScale)
{
    return qzvector3d{exposureScale, exposureScale * kExposureSecond, kExposureThird / exposureScale};
}

// The sky's exposure comes first. Without a sky the mean of light 0's three colour parts is
// scaled: (1.0, 0.8, 0.6) gives 20000 * 2.4 / 3 = 16000. Without lights the result is 0.
double qzscene::GetPointLightExposure() const
{
    if (sky != nullptr)
    {
        return sky->exposure;
    }
    if (lights.count == 0)
    {
        return 0.0;
    }
    const qzvector4d& diffuse = lights[0].diffuse;
    return kPointLightExposure * (diffuse.x + diffuse.y + diffuse.z) / 3.0;
}

// Tints the horizon colour with b, moves each channel away from the mean by b.w, and compresses
// the result with a. A b.w of 0 leaves the tinted colour as it is.
qzvector3d qzscene::ComputeCirrusColour(const qzvector3d& horizon, const qzvector4d& a, const qzvector4d& b)
{
    const qzvector3d y{b.x * horizon.x, b.y * horizon.y, b.z * horizon.z};
    const double mean = 0.3333 * (y.x + y.y + y.z); // 0.3333, not a third: the clouds' tuned grey point
    const double s = b.w;
    const qzvector3d saturated{y.x + (y.x - mean) * s, y.y + (y.y - mean) * s, y.z + (y.z - mean) * s};
    // The curve flattens bright input towards 1 / a.y + 0.111. With a.x = 0.5 and a.y = 1, a
    // channel of 0.5 becomes 0.5 / (0.5 + 0.5) + 0.111 = 0.611. The offset keeps black at 0.111.
    return qzvector3d{saturated.x / (a.y * saturated.x + a.x) + 0.111, saturated.y / (a.y * saturated.y + a.x) + 0.111,
                      saturated.z / (a.y * saturated.z + a.x) + 0.111};
}

// Places either the single fitted map or the cascades for this view camera. With no single map and
// a split count below 2 it changes nothing.
void qzscene::DepthmapSetupSplits(qzcamera& viewCamera, uint64_t renderFlags)
{
    if ((renderFlags & qzscene_passmask::kShadowMaps) == 0 || shadow == nullptr || shadow->splits.count == 0)
    {
        return;
    }
    MarkerBegin("qzscene depthmap setupsplits begin");
    bool changed = false;
    bool cascades = false;
    if (shadow_single_map)
    {
        changed = shadow->FitSingleMap(viewCamera, viewCamera.inside, lights, kind_lists[6]);
    }
    else if (shadow_split_count >= 2)
    {
        cascades = true;
        // A negative map size is raised to 0 before the cast, where -1 would turn into 4294967295.
        changed = shadow->SetupCascades(viewCamera, viewCamera.inside, photo_spheres.count > 0, lights,
                                        uint32_t(shadow_split_count), uint32_t(std::max(shadow_map_size, 0)));
    }
    // Only the cascades use the lookup table, and only a change of the splits makes a new one
    // necessary. RenderDepthmap uploads the table later, when it finds lookup_dirty set.
    if (changed && cascades && shadow->lookup_texture.Get() != nullptr)
    {
        shadow->FillLookup();
    }
    MarkerEnd("qzscene depthmap setupsplits end");
}

// Renders the shadow casters of each split into that split's layer, seen from its light camera.
// The colour mask and the polygon offset are changed for the whole loop and put back at the end.
// The caller's flags decide only about the trees and the frame bit; the kinds drawn follow from
// singleMap.
void qzscene::RenderDepthmap(qzscene_shadow* shadowObject, qzrenderer_state* ctx, qzcamera& viewCamera,
                             uint64_t renderFlags, bool singleMap, qzscene_trees* treeRenderer,
                             uint32_t photoSphereCount)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    // A depth target that could not be made has nothing to render into; the colour passes then bind no map.
    if (shadowObject == nullptr || renderer == nullptr || shadowObject->framebuffer.GetObject() == nullptr)
    {
        return;
    }
    uint64_t drawFlags = singleMap ? kDepthFlagsFitted : kDepthFlags;
    drawFlags |= renderFlags & kDepthFrameFlag;
    MarkerBegin("qzscene render depthmap begin");
    if (shadowObject->lookup_dirty)
    {
        // Cleared whether or not the upload goes ahead, so a missing or short table is not tried
        // again until the flag is set anew.
        shadowObject->lookup_dirty = false;
        qztexture* lookup = shadowObject->lookup_texture.Get();
        // The upload reads the whole level, so a table shorter than the texture is not sent.
        if (lookup != nullptr && lookup->width > 0 && lookup->height > 0 &&
            shadowObject->lookup_data.count >= uint64_t(lookup->width) * uint64_t(lookup->height))
        {
            renderer->gl_TextureUpdateLayer(ctx, *lookup, false, shadowObject->lookup_data.data);
        }
    }
    // The offset keeps lit surfaces from shadowing themselves; only depth is written.
    renderer->gl_PolygonOffsetEnable(ctx, 4.0f, -4.0f);
    renderer->gl_ColorMaskSet(ctx, false, false, false, false);
    const bool debugOutput = qzscene_debugmarker::IsOutputOn();
    const bool withTrees = treeRenderer != nullptr && (renderFlags & qzscene_passmask::kTrees) != 0;
    const qzxgltexture_set noTextures;
    qzrenderer_framebuffer& target = shadowObject->framebuffer;
    for (qzscene_shadowsplit& split : shadowObject->splits)
    {
        if (split.draw_lists == nullptr)
        {
            continue;
        }
        qzscene_drawlists& drawLists = *split.draw_lists;
        qzcamera& lightCamera = split.light_camera;
        // Each split culls into its own lists, which must be filled before the test for emptiness
        // below.
        CullObjects(lightCamera, drawFlags, true, viewCamera, kDepthCullDistance, drawLists);
        // The tree renderer holds the tiles of one camera, so this split's trees have to be drawn
        // before the next split collects its own.
        const bool treesVisible = withTrees && treeRenderer->CollectVisibleTiles(lightCamera);
        const bool empty = drawLists.IsEmpty() && !treesVisible;
        // Its layer still holds the clear of the pass that found it empty.
        if (empty && split.drawn_empty)
        {
            continue;
        }
        if (debugOutput)
        {
            char range[64];
            std::snprintf(range, sizeof(range), ",%.2f-%.2f)", split.near_distance, split.far_distance);
            qzscene_debugmarker text;
            // For split 1 from 10 m to 50 m the text reads "shadowmap render pass begin
            // (1,10.00-50.00)". A negative index is shown as 0.
            text.Append("shadowmap render pass begin (").AppendNumber(uint64_t(std::max(split.index, 0))).Append(range);
            qzscene_debugmarker::Begin(text.GetText());
        }
        char passName[32];
        std::snprintf(passName, sizeof(passName), "shadowmap%d", int(split.index));
        const float clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        renderer->gl_RenderPassBegin(ctx, &target, split.index, true, true, true, clearColour, target.viewport,
                                     passName);
        // When the last caster leaves, one more pass runs with nothing to draw and clears the old
        // shadows from the layer. The flag is then set and the following frames skip the split
        // until something is visible in it again.
        split.drawn_empty = empty;
        renderer->SetProjectionMatrix(ctx, lightCamera.projection);
        DrawObjects(ctx, lightCamera, kDepthPassIndex, drawFlags, noTextures, true, true, photoSphereCount, drawLists);
        qzscene_debugmarker::Begin("qzscene drawobjects fadeout begin");
        for (const int32_t kindList : {4, 7})
        {
            // The same mask that steered the culling decides here, so the fitted mode draws list 7
            // and leaves out list 4.
            if ((drawFlags & qzscene_object::kKindMasks[kindList]) != 0)
            {
                // Drawn in the plain opaque state, so these lists write full depth instead of
                // being blended.
                DrawKindList(ctx, kindList, lightCamera, kDepthPassIndex, noTextures, drawLists,
                             qzscene_drawstates::kOpaque);
            }
        }
        qzscene_debugmarker::End("qzscene drawobjects fadeout end");
        if (treesVisible)
        {
            // Local counts, so that the shadow passes do not add to the tree statistics of the
            // view.
            int32_t tiles = 0;
            uint32_t plants = 0;
            treeRenderer->Draw(ctx, lightCamera, kDepthPassIndex, tiles, plants);
        }
        // Sent with its opening marker only, so the two stay paired.
        if (debugOutput)
        {
            qzscene_debugmarker::End("shadowmap render pass end");
        }
        renderer->gl_RenderPassEnd(ctx);
    }
    renderer->gl_PolygonOffsetDisable(ctx);
    // Without this the colour passes that follow would write no colour.
    renderer->gl_ColorMaskSet(ctx, true, true, true, true);
    MarkerEnd("qzscene render depthmap end");
}

// The table holds two perpendicular unit vectors per face, both passed on to CreateFromWindow. A
// face number outside 0 to 5 is clamped to the nearest valid one.
qzcamera qzscene::BuildCubeFaceCamera(const qzvector3d& position, int32_t face, uint32_t width, double spread)
{
    // clang-format off
    static constexpr double kFaces[6][2][3] = {
        {{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
        {{-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
        {{0.0, 0.0, -1.0}, {0.0, 1.0, 0.0}},
        {{0.0, 0.0, 1.0}, {0.0, -1.0, 0.0}},
        {{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
        {{0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}},
    };
    // clang-format on
    const auto& f = kFaces[std::clamp(face, 0, 5)];
    // One texel more than 90 degrees, so that sampling across a seam finds a drawn texel on either side.
    const double half = (width > 0 ? 1.0 + 1.0 / double(width) : 1.0) * spread;
    // With a width of 256 and a spread of 1 the window runs from -1.00390625 to 1.00390625; a
    // width of 0 adds no margin.
    qzcamera camera;
    camera.CreateFromWindow(qzvector3d{f[0][0], f[0][1], f[0][2]}, qzvector3d{f[1][0], f[1][1], f[1][2]}, position,
                            -half, half, -half, half, kCubeFaceNear, kCubeFaceFar, false);
    return camera;
}

// Draws the scene into the six layers of cubeMap as seen from position. Without a renderer or a
// framebuffer object it does nothing.
void qzscene::RenderCubeMaps(qzrenderer_state* ctx, qzrenderer_framebuffer& cubeMap, const qzvector3d& position)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (renderer == nullptr || cubeMap.GetObject() == nullptr)
    {
        return;
    }
    MarkerBegin("qzscene rendercubemaps begin");
    // Covers the whole face, with the aspect worked out from the same width and height.
    qzrenderer_rect viewport;
    viewport.width = int32_t(cubeMap.width);
    viewport.height = int32_t(cubeMap.height);
    viewport.aspect = qzrenderer_framebuffer::ComputeAspect(cubeMap.width, cubeMap.height);
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t face = 0; face < 6; ++face)
    {
        qzcamera camera = BuildCubeFaceCamera(position, face, cubeMap.width);
        // A face whose pass does not begin is skipped together with its end call, so passes stay
        // paired and the other faces are still drawn.
        if (!renderer->gl_RenderPassBegin(ctx, &cubeMap, face, true, true, true, kClear, viewport, "cubemap"))
        {
            continue;
        }
        // The zero frame step reaches only the sun blend. View index 0 means that photo sphere 0,
        // if there is one, serves all six faces.
        Draw(ctx, camera, qzscene_passmask::kCubeMapFace, 0.0, 0.0, qzscene_viewinfo{0, 0, int32_t(cubeMap.width)});
        renderer->gl_RenderPassEnd(ctx);
    }
    if (qztexture* colour = cubeMap.GetColorTexture())
    {
        // Runs after the loop, because the smaller levels are made from the finished faces.
        renderer->gl_TextureGenerateMipmaps(ctx, *colour);
    }
    MarkerEnd("qzscene rendercubemaps end");
}
