#include "physics/bodies/qzclothspring.h"

#include <gtest/gtest.h>

TEST(qzclothspring, PullsTautPushesSlackWithOnePercentAndDampsAlongTheSpring)
{
    // Rest length 2 m, G = −10 N, S = 4 N s/m: spring −2.5 N/m², damping −1 N s/m³.
    const qzclothspring law = qzclothspring::Make(2.0, -10.0, 4.0);
    EXPECT_DOUBLE_EQ(law.squaredLength, 4.0);
    EXPECT_DOUBLE_EQ(law.halfInverse, 0.25);
    EXPECT_DOUBLE_EQ(law.spring, -2.5);
    EXPECT_DOUBLE_EQ(law.damping, -1.0);

    const struct
    {
        const char* name;
        double length;  // m, along x
        double opening; // m/s of q away from p
        double forceQ;  // N, along x
    } cases[] = {
        // s = (l² − 4) / 4; f = (l × opening) × −1 + s × −2.5; force on q = f l, a tenth... of it when slack.
        {"at rest", 2.0, 0.0, 0.0},
        {"stretched", 2.2, 0.0, (2.2 * 2.2 - 4.0) / 4.0 * -2.5 * 2.2},
        {"compressed", 1.8, 0.0, 0.01 * (1.8 * 1.8 - 4.0) / 4.0 * -2.5 * 1.8},
        {"opening", 2.2, 3.0, ((2.2 * 3.0) * -1.0 + (2.2 * 2.2 - 4.0) / 4.0 * -2.5) * 2.2},
        {"closing while slack", 1.8, -3.0, 0.01 * ((1.8 * -3.0) * -1.0 + (1.8 * 1.8 - 4.0) / 4.0 * -2.5) * 1.8},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzvector3d forceP = {1, 1, 1};
        qzvector3d forceQ = {0, 0, 0};
        law.Apply({1, 0, 0}, {1 + c.length, 0, 0}, {0, 5, 0}, {c.opening, 5, 0}, forceP, forceQ);
        EXPECT_NEAR(forceQ.x, c.forceQ, 1e-12);
        EXPECT_NEAR(forceP.x, 1 - c.forceQ, 1e-12);
        EXPECT_EQ(forceQ.y, 0.0);
        EXPECT_EQ(forceP.z, 1.0);
    }
}
