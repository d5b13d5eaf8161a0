/*
 * Checks the GUI's basic drawing helpers by recording what they submit to a test renderer and
 * comparing coordinates, colours and scissor rectangles. Each test builds a qzgui_testdraw before
 * the calls under test, then reads the records from Draws(), or from renderer.scissors for
 * clipping. LineSegments turns recorded points back into segments. The pointer test also sets
 * global pointer state and puts it back at its end.
 */
#include "gui/base/qzgui_draw.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiarea.h"
#include "gui/base/qzguitexturematrix.h"
#include "gui/qzgui_testatlas.h"
#include "gui/qzgui_testdraw.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace
{
using LineSegment = std::array<float, 4>; // x0, y0, x1, y1

// Takes the points two by two, as a line list does, so 0-1 and 2-3 are separate segments. Testing
// i + 1 drops an odd last point, and unlike size() - 1 it cannot wrap around for an empty record.
std::vector<LineSegment> LineSegments(const qztest_nullrenderer::draw_record& draw)
{
    std::vector<LineSegment> segments;
    for (size_t i = 0; i + 1 < draw.points.size(); i += 2)
    {
        segments.push_back({draw.points[i].position[0], draw.points[i].position[1], draw.points[i + 1].position[0],
                            draw.points[i + 1].position[1]});
    }
    return segments;
}
} // namespace

TEST(qzgui_DrawMousePointer, DrawsA64PixelQuadCentredOnThePointerUnlessAlmostTransparent)
{
    qzgui_testatlas atlas(64, 64, [](int32_t, int32_t) { return std::array<uint8_t, 4>{255, 255, 255, 255}; });
    // The sprites lie side by side in a 64 pixel wide atlas, so the horizontal texture coordinate
    // alone tells which was drawn: 32 / 64 = 0.5 for the second.
    std::vector<qzguitextureinfo> rows = {atlas.Row("mousepointer_standard", 0, 0, 0, 0, 32, 32),
                                          atlas.Row("mousepointer_standard_down", 0, 0, 32, 0, 32, 32)};
    const qzstring names[] = {qzgui_testatlas::Text("mousepointer_standard")};
    qzguitexturematrix pointer(names, 1, nullptr);
    ASSERT_TRUE(atlas.Load(rows));
    qzgui_PointerMatrix = &pointer;
    qzgui_MouseX = 100;
    qzgui_MouseY = 50;
    qzgui_PointerState = 3;
    qzgui_testdraw draw;
    qzgui_PointerAlpha = 0.0005f;
    qzgui_DrawMousePointer();
    EXPECT_TRUE(draw.Draws().empty());
    qzgui_PointerAlpha = 0.5f;
    qzgui_DrawMousePointer();
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The quad reaches 32 pixels each way from the pointer: 100 - 32 = 68 and 50 - 32 = 18 here,
    // 132 and 82 at the opposite corner, vertex 2.
    EXPECT_EQ(v[0].position[0], 68.0f);
    EXPECT_EQ(v[0].position[1], 18.0f);
    EXPECT_EQ(v[2].position[0], 132.0f);
    EXPECT_EQ(v[2].position[1], 82.0f);
    EXPECT_FLOAT_EQ(v[0].attribute4[0], 0.5f); // the "_down" sprite
    EXPECT_FLOAT_EQ(v[0].attribute4[1], 0.5f); // lower edge: its lower row edge
    EXPECT_FLOAT_EQ(v[2].attribute4[1], 0.0f);
    EXPECT_EQ(v[0].attribute2[3], 0.5f);
    // The matrix is a local object, so the global must not keep its address after the test.
    qzgui_PointerMatrix = nullptr;
    qzgui_PointerState = 0;
    qzgui_PointerAlpha = 1.0f;
    qzgui_MouseX = qzgui_MouseY = 0;
}

TEST(qzguiarea, DrawOutlineSubmitsItsFourEdgesAsOneLineList)
{
    qzgui_testdraw draw;
    const qzguiarea area{10, 20, 30, 40};
    area.DrawOutline({1, 0, 0, 0.0005f});
    area.DrawOutline({1, 0, 0, 1});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, 0);
    // The area is x, y, width and height, so the right edge is 10 + 30 = 40 and the bottom 20 + 40
    // = 60.
    EXPECT_EQ(LineSegments(draws[0]),
              (std::vector<LineSegment>{{10, 20, 40, 20}, {40, 20, 40, 60}, {40, 60, 10, 60}, {10, 60, 10, 20}}));
    EXPECT_EQ(draws[0].points[0].attribute2[0], 1.0f);
}

