/*
 * Checks the geometry qzpaint emits for its shapes, from the vertices and indices of the open
 * batch and not from rendered pixels. A test calls a draw method and then Take, which copies the
 * batch out and closes it, so that the next shape is counted on its own. Vertex counts, positions,
 * atlas texels and triangle winding are then compared with what the shape should give. Where
 * several shapes share a check, a table pairs names with lambdas and one loop draws, takes and
 * checks them in turn.
 */
#include "menu/qzpaint.h"
#include "menu/qzpaint_commandlist.h"
#include "menu/qzpaint_testing.h"
#include "renderer/qzrenderer_state.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One painter on a 800 x 450 view (a pixel is 1/800) on the recording renderer.
class shapefixture : public ::testing::Test
{
protected:
    void SetUp() override { painter.Begin(paint_Viewport(800, 450)); }

    // Plays the frame out after each test. The flush closes a batch that is still open before the
    // list runs, the textures are uploaded before the commands execute, and the buffers are
    // rewound only when Execute has finished with them.
    void TearDown() override
    {
        painter.FlushBatch();
        painter.UploadTextures(&context);
        painter.GetCommandList()->Execute(&context);
        painter.RewindBuffers();
    }

    // The open batch's vertices and its triangles (vertex numbers), then the batch is closed.
    std::vector<qzpaint_vertex> Take(std::vector<std::array<uint16_t, 3>>* triangles = nullptr)
    {
        // The copy has to come before FlushBatch below, because it reads the batch while it is
        // still open.
        std::vector<qzpaint_vertex> out = paint_BatchVertices(painter);
        if (triangles != nullptr)
        {
            // Reading starts at this batch's own first index. The numbers found there serve
            // callers directly as subscripts into the returned vector.
            const uint16_t* index = painter.GetIndexBuffer().data + painter.GetBatchFirstIndex();
            // The count is unsigned, so the test adds to i: count - 2 would wrap to a huge number
            // for an empty batch.
            for (uint32_t i = 0; i + 2 < painter.GetBatchIndexCount(); i += 3)
            {
                triangles->push_back({index[i], index[i + 1], index[i + 2]});
            }
        }
        painter.FlushBatch();
        return out;
    }

    // Turns an atlas coordinate into texels, so that expectations can be written as whole rows and
    // columns.
    float Texels(float atlas) const { return atlas / qzpaint::GetAtlasTexelSize(); }

    // The order of these members matters: they are built from the top down and destroyed in
    // reverse, so the renderer exists and is current for the painter's whole life.
    paintrenderer renderer;
    qztest_currentrenderer current{&renderer};
    qzrenderer_state context{"global"};
    qzpaint painter{qzstring("en"), true, false, false, false};
    qzpaint_style style;
    // One pixel in painter units, in which the view is 1 wide, so its 450 rows reach up to 0.5625.
    const float p = 1.0f / 800.0f;
};

using qzpaint_shapes = shapefixture;

} // namespace

