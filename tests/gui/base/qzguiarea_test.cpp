/*
 * Checks that Intersect cuts a rectangle to the part it shares with another, both given as
 * position and size. Rectangles that do not overlap are not set to zero but keep a negative size.
 */
#include "gui/base/qzguiarea.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Puts the four fields in an array, so that one comparison covers them all and a failure prints
// them.
std::array<int32_t, 4> Fields(const qzguiarea& a)
{
    return {a.x, a.y, a.width, a.height};
}
} // namespace

TEST(qzguiarea, IntersectClipsToTheOtherRectangle)
{
    struct Case
    {
        const char* what;
        qzguiarea area;
        qzguiarea other;
        qzguiarea clipped;
    };

    constexpr int32_t kMax = 2147483647;
    // A case apart on both axes shows the rule: x is the larger left edge, 20, and the right edge
    // the smaller of 10 and 25, so the width is 10 - 20 = -10.
    const Case cases[] = {
        {"inside keeps its size", {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        {"around the other becomes the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"overlapping corner", {0, 0, 10, 10}, {5, -5, 10, 10}, {5, 0, 5, 5}},
        {"touching on the right", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},
        {"touching on the left", {10, 0, 10, 10}, {0, 0, 10, 10}, {10, 0, 0, 10}},
        {"touching on top", {0, 0, 10, 10}, {0, 10, 10, 5}, {0, 10, 10, 0}},
        {"touching below", {0, 10, 10, 5}, {0, 0, 10, 10}, {0, 10, 10, 0}},
        {"outside above and right", {0, 0, 10, 10}, {20, 30, 5, 5}, {20, 30, -10, -20}},
        {"outside to the left", {20, 0, 10, 10}, {0, 0, 5, 10}, {20, 0, -15, 10}},
        {"largest size cut to the screen", {0, 0, kMax, kMax}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Intersect changes its first argument, so it works on a copy and the table row stays
        // usable below.
        qzguiarea area = c.area;
        qzguiarea::Intersect(area, c.other);
        EXPECT_EQ(Fields(area), Fields(c.clipped));
        // A rectangle outside the other ends with a size of 0 or less on the separating axis.
        const bool apartX = c.area.x + c.area.width <= c.other.x || c.other.x + c.other.width <= c.area.x;
        // Touching edges count as apart: 0 to 10 against 10 to 15 leaves a height of exactly 0.
        const bool apartY = c.area.y + c.area.height <= c.other.y || c.other.y + c.other.height <= c.area.y;
        if (apartX)
        {
            EXPECT_LE(area.width, 0);
        }
        if (apartY)
        {
            EXPECT_LE(area.height, 0);
        }
    }
}
