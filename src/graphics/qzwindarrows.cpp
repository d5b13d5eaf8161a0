/*
 * Draws the wind as a grid of arrows and the thermals as translucent columns, both relative to the
 * camera. The constructor loads the two marker scenes and has the painter prepare them; after that
 * each draw operation calls Begin once, then hands a modelview matrix to the state before each
 * Draw. The geometry work (grid walk, culling, fading, matrices) is done here, while everything
 * that touches the renderer goes through the painter. Since depth is not written, both operations
 * work from far to near so that blending comes out right.
 */
#include "graphics/qzwindarrows.h"

#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstringhash.h"
#include "core/sys/qzsysdebug.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/model/qzsimenvironment.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "world/qzscenery_windinterface.h"
#include "world/thermal.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr uint8_t kCullBack = 2;
constexpr uint8_t kDepthNormal = 0;                                            // nearer wins, whichever way depth runs
constexpr double kGridExtent = qzwindarrows::kRings * qzwindarrows::kSpacing;  // 500 m
constexpr double kGridHeight = qzwindarrows::kLevels * qzwindarrows::kSpacing; // 150 m
constexpr uint32_t kWindFlags = 2;

// The program's painter: the current renderer; nothing happens without one.
class renderer_painter : public qzwindarrows_painter
{
public:
    void Prepare(qzxglscene& arrows, qzxglscene& thermals, qzxglshader& arrowShader,
                 qzxglshader& thermalShader) override
    {
        qzrenderer* renderer = qzrenderer::GetCurrent();
        if (renderer == nullptr)
        {
            return;
        }
        void* shared = renderer->GetSharedObject();
        renderer->ProcessPendingTextures(shared, nullptr);
        arrowShader.Load();
        thermalShader.Load();
        // Pending textures and both shader programs come first, then the meshes of both scenes in
        // one pass. The cast below is unchecked: the scenes may hold only qzxglgeometry objects.
        for (qzxglscene* scene : {&arrows, &thermals})
        {
            for (qzxglgeometry_base* base : scene->geometries)
            {
                auto& geometry = static_cast<qzxglgeometry&>(*base);
                qzxglpatch_CreateRendererMeshes(*renderer, shared, geometry.patch_list, geometry.GetName(), false,
                                                false, false);
            }
        }
    }

    void Begin(qzrenderer_state* ctx, const qzcamera& camera) override
    {
        qzrenderer* renderer = qzrenderer::GetCurrent();
        if (renderer == nullptr)
        {
            return;
        }
        renderer->gl_PipelineStateSetParts(ctx, qzrenderer_blendstate::Alpha(), kCullBack, false, true, kDepthNormal);
        renderer->SetProjectionMatrix(ctx, camera.projection);
    }

    void Draw(qzrenderer_state* ctx, qzxglshader& shader, qzxglgeometry& geometry, const float colour[4],
              bool textured) override
    {
        qzrenderer* renderer = qzrenderer::GetCurrent();
        if (renderer == nullptr)
        {
            return;
        }
        if (textured)
        {
            qzxgltexture_set textures;
            // Only the first patch is asked for a texture, and it serves all patches of the
            // geometry. Without a patch or a material an empty set is applied.
            if (geometry.patch_list.GetCount() > 0 && geometry.patch_list[0].material != nullptr)
            {
                textures.Add(0, geometry.patch_list[0].material->GetTexture("diffuse").Get());
            }
            shader.ApplyTextures(nullptr, textures);
        }
        // Written once before the loop, so all patches of the geometry share the colour.
        qzxglshader_uniformwriter(shader).Vec4(0, {colour[0], colour[1], colour[2], colour[3]});
        for (const qzxglpatch& patch : geometry.patch_list)
        {
            qzxglpatch_DrawRange(*renderer, ctx, shader, patch);
        }
    }
};