TEST_F(qzpaint_shapes, FillRectIsFourFringesThenTheInside)
{
    painter.FillRect(0.1f, 0.2f, 0.3f, 0.1f, style);
    const std::vector<qzpaint_vertex> v = Take();
    ASSERT_EQ(v.size(), 20u);
    // The left fringe: outer bottom-left, inner bottom-left, inner top-left, outer top-left.
    const float expected[4][4] = {{0.1f - p, 0.2f - p, 24, 17},
                                  {0.1f + p, 0.2f + p, 24, 15},
                                  {0.1f + p, 0.3f - p, 24, 15},
                                  {0.1f - p, 0.3f + p, 24, 17}};
    // Outer corners lie p outside the rectangle on atlas row 17 and inner ones p inside on row 15,
    // so the fringe is two pixels wide and straddles the edge. With p = 0.00125 the left fringe
    // runs from x 0.09875 to 0.10125.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(Texels(v[i].atlas_u), expected[i][2]) << i;
        EXPECT_FLOAT_EQ(Texels(v[i].atlas_v), expected[i][3]) << i;
    }
    for (int i = 16; i < 20; ++i)
    {
        EXPECT_FLOAT_EQ(Texels(v[i].atlas_u), 24.0f);
        EXPECT_FLOAT_EQ(Texels(v[i].atlas_v), 15.0f) << "the inside is solid";
    }
    // The inside begins exactly where the fringes end, so the two meet without a gap or an
    // overlap.
    EXPECT_FLOAT_EQ(v[16].x, 0.1f + p);
    EXPECT_FLOAT_EQ(v[18].y, 0.3f - p);

    // Narrower than two pixels: the fringe is still there.
    painter.FillRect(0.1f, 0.2f, 0.5f * p, 0.1f, style);
    // Half a pixel is less than the 2p that the inner edges of two opposite fringes take up, yet
    // all five quads are emitted.
    EXPECT_EQ(Take().size(), 20u);

    // The texture mapping of FillRectUV shows s to s + ds across the rectangle and stays in the style.
    painter.FillRectUV(0.2f, 0.1f, 0.4f, 0.2f, 0.25f, 0.5f, 0.5f, 0.25f, style);
    const std::vector<qzpaint_vertex> uv = Take();
    const qzpaint_vertex& corner = uv[1]; // inner bottom-left: p inside the corner
    // The mapping belongs to the rectangle's true corner, so the inner vertex is already a little
    // way into the texture: 0.25 + 0.00125 * 1.25 = 0.2515625.
    EXPECT_NEAR(corner.texture_u, 0.25f + p * 0.5f / 0.4f, 1e-6f);
    EXPECT_NEAR(corner.texture_v, 0.5f + p * 0.25f / 0.2f, 1e-6f);
    // The call writes to the style it is given: 0.5 of the texture over a width of 0.4 leaves a
    // scale of 1.25 behind.
    EXPECT_FLOAT_EQ(style.texture_scale[0], 0.5f / 0.4f);
}

// Segment counts through the vertices they emit: a rounded rectangle takes 28 per segment plus 28, a circle
// 7 per segment, a stroked circle 4 per point.
TEST_F(qzpaint_shapes, SegmentCountsFollowTheRadiusInPixels)
{
    struct count_case
    {
        const char* name;
        std::function<void()> draw;
        size_t vertices;
    };

    // The counts are cut to whole numbers: sqrt 24 = 4.9 gives 4 segments, and 4 * 28 + 28 = 140.
    // A circle takes pi * sqrt(2r) with r in pixels, so 0.5 gives 3.14 and 3 segments. Stroked
    // circles sit on either side of the limit of three points: 0.45 gives 2.98 and draws nothing,
    // 0.47 gives 3.05 and draws 3 * 4 = 12 vertices.
    const count_case cases[] = {
        {"rounded, radius 0: one segment", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, 0.0f, style); }, 56},
        {"rounded, radius 10p: sqrt 24", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, 10 * p, style); }, 140},
        {"rounded, huge: 24", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, 100.0f, style); }, 700},
        {"circle, radius 0.5p: 3", [&] { painter.FillCircle(0.5f, 0.2f, 0.5f * p, style); }, 21},
        {"circle, huge: 72", [&] { painter.FillCircle(0.5f, 0.2f, 1e6f, style); }, 504},
        {"circle, radius 0: 1", [&] { painter.FillCircle(0.5f, 0.2f, 0.0f, style); }, 7},
        {"circle, negative radius: NaN count gives 1", [&] { painter.FillCircle(0.5f, 0.2f, -1.0f, style); }, 7},
        {"stroked circle, 0.45p: under 3 points", [&] { painter.StrokeCircle(0.5f, 0.2f, 0.45f * p, p); }, 0},
        {"stroked circle, 0.47p: 3 points", [&] { painter.StrokeCircle(0.5f, 0.2f, 0.47f * p, p); }, 12},
        {"stroked circle, huge: 72", [&] { painter.StrokeCircle(0.5f, 0.2f, 1e6f, p); }, 288},
    };
    for (const count_case& test : cases)
    {
        SCOPED_TRACE(test.name);
        test.draw();
        const std::vector<qzpaint_vertex> v = Take();
        EXPECT_EQ(v.size(), test.vertices);
        // The right count alone would not show a NaN or infinite position, which the extreme radii
        // could produce.
        for (const qzpaint_vertex& vertex : v)
        {
            ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
        }
    }
}

