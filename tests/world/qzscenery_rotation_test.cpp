#include "world/qzscenery_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
qzvector3d Apply(const qzmatrix3d& m, const qzvector3d& v)
{
    return {m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
            m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
}
} // namespace

TEST(qzscenery_rotation, XyzAnglesTurnAboutXThenYThenZ)
{
    struct Case
    {
        qzvector3d degrees;
        qzvector3d point;
        qzvector3d expected;
    };

    const Case cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  // c about z turns x onto y
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // a about x turns y onto z
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // b about y turns z onto x
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}}, // x first: y goes to z, which z leaves alone
        {{0, 90, 90}, {0, 0, 1}, {0, 1, 0}}, // y first: z goes to x, then z turns it onto y
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}}, // y to z, then z to x
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees.x << " " << c.degrees.y << " " << c.degrees.z);
        const qzvector3d actual = Apply(qzscenery_RotationFromXyzAngles(c.degrees), c.point);
        EXPECT_NEAR(actual.x, c.expected.x, 1e-12);
        EXPECT_NEAR(actual.y, c.expected.y, 1e-12);
        EXPECT_NEAR(actual.z, c.expected.z, 1e-12);
    }
}

TEST(qzscenery_rotation, HeadingIsClockwiseSeenFromAbove)
{
    const qzvector3d nose = Apply(qzscenery_RotationFromHeading(90.0), {1, 0, 0});
    EXPECT_NEAR(nose.x, 0.0, 1e-12);
    EXPECT_NEAR(nose.y, -1.0, 1e-12);
    EXPECT_NEAR(nose.z, 0.0, 1e-12);
}