// Column-major 4 × 4 builders; element (row, column) at m[4 column + row].
qzmatrix4d Translation(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Fills the upper left 3 × 3 part from three column vectors. The remaining entries keep their
// default-constructed values, which must be those of the identity for the products below to work.
qzmatrix4d Columns(const double c0[3], const double c1[3], const double c2[3])
{
    qzmatrix4d m;
    for (int i = 0; i < 3; ++i)
    {
        m.m[i] = c0[i];
        m.m[4 + i] = c1[i];
        m.m[8 + i] = c2[i];
    }
    return m;
}

// Multiplies on the right: callers start with the view and append towards the model, so the factor
// appended last acts on the vertices first.
void Append(qzmatrix4d& m, const qzmatrix4d& b)
{
    qzmatrix4d::MultiplyInPlace(m, b);
}

// A null ctx skips only the matrix; the painter's Draw that follows is still called, so a painter
// must cope with a null state itself if it is used that way.
void HandOver(qzrenderer_state* ctx, const qzmatrix4d& modelview)
{
    // The state compares within 1e-7 and counts only real changes.
    if (ctx != nullptr)
    {
        ctx->SetModelviewMatrix(modelview);
    }
}

double Dot(const double a[3], const qzvector3d& b)
{
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}
} // namespace

void qzwindarrows_GridOrigin(const double position[3], double origin[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // floor rather than truncation, so cells keep their width across zero: 120 gives 100 and
        // -10 gives -50, where truncation would give 0. The grid therefore moves in whole 50 m
        // steps and its points stay put in the world while the camera moves within a cell.
        origin[i] = std::floor(position[i] / qzwindarrows::kSpacing) * qzwindarrows::kSpacing;
    }
}

void qzwindarrows_Colour(double verticalWind, float rgb[3])
{
    // The colour saturates at 5 m/s either way. Rising at 2.5 m/s gives l = 0.5 and (0.75, 1,
    // 0.65); sinking at 5 m/s gives l = -1 and (1, 0.2, 0.2). Zero takes the second branch and
    // comes out white.
    const double l = std::clamp(verticalWind / qzwindarrows::kReferenceSpeed, -1.0, 1.0);
    if (l > 0.0)
    {
        rgb[0] = float(1.0 - 0.5 * l);
        rgb[1] = 1.0f;
        rgb[2] = float(1.0 - 0.7 * l);
    }
    else
    {
        rgb[0] = 1.0f;
        rgb[1] = float(1.0 + 0.8 * l);
        rgb[2] = float(1.0 + 0.8 * l);
    }
}