// Which path a line takes, told by its vertices and their atlas rows.
TEST_F(qzpaint_shapes, LinesChooseThinBandsOrTheThickPathByWidth)
{
    const float triangle[6] = {0.1f, 0.1f, 0.3f, 0.1f, 0.2f, 0.3f};
    const float pair[4] = {0.1f, 0.1f, 0.3f, 0.2f};

    struct line_case
    {
        const char* name;
        std::function<void()> draw;
        size_t vertices;
        float low_v; // the first vertex's atlas row, 0 when not checked
        float high_v;
    };

    // The width at which a line turns thick depends on the call: 3.9 pixels is still thin for
    // DrawLine and 3.5 for a closed polyline, but 3.5 is already thick for an open one. Thin lines
    // take 4 vertices a side, and an open one 4 more for each cap, hence 12 for a single stretch.
    // The case under 0.1 p is about length, its end points being only 0.09 p apart.
    const line_case cases[] = {
        {"line 3.9 px: band 2", [&] { painter.DrawLine(0.1f, 0.1f, 0.3f, 0.2f, 3.9f * p, style); }, 4, 18, 24},
        {"line 1 px: band 0 up to row 7", [&] { painter.DrawLine(0.1f, 0.1f, 0.3f, 0.2f, p, style); }, 4, 2, 7},
        {"line 4.0 px: thick", [&] { painter.DrawLine(0.1f, 0.1f, 0.3f, 0.2f, 4.0f * p, style); }, 20, 0, 0},
        {"line under 0.1 p: nothing", [&] { painter.DrawLine(0.1f, 0.1f, 0.1f + 0.09f * p, 0.1f, p, style); }, 0, 0, 0},
        {"open 3.5 px: thick, end fringes", [&] { painter.DrawOpenPolyline(pair, 2, 3.5f * p, style); }, 20, 0, 0},
        {"closed 3.5 px: band 2", [&] { painter.DrawPolyline(triangle, 3, 3.5f * p, style); }, 12, 18, 24},
        {"closed 6 px: thick", [&] { painter.DrawPolyline(triangle, 3, 6.0f * p, style); }, 36, 0, 0},
        {"closed of two points: nothing", [&] { painter.DrawPolyline(pair, 2, p, style); }, 0, 0, 0},
        {"open of two points, thin: caps", [&] { painter.DrawOpenPolyline(pair, 2, 2.0f * p, style); }, 12, 10, 16},
        {"open of one point: nothing", [&] { painter.DrawOpenPolyline(pair, 1, p, style); }, 0, 0, 0},
        {"stroked rectangle: closed thin", [&] { painter.StrokeRect(0.1f, 0.1f, 0.2f, 0.1f, p); }, 16, 2, 8},
    };
    for (const line_case& test : cases)
    {
        SCOPED_TRACE(test.name);
        test.draw();
        const std::vector<qzpaint_vertex> v = Take();
        // Stops on a wrong count, since the checks below read vertices 0 and 2.
        ASSERT_EQ(v.size(), test.vertices);
        if (test.low_v != 0.0f)
        {
            EXPECT_FLOAT_EQ(Texels(v[0].atlas_v), test.low_v);
            // Vertices 0 and 2 are opposite corners of the first quad, so together they show both
            // edge rows of the band.
            EXPECT_FLOAT_EQ(Texels(v[2].atlas_v), test.high_v);
        }
    }

    // A thin open line's caps run along the line texels from clear to covered and back.
    painter.DrawOpenPolyline(pair, 2, p, style);
    const std::vector<qzpaint_vertex> caps = Take();
    ASSERT_EQ(caps.size(), 12u);
    // Three quads in order: the start cap from column 254 to 257, the line itself from vertex 4 on
    // at column 288, halfway between the caps, and the end cap from 319 to 322.
    EXPECT_FLOAT_EQ(Texels(caps[0].atlas_u), 254.0f);
    EXPECT_FLOAT_EQ(Texels(caps[1].atlas_u), 257.0f);
    EXPECT_FLOAT_EQ(Texels(caps[4].atlas_u), 288.0f);
    EXPECT_FLOAT_EQ(Texels(caps[8].atlas_u), 319.0f);
    EXPECT_FLOAT_EQ(Texels(caps[9].atlas_u), 322.0f);
}

