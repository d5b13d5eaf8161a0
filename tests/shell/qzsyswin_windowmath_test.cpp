/*
 * Checks the window arithmetic with plain numbers and no window: wheel and button codes, pointer
 * wrapping, and the sizing of a window by dragging or to fit a work area. Each test runs a table
 * of inputs and expected results through one function. Rectangles come in two forms, as four sides
 * for dragging and as position and size for the client area that is fitted. Functions that adjust
 * a rectangle change it in place, so the tables are copied first.
 */
#include "shell/qzsyswin_windowmath.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

// A notch of 120 becomes 20, so six units make one step. The rest is cut toward zero: both 5 and
// -5 give 0, where rounding down would turn -5 into -1.
TEST(qzsyswin_windowmath, WheelNotchIsTwenty)
{
    const int32_t cases[][2] = {{120, 20}, {-120, -20}, {240, 40}, {60, 10}, {5, 0}, {-5, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(qzsyswin_windowmath::WheelValue(c[0]), c[1]) << c[0];
    }
}

// Each button has three codes in a row for double click, release and press: 1 to 3 for button 1, 4
// to 6 for button 3 and 7 to 9 for button 2. Other buttons, such as 4, give 0.
TEST(qzsyswin_windowmath, ButtonCodesByButtonAndClick)
{
    // button, down, clicks, code
    const int32_t cases[][4] = {{1, 1, 1, 3}, {1, 0, 1, 2}, {1, 1, 2, 1}, {3, 1, 1, 6}, {3, 0, 1, 5},
                                {3, 1, 2, 4}, {2, 1, 1, 9}, {2, 0, 1, 8}, {2, 1, 2, 7}, {4, 1, 1, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(qzsyswin_windowmath::ButtonCode(c[0], c[1] != 0, c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
}

// In fullscreen the pointer wraps on the edge pixel itself, since it cannot go further; in a
// window it wraps one pixel past the edge. Without capture, or outside the client area, it is
// clamped and in_client is false. A client y of 500 is reported as 1024 - 500 = 524, while warp
// positions keep counting from the top.
TEST(qzsyswin_windowmath, CapturedPointerWrapsAndOutsidePointerIsClamped)
{
    struct pointer_case
    {
        const char* name;
        int32_t clientX, clientY;
        bool fullscreen, captured, inClient;
        int32_t x, y;
        bool in, warp;
        int32_t warpX, warpY;
    };

    // A 1280 × 1024 client area; y reported up from the bottom.
    // clang-format off
    const pointer_case cases[] = {
        {"inside",               640, 512, false, false, true, 640, 512, true, false, 640, 512},
        {"full right edge",     1279, 500, true,  true,  true,   1, 524, true, true,    1, 500},
        {"full left edge",         0, 500, true,  true,  true, 1278, 524, true, true, 1278, 500},
        {"full bottom edge",     640, 1023, true, true,  true, 640, 1022, true, true, 640, 1},
        {"full top edge",        640, 0,   true,  true,  true, 640, 1,   true, true,  640, 1022},
        {"window past right",   1280, 500, false, true,  true,   0, 524, true, true,    1, 500},
        {"window past left",      -1, 500, false, true,  true, 1279, 524, true, true, 1278, 500},
        {"window past bottom",   640, 1024, false, true, true, 640, 1023, true, true, 640, 1},
        {"window past top",      640, -1,  false, true,  true, 640, 0,   true, true,  640, 1022},
        {"not captured, right", 1300, 500, false, false, true, 1279, 524, false, false, 1300, 500},
        {"not captured, below",  640, 1100, false, false, true, 640, 0,  false, false, 640, 1100},
        {"captured but outside",1300, 500, false, true,  false, 1279, 524, false, false, 1300, 500},
    };
    // clang-format on
    for (const pointer_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzsyswin_pointerstep step =
            qzsyswin_windowmath::MovePointer(c.clientX, c.clientY, 1280, 1024, c.fullscreen, c.captured, c.inClient);
        EXPECT_EQ(step.x, c.x);
        EXPECT_EQ(step.y, c.y);
        EXPECT_EQ(step.in_client, c.in);
        EXPECT_EQ(step.warp, c.warp);
        // Without a warp the target means nothing, so the numbers in those rows are not compared.
        if (c.warp)
        {
            EXPECT_EQ(step.warp_x, c.warpX);
            EXPECT_EQ(step.warp_y, c.warpY);
        }
    }
}

TEST(qzsyswin_windowmath, DraggingAnyEdgeStopsAtTheMinimumSize)
{
    using m = qzsyswin_windowmath;

    // Window at (100, 100)-(1316, 900) with a frame of 16 × 40; minimum client 1200 × 768 → 1216 × 808 outside.
    struct drag_case
    {
        // Tells which sides may move: a side that is too close is pushed back while the opposite
        // one stays. Dragging left to 500 ends at 1316 - 1216 = 100, and dragging the top to 400
        // ends at 900 - 808 = 92. The other direction is left alone, so the left and right cases
        // keep their height of 800 although the minimum is 808.
        int32_t edge;
        int32_t proposed[4];
        int32_t expected[4];
    };

    // clang-format off
    const drag_case cases[] = {
        {m::kLeft,        {500, 100, 1316, 900}, {100, 100, 1316, 900}},
        {m::kRight,       {100, 100, 900, 900},  {100, 100, 1316, 900}},
        {m::kTop,         {100, 400, 1316, 900}, {100, 92, 1316, 900}},
        {m::kBottom,      {100, 100, 1316, 500}, {100, 100, 1316, 908}},
        {m::kTopLeft,     {500, 400, 1316, 900}, {100, 92, 1316, 900}},
        {m::kTopRight,    {100, 400, 900, 900},  {100, 92, 1316, 900}},
        {m::kBottomLeft,  {500, 100, 1316, 500}, {100, 100, 1316, 908}},
        {m::kBottomRight, {100, 100, 900, 500},  {100, 100, 1316, 908}},
        {m::kBottomRight, {100, 100, 1500, 1000}, {100, 100, 1500, 1000}},
    };
    // clang-format on
    for (const drag_case& c : cases)
    {
        SCOPED_TRACE(c.edge);
        int32_t rect[4] = {c.proposed[0], c.proposed[1], c.proposed[2], c.proposed[3]};
        m::ApplyMinimumSize(c.edge, rect, 1200, 768, 16, 40);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(rect[i], c.expected[i]) << i;
        }
    }
}

// The sides are compared one by one: two moved sides that meet give the corner, and an unchanged
// rectangle gives 0.
TEST(qzsyswin_windowmath, DraggedEdgeFoundFromTheMovedSides)
{
    using m = qzsyswin_windowmath;
    const int32_t before[4] = {100, 100, 1300, 900};
    const std::pair<std::array<int32_t, 4>, int32_t> cases[] = {
        {{100, 100, 1300, 900}, 0},           {{200, 100, 1300, 900}, m::kLeft},
        {{100, 100, 1000, 900}, m::kRight},   {{100, 300, 1300, 900}, m::kTop},
        {{100, 100, 1300, 700}, m::kBottom},  {{100, 100, 1000, 700}, m::kBottomRight},
        {{200, 300, 1300, 900}, m::kTopLeft},
    };
    for (const auto& [after, edge] : cases)
    {
        const int32_t rect[4] = {after[0], after[1], after[2], after[3]};
        EXPECT_EQ(m::FindDraggedEdge(before, rect), edge);
    }
}

// The size is first raised to the minimum, then cut to the area less the borders, and last the
// window is moved inside. With the frame, 1280 - 2 - 2 = 1276 and 720 - 24 - 2 = 694 remain,
// placed at (2, 24). Off the bottom right, x becomes 1920 - 1200 = 720 and y becomes 1080 - 768 =
// 312.
TEST(qzsyswin_windowmath, AWindowIsMadeToFitTheWorkAreaEvenBelowItsMinimumSize)
{
    struct fit_case
    {
        const char* what;
        std::array<int32_t, 4> client; // x, y, width, height
        // An area of all zeros means that none is known; the window then stays as it is, even at
        // 5000 x 5000.
        std::array<int32_t, 4> area;
        std::array<int32_t, 4> borders; // left, top, right, bottom
        std::array<int32_t, 4> fitted;
        // Expected return value, true when position or size had to be altered.
        bool changed;
    };

    const fit_case cases[] = {
        {"fits already", {40, 50, 1200, 768}, {0, 0, 1280, 1024}, {0, 0, 0, 0}, {40, 50, 1200, 768}, false},
        // A first start's window on a 720-high screen: the minimum of 1200 x 768 gives way.
        {"taller than the screen", {0, 0, 1280, 768}, {0, 0, 1280, 720}, {0, 0, 0, 0}, {0, 0, 1280, 720}, true},
        {"with a frame", {0, 0, 1280, 768}, {0, 0, 1280, 720}, {2, 24, 2, 2}, {2, 24, 1276, 694}, true},
        {"off the bottom right", {900, 500, 1200, 768}, {0, 0, 1920, 1080}, {0, 0, 0, 0}, {720, 312, 1200, 768}, true},
        {"above a top panel", {0, 0, 1280, 800}, {0, 30, 1920, 1050}, {0, 0, 0, 0}, {0, 30, 1280, 800}, true},
        {"smaller than the minimum", {10, 10, 300, 200}, {0, 0, 1920, 1080}, {0, 0, 0, 0}, {10, 10, 1200, 768}, true},
        {"no work area", {0, 0, 5000, 5000}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 5000, 5000}, false},
    };
    for (const fit_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int32_t client[4] = {c.client[0], c.client[1], c.client[2], c.client[3]};
        const int32_t area[4] = {c.area[0], c.area[1], c.area[2], c.area[3]};
        const int32_t borders[4] = {c.borders[0], c.borders[1], c.borders[2], c.borders[3]};
        EXPECT_EQ(qzsyswin_windowmath::FitIntoWorkArea(client, area, borders, 1200, 768), c.changed);
        EXPECT_EQ((std::array<int32_t, 4>{client[0], client[1], client[2], client[3]}), c.fitted);
    }
}
