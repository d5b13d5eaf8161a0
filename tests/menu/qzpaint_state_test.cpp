/*
 * Draws triangles and quads through a qzpaint with known transforms, clips, colours and gradients,
 * then compares the vertices in its open batch with values worked out by hand or by
 * Boost.Geometry. A transform or clip push saves the state for PopState, and the state in force
 * when a shape is added decides where it lands and what is cut away. SelectStyle gives a style's
 * gradient its column in a shared texture. EndFrame uploads new columns, runs the recorded
 * commands and rewinds the buffers, so vertices are read before it and uploads after it.
 */
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_testing.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_logcapture.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
namespace bg = boost::geometry;
using refpoint = bg::model::d2::point_xy<double>;
using refpolygon = bg::model::polygon<refpoint, false>; // counter-clockwise, closed
using refmulti = bg::model::multi_polygon<refpolygon>;

// Scales along x and y, then turns, then moves. The matrix is written by columns: m[0] and m[1]
// for x, m[3] and m[4] for y. A negative scaleX mirrors, which reverses the winding of what is
// mapped. Elements not set here keep their default-constructed values.
qzmatrix3f Similarity(float angle, float scaleX, float scaleY, float moveX, float moveY)
{
    qzmatrix3f m;
    m.m[0] = std::cos(angle) * scaleX;
    m.m[1] = std::sin(angle) * scaleX;
    m.m[3] = -std::sin(angle) * scaleY;
    m.m[4] = std::cos(angle) * scaleY;
    m.m[6] = moveX;
    m.m[7] = moveY;
    return m;
}

// Works in double, so the reference carries less rounding than the float positions it is compared
// with.
refpoint Transform(const qzmatrix3f& m, double x, double y)
{
    return {double(m.m[0]) * x + double(m.m[3]) * y + double(m.m[6]),
            double(m.m[1]) * x + double(m.m[4]) * y + double(m.m[7])};
}

// A polygon through the points in their order, turned counter-clockwise when they run the other way.
refpolygon MakePolygon(const std::vector<refpoint>& points)
{
    refpolygon polygon;
    for (const refpoint& p : points)
    {
        bg::append(polygon.outer(), p);
    }
    // The polygon type is closed, so the first point is repeated at the end; points must not be
    // empty, or front() is undefined. correct() then reverses a clockwise ring, which keeps areas
    // positive and intersections valid under mirrored transforms too.
    bg::append(polygon.outer(), points.front());
    bg::correct(polygon);
    return polygon;
}

refpolygon TransformedRect(const qzmatrix3f& m, float x, float y, float w, float h)
{
    return MakePolygon(
        {Transform(m, x, y), Transform(m, x + w, y), Transform(m, x + w, y + h), Transform(m, x, y + h)});
}

// One painter on the recording renderer, as the owners drive it.
class statefixture : public ::testing::Test
{
protected:
    // The vertices the open batch holds, in emission order.
    std::vector<qzpaint_vertex> BatchVertices() const { return paint_BatchVertices(painter); }

    // The order matters: the flush closes the open batch so that its draw is among the commands,
    // the textures are uploaded before the commands that sample them run, and the buffers are
    // rewound last because those commands draw from them.
    void EndFrame()
    {
        painter.FlushBatch();
        painter.UploadTextures(&context);
        painter.GetCommandList()->Execute(&context);
        painter.RewindBuffers();
    }

    // style is not const because SelectStyle writes the gradient's texture column into it, which
    // must happen before vertices are made from it. The triangle has its right angle at (0.1, 0.1)
    // and legs of 0.1, in the coordinates of the current transform.
    void AddUnitTriangle(qzpaint_style& style)
    {
        painter.SelectStyle(style);
        painter.AddTriangle({0.1f, 0.1f}, {0.2f, 0.1f}, {0.1f, 0.2f}, painter.PackColor(style), style);
    }

    // The order of the members counts: current takes the renderer's address, and the painter,
    // declared last, is destroyed first, while the renderer and the context still exist.
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state context{"global"};
    qzpaint painter{qzstring("en"), true, false, false, false};
};

using qzpaint_mapping = statefixture;
using qzpaint_pushpop = statefixture;
using qzpaint_clip = statefixture;
using qzpaint_color = statefixture;
using qzpaint_gradients = statefixture;

// Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match. edge_count is compared before
// the edges, so the last memcmp covers only edges in use on both sides, and leftovers beyond them
// make no difference.
bool SameState(const qzpaint_state& a, const qzpaint_state& b)
{
    // Bit for bit over the fields in use: matrix, scale, alpha, clip and the edges that count.
    return std::memcmp(a.matrix.m, b.matrix.m, sizeof(a.matrix.m)) == 0 && std::memcmp(&a.scale, &b.scale, 4) == 0 &&
           std::memcmp(&a.alpha, &b.alpha, 4) == 0 && a.clip == b.clip && a.edge_count == b.edge_count &&
           std::memcmp(a.edges, b.edges, sizeof(qzpaint_clipedge) * a.edge_count) == 0;
}
} // namespace

TEST_F(qzpaint_mapping, BeginAndInstrumentMappingsGiveTheBaseMatrixAndPixelSize)
{
    painter.Begin(paint_Viewport(800, 450));
    // Points into the painter's live state and is read again after ResetState below, so the test
    // relies on the matrix being rewritten in place.
    const float* m = painter.GetState().matrix.m;
    const float unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(m[i], unit[i]) << "element " << i;
    }
    EXPECT_EQ(painter.GetPixelSize(), 1.0f / 800.0f);

    // An instrument maps its own square: a view 4 units wide shown at scale 2, moved to (0.5, 0.25).
    painter.SetViewScale(2.0f, 2.0f);
    painter.SetOrigin(0.5f, 0.25f);
    painter.SetViewSize(4.0f, 4.0f);
    // The mapping is built from the three settings above, so they have to come first. The scale is
    // 2 / 4 = 0.5, and a pixel is 1 / (800 * 0.5) = 1/400 of a unit.
    EXPECT_EQ(painter.ResetState(), 1.0f / 400.0f);
    const float mapped[9] = {0.5f, 0, 0, 0, 0.5f, 0, 0.5f, 0.25f, 1};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(m[i], mapped[i]) << "element " << i;
    }
    EXPECT_EQ(painter.GetState().scale, 0.5f);
    EXPECT_EQ(painter.GetPixelSize(), 1.0f / 400.0f);
}

TEST_F(qzpaint_pushpop, PushAndPopRestoreTransformClipAndAlphaExactly)
{
    painter.Begin(paint_Viewport(800, 450));
    const qzpaint_state base = painter.GetState();
    painter.PushTransform(Similarity(0.3f, 1.7f, 1.7f, 0.1f, 0.05f));
    painter.GetState().alpha = 0.37f;
    const qzpaint_state turned = painter.GetState();
    painter.PushClipRect(0.1f, 0.1f, 0.3f, 0.2f);
    // The first rectangle covers x 0.1 to 0.4 and y 0.1 to 0.3, this one x 0.2 to 0.5 and y 0 to
    // 0.25. They share x 0.2 to 0.4 and y 0.1 to 0.25.
    painter.PushClipRect(0.2f, 0.0f, 0.3f, 0.25f);
    EXPECT_EQ(painter.GetState().edge_count, 4u) << "two rectangles in one frame meet in a rectangle";
    painter.PopState();
    painter.PopState();
    // Two pops undo the two clips. The alpha of 0.37 was set after PushTransform, so it is part of
    // the state the clips saved and goes only with the third pop.
    EXPECT_TRUE(SameState(painter.GetState(), turned));
    painter.PopState();
    EXPECT_TRUE(SameState(painter.GetState(), base));
    painter.PopState(); // nothing saved: nothing changes
    EXPECT_TRUE(SameState(painter.GetState(), base));

    // Seventeen saves keep sixteen: the 17th is dropped and the first restore brings back the 16th saved state.
    for (int i = 0; i < 17; ++i)
    {
        // alpha numbers the saves: save i holds the value i. The save at i = 16 finds the stack
        // full, so the first pop goes from 17 straight to 15.
        painter.GetState().alpha = float(i);
        painter.PushTransform(qzmatrix3f());
    }
    painter.GetState().alpha = 17.0f;
    EXPECT_EQ(painter.GetStateStack().GetCount(), 16);
    for (int i = 15; i >= 0; --i)
    {
        painter.PopState();
        EXPECT_EQ(painter.GetState().alpha, float(i));
    }
    painter.PopState();
    EXPECT_EQ(painter.GetState().alpha, 0.0f);

    // Inside an empty region a clip still saves, so its restore gives the empty region back, not the one before.
    painter.ResetState();
    painter.PushClipRect(0.0f, 0.0f, 0.1f, 0.1f);
    painter.PushClipRect(0.5f, 0.5f, 0.1f, 0.1f);
    ASSERT_TRUE(painter.GetState().IsClipEmpty());
    painter.PushClipRect(0.0f, 0.0f, 1.0f, 1.0f);
    // From the bottom up the stack holds the unclipped state, the small rectangle and the empty
    // region, so two pops lead back to the rectangle and its four edges.
    EXPECT_EQ(painter.GetStateStack().GetCount(), 3);
    painter.PopState();
    EXPECT_TRUE(painter.GetState().IsClipEmpty());
    painter.PopState();
    EXPECT_EQ(painter.GetState().edge_count, 4u);
}

