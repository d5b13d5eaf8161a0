/*
 * Splits the view distance into shadow ranges and gives each an orthographic light camera. Init
 * makes the map and the lookup texture; then, per view, SetupCascades places several ranges or
 * FitSingleMap places one. Both answer whether a range moved, which is when FillLookup has to
 * rewrite the texels that turn a distance into a split index. SetUniforms hands the renderer
 * matrices from camera view space to the map. All light-space boxes share one layout: x runs along
 * the light, y to its side and z up.
 */
#include "scene/lights/qzscene_shadow.h"

#include "core/numerics/qzmatrixnd.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_state.h"
#include "scene/objects/qzscene_object.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kTypeDepthmap = 23;
constexpr int32_t kShadowTarget2dArray = 3;
constexpr int32_t kLookupIndex = 44;
constexpr double kMoveTolerance = 0.1; // m a range may move before the lookup is refilled
constexpr uint32_t kMaxRanges = 16;

qzscene_shadowsplit NewSplit(int32_t index, double far)
{
    qzscene_shadowsplit split;
    split.index = index;
    split.far_distance = far;
    // The lists are held by a shared pointer, so copies of the split refer to the same lists.
    split.draw_lists = std::make_shared<qzscene_drawlists>();
    split.draw_lists->Init();
    return split;
}

qzvector3d Normalised(const qzvector3d& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector too short to have a direction becomes zero; LightDirection and
    // qzscene_shadow_LookAt test for exactly that to pick their fallbacks.
    return length > 1e-12 ? qzvector3d{v.x / length, v.y / length, v.z / length} : qzvector3d{};
}

qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return qzvector3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

qzvector3d ToLight(const qzmatrix4d& m, const qzvector3d& p)
{
    // The matrix is column-major with its translation in elements 12 to 14. The fourth row is not
    // evaluated, so this holds for affine matrices only, not for projections.
    return qzvector3d{m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                      m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                      m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

void Extend(qzvector3d& boundsMin, qzvector3d& boundsMax, const qzvector3d& p)
{
    boundsMin = qzvector3d{std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z)};
    boundsMax = qzvector3d{std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z)};
}

// The light direction: the negated direction of the first light; straight down without a light.
qzvector3d LightDirection(const qzlist<qzscene_light>& lights)
{
    if (lights.count == 0)
    {
        return qzvector3d{0.0, 0.0, -1.0};
    }
    const qzvector3d d = Normalised(qzvector3d{-lights[0].direction.x, -lights[0].direction.y, -lights[0].direction.z});
    // A first light with a zero direction is treated like no light. A stored direction of (0, 0,
    // 2) gives (0, 0, -1).
    return (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) ? qzvector3d{0.0, 0.0, -1.0} : d;
}

// The orthographic light camera around the split's light-space box.
void PlaceLightCamera(qzscene_shadowsplit& split, const qzvector3d& eye, const qzvector3d& direction, double nearMargin,
                      double farMargin)
{
    const qzvector3d lo = split.bounds_min;
    const qzvector3d hi = split.bounds_max;
    qzcamera& camera = split.light_camera;
    // The light's own up (row 2 of its matrix) equals the world up's in every other case and keeps the fixed
    // side where the light runs along the up axis.
    const qzmatrix4d& m = split.light_view;
    camera.SetPose(eye, direction, qzvector3d{m.m[2], m.m[6], m.m[10]});
    camera.orthographic = true;
    // Depth is measured along the light from the eye, so this may be negative: a box starting at
    // -200 m with a margin of 8000 gives -8200, which keeps casters between the light and the box
    // in the map.
    camera.near_distance = lo.x - nearMargin;
    camera.far_distance = hi.x + farMargin;
    camera.window_width = hi.y - lo.y;
    camera.window_height = hi.z - lo.z;
    // Light-space y points to the left of the light's direction, hence the changed sign. A box
    // from y = -30 to 50 gives a width of 80 and a centre of -10.
    camera.window_center_x = -(lo.y + hi.y) / 2;
    camera.window_center_y = (lo.z + hi.z) / 2;
    // Has to come after the fields above: ComputeTransform reads the view and projection matrices
    // of this camera.
    camera.UpdateMatrices();
}

