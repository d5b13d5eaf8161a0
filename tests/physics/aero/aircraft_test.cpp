/*
 * Checks how aircraft::UpdateAirData gathers wind, ground height and body axes, and how it turns
 * the airflow into a stall level and a stall side. The fakes stand in for the followed body and
 * for the current wind and ground services, which are process-wide and must be gone when a test
 * ends. Each frame takes the body velocity minus the wind, and flow far enough along the body's −Z
 * raises the level. Otherwise the level falls, and once it is below a tenth the side is drawn
 * anew. Level and side carry over between frames, so the order of the steps in a test matters.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzrandomgenerator.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzairdata_body.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The followed body: a fixed velocity and fixed axes.
class FakeBody : public qzairdata_body
{
public:
    void GetAirDataMotion(qzvector3d& velocity, qzvector3d& axisY, qzvector3d& axisZ) const override
    {
        velocity = m_Velocity;
        axisY = m_AxisY;
        axisZ = m_AxisZ;
    }

    qzvector3d m_Velocity = {};
    qzvector3d m_AxisY = {0.0, 1.0, 0.0};
    qzvector3d m_AxisZ = {0.0, 0.0, 1.0};
};

// Installs itself as the current wind interface and records the last query.
class FakeWind : public qzwindinterface
{
public:
    // Constructing the fake is enough to install it. Tests keep it in a local scope, since later
    // tests expect no current service.
    FakeWind() { SetCurrent(this); }

    void GetWind(qzvector3d& out, double time, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override
    {
        out = m_Wind;
        m_Time = time;
        m_Position = position;
        m_Flags = flags;
        m_ObjectID = objectID;
        m_Tolerance = timeTolerance;
    }

    qzvector3d m_Wind = {};
    // The starting values differ from what the query test expects, so a query that never arrives
    // cannot pass for a correct one.
    double m_Time = -1.0;
    qzvector3d m_Position = {};
    uint32_t m_Flags = 99;
    int32_t m_ObjectID = -1;
    double m_Tolerance = -1.0;
};

class FakeGround : public qzsimenvironment
{
public:
    FakeGround() { SetCurrent(this); }

    // The height depends on the position, which proves that the caller's position is handed on: z
    // = 100 gives 87.5.
    double GetGroundHeight(const qzvector3d& position) const override { return position.z - 12.5; }
};

class aircraft_UpdateAirData : public testing::Test
{
protected:
    // The aircraft is given a pointer to m_Body, which is declared before m_Air and therefore
    // outlives it.
    aircraft_UpdateAirData() { m_Air.SetBody(&m_Body); }

    // The airflow relative to the body (body velocity, no wind).
    void SetAirflow(double x, double y, double z) { m_Body.m_Velocity = {x, y, z}; }

    // Runs equal frames with an unchanged position and airflow. A timeStep of 0 is a paused frame,
    // which still calls UpdateAirData.
    void Step(double timeStep, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_Air.UpdateAirData(m_Position, 0.0, timeStep);
        }
    }

    FakeBody m_Body;
    aircraft m_Air;
    qzvector3d m_Position = {10.0, -20.0, 100.0};
};

// With r · Y + Y_z = 0 the side is the sign of the dither alone, so the draw sequence shows through.
std::vector<double> ExpectedDitherSides(const aircraft& air, int count)
{
    qzrandomgenerator random;
    // The seed is the low 32 bits of the aircraft's address, so the sequence differs between
    // objects and matches only an aircraft that has not drawn yet.
    random.Seed(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&air)));
    std::vector<double> sides;
    for (int i = 0; i < count; ++i)
    {
        // The factor is 0.01 / 2³¹, so a draw of 2³¹ lands at zero. Larger draws give +1, while
        // smaller ones and zero itself give −1.
        sides.push_back(random.Next() * 4.656612873077393e-12 - 0.01 > 0.0 ? 1.0 : -1.0);
    }
    return sides;
}
} // namespace

TEST(aircraft, TypeIsOwnRootWithoutProperties)
{
    qztype& type = aircraft::GetType();
    EXPECT_EQ(type.GetName(), qzstring_view("aircraft"));
    EXPECT_EQ(type.GetBases().GetCount(), 0u);
    EXPECT_EQ(type.GetMembers().GetCount(), 0u);

    auto* air = static_cast<aircraft*>(type.CreateInstance());
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(&air->GetObjectType(), &type);
    EXPECT_GT(air->GetObjectID(), 0);
    EXPECT_EQ(air->GetContinuousStateCount(), 0);
    EXPECT_EQ(air->GetDiscreteStateSize(), 0);
    // The test owns the created instance and releases it through a qzuniverse pointer.
    qzmemory_Destroy(static_cast<qzuniverse*>(air));
}

TEST(aircraft, ConstructsWithDefaults)
{
    const aircraft air;
    EXPECT_EQ(air.GetAxisX().x, 1.0);
    EXPECT_EQ(air.GetAxisY().y, 1.0);
    EXPECT_EQ(air.GetAxisZ().z, 1.0);
    EXPECT_EQ(air.GetGroundHeight(), 0.0);
    // The wind starts as (1, 0, 0), not as zero, so the first update without a wind service has a
    // visible value to overwrite.
    EXPECT_EQ(air.GetWind().x, 1.0);
    EXPECT_EQ(air.GetWind().y, 0.0);
    EXPECT_EQ(air.GetStallLevel(), 0.0);
    EXPECT_EQ(air.GetStallSide(), 0.0);
    EXPECT_EQ(air.GetStallingFactor(), 1.0);
    EXPECT_EQ(air.GetStallThreshold(), 0.0);
}

TEST_F(aircraft_UpdateAirData, WithoutServicesWindIsZeroAndGroundAtZero)
{
    // A service left installed by an earlier test would make the zeros below meaningless, so the
    // test stops here in that case.
    ASSERT_EQ(qzwindinterface::GetCurrent(), nullptr);
    ASSERT_EQ(qzsimenvironment::GetCurrent(), nullptr);
    Step(0.01);
    EXPECT_EQ(m_Air.GetWind().x, 0.0);
    EXPECT_EQ(m_Air.GetWind().y, 0.0);
    EXPECT_EQ(m_Air.GetWind().z, 0.0);
    EXPECT_EQ(m_Air.GetGroundHeight(), 0.0);
    EXPECT_EQ(m_Air.GetAxisY().x, 0.0);
    EXPECT_EQ(m_Air.GetAxisY().y, 1.0);
    EXPECT_EQ(m_Air.GetAxisY().z, 0.0);
}

TEST_F(aircraft_UpdateAirData, AsksInstalledServicesAndForgetsThemWhenDestroyed)
{
    {
        FakeWind wind;
        wind.m_Wind = {3.0, -4.0, 0.5};
        FakeGround ground;
        m_Air.UpdateAirData(m_Position, 42.5, 0.01);
        EXPECT_EQ(m_Air.GetWind().x, 3.0);
        EXPECT_EQ(m_Air.GetWind().y, -4.0);
        EXPECT_EQ(m_Air.GetWind().z, 0.5);
        EXPECT_EQ(m_Air.GetGroundHeight(), 87.5);
        EXPECT_EQ(wind.m_Time, 42.5);
        EXPECT_EQ(wind.m_Position.x, m_Position.x);
        EXPECT_EQ(wind.m_Position.z, m_Position.z);
        EXPECT_EQ(wind.m_Flags, 0u);
        EXPECT_EQ(wind.m_ObjectID, m_Air.GetObjectID());
        // The aircraft chooses this tolerance itself; UpdateAirData takes no argument for it.
        EXPECT_EQ(wind.m_Tolerance, 0.001);
    }
    // Both fakes went out of scope above, and the current pointers must not dangle after that.
    EXPECT_EQ(qzwindinterface::GetCurrent(), nullptr);
    EXPECT_EQ(qzsimenvironment::GetCurrent(), nullptr);
    Step(0.01);
    EXPECT_EQ(m_Air.GetWind().x, 0.0);
    EXPECT_EQ(m_Air.GetGroundHeight(), 0.0);
}

TEST_F(aircraft_UpdateAirData, NoStallLogicAtOrBelowThreshold)
{
    // This flow has r · Z = −1, which stalls at the threshold of 0.3 used elsewhere, so only the
    // threshold keeps the level at zero.
    SetAirflow(0.0, 0.0, -10.0);
    // The small positive value 0.01 still counts as switched off, and NaN must do so too.
    for (double threshold : {0.0, 0.01, -1.0, std::nan("")})
    {
        SCOPED_TRACE(threshold);
        m_Air.SetStallThreshold(threshold);
        // Twenty frames of 0.05 s make one second, twice the time a stall needs to build fully.
        Step(0.05, 20);
        EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
        EXPECT_EQ(m_Air.GetStallSide(), 0.0); // never drawn
    }
}

TEST_F(aircraft_UpdateAirData, NoStallLogicWithoutBody)
{
    aircraft air;
    air.SetStallThreshold(0.3);
    // Without a body there is no airflow to judge, so neither the level nor the side changes, even
    // with a valid threshold.
    air.UpdateAirData(m_Position, 0.0, 0.25);
    EXPECT_EQ(air.GetStallLevel(), 0.0);
    EXPECT_EQ(air.GetStallSide(), 0.0);
}

TEST_F(aircraft_UpdateAirData, FollowsTheTelemetrysBodyFirst)
{
    // The set body is calm; the telemetry's body, diving along its -Z, stalls.
    rigidbody body;
    body.SetMotion({}, {0.0, 0.0, -10.0}, {}, {});
    telemetry hub;
    m_Air.SetTelemetry(&hub);
    m_Air.SetStallThreshold(0.3);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0); // no body named: the set body
    hub.SetBody(&body);
    Step(0.0625);
    // A stall builds at 2 per second, so one frame of 0.0625 s adds 0.125.
    EXPECT_EQ(m_Air.GetStallLevel(), 0.125);
}

TEST_F(aircraft_UpdateAirData, StallBuildsToFullInHalfSecondAndKeepsSide)
{
    m_Air.SetStallThreshold(0.3);
    SetAirflow(0.0, -10.0, 0.0); // sideslip: no stall, the side drawn is +1 whatever the dither
    // The level is below a tenth and nothing stalls, so this frame draws the side. With r · Y = −1
    // the small dither cannot change the sign.
    Step(0.0625);
    ASSERT_EQ(m_Air.GetStallSide(), 1.0);

    // Along the body's -Z, tilted so that a fresh draw would give -1.
    SetAirflow(0.0, 6.0, -8.0);
    // Seven frames add 7 · 0.125 = 0.875. Steps of 1/16 s are exact in binary, which allows
    // EXPECT_EQ on the level.
    Step(0.0625, 7);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.875);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 1.0);
    // Further stalled frames must not push the level past 1.
    Step(0.0625, 4);
    EXPECT_EQ(m_Air.GetStallLevel(), 1.0);
    EXPECT_EQ(m_Air.GetStallSide(), 1.0);
}

TEST_F(aircraft_UpdateAirData, StallAlongMinusZReachesFullInHalfSecond)
{
    m_Air.SetStallThreshold(0.3);
    SetAirflow(0.0, 0.0, -10.0);
    Step(0.01, 49);
    // 0.01 has no exact binary form, so the sum 49 · 0.01 · 2 = 0.98 is compared with a tolerance.
    // Once the level is capped at 1 the test can be exact again.
    EXPECT_NEAR(m_Air.GetStallLevel(), 0.98, 1e-12);
    Step(0.01);
    EXPECT_NEAR(m_Air.GetStallLevel(), 1.0, 1e-12);
    Step(0.01, 10);
    EXPECT_EQ(m_Air.GetStallLevel(), 1.0);
    EXPECT_EQ(m_Air.GetStallSide(), 0.0); // no draw while it builds
}

TEST_F(aircraft_UpdateAirData, StallDecaysInOneSecondAndRedrawsBelowTenth)
{
    m_Air.SetStallThreshold(0.3);
    SetAirflow(0.0, -10.0, 0.0);
    Step(0.0625);
    SetAirflow(0.0, 0.0, -10.0);
    Step(0.0625, 8);
    ASSERT_EQ(m_Air.GetStallLevel(), 1.0);
    ASSERT_EQ(m_Air.GetStallSide(), 1.0);

    SetAirflow(0.0, 10.0, 0.0); // no stall; a fresh draw gives -1
    // Decay runs at 1 per second, half the build rate: 1 − 14 · 0.0625 = 0.125. That is still
    // above a tenth, so the old side holds.
    Step(0.0625, 14);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.125);
    EXPECT_EQ(m_Air.GetStallSide(), 1.0);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0625);
    // The level drops to 0.0625 and the side changes in the same frame, so the redraw looks at the
    // level after the decay.
    EXPECT_EQ(m_Air.GetStallSide(), -1.0);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
}

TEST_F(aircraft_UpdateAirData, PausedKeepsLevelAndRedrawsSideEveryFrameBelowTenth)
{
    m_Air.SetStallThreshold(0.3);
    SetAirflow(0.0, 0.0, 0.0); // r · Y = 0 and Y_z = 0: the side is the dither's sign
    // The aircraft has not been stepped yet, so its generator and this copy start at the same
    // draw. Any earlier Step would shift the two sequences.
    const std::vector<double> expected = ExpectedDitherSides(m_Air, 64);
    int plus = 0;
    for (double side : expected)
    {
        Step(0.0);
        EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
        EXPECT_EQ(m_Air.GetStallSide(), side);
        plus += side > 0.0 ? 1 : 0;
    }
    // Both signs must occur, or a side that never changes could match the expected list.
    EXPECT_GT(plus, 0);
    EXPECT_LT(plus, 64);

    // A stall level of 0.5 stays while paused, with and without the stall condition, and the side stays.
    SetAirflow(0.0, 0.0, -10.0);
    // Four stalled frames of 0.0625 s bring the level to 4 · 0.125 = 0.5.
    Step(0.0625, 4);
    ASSERT_EQ(m_Air.GetStallLevel(), 0.5);
    const double side = m_Air.GetStallSide();
    Step(0.0, 5);
    SetAirflow(0.0, 10.0 * -side, 0.0); // a draw would flip the side
    Step(0.0, 5);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.5);
    EXPECT_EQ(m_Air.GetStallSide(), side);
}

TEST_F(aircraft_UpdateAirData, SlowAirflowIsNotNormalised)
{
    m_Air.SetStallThreshold(0.6);
    // Normalising this slow flow would give −1, beyond the threshold of 0.6, and would start a
    // stall.
    SetAirflow(0.0, 0.0, -0.5); // r · Z = -0.5, not -1
    Step(0.0625, 4);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
    SetAirflow(0.0, 0.0, -1.5); // normalised to -1
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.125);
}

TEST_F(aircraft_UpdateAirData, AirflowIsRelativeToWind)
{
    FakeWind wind;
    wind.m_Wind = {0.0, 0.0, 10.0}; // a body at rest in a 10 m/s updraft sees airflow along -Z
    m_Air.SetStallThreshold(0.3);
    Step(0.0625);
    EXPECT_EQ(m_Air.GetStallLevel(), 0.125);
}

TEST_F(aircraft_UpdateAirData, BankTiltsTheDrawnSide)
{
    m_Air.SetStallThreshold(0.3);
    // The airflow is zero here, so r · Y drops out and Y_z decides alone; the dither, about 0.01
    // at most, cannot outweigh 0.5.
    const std::pair<double, double> cases[] = {{0.5, -1.0}, {-0.5, 1.0}}; // Y_z, side
    for (const auto& [yz, side] : cases)
    {
        SCOPED_TRACE(yz);
        m_Body.m_AxisY = {0.0, std::sqrt(1.0 - yz * yz), yz};
        // The Z axis turns with Y so that the two stay perpendicular unit vectors.
        m_Body.m_AxisZ = {0.0, -yz, std::sqrt(1.0 - yz * yz)};
        // The level stays at zero, so the side is redrawn every frame and the second case does not
        // inherit the first one's result.
        Step(0.0625, 3);
        EXPECT_EQ(m_Air.GetStallSide(), side);
    }
}

TEST_F(aircraft_UpdateAirData, NonFinitePositionDoesNotCrash)
{
    FakeGround ground;
    m_Position = {std::nan(""), 0.0, std::nan("")};
    m_Air.SetStallThreshold(0.3);
    Step(0.01);
    // The NaN height is passed on as it is, while the stall level, which comes from the airflow,
    // stays finite.
    EXPECT_TRUE(std::isnan(m_Air.GetGroundHeight()));
    EXPECT_EQ(m_Air.GetStallLevel(), 0.0);
}