TEST(qzguiarea, FocusHighlightIsThreeFadingRingsWithOpenOuterCorners)
{
    qzgui_testdraw draw;
    const qzguiarea area{10, 20, 30, 40};
    area.DrawFocusHighlight();
    const auto draws = draw.Draws();
    // The two inner rings take one record each and the outer ring one per side: 2 + 4 = 6.
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_EQ(LineSegments(draws[1])[0], (LineSegment{9, 19, 41, 19}));
    // Two pixels outside the area, at x 8 and 42 and y 18 and 62, with each side stopping a pixel
    // short of the corners.
    const std::vector<LineSegment> outer = {{8, 19, 8, 61}, {42, 19, 42, 61}, {9, 18, 41, 18}, {9, 62, 41, 62}};
    const float alphas[] = {0.6f, 0.45f, 0.2f, 0.2f, 0.2f, 0.2f};
    for (size_t i = 0; i < draws.size(); ++i)
    {
        EXPECT_FLOAT_EQ(draws[i].points[0].attribute2[3], alphas[i]);
        EXPECT_FLOAT_EQ(draws[i].points[0].attribute2[2], 0.96f);
        if (i >= 2)
        {
            EXPECT_EQ(LineSegments(draws[i]), std::vector<LineSegment>{outer[i - 2]});
        }
    }
}

TEST(qzguiarea, ApplyScissorPassesTheRectangleOrAnEmptyOneForANegativeSize)
{
    qzgui_testdraw draw;
    qzguiarea{5, 6, 40, 20}.ApplyScissor();
    qzguiarea{5, 6, -1, 20}.ApplyScissor();
    qzguiarea{5, 6, 0, 20}.ApplyScissor();
    const auto& s = draw.renderer.scissors;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].width, 40);
    // Height over width, 20 / 40. Without a width there is no ratio, so 1 is expected instead.
    EXPECT_FLOAT_EQ(s[0].aspect, 0.5f);
    EXPECT_EQ(s[1].x, 5);
    EXPECT_EQ(s[1].y, 6);
    EXPECT_EQ(s[1].width, 0);
    EXPECT_EQ(s[1].height, 0);
    EXPECT_EQ(s[1].aspect, 1.0f);
    EXPECT_EQ(s[2].aspect, 1.0f);
}

TEST(qzgui_DrawLine, DrawsOneSegmentUnlessAlmostTransparent)
{
    qzgui_testdraw draw;
    qzgui_DrawLine(1, 2, 3, 4, {0, 1, 0, 0.001f});
    qzgui_DrawLineF(1.5f, 2, 3, 4.5f, {0, 1, 0, 1});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(LineSegments(draws[0]), (std::vector<LineSegment>{{1.5f, 2, 3, 4.5f}}));
}

TEST(qzgui_DrawPolyline, JoinsNeighboursInOneSubmissionAndBreaksAtPointsWithoutAValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qzgui_testdraw draw;
    const float one[] = {1, 2};
    qzgui_DrawPolyline(one, 1, {0, 0, 0, 1});
    const float faint[] = {1, 2, 3, 4};
    qzgui_DrawPolyline(faint, 2, {0, 0, 0, 0.001f});
    EXPECT_TRUE(draw.Draws().empty());
    // The fourth of these six points has no x, so the segments into and out of it are dropped and
    // five become three.
    const float points[] = {0, 0, 1, 1, 2, 0, nan, 5, 4, 4, 5, 5};
    qzgui_DrawPolyline(points, 6, {0, 0, 1, 0.5f});
    const auto draws = draw.Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitive, 0);
    EXPECT_EQ(LineSegments(draws[0]), (std::vector<LineSegment>{{0, 0, 1, 1}, {1, 1, 2, 0}, {4, 4, 5, 5}}));
    EXPECT_EQ(draws[0].points[0].attribute2[3], 0.5f);
}