bool MoveRange(qzscene_shadowsplit& split, double nearAt, double farAt)
{
    // The comparison is with the range of the previous call, and the new range is stored in either
    // case. A step from 100 to 100.05 m is taken over but not reported.
    const bool moved = std::fabs(split.near_distance - nearAt) > kMoveTolerance ||
                       std::fabs(split.far_distance - farAt) > kMoveTolerance;
    split.near_distance = nearAt;
    split.far_distance = farAt;
    return moved;
}
} // namespace

qzmatrix4d qzscene_shadow_LookAt(const qzvector3d& eye, const qzvector3d& direction, const qzvector3d& up)
{
    const qzvector3d d = Normalised(direction);
    // The order of the factors matters: up × d points left, and d × side below then points up
    // again, which makes d, side and u a right-handed set.
    qzvector3d side = Normalised(Cross(up, d));
    if (side.x == 0.0 && side.y == 0.0 && side.z == 0.0)
    {
        // The cross product vanishes when the light runs along up. For a light straight down this
        // side gives u = (1, 0, 0), so the map keeps a defined orientation.
        side = qzvector3d{0.0, 1.0, 0.0};
    }
    const qzvector3d u = Normalised(Cross(d, side));
    // Rows d, side, u; the translation puts the eye at the origin.
    qzmatrix4d m;
    const qzvector3d rows[3] = {d, side, u};
    for (int32_t r = 0; r < 3; ++r)
    {
        m.m[0 + r] = rows[r].x;
        m.m[4 + r] = rows[r].y;
        m.m[8 + r] = rows[r].z;
        // Minus the dot product of row and eye. With the eye at (10, 0, 5) and a light straight
        // down, the first row's translation is 5, so the point (10, 0, 0) gets a depth of 5 m.
        m.m[12 + r] = -(rows[r].x * eye.x + rows[r].y * eye.y + rows[r].z * eye.z);
    }
    m.m[3] = m.m[7] = m.m[11] = 0.0;
    m.m[15] = 1.0;
    return m;
}