// Random triangles through random clip regions (one or two rectangles, rotated, scaled, mirrored): the emitted
// area equals the exact intersection computed by Boost.Geometry (to 1e-5 of the triangle's area), every piece keeps the
// input's winding, and every vertex's texture coordinates are its own untransformed position, also at the crossings.
TEST_F(qzpaint_clip, AreaAndWindingMatchAnExactIntersection)
{
    // The seed fixes the generator's sequence, but how the distribution maps it and the order in
    // which function arguments are evaluated are up to the implementation, so the cases can differ
    // between compilers.
    std::mt19937 random(20261216);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    qzpaint_style style;
    // With a scale of 1 the texture coordinates equal the untransformed position, which the
    // inverse mapping at the end of the loop relies on.
    style.texture_scale[0] = 1.0f;
    style.texture_scale[1] = 1.0f;
    int clippedAway = 0;
    int cut = 0;
    for (int region = 0; region < 200; ++region)
    {
        SCOPED_TRACE("region " + std::to_string(region));
        painter.Begin(paint_Viewport(800, 450));
        painter.SelectStyle(style);
        // Mirroring flips the winding on screen, so the winding check below meets both directions
        // whatever order the corners come in.
        const bool mirrored = region % 7 == 3;
        painter.PushTransform(Similarity(uniform(-3.2f, 3.2f), uniform(0.5f, 2.0f) * (mirrored ? -1.0f : 1.0f),
                                         uniform(0.5f, 2.0f), uniform(0.2f, 0.6f), uniform(0.1f, 0.4f)));
        float x = uniform(-0.3f, 0.1f);
        float y = uniform(-0.3f, 0.1f);
        float w = uniform(0.05f, 0.4f);
        float h = uniform(0.05f, 0.4f);
        refpolygon clipRegion = TransformedRect(painter.GetState().matrix, x, y, w, h);
        painter.PushClipRect(x, y, w, h);
        if (region % 2 == 1)
        {
            // A second, rotated rectangle inside the first's coordinates.
            painter.PushTransform(
                Similarity(uniform(-1.0f, 1.0f), 1.0f, 1.0f, uniform(-0.1f, 0.1f), uniform(-0.1f, 0.1f)));
            x = uniform(-0.3f, 0.1f);
            y = uniform(-0.3f, 0.1f);
            w = uniform(0.05f, 0.4f);
            h = uniform(0.05f, 0.4f);
            // Two convex shapes overlap in one piece at most, so both.front() is the whole region.
            refmulti both;
            bg::intersection(clipRegion, TransformedRect(painter.GetState().matrix, x, y, w, h), both);
            painter.PushClipRect(x, y, w, h);
            if (both.empty())
            {
                EXPECT_TRUE(painter.GetState().IsClipEmpty());
                // An outer ring without points stands for a region of no area and keeps expected
                // at 0 below.
                clipRegion = refpolygon();
            }
            else
            {
                clipRegion = both.front();
            }
        }
        const qzmatrix3f& m = painter.GetState().matrix;
        for (int t = 0; t < 10; ++t)
        {
            // Slivers are left out: their area is below what float positions can resolve to 1e-5.
            qzpaint_point corners[3];
            std::vector<refpoint> ref;
            // Draws corners again until the mapped area is at least 0.005. MakePolygon makes the
            // area positive, so triangles of either winding are accepted.
            do
            {
                ref.clear();
                for (qzpaint_point& p : corners)
                {
                    p = {uniform(-0.4f, 0.5f), uniform(-0.4f, 0.5f)};
                    ref.push_back(Transform(m, p.x, p.y));
                }
            } while (bg::area(MakePolygon(ref)) < 0.005);
            // Twice the signed area of the mapped corners; its sign is the winding. It has to come
            // from ref, since MakePolygon may turn the points round.
            const double inputTurn = (ref[1].x() - ref[0].x()) * (ref[2].y() - ref[0].y()) -
                                     (ref[2].x() - ref[0].x()) * (ref[1].y() - ref[0].y());
            const refpolygon triangle = MakePolygon(ref);
            const double triangleArea = bg::area(triangle);
            double expected = 0.0;
            if (!clipRegion.outer().empty())
            {
                refmulti inside;
                bg::intersection(triangle, clipRegion, inside);
                expected = bg::area(inside);
            }

            // The ten triangles of a region gather in one batch, so this count marks where the new
            // vertices start.
            const uint32_t before = painter.GetBatchVertexCount();
            painter.AddTriangle(corners[0], corners[1], corners[2], 0xffffffffu, style);
            const std::vector<qzpaint_vertex> all = BatchVertices();
            const std::vector<qzpaint_vertex> emitted(all.begin() + before, all.end());
            ASSERT_EQ(emitted.size() % 3, 0u);
            double area = 0.0;
            for (size_t i = 0; i < emitted.size(); i += 3)
            {
                const double piece = paint_SignedArea(emitted[i], emitted[i + 1], emitted[i + 2]);
                area += std::fabs(piece);
                // The sign of a piece this thin can be rounding noise, so its winding is not
                // checked; its area still counts.
                if (std::fabs(piece) > 1e-9)
                {
                    EXPECT_EQ(piece > 0.0, inputTurn > 0.0) << "piece " << i / 3 << " of triangle " << t;
                }
            }
            // The tolerance grows with the triangle: at the smallest accepted area, 0.005, it is
            // 5e-8.
            EXPECT_NEAR(area, expected, 1e-5 * triangleArea) << "triangle " << t;
            // Counts a triangle only when the reference area is 0 and nothing was emitted. cut
            // counts results of two or more triangles, so one trimmed to a single smaller triangle
            // is left out.
            clippedAway += expected == 0.0 && emitted.empty();
            cut += emitted.size() > 3;

            // The texture coordinates were interpolated with the positions: mapping a vertex back through the
            // inverse transform gives them again.
            const double det = double(m.m[0]) * m.m[4] - double(m.m[1]) * m.m[3];
            for (const qzpaint_vertex& v : emitted)
            {
                const double px = v.x - m.m[6];
                const double py = v.y - m.m[7];
                EXPECT_NEAR((m.m[4] * px - m.m[3] * py) / det, v.texture_u, 1e-4);
                EXPECT_NEAR((-m.m[1] * px + m.m[0] * py) / det, v.texture_v, 1e-4);
                EXPECT_EQ(v.color[0], 255);
                EXPECT_EQ(v.color[3], 255) << "a colour both ends share survives the crossing";
            }
        }
        EndFrame();
    }
    // The cases must include triangles cut into pieces and triangles dropped whole.
    EXPECT_GT(cut, 100);
    EXPECT_GT(clippedAway, 100);
}

