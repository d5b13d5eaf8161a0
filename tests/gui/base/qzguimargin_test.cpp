/*
 * Checks that a margin is zero by default, repeats a single number on its four sides, even a
 * negative one, and takes four numbers as left, right, top, bottom.
 */
#include "gui/base/qzguimargin.h"

#include <gtest/gtest.h>

#include <utility>

TEST(qzguimargin, EmptyUniformOrFromItsFourSides)
{
    const std::pair<qzguimargin, qzguimargin> cases[] = {
        {qzguimargin(), {0, 0, 0, 0}},
        {qzguimargin(7), {7, 7, 7, 7}},
        {qzguimargin(-1), {-1, -1, -1, -1}},
    };
    for (const auto& [made, sides] : cases)
    {
        EXPECT_EQ(made, sides);
    }
    const qzguimargin fourSides(1, 2, 3, 4);
    EXPECT_EQ(fourSides.left, 1);
    EXPECT_EQ(fourSides.right, 2);
    EXPECT_EQ(fourSides.top, 3);
    EXPECT_EQ(fourSides.bottom, 4);
}