void qzscene_shadow_SliceBounds(const qzmatrix4d& lightView, const qzcamera& camera, double nearAt, double farAt,
                                qzvector3d& boundsMin, qzvector3d& boundsMax)
{
    qzfrustum slice;
    camera.GetFrustumCornersRange(slice, nearAt, farAt);
    // The box starts inside out, so the first corner sets both bounds and no starting value can
    // widen the result.
    boundsMin = qzvector3d{1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
    boundsMax = qzvector3d{-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
    for (const qzvector3d& corner : slice.corners)
    {
        Extend(boundsMin, boundsMax, ToLight(lightView, corner));
    }
}

void qzscene_shadow::Init(uint32_t splitCount, int32_t mapSize)
{
    splits.Clear();
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (splitCount == 0)
    {
        framebuffer.Destroy();
        framebuffer.width = 0;
        framebuffer.height = 0;
        framebuffer.layer_count = 0;
        lookup_texture = qztexture_ref();
        qzsysdebug::Debug(false, "qzscene", "no shadow rendering\n");
        return;
    }
    for (uint32_t i = 0; i < splitCount; ++i)
    {
        // The far distance of 1 m is a placeholder; SetupCascades or FitSingleMap sets the real
        // range.
        splits.PushBack(NewSplit(int32_t(i), 1.0));
    }
    layered = renderer != nullptr && renderer->gl_HasLayeredRendering();
    int32_t width = mapSize;
    int32_t height = mapSize;
    int32_t layers = int32_t(splitCount);
    if (!layered)
    {
        // Without layered rendering there is a single 2D map, limited to the renderer's texture
        // size in width, whose height depends on the split count. For s = 2048, two splits give
        // 1024, six give 3072 and three give 4096.
        const int32_t s = renderer != nullptr ? std::min(mapSize, renderer->GetMaxTextureSize()) : mapSize;
        width = s;
        switch (splitCount)
        {
        case 1:
        case 4:
            height = s;
            break;
        case 2:
            height = s / 2;
            break;
        case 6:
            height = s + s / 2;
            break;
        default:
            height = 2 * s;
            break; // 3, 5, 7 and more
        }
        layers = 1;
    }
    // The 2D record is made with one layer, so more than one split makes it again each time.
    const bool same = framebuffer.GetObject() != nullptr && framebuffer.width == uint32_t(width) &&
                      framebuffer.height == uint32_t(height) && framebuffer.layer_count == int32_t(splitCount);
    if (!same)
    {
        void* handle = renderer != nullptr ? renderer->GetSharedObject() : nullptr;
        if (layered)
        {
            if (!framebuffer.Create(handle, qzstring_u8("shadowmap"), width, height, layers,
                                    qzrenderer_framebuffer::kDepthAttachment, kTypeDepthmap, kShadowTarget2dArray,
                                    false, false, false, true))
            {
                qzsysdebug::Debug(true, "qzscene", "(error creating shadowmap framebuffer with size %dx%d)\n", width,
                                  height);
            }
        }
        else
        {
            framebuffer.Create(handle, qzstring_u8("shadowmap_single"), width, height, 1,
                               qzrenderer_framebuffer::kDepthAttachment, kTypeDepthmap, qztexture::kTarget2d, false,
                               false, false, true);
        }
    }
    // The lookup needs both a usable texture index and a renderer that knows the name; otherwise
    // any texture from an earlier Init is dropped.
    const bool lookupUsable = renderer != nullptr && !renderer->IsTextureIndexUnusable(kLookupIndex) &&
                              qzrenderer::GetTextureIndex(qzstringhash("shadowmap_lookup")) >= 0;
    if (!lookupUsable)
    {
        lookup_texture = qztexture_ref();
    }
    else if (lookup_texture.Get() == nullptr)
    {
        // The shaders sample it as a 2D texture: one row of split indices, one texel per metre.
        lookup_texture = qztexturecache::CreateTexture("shadowmapindexlookup", qztexture::kTypeR, qztexture::kTarget2d,
                                                       kLookupWidth, 1, 1, nullptr, true, 1, 1, 1, 1.0f, true, true);
        // Split 0 everywhere until the cascades fill it, so the fitted mode reads its one map.
        lookup_data.Clear();
        lookup_data.Resize(kLookupWidth, 0);
        // The texture was created without data, so lookup_data has to be marked as newer than its
        // contents.
        lookup_dirty = true;
    }
    qzsysdebug::Debug(false, "qzscene", "shadowmap = %dx%d  sp=%d\n", width, height, int32_t(splitCount));
}

void qzscene_shadow::Release()
{
    framebuffer.Destroy();
    lookup_texture = qztexture_ref();
    // With no splits left, FitSingleMap and SetUniforms return early, and SetupCascades builds new
    // ones because the count differs.
    splits.Clear();
    lookup_data.Clear();
    lookup_dirty = false;
}

double qzscene_shadow::ComputeDistance(uint32_t splitCount, uint32_t mapSize, bool photo)
{
    static constexpr double kByCount[] = {50, 50, 100, 200, 300, 500, 2000, 3000, 4000, 50};
    // The table gives the distance in metres by split count; the rules below may replace it. Seven
    // splits start at 3000, become 1000 in photo mode, and otherwise 6000 with a 4096 map or 8000
    // with an 8192 map.
    double d = splitCount < 10 ? kByCount[splitCount] : 8000.0;
    if (splitCount >= 6 && splitCount <= 8 && photo)
    {
        d = 1000.0;
    }
    if (splitCount >= 6 && !photo)
    {
        if (mapSize >= 8192)
        {
            d = 8000.0;
        }
        else if (mapSize >= 4096)
        {
            d = 6000.0;
        }
    }
    return d;
}

double qzscene_shadow::ComputeBoundary(int32_t i, int32_t n, double firstEnd, double distance, int32_t resolution)
{
    // A single range covers the whole distance; this also keeps n - 1 from being a zero divisor
    // below.
    if (n <= 1)
    {
        return distance;
    }
    // The ends grow by a constant factor, from firstEnd at i = 0 to distance at i = n - 1. They
    // are cut to whole lookup texels, so that a range ends where its texels end. With n = 3,
    // firstEnd 10, distance 200 and resolution 1, the ends are 10, 44 (from 44.7) and 200.
    const double b = firstEnd * std::pow(distance / firstEnd, double(i) / double(n - 1)) * resolution;
    return std::trunc(b) / resolution;
}

bool qzscene_shadow::SetupCascades(const qzcamera& camera, bool interior, bool photo,
                                   const qzlist<qzscene_light>& lights, uint32_t splitCount, uint32_t mapSize)
{
    const double d = ComputeDistance(splitCount, mapSize, photo);
    bool changed = false;
    const uint32_t n = std::min(splitCount, kMaxRanges);
    // New splits are needed when the count or the total distance changes. They start with fresh
    // draw lists, and the result is true even if the ranges should come out the same.
    if (n != splits.count || std::fabs(split_distance - d) > kMoveTolerance)
    {
        splits.Clear();
        for (uint32_t i = 0; i < n; ++i)
        {
            splits.PushBack(NewSplit(int32_t(i), 0.0));
        }
        split_distance = d;
        changed = true;
    }
    const double firstEnd = !interior ? 10.0 : (n <= 3 ? 2.0 : 1.0);
    const qzvector3d eye = camera.position;
    const qzvector3d direction = LightDirection(lights);
    double previous = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        qzscene_shadowsplit& split = splits[i];
        const double boundary = ComputeBoundary(int32_t(i), int32_t(n), firstEnd, d, lookup_resolution);
        // MoveRange is called first so that it runs for each split, whatever changed already says.
        // Each range starts at the end of the one before, which leaves no gaps.
        changed = MoveRange(split, previous, boundary) || changed;
        previous = boundary;
        split.light_eye = eye;
        split.light_view = qzscene_shadow_LookAt(eye, direction, qzvector3d{0.0, 0.0, 1.0});
        // Uses the range stored by MoveRange just above, so the order of these steps matters.
        qzscene_shadow_SliceBounds(split.light_view, camera, split.near_distance, split.far_distance, split.bounds_min,
                                   split.bounds_max);
        split.scale_x = 1.0;
        split.scale_y = 1.0;
        // The near side reaches 8000 m towards the light to catch casters outside the slice. The
        // far side needs no margin, as what lies behind the slice casts no shadow into it.
        PlaceLightCamera(split, eye, direction, 8000.0, 0.0);
    }
    return changed;
}

bool qzscene_shadow::FitSingleMap(const qzcamera& camera, bool interior, const qzlist<qzscene_light>& lights,
                                  const qzlist<qzscene_object*>& ownModelCandidates)
{
    if (splits.count == 0)
    {
        return false;
    }
    qzscene_shadowsplit& split = splits[0];
    // One map covers either the first 2 m inside or 4000 m outside; outside, the box is normally
    // narrowed to the own model below, while the range stays.
    const bool changed = MoveRange(split, 0.0, interior ? 2.0 : 4000.0);
    const qzvector3d eye = camera.position;
    const qzvector3d direction = LightDirection(lights);
    const qzmatrix4d toLight = qzscene_shadow_LookAt(eye, direction, qzvector3d{0.0, 0.0, 1.0});
    qzscene_shadow_SliceBounds(toLight, camera, split.near_distance, split.far_distance, split.bounds_min,
                               split.bounds_max);
    if (!interior)
    {
        qzvector3d lo{1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
        qzvector3d hi{-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308};
        for (qzscene_object* object : ownModelCandidates)
        {
            if (object == nullptr || !object->IsOwnModel())
            {
                continue;
            }
            qzvector3d centre;
            double radius = 0.0;
            object->GetWorldSphere(centre, radius);
            // Spheres of 0.1 m or less are left out; the negated comparison leaves out a NaN
            // radius as well.
            if (!(radius > 0.1))
            {
                continue;
            }
            for (int32_t k = 0; k < 8; ++k)
            {
                // The three bits of k choose the signs: k = 5 gives +x, -y, +z. The cube encloses
                // the sphere, so its light-space box does too, at any light angle.
                const qzvector3d corner{centre.x + ((k & 1) ? radius : -radius),
                                        centre.y + ((k & 2) ? radius : -radius),
                                        centre.z + ((k & 4) ? radius : -radius)};
                Extend(lo, hi, ToLight(toLight, corner));
            }
        }
        // Without the own model (not loaded yet) the slice box stays: an empty box would give a negative window.
        if (lo.x <= hi.x)
        {
            // Half a metre on each side keeps the model off the edge of the map.
            split.bounds_min = qzvector3d{lo.x - 0.5, lo.y - 0.5, lo.z - 0.5};
            split.bounds_max = qzvector3d{hi.x + 0.5, hi.y + 0.5, hi.z + 0.5};
        }
    }
    split.light_eye = eye;
    split.light_view = toLight;
    split.scale_x = 1.0;
    split.scale_y = 1.0;
    // Margins on both sides: the box holds only the model, while objects before it may cast onto
    // it and surfaces behind it may receive its shadow.
    PlaceLightCamera(split, eye, direction, 4000.0, 4000.0);
    return changed;
}

void qzscene_shadow::FillLookup()
{
    const qztexture* texture = lookup_texture.Get();
    const int32_t width = texture != nullptr && texture->width > 0 ? texture->width : kLookupWidth;
    lookup_data.Clear();
    // Texels beyond the last range keep this value, so greater distances read the last split.
    // Without splits it is 0.
    lookup_data.Resize(uint64_t(width), uint8_t(splits.count > 0 ? splits.count - 1 : 0));
    for (const qzscene_shadowsplit& split : splits)
    {
        const int64_t first = int64_t(std::trunc(lookup_resolution * split.near_distance));
        const int64_t end = int64_t(std::trunc(lookup_resolution * split.far_distance));
        // The end is exclusive. With resolution 1 and ranges ending at 10, 44 and 200, texels 0 to
        // 9 hold 0, 10 to 43 hold 1 and the rest 2. Ranges past the texture's width are cut off.
        for (int64_t k = std::max<int64_t>(first, 0); k < end && k < width; ++k)
        {
            lookup_data[uint64_t(k)] = uint8_t(split.index);
        }
    }
    lookup_dirty = true;
}

qzmatrix4d qzscene_shadow::ComputeTransform(const qzscene_shadowsplit& split, const qzmatrix4d& cameraView,
                                            bool zeroToOne)
{
    // Bias: clip x and y (-1..1) to the split's rectangle of the map; depth to 0..1.
    qzmatrix4d bias;
    // With a scale of 1, x = -1 becomes -0.5 + 0.5 = 0 and x = 1 becomes 1. The elements not set
    // here rely on a default matrix being the identity.
    bias.m[0] = split.scale_x / 2;
    bias.m[5] = split.scale_y / 2;
    bias.m[12] = split.scale_x / 2;
    bias.m[13] = split.scale_y / 2;
    if (zeroToOne)
    {
        // The depth range is remapped as the renderer remaps projections: 0.5 - 0.5 z.
        qzmatrix4d remap;
        remap.m[10] = -0.5;
        remap.m[14] = 0.5;
        qzmatrix4d scaled = bias;
        // The remap acts first, then the bias, which leaves depth alone in this case: z = -1
        // becomes 1 and z = 1 becomes 0. In the other branch -1 becomes 0 and 1 stays 1.
        qzmatrix4d::Multiply(scaled, remap, bias);
    }
    else
    {
        bias.m[10] = 0.5;
        bias.m[14] = 0.5;
    }
    qzmatrix4d inverseView;
    if (!qzmatrixnd_Inverse(cameraView.m, inverseView.m, 4))
    {
        // A camera view that cannot be inverted is replaced by the identity, so the products below
        // stay defined.
        inverseView = qzmatrix4d();
    }
    qzmatrix4d a;
    qzmatrix4d b;
    // Read from right to left, the chain takes a point from camera view space to world, to the
    // light's view, to its clip space and finally to map coordinates. The shaders can thus start
    // from view-space positions.
    qzmatrix4d::Multiply(split.light_camera.view, inverseView, a);
    qzmatrix4d::Multiply(split.light_camera.projection, a, b);
    qzmatrix4d::Multiply(bias, b, a);
    return a;
}

void qzscene_shadow::SetUniforms(qzrenderer_state* ctx, const qzcamera& camera, bool singleMap) const
{
    const qzrenderer* renderer = qzrenderer::GetCurrent();
    if (!HasMap() || renderer == nullptr || ctx == nullptr || splits.count == 0)
    {
        return;
    }
    // The arrays below have a fixed size, so splits beyond the renderer's limit get no matrix.
    const int32_t count = int32_t(std::min<uint64_t>(splits.count, qzrenderer_state::kMaxShadowCascades));
    qzmatrix4d transforms[qzrenderer_state::kMaxShadowCascades];
    double offsets[qzrenderer_state::kMaxShadowCascades];
    for (int32_t i = 0; i < count; ++i)
    {
        transforms[i] = ComputeTransform(splits[i], camera.view, renderer->IsDepthReversed());
        offsets[i] = kDepthOffset;
    }
    const double far = splits[splits.count - 1].far_distance;
    const double maxDistance = singleMap ? 2 * far : far;
    const double fadeDistance = singleMap ? 2 * far : kFadeShare * far;
    // 1 / 0.15: the fade spans the last 15 % of the distance.
    const double fadeScale = singleMap ? 0.0 : 6.666666666666666 / far;
    // The last argument is the map's width in pixels, passed as at least 1.
    renderer->SetShadowMaps(ctx, transforms, count, maxDistance, fadeDistance, fadeScale, offsets,
                            int32_t(std::max<uint32_t>(framebuffer.width, 1)));
}