// Every shape's triangles turn counter-clockwise, so back-face culling keeps them all.
TEST_F(qzpaint_shapes, EveryEmittedTriangleIsCounterClockwise)
{
    const float zigzag[10] = {0.1f, 0.1f, 0.2f, 0.3f, 0.3f, 0.1f, 0.4f, 0.3f, 0.5f, 0.12f};
    const float square[8] = {0.1f, 0.1f, 0.3f, 0.1f, 0.3f, 0.3f, 0.1f, 0.3f};
    // The table includes directions that could flip the winding: the ring's angles run downwards
    // from 2.5 to -0.5, the single lines run from right to left, and the zigzag turns left and
    // right by turns.
    const std::pair<const char*, std::function<void()>> shapes[] = {
        {"rect", [&] { painter.FillRect(0.1f, 0.1f, 0.2f, 0.1f, style); }},
        {"rounded", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, 0.02f, style); }},
        {"circle", [&] { painter.FillCircle(0.3f, 0.2f, 0.1f, style); }},
        {"ring", [&] { painter.FillRingSegment(0.0f, 0.0f, 0.31f, 0.05f, 2.5f, -0.5f, style); }},
        {"thin line", [&] { painter.DrawLine(0.4f, 0.1f, 0.1f, 0.3f, p, style); }},
        {"thick line", [&] { painter.DrawLine(0.4f, 0.1f, 0.1f, 0.3f, 8 * p, style); }},
        {"thin closed", [&] { painter.DrawPolyline(square, 4, 2 * p, style); }},
        {"thick closed", [&] { painter.DrawPolyline(square, 4, 8 * p, style); }},
        {"thin open", [&] { painter.DrawOpenPolyline(zigzag, 5, p, style); }},
        {"thick open", [&] { painter.DrawOpenPolyline(zigzag, 5, 8 * p, style); }},
        {"triangle", [&] { painter.FillTriangle(0.1f, 0.1f, 0.4f, 0.15f, 0.2f, 0.3f, style); }},
        {"sharp triangle", [&] { painter.FillTriangle(0.1f, 0.1f, 0.5f, 0.12f, 0.5f, 0.14f, style); }},
    };
    for (const auto& [name, draw] : shapes)
    {
        SCOPED_TRACE(name);
        draw();
        std::vector<std::array<uint16_t, 3>> triangles;
        const std::vector<qzpaint_vertex> v = Take(&triangles);
        ASSERT_FALSE(triangles.empty());
        for (const std::array<uint16_t, 3>& t : triangles)
        {
            // The area must be above zero, so a triangle collapsed to a line fails as well as one
            // that turns clockwise.
            EXPECT_GT(paint_SignedArea(v[t[0]], v[t[1]], v[t[2]]), 0.0) << "triangle " << &t - triangles.data();
        }
    }
}

// Corners sharper than about 14 degrees (mitre factor above 8) close their fringe with one more triangle.
TEST_F(qzpaint_shapes, SharpTriangleCornersGetTheirGapClosed)
{
    // Fifteen vertices are three fringes of 4 and the inside's 3; the closing triangle adds 3
    // more. The mitre factor is 1 / sin(half the angle): 7.66 at 15 degrees stays below 8, and
    // 8.83 at 13 degrees exceeds it.
    for (const auto& [degrees, vertices] : {std::pair{15.0f, 15u}, std::pair{13.0f, 18u}})
    {
        SCOPED_TRACE(degrees);
        // Half the apex angle in radians. The left corners lie 0.3 * tan(half) above and below the
        // apex, about 0.039 at 15 degrees, and are far too blunt to need closing themselves.
        const float half = degrees / 2.0f * std::numbers::pi_v<float> / 180.0f;
        // An isosceles triangle whose apex at the right has the angle.
        painter.FillTriangle(0.5f, 0.2f, 0.5f - 0.3f, 0.2f + 0.3f * std::tan(half), 0.5f - 0.3f,
                             0.2f - 0.3f * std::tan(half), style);
        EXPECT_EQ(Take().size(), vertices);
    }
    // Without any area there is no inside and no fringe either.
    painter.FillTriangle(0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, style); // on one line
    EXPECT_EQ(Take().size(), 0u);
}