TEST_F(qzpaint_clip, CrossingVerticesInterpolateEveryAttribute)
{
    painter.Begin(paint_Viewport(800, 450));
    painter.PushClipRect(0.0f, 0.0f, 1.0f, 1.0f);
    // The corners are built as finished vertices and handed straight to ClipTriangle, so no style
    // or colour packing enters the expected numbers. z keeps its default on each of them, and the
    // crossing must carry it over.
    qzpaint_vertex outside;
    outside.x = -1.0f;
    outside.y = 0.5f;
    outside.texture_u = 10.0f;
    outside.gradient_v = 1.0f;
    std::fill(std::begin(outside.color), std::end(outside.color), uint8_t(0));
    qzpaint_vertex low = outside;
    low.x = 0.5f;
    low.y = 0.0f;
    low.texture_u = 20.0f;
    low.gradient_v = 0.0f;
    std::fill(std::begin(low.color), std::end(low.color), uint8_t(100));
    qzpaint_vertex high = low;
    high.y = 1.0f;
    // low and high lie exactly on the sides y = 0 and y = 1 and count as inside, so only the side
    // x = 0 cuts: it takes off one corner and leaves four, drawn as two triangles.
    painter.ClipTriangle(outside, low, high, 0);
    const std::vector<qzpaint_vertex> v = BatchVertices();
    ASSERT_EQ(v.size(), 6u) << "one corner outside leaves a quad";
    // The crossing on outside-low lies at t = 1 / 1.5 from the outside corner.
    const qzpaint_vertex& crossing = v[0];
    EXPECT_NEAR(crossing.x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(crossing.y, 0.5f - 0.5f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(crossing.texture_u, 10.0f + 10.0f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(crossing.gradient_v, 1.0f / 3.0f);
    EXPECT_EQ(crossing.color[0], 66) << "100 * 2/3, truncated";
    EXPECT_EQ(crossing.color[3], 66);
    EXPECT_EQ(crossing.z, -1.0f);
}

TEST_F(qzpaint_clip, EdgesEmptyRegionsAndTheEightEdgeLimit)
{
    qzpaint_style style;
    painter.Begin(paint_Viewport(800, 450));

    // A triangle with two sides on the region's edges is inside: only distances above 0 count as outside.
    painter.PushClipRect(0.1f, 0.1f, 0.5f, 0.3f);
    painter.SelectStyle(style);
    painter.AddTriangle({0.1f, 0.1f}, {0.3f, 0.1f}, {0.1f, 0.3f}, 0xffffffffu, style);
    const std::vector<qzpaint_vertex> v = BatchVertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].x, 0.1f);
    EXPECT_EQ(v[0].y, 0.1f);
    EXPECT_EQ(v[1].x, 0.3f);
    EXPECT_EQ(v[2].y, 0.3f);

    // Two disjoint rectangles: nothing until the restore.
    painter.PushClipRect(0.7f, 0.1f, 0.1f, 0.1f);
    EXPECT_TRUE(painter.GetState().IsClipEmpty());
    AddUnitTriangle(style);
    painter.AddQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}, 0xffffffffu, style);
    // Still the three vertices from before: in an empty region neither the triangle nor the quad
    // adds any.
    EXPECT_EQ(painter.GetBatchVertexCount(), 3u);
    painter.PopState();
    AddUnitTriangle(style);
    EXPECT_EQ(painter.GetBatchVertexCount(), 6u);
    painter.PopState();

    // A square and the same square turned by 45 degrees meet in an octagon; a third turn would need 12 edges
    // and keeps 8.
    painter.PushClipRect(0.3f, 0.1f, 0.2f, 0.2f);
    // The square is centred on (0.4, 0.2), and this transform puts the origin there, so the next
    // rectangle is the same square turned about its centre. Its sides lie 0.1 from the centre and
    // the first square's corners 0.141, so each side cuts off one corner: 4 + 4 = 8 edges.
    const qzmatrix3f quarter = Similarity(std::numbers::pi_v<float> / 4.0f, 1.0f, 1.0f, 0.4f, 0.2f);
    painter.PushTransform(quarter);
    painter.PushClipRect(-0.1f, -0.1f, 0.2f, 0.2f);
    EXPECT_EQ(painter.GetState().edge_count, 8u);
    // Transforms add up, so this square stands at 67.5 degrees. The octagon's corners lie 0.1 /
    // cos(22.5 degrees) = 0.108 from the centre, beyond the new sides at 0.1; cutting off four of
    // them would add four edges.
    painter.PushTransform(Similarity(std::numbers::pi_v<float> / 8.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    painter.PushClipRect(-0.1f, -0.1f, 0.2f, 0.2f);
    EXPECT_EQ(painter.GetState().edge_count, 8u);
    EXPECT_EQ(painter.GetState().clip, 1);
    AddUnitTriangle(style); // still clips without reading past the polygon
}

TEST_F(qzpaint_clip, SingularTransformsAndNaNPositionsDrawNothing)
{
    qzpaint_style style;
    painter.Begin(paint_Viewport(800, 450));
    painter.SelectStyle(style);
    qzmatrix3f flat;
    flat.m[0] = 0.0f;
    flat.m[4] = 0.0f;
    // With m[0] and m[4] at 0 every point falls onto the origin.
    painter.PushTransform(flat);
    painter.PushClipRect(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(painter.GetState().IsClipEmpty()) << "a collapsed plane has no area to clip to";
    painter.PopState();
    painter.PopState();

    painter.PushClipRect(0.0f, 0.0f, 1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Comparisons with NaN are false, so the rule that only distances above 0 are outside would
    // take this corner for an inside one; it needs its own refusal. An infinite corner gives no
    // finite crossing either. The whole shape is dropped, even though its other corners are
    // finite.
    painter.AddTriangle({nan, 0.5f}, {0.5f, 0.1f}, {0.5f, 0.9f}, 0xffffffffu, style);
    painter.AddTriangle({-inf, 0.5f}, {0.5f, 0.1f}, {0.5f, 0.9f}, 0xffffffffu, style);
    painter.AddQuad({nan, nan}, {0.1f, 0.1f}, {0.2f, 0.2f}, {0.1f, 0.2f}, 0xffffffffu, style);
    EXPECT_EQ(painter.GetBatchVertexCount(), 0u);
    EndFrame();
}

TEST_F(qzpaint_color, PackedColourAndDefaultStyleVertices)
{
    painter.Begin(paint_Viewport(800, 450));
    qzpaint_style style;
    style.color[0] = 1.0f;
    style.color[1] = 0.5f;
    style.color[2] = 0.25f;
    style.color[3] = 0.5f;
    painter.SetGlobalAlpha(0.5f);
    painter.GetState().alpha = 0.5f;
    painter.SelectStyle(style);
    painter.AddTriangle({0.1f, 0.1f}, {0.2f, 0.1f}, {0.1f, 0.2f}, painter.PackColor(style), style);
    // Both factors go back to 1, or the default-style vertex below would not come out with alpha
    // 255.
    painter.SetGlobalAlpha(1.0f);
    painter.GetState().alpha = 1.0f;
    const std::vector<qzpaint_vertex> v = BatchVertices();
    ASSERT_EQ(v.size(), 3u);
    // Channels are multiplied by 255 and truncated: 0.5 gives 127.5 and so 127, 0.25 gives 63.75
    // and so 63. Only alpha takes the global and state factors: 0.5 * 0.5 * 0.5 * 255 = 31.875, so
    // 31.
    EXPECT_EQ(v[0].color[0], 255);
    EXPECT_EQ(v[0].color[1], 127);
    EXPECT_EQ(v[0].color[2], 63);
    EXPECT_EQ(v[0].color[3], 31);

    // Defaults: white, texture (0, 0) on the default texture, gradient (0, 0) on the white corner.
    qzpaint_style defaults;
    AddUnitTriangle(defaults);
    const qzpaint_vertex plain = BatchVertices().back();
    EXPECT_EQ(std::vector<uint8_t>(plain.color, plain.color + 4), std::vector<uint8_t>(4, 255));
    EXPECT_EQ(plain.texture_u, 0.0f);
    EXPECT_EQ(plain.texture_v, 0.0f);
    EXPECT_EQ(plain.gradient_u, 0.0f);
    EXPECT_EQ(plain.gradient_v, 0.0f);
    EXPECT_EQ(plain.atlas_u, 0.0f);
    EXPECT_EQ(plain.z, -1.0f);

    // Colours outside 0 to 1 clamp rather than wrap.
    qzpaint_style loud;
    loud.color[0] = 2.0f;
    loud.color[1] = -1.0f;
    loud.color[2] = std::numeric_limits<float>::quiet_NaN();
    // From the lowest byte up: red 2 clamps to 255, green -1 and blue NaN become 0, and alpha is
    // the default of 1.
    EXPECT_EQ(painter.PackColor(loud), 0xff0000ffu);
}

TEST_F(qzpaint_gradients, EqualStopsShareAColumnAndKeysIgnoreZeroSignAndNaN)
{
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    qzpaint_style first;
    first.gradient.AddColorStop(0.3f, red);
    first.gradient.AddColorStop(0.7f, blue);
    qzpaint_style same = first;
    // Cleared so that the equality below can come only from SelectStyle writing the column.
    same.gradient.texture_column = 0.0f;
    qzpaint_style moved;
    moved.gradient.AddColorStop(0.3f, red);
    moved.gradient.AddColorStop(0.71f, blue);

    painter.Begin(paint_Viewport(800, 450));
    painter.SelectStyle(first);
    painter.SelectStyle(same);
    painter.SelectStyle(moved);
    // A band is 8 of 256 texels wide and is sampled at its centre, n / 32 + 1 / 64. The first
    // gradient gets band 1, centred on texel 12, because a style without stops uses column 0.
    EXPECT_EQ(first.gradient.texture_column, 1.0f / 32.0f + 1.0f / 64.0f);
    EXPECT_EQ(same.gradient.texture_column, first.gradient.texture_column);
    EXPECT_EQ(moved.gradient.texture_column, 2.0f / 32.0f + 1.0f / 64.0f);
    EXPECT_EQ(painter.GetGradientKeyCount(), 2u);

    // A fifth stop is dropped; the key stays.
    qzpaint_gradient full;
    for (int i = 0; i < 4; ++i)
    {
        full.AddColorStop(float(i) / 3.0f, red);
    }
    const uint64_t key = full.key;
    full.AddColorStop(1.0f, blue);
    EXPECT_EQ(full.stop_count, 4u);
    EXPECT_EQ(full.key, key);

    uint64_t keys[3];
    const float positions[3] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 3; ++i)
    {
        qzpaint_gradient g;
        g.AddColorStop(positions[i], red);
        keys[i] = g.key;
    }
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
    qzpaint_gradient other;
    other.AddColorStop(0.5f, red);
    // Guards against a key that ignores the position altogether, which would pass the two checks
    // above.
    EXPECT_NE(other.key, keys[0]);
    EndFrame();
}

TEST_F(qzpaint_gradients, BandIsUploadedBesideTheLastWithTruncatedInterpolation)
{
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    qzpaint_style earlier;
    // This gradient takes band 1, so the one under test lands in band 2, at x = 2 * 8 = 16.
    earlier.gradient.AddColorStop(0.0f, blue);
    qzpaint_style style;
    style.gradient.AddColorStop(0.3f, red);
    style.gradient.AddColorStop(0.7f, blue);
    painter.Begin(paint_Viewport(800, 450));
    painter.SelectStyle(earlier);
    painter.SelectStyle(style);
    EndFrame();
    ASSERT_EQ(renderer.uploads.size(), 2u);
    const paintrenderer::region_upload& band = renderer.uploads[1];
    EXPECT_EQ(band.texture, painter.GetGradientTexture().Get());
    EXPECT_EQ(band.x, 16);
    EXPECT_EQ(band.y, 0);
    EXPECT_EQ(band.width, 8);
    EXPECT_EQ(band.height, 256);
    // 8 texels * 256 rows * 4 bytes, so one row takes 32 bytes.
    ASSERT_EQ(band.bytes.size(), 8192u);
    auto row = [&](int j)
    {
        const uint8_t* texel = band.bytes.data() + j * 32;
        for (int x = 1; x < 8; ++x)
        {
            // With equal texels across the band, sampling at its centre gives the row's colour
            // even when horizontal neighbours are blended.
            EXPECT_EQ(std::memcmp(texel, texel + 4 * x, 4), 0) << "row " << j << " is one colour";
        }
        return std::vector<int>(texel, texel + 4);
    };
    EXPECT_EQ(row(0), (std::vector<int>{255, 0, 0, 255}));
    // Row j stands for position j / 255. Row 76 is at 0.298, before the first stop, and row 179 at
    // 0.702, past the last, so both show a stop's plain colour. Row 128 is at (0.502 - 0.3) / 0.4
    // = 0.505 of the way: red 126.25 and blue 128.75 are truncated separately and add up to 254,
    // not 255.
    EXPECT_EQ(row(76), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(row(77)[2], 1) << "(77/255 - 0.3) / 0.4 * 255 = 1.25";
    EXPECT_EQ(row(128), (std::vector<int>{126, 0, 128, 255}));
    EXPECT_EQ(row(178)[0], 1);
    EXPECT_EQ(row(179), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(row(255), (std::vector<int>{0, 0, 255, 255}));

    // A single stop is one colour from end to end.
    qzpaint_gradient single;
    single.AddColorStop(0.5f, red);
    uint8_t bytes[qzpaint_gradient::kBandBytes];
    single.BuildBand(bytes);
    for (int j = 0; j < 256; ++j)
    {
        ASSERT_EQ(bytes[j * 32], 255);
        ASSERT_EQ(bytes[j * 32 + 2], 0);
    }
}

TEST_F(qzpaint_gradients, ParameterFollowsTheAxisOrTheDefaultDirection)
{
    const float red[4] = {1, 0, 0, 1};
    qzpaint_style style;
    style.gradient.AddColorStop(0.0f, red);
    painter.Begin(paint_Viewport(800, 450));
    painter.SelectStyle(style);
    painter.AddTriangle({0.5f, 0.1f}, {0.25f, 0.1f}, {0.5f, 0.2f}, 0xffffffffu, style);
    std::vector<qzpaint_vertex> v = BatchVertices();
    EXPECT_FLOAT_EQ(v[0].gradient_v, 0.002f * 0.5f) << "no axis: 0.002 x";
    EXPECT_FLOAT_EQ(v[1].gradient_v, 0.002f * 0.25f);
    EXPECT_EQ(v[0].gradient_u, style.gradient.texture_column);

    // An axis in turned and scaled coordinates: 0 at its start, 1 at its end, measured along it only.
    painter.PushTransform(Similarity(0.5f, 2.0f, 2.0f, 0.1f, 0.1f));
    // The axis is given in the coordinates of the current transform, so it is set after the push
    // and used under the same transform. It is 0.1 long here and 0.2 once mapped, yet the
    // parameter still runs from 0 to 1.
    painter.SetGradientAxis(0.0f, 0.0f, 0.0f, 0.1f, style);
    painter.AddQuad({0.0f, 0.0f}, {0.05f, 0.0f}, {0.05f, 0.1f}, {0.0f, 0.1f}, 0xffffffffu, style);
    v = BatchVertices();
    // An unclipped quad adds four vertices, not six, so v[3] to v[6] are its corners in the order
    // given.
    ASSERT_EQ(v.size(), 7u);
    EXPECT_NEAR(v[3].gradient_v, 0.0f, 1e-6f);
    EXPECT_NEAR(v[4].gradient_v, 0.0f, 1e-6f);
    EXPECT_NEAR(v[5].gradient_v, 1.0f, 1e-6f);
    EXPECT_NEAR(v[6].gradient_v, 1.0f, 1e-6f);

    // An axis of no length stays at the first stop instead of giving NaN.
    painter.SetGradientAxis(0.2f, 0.2f, 0.2f, 0.2f, style);
    painter.AddTriangle({0.5f, 0.1f}, {0.25f, 0.1f}, {0.5f, 0.2f}, 0xffffffffu, style);
    EXPECT_EQ(BatchVertices().back().gradient_v, 0.0f);
    painter.PopState();
    EndFrame();
}

// The texture has 31 bands: from the 32nd distinct set of stops on, the last band is reused, nothing is
// uploaded outside the texture, and one log line says so.
TEST_F(qzpaint_gradients, BeyondThirtyOneBandsTheLastIsReused)
{
    qztest_logcapture log;
    painter.Begin(paint_Viewport(800, 450));
    std::vector<qzpaint_style> styles(40);
    for (size_t i = 0; i < styles.size(); ++i)
    {
        // Neighbouring colours differ by 255 / 40 = 6.4 in a byte, so the 40 sets of stops are
        // distinct.
        const float grey[4] = {float(i) / 40.0f, 0.0f, 0.0f, 1.0f};
        styles[i].gradient.AddColorStop(0.0f, grey);
        painter.SelectStyle(styles[i]);
    }
    // This style found no free band the first time. Selecting it again is the tenth selection past
    // the limit, and it must add neither a key nor a second log line.
    painter.SelectStyle(styles[39]);
    EndFrame();
    EXPECT_EQ(painter.GetGradientKeyCount(), 31u);
    ASSERT_EQ(renderer.uploads.size(), 31u);
    // Bands 1 to 31 start at x = 8 to 248, so the last one ends exactly at 256.
    EXPECT_EQ(renderer.uploads.back().x, 248);
    for (const paintrenderer::region_upload& upload : renderer.uploads)
    {
        EXPECT_LE(upload.x + upload.width, 256);
    }
    EXPECT_EQ(styles[30].gradient.texture_column, 31.0f / 32.0f + 1.0f / 64.0f);
    EXPECT_EQ(styles[31].gradient.texture_column, styles[30].gradient.texture_column);
    EXPECT_EQ(styles[39].gradient.texture_column, styles[30].gradient.texture_column);
    EXPECT_EQ(log.Count("more than 31 gradients"), 1);
}
