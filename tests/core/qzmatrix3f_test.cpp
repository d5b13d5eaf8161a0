/*
 * Checks that the float matrix is nine packed floats and that a quarter turn about z matches
 * within float rounding of pi / 2.
 */
#include "core/qzmatrix3f.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(qzmatrix3f, QuarterTurnAboutZInFloat32)
{
    static_assert(sizeof(qzmatrix3f) == 36 && std::is_standard_layout_v<qzmatrix3f>);
    const qzmatrix3f r = qzmatrix3f::FromAxisAngle(static_cast<float>(std::numbers::pi / 2), {0, 0, 1});
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(r.m[i], expected[i], 1e-7f) << "element " << i;
    }
}