double qzwindarrows_SegmentDistance(const double point[3], const double a[3], const double b[3])
{
    double ab[3];
    double ap[3];
    double bp[3];
    for (int i = 0; i < 3; ++i)
    {
        ab[i] = b[i] - a[i];
        ap[i] = point[i] - a[i];
        bp[i] = point[i] - b[i];
    }
    const auto length = [](const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    // along / squared is the position of the perpendicular foot on the segment, 0 at a and 1 at b.
    // For a = (0,0,0), b = (2,0,0) and the point (1,3,0), along is 2 and squared 4, so t = 0.5 and
    // the distance is 3.
    const double along = ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2];
    const double squared = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // The test for a zero length also protects the division below; a segment shrunk to a point
    // gives the distance to that point.
    if (squared <= 0.0 || along <= 0.0 || along >= squared)
    {
        // Both ends on one side of the plane through the point across the segment: the nearer end.
        return std::min(length(ap), length(bp));
    }
    const double t = along / squared;
    const double foot[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    return length(foot);
}

qzwindarrows::qzwindarrows(std::unique_ptr<qzwindarrows_painter> painter, const qzstring_path& arrowPath,
                           const qzstring_path& thermalPath)
    : m_Painter(painter != nullptr ? std::move(painter) : std::make_unique<renderer_painter>())
{
    // A file that cannot be read leaves its scene empty; the loader has said why.
    qzxgl_LoadGeometry(arrowPath, nullptr, true, nullptr, m_ArrowScene);
    qzxgl_LoadGeometry(thermalPath, nullptr, true, nullptr, m_ThermalScene);
    // The order in the file matters: geometry 0 is the head and geometry 1 the shaft, and further
    // ones are not drawn. With fewer than two both pointers stay null, which makes HasArrow false
    // and DrawArrows return at once.
    if (m_ArrowScene.geometries.GetCount() >= 2)
    {
        m_ArrowHead = static_cast<qzxglgeometry*>(m_ArrowScene.geometries[0]);
        m_ArrowShaft = static_cast<qzxglgeometry*>(m_ArrowScene.geometries[1]);
    }
    else
    {
        qzsysdebug::Debug(true, "qzwindarrows",
                          "ERROR: '%s' holds %d geometries, not an arrow head and shaft; no wind arrows\n", arrowPath,
                          int32_t(m_ArrowScene.geometries.GetCount()));
    }
    // Runs even when the arrow file was unusable, because the thermals do not depend on it.
    m_Painter->Prepare(m_ArrowScene, m_ThermalScene, m_ArrowShader, m_ThermalShader);
}

qzwindarrows::~qzwindarrows()
{
    // The head and shaft pointers lead into the arrow scene and must not be used once it is
    // destroyed.
    m_ThermalScene.Destroy();
    m_ArrowScene.Destroy();
}

void qzwindarrows::DrawArrows(qzrenderer_state* ctx, qzcamera& camera, double time)
{
    if (!HasArrow() || qzwindinterface::GetCurrent() == nullptr)
    {
        return; // without a wind service every arrow sees no wind
    }
    m_Painter->Begin(ctx, camera);
    const double c[3] = {camera.position.x, camera.position.y, camera.position.z};
    double g[3];
    qzwindarrows_GridOrigin(c, g);
    // Outer ring first, so nearer arrows blend over farther ones.
    for (int32_t n = kRings - 1; n >= 0; --n)
    {
        // Ring n starts at its lower corner and walks round a square of 2n + 1 cells a side. Ring
        // 0 is the four corners of the camera's own cell; ring 1 starts at (-50, -50) from the
        // origin and visits 12 points. The ten rings make 400 columns, each with up to six levels.
        double x = g[0] - kSpacing * n;
        double y = g[1] - kSpacing * n;
        static constexpr double kDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (const auto& d : kDirections)
        {
            for (int32_t step = 0; step < 2 * n + 1; ++step)
            {
                // The step comes before the drawing, so each side ends on a corner that the next
                // side does not repeat, and the ring's starting corner is drawn last.
                x += d[0] * kSpacing;
                y += d[1] * kSpacing;
                const double ground = qzsimenvironment::QueryGroundHeight({x, y, 0.0});
                for (int32_t t = -2; t <= kLevels; ++t)
                {
                    double z = g[2] + kSpacing * t;
                    // Levels more than 25 m underground are dropped and the others lifted to just
                    // above the ground. With ground at 112 m, level 50 is dropped and level 100
                    // drawn at 112.7. Levels lie 50 m apart, so at most one per column is lifted
                    // and no two arrows coincide.
                    if (z < ground - 25.0)
                    {
                        continue;
                    }
                    z = std::max(z, ground + kMinimumHeight);
                    DrawPoint(ctx, camera, time, x, y, z);
                }
            }
        }
    }
}

void qzwindarrows::DrawPoint(qzrenderer_state* ctx, const qzcamera& camera, double time, double x, double y, double z)
{
    const double r[3] = {x - camera.position.x, y - camera.position.y, z - camera.position.z};
    const double depth = Dot(r, camera.direction);
    // Drops points beyond the grid's reach or behind the camera. The lower bound also keeps the
    // divisions by depth below well defined.
    if (depth > kGridExtent || depth < 0.001)
    {
        return;
    }
    // Within 6 m of depth the side test is skipped, since an arrow may reach into view although
    // its base point lies outside.
    if (std::fabs(depth) > kFadeLength)
    {
        const double e1 = camera.window_width;
        const double e2 = camera.window_height;
        // Subtracting kFadeLength before the division widens the view by 6 m on each side. With a
        // window_width of 1 and a depth of 100 m, a point is dropped only when it lies more than
        // 56 m along the left axis in either direction.
        if ((std::fabs(Dot(r, camera.up)) - kFadeLength) / depth > e1 * e1 / (2.0 * e2) ||
            (std::fabs(Dot(r, camera.left)) - kFadeLength) / depth > e1 / 2.0)
        {
            return;
        }
    }
    qzwindinterface* wind = qzwindinterface::GetCurrent();
    qzvector3d w;
    if (wind != nullptr)
    {
        wind->GetWind(w, time, {x, y, z}, kWindFlags, -1, 0.0);
    }
    const double h = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // Written as a negated comparison so that a NaN speed is rejected too. Near calm has no usable
    // direction, and h divides below.
    if (!(h >= 0.01) || !std::isfinite(h))
    {
        return;
    }
    const double heading = std::atan2(w.y, w.x);
    // The clamp keeps rounding from pushing the ratio past 1, where asin gives NaN.
    const double pitch = std::asin(std::clamp(w.z / h, -1.0, 1.0));
    const double k = 1.0 / kReferenceSpeed;

    float colour[4];
    qzwindarrows_Colour(w.z, colour);
    // Fades to zero on an ellipsoid of 500 m horizontally and 150 m vertically: a point 300 m away
    // at camera height gets 0.7 × (1 - 0.36) = 0.448. Outside it the value is negative and is cut
    // to 0 further down.
    const double a0 = 0.7 * (1.0 - (r[0] * r[0] + r[1] * r[1]) / (kGridExtent * kGridExtent) -
                             r[2] * r[2] / (kGridHeight * kGridHeight));
    const double p[3] = {x, y, z};
    const double tip[3] = {x + w.x * kArrowLength * k, y + w.y * kArrowLength * k, z + w.z * kArrowLength * k};
    const double c[3] = {camera.position.x, camera.position.y, camera.position.z};
    // The near fade measures to the whole arrow, not just its base, so a long arrow whose tip
    // passes the camera fades as well. It is 0 up to 2 m, 0.5 at 5 m and full from 8 m.
    const double f = (qzwindarrows_SegmentDistance(c, p, tip) - kArrowLength) / kFadeLength;
    colour[3] = float(std::max(f >= 1.0 ? a0 : a0 * f, 0.0));

    const double ch = std::cos(heading);
    const double sh = std::sin(heading);
    const double cp = std::cos(pitch);
    const double sp = std::sin(pitch);
    const double s = std::min(h, 1.0); // arrows shrink in winds below 1 m/s
    const double rz0[3] = {ch, sh, 0.0};
    const double rz1[3] = {-sh, ch, 0.0};
    const double rz2[3] = {0.0, 0.0, 1.0};
    const double rp0[3] = {cp, 0.0, sp};
    const double rp1[3] = {0.0, 1.0, 0.0};
    const double rp2[3] = {-sp, 0.0, cp};
    const double s0[3] = {s, 0.0, 0.0};
    const double s1[3] = {0.0, s, 0.0};
    const double s2[3] = {0.0, 0.0, s};
    // Scale, pitch, heading, translation, view is the order in which a vertex meets them. The
    // model's x axis ends up along the wind: for w = (3, 0, 4) it points to (0.6, 0, 0.8).
    qzmatrix4d m = camera.view;
    Append(m, Translation(x, y, z));
    Append(m, Columns(rz0, rz1, rz2));
    Append(m, Columns(rp0, rp1, rp2));
    Append(m, Columns(s0, s1, s2));
    HandOver(ctx, m);
    m_Painter->Draw(ctx, m_ArrowShader, *m_ArrowHead, colour, false);

    // The stretch is added to the head's matrix, so the head has to be drawn first. Only x
    // changes: the shaft has its model length at 5 m/s and twice that at 10 m/s, while its
    // thickness stays that of the head.
    const double d0[3] = {k * h, 0.0, 0.0};
    const double d1[3] = {0.0, 1.0, 0.0};
    const double d2[3] = {0.0, 0.0, 1.0};
    Append(m, Columns(d0, d1, d2));
    HandOver(ctx, m);
    m_Painter->Draw(ctx, m_ArrowShader, *m_ArrowShaft, colour, false);
}

void qzwindarrows::DrawThermals(qzrenderer_state* ctx, qzcamera& camera, double time)
{
    (void)time;
    if (m_ThermalScene.geometries.GetCount() == 0)
    {
        return;
    }
    // A copy of the pointers is sorted: the global list is walked by the wind query on the compute thread.
    std::vector<const thermal*> order;
    for (const thermal* t : thermal::GetThermals())
    {
        if (t != nullptr && t->IsActive())
        {
            // Only the pointer is copied, so the thermals themselves must stay alive until the
            // drawing below is done.
            order.push_back(t);
        }
    }
    if (order.empty())
    {
        return;
    }
    const qzvector3d& c = camera.position;
    std::vector<std::pair<double, const thermal*>> keyed;
    keyed.reserve(order.size());
    for (const thermal* t : order)
    {
        const qzvector3d f = t->GetBottom();
        // The squared distance is enough for ordering. Taking it once per thermal keeps the keys
        // fixed while sorting, even if a column moves meanwhile.
        keyed.push_back({(f.x - c.x) * (f.x - c.x) + (f.y - c.y) * (f.y - c.y) + (f.z - c.z) * (f.z - c.z), t});
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; }); // farthest first

    // Without a wind service, or with one of another type, the cast gives null and g is 0: the
    // columns are still drawn, but with zero alpha.
    const auto* setting = dynamic_cast<const qzscenery_windinterface*>(qzwindinterface::GetCurrent());
    const double g = setting != nullptr ? setting->GetThermals() : 0.0;
    m_Painter->Begin(ctx, camera);
    for (const auto& [distance, t] : keyed)
    {
        (void)distance;
        const qzvector3d foot = t->GetBottom();
        const qzvector3d top = t->GetTop();
        const double radius = t->GetRadius();
        const double d[3] = {top.x - foot.x, top.y - foot.y, top.z - foot.z};
        // Flipping y together with a downward z keeps the matrix from mirroring the model, which
        // would turn its faces round and have back-face culling remove the wrong ones.
        const double sign = d[2] < 0.0 ? -1.0 : 1.0; // level columns stand upright
        const double a0[3] = {radius / 30.0, 0.0, 0.0};
        const double a1[3] = {0.0, sign * radius / 30.0, 0.0};
        // A model point at height 200 lands on the thermal's top. The column is sheared rather
        // than tilted, so its cross-sections stay level; a radius of 60 scales them by 2.
        const double a2[3] = {d[0] / 200.0, d[1] / 200.0, d[2] / 200.0};
        const double phi = t->GetSwirlAngle();
        const double r0[3] = {std::cos(phi), -std::sin(phi), 0.0};
        const double r1[3] = {std::sin(phi), std::cos(phi), 0.0};
        const double r2[3] = {0.0, 0.0, 1.0};
        qzmatrix4d m = camera.view;
        Append(m, Translation(foot.x, foot.y, foot.z));
        Append(m, Columns(a0, a1, a2));
        // Appended last, the swirl turns the model about its own axis before the shear, so a
        // leaning column spins in place.
        Append(m, Columns(r0, r1, r2));
        HandOver(ctx, m);
        // With g = 1 and a strength of 20, alpha is 0.5 and the drawn opacity 0.15; it never
        // exceeds 0.3.
        const double alpha = std::min(1.0, g * t->GetStrength() * 0.025);
        const float colour[4] = {1.0f, 1.0f, 1.0f, float(0.3 * alpha)};
        for (qzxglgeometry_base* base : m_ThermalScene.geometries)
        {
            m_Painter->Draw(ctx, m_ThermalShader, static_cast<qzxglgeometry&>(*base), colour, true);
        }
    }
}
