/*
 * Checks bank and pitch read from a body's orientation against the world's vertical. Each case
 * builds the attitude from a roll and a pitch, puts it on a body and compares both angles. A gauge
 * without a body warns on Initialise and reads 0.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/signal/attitude_indicator.h"
#include "physics/signal/instrument_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(attitude_indicator, DeclaresItsMembersInOrder)
{
    instrument_ExpectMembers(
        attitude_indicator::GetType(),
        {{"Body", 0x10000, "pointer"}, {"BankAngle", 0x8000000, "float64()"}, {"PitchAngle", 0x8000000, "float64()"}});
}

TEST(attitude_indicator, ReadsBankAndPitchAgainstTheWorldsUp)
{
    const double pi = std::numbers::pi;

    const struct
    {
        // Bank does not run symmetrically about zero: -π/6 stays negative, but a roll of -2.5
        // reads as 2π - 2.5 = 3.783. In the last row the nose points straight up, where bank has
        // no meaning, and the roll of 0.7 reads 0.
        double pitch; // nose up
        double roll;  // about the nose, left wing up positive
        double bank;
        double pitchAngle;
    } cases[] = {{0.0, 0.0, 0.0, 0.0},
                 {0.0, pi, pi, 0.0},
                 {0.0, pi / 6, pi / 6, 0.0},
                 {0.0, -pi / 6, -pi / 6, 0.0},
                 {pi / 6, 0.0, 0.0, pi / 6},
                 {0.0, 2 * pi / 3, 2 * pi / 3, 0.0},
                 {-0.4, -2.5, 2 * pi - 2.5, -0.4},
                 {0.5 * pi, 0.7, 0.0, 0.5 * pi}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pitch);
        SCOPED_TRACE(c.roll);
        qzmatrix3d axes;
        // A positive turn about y lowers the nose, hence the minus sign on the pitch.
        qzmatrix3d::Multiply(qzmatrix3d::FromAxisAngle(-c.pitch, {0, 1, 0}), axes,
                             qzmatrix3d::FromAxisAngle(c.roll, {1, 0, 0}));
        rigidbody body;
        instrument_PrepareBody(body);
        body.SetMotion({}, {}, qzquaterniond::FromMatrix3d(axes), {});
        attitude_indicator gauge;
        gauge.SetBody(&body);
        EXPECT_NEAR(gauge.GetBankAngle(), c.bank, 1e-9);
        // The tolerance is wider than for bank because of the vertical case: there an error of
        // 1e-16 in the nose's vertical part moves the angle by about 1.4e-8.
        EXPECT_NEAR(gauge.GetPitchAngle(), c.pitchAngle, 1e-7);
        EXPECT_TRUE(std::isfinite(instrument_Read(gauge, "BankAngle")));
        EXPECT_TRUE(std::isfinite(instrument_Read(gauge, "PitchAngle")));
    }
}

TEST(attitude_indicator, WithoutBodyWarnsOnceAndReadsZero)
{
    qztest_logcapture log;
    attitude_indicator gauge;
    gauge.SetName("Horizon");
    gauge.Initialise();
    EXPECT_EQ(log.Count("WARNING: attitude_indicator 'Horizon' has no Body; it reads 0\n"), 1) << log.GetText();
    EXPECT_EQ(gauge.GetBankAngle(), 0.0);
    EXPECT_EQ(gauge.GetPitchAngle(), 0.0);
}
