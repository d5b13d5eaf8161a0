/*
 * Checks the heading read from an attached body's attitude, the warning and zero reading when no
 * body is set, and the declared member table. Each attitude row gets a fresh body and gauge, and
 * the angle is read both directly and by key, so the method and its bound output must agree
 * exactly.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/signal/heading_indicator.h"
#include "physics/signal/instrument_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// Yawed by yaw about ẑ, then pitched nose up by pitch.
qzquaterniond HeadingAttitude(double yaw, double pitch)
{
    qzmatrix3d turned;
    // Pitch is the right-hand factor, so it acts first and yaw then carries the raised nose round.
    // A positive turn about ŷ lowers x̂, hence the minus sign.
    qzmatrix3d::Multiply(qzmatrix3d::FromAxisAngle(yaw, {0, 0, 1}), turned,
                         qzmatrix3d::FromAxisAngle(-pitch, {0, 1, 0}));
    return qzquaterniond::FromMatrix3d(turned);
}
} // namespace

TEST(heading_indicator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(heading_indicator::GetType(),
                             {{"Body", 0x10000, "pointer"}, {"HeadingAngle", 0x8000000, "float64()"}});
}

TEST(heading_indicator, ReadsTheNoseDirectionFromY)
{
    const double pi = std::numbers::pi;

    const struct
    {
        double yaw;   // from x̂ toward ŷ
        double pitch; // nose up
        // Counted from ŷ toward x̂: yaw 0.25π gives 0.5π − 0.25π = 0.25π. A vertical nose reads
        // 0.5π, not 0.5π − 0.3.
        double heading;
    } cases[] = {{0.0, 0.0, 0.5 * pi},      {0.5 * pi, 0.0, 0.0},        {pi, 0.0, -0.5 * pi},
                 {-0.5 * pi, 0.0, -pi},     {0.25 * pi, 0.0, 0.25 * pi}, {0.0, 0.5, 0.5 * pi},
                 {0.3, 0.5 * pi, 0.5 * pi}, {0.3, -0.5 * pi, 0.5 * pi}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        SCOPED_TRACE(c.pitch);
        rigidbody body;
        instrument_PrepareBody(body);
        body.SetMotion({}, {}, HeadingAttitude(c.yaw, c.pitch), {});
        heading_indicator gauge;
        gauge.SetBody(&body);
        EXPECT_NEAR(gauge.GetHeadingAngle(), c.heading, 1e-9);
        EXPECT_EQ(instrument_Read(gauge, "HeadingAngle"), gauge.GetHeadingAngle());
    }
}

TEST(heading_indicator, WithoutBodyWarnsOnceAndReadsZero)
{
    qztest_logcapture log;
    heading_indicator gauge;
    gauge.SetName("Heading");
    gauge.Initialise();
    EXPECT_EQ(log.Count("WARNING: heading_indicator 'Heading' has no Body; it reads 0\n"), 1) << log.GetText();
    EXPECT_EQ(gauge.GetHeadingAngle(), 0.0);
}