// The instruments' scale band lies between radii 0.285 and 0.335 about the origin (with its fringe, a pixel
// either side) whatever centre, radius and band width come with it.
TEST_F(qzpaint_shapes, RingSegmentKeepsItsFixedBand)
{
    // The three sets differ widely, down to a zero radius and width, while the angles stay the
    // same, so any difference in the output would come from these four numbers.
    const float arguments[][4] = {{0.0f, 0.0f, 0.31f, 0.05f}, {0.5f, 0.25f, 2.0f, 0.5f}, {-3.0f, 7.0f, 0.0f, 0.0f}};
    std::vector<qzpaint_vertex> first;
    for (const auto& a : arguments)
    {
        painter.FillRingSegment(a[0], a[1], a[2], a[3], -1.0f, 2.0f, style);
        const std::vector<qzpaint_vertex> v = Take();
        // Besides demanding a drawing, this makes an empty first below a sure sign of the first
        // round.
        ASSERT_FALSE(v.empty());
        for (const qzpaint_vertex& vertex : v)
        {
            const float radius = std::hypot(vertex.x, vertex.y);
            EXPECT_GE(radius, 0.285f - 1.01f * p);
            // The outer side is given half a pixel more than the fringe's one: 0.335 + 0.001875 =
            // 0.336875.
            EXPECT_LE(radius, 0.335f + 1.5f * p);
        }
        if (first.empty())
        {
            first = v;
        }
        else
        {
            ASSERT_EQ(v.size(), first.size());
            // Compares the raw bytes, so even a difference in the last bit of a coordinate fails.
            EXPECT_EQ(std::memcmp(v.data(), first.data(), v.size() * sizeof(qzpaint_vertex)), 0);
        }
    }
}

// Non-finite sizes and points draw nothing, or finite geometry, and never loop.
TEST_F(qzpaint_shapes, NonFiniteArgumentsDrawNothingOrFiniteGeometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Only the x of the middle point is NaN, so the points on both sides of it are good.
    const float broken[6] = {0.1f, 0.1f, nan, 0.2f, 0.3f, 0.1f};
    // NaN compares false with everything, so a size check or a loop bound can let it through where
    // a large number would be stopped. The table therefore tries NaN and infinity separately in
    // sizes, angles, widths and points.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"rect NaN width", [&] { painter.FillRect(0.1f, 0.1f, nan, 0.1f, style); }},
        {"rounded NaN radius", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, nan, style); }},
        {"rounded infinite radius", [&] { painter.FillRoundedRect(0.1f, 0.1f, 0.2f, 0.1f, inf, style); }},
        {"circle NaN radius", [&] { painter.FillCircle(0.1f, 0.1f, nan, style); }},
        {"circle infinite radius", [&] { painter.FillCircle(0.1f, 0.1f, inf, style); }},
        {"stroked circle NaN", [&] { painter.StrokeCircle(0.1f, 0.1f, nan, p); }},
        {"stroked circle infinite width", [&] { painter.StrokeCircle(0.1f, 0.1f, 0.1f, inf); }},
        {"ring NaN angle", [&] { painter.FillRingSegment(0, 0, 0.31f, 0.05f, nan, 1.0f, style); }},
        {"ring infinite angle", [&] { painter.FillRingSegment(0, 0, 0.31f, 0.05f, 0.0f, inf, style); }},
        {"line NaN width", [&] { painter.DrawLine(0.1f, 0.1f, 0.2f, 0.2f, nan, style); }},
        {"line infinite end", [&] { painter.DrawLine(0.1f, 0.1f, inf, 0.2f, p, style); }},
        {"closed NaN point", [&] { painter.DrawPolyline(broken, 3, 8 * p, style); }},
        {"open NaN point", [&] { painter.DrawOpenPolyline(broken, 3, p, style); }},
        {"triangle NaN corner", [&] { painter.FillTriangle(0.1f, 0.1f, nan, 0.1f, 0.2f, 0.2f, style); }},
    };
    for (const auto& [name, draw] : calls)
    {
        SCOPED_TRACE(name);
        draw();
        // An empty batch passes, since drawing nothing is allowed. Taking it after each call also
        // keeps a bad vertex from being blamed on the next shape.
        for (const qzpaint_vertex& vertex : Take())
        {
            ASSERT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.atlas_u));
        }
    }
}
