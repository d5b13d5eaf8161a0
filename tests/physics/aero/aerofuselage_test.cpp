/*
 * Checks the air load on a fuselage described by parallel lists of station positions, widths and
 * heights. Initialise turns neighbouring stations into segments, and aero_Compute then sums drag
 * and lift over two samples per segment, so the fixture's three stations give two segments and
 * four samples. The fixture leaves Initialise to each test, because lists, offset and coefficients
 * have to be in place first. Expected forces are rebuilt by hand from the density, the speed of
 * sound and a drag factor that peaks at Mach 1.
 */
#include "physics/aero/aerofuselage.h"
#include "physics/aero/qzaeroflow_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
void ExpectFuselageVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Clears first, so a test can replace the stations the fixture has already filled in instead of
// appending to them.
void Fill(qzlist<double>& list, std::initializer_list<double> values)
{
    list.Clear();
    for (const double v : values)
    {
        list.PushBack(v);
    }
}

// A straight fuselage on the body's x axis, 0.2 m wide and 0.3 m high, stations at x = 0.5, 0, −0.5.
struct fuselage_fixture
{
    explicit fuselage_fixture(const qzvector3d& velocity, const qzvector3d& spin = {})
    {
        aero_PlaceBody(body, {0.0, 0.0, 0.0}, velocity, spin);
        hull.SetBody(&body);
        Fill(hull.GetStationX(), {0.5, 0.0, -0.5});
        Fill(hull.GetStationY(), {0.0, 0.0, 0.0});
        Fill(hull.GetStationZ(), {0.0, 0.0, 0.0});
        Fill(hull.GetStationWidth(), {0.2, 0.2, 0.2});
        Fill(hull.GetStationHeight(), {0.3, 0.3, 0.3});
    }

    // Declared before the hull, which is given its address: members are destroyed in reverse
    // order, so the body outlives the hull.
    rigidbody body;
    aerofuselage hull;
};

double SpeedOfSound()
{
    // The tables are filled before the temperature is read from them. At 288.15 K the result is
    // about 340.5 m/s.
    qzatmosphere::FillTables();
    return std::sqrt(402.455316 * qzatmosphere_GetTemperature({}));
}

double Compressibility(double mach)
{
    // A bump centred on Mach 1: the factor is 1.5 there, 1.25 at Mach 0.9 and about 1.005 at rest.
    return 0.5 / (100.0 * (mach - 1.0) * (mach - 1.0) + 1.0) + 1.0;
}
} // namespace

TEST(aerofuselage, FlowAlongTheLengthGivesOnlyFrontalDrag)
{
    fuselage_fixture f({-30.0, 0.0, 0.0});
    f.hull.SetCoefficients(0.3, 0.8, 0.9, 0.4, 0.5);
    f.hull.Initialise();
    ASSERT_EQ(f.hull.GetSegmentCount(), 2);
    const aero_load load = aero_Compute(f.body, f.hull);
    // Four samples of (Cdx/2)·W·H·(−½ρ)·V·kc·u each.
    const double rho = qzatmosphere_GetDensity({});
    const double kc = Compressibility(30.0 / SpeedOfSound());
    // W·H is 0.2·0.3 = 0.06. With ρ near 1.225 and kc about 1.006 the force is roughly +19.96 N,
    // opposing the motion along −x. Only Cdx, the first coefficient, contributes, as there is no
    // cross-flow.
    const double expected = 4.0 * (0.3 / 2.0) * 0.06 * (-0.5 * rho) * 30.0 * kc * -30.0;
    ExpectFuselageVector(load.force, {expected, 0.0, 0.0}, 1e-12);
    ExpectFuselageVector(load.torque, {}, 1e-12);
}

TEST(aerofuselage, FullMomentReductionKeepsTheForceAndDropsTheTorque)
{
    // Sideways flow and spin make the free torque non-zero, so there is something for Cm to
    // reduce.
    fuselage_fixture f({-20.0, 3.0, 4.0}, {0.0, 1.0, 2.0});
    f.hull.SetCoefficients(0.3, 0.8, 0.9, 0.4, 0.5);
    f.hull.Initialise();
    const aero_load free = aero_Compute(f.body, f.hull);
    // Set after Initialise and effective at once: Cm scales the torque by 1 − Cm when the load is
    // evaluated, so 0.25 below leaves 0.75 of it.
    f.hull.SetCm(1.0);
    const aero_load reduced = aero_Compute(f.body, f.hull);
    ExpectFuselageVector(reduced.force, free.force, 1e-12);
    // Guards against a hollow pass: with no free torque, the checks on the reduced torque would
    // prove nothing.
    ASSERT_GT(std::fabs(free.torque.z) + std::fabs(free.torque.y), 1e-3);
    ExpectFuselageVector(reduced.torque, {}, 0.0);
    f.hull.SetCm(0.25);
    const aero_load quarter = aero_Compute(f.body, f.hull);
    ExpectFuselageVector(quarter.torque, qzbodymath_Scale(free.torque, 0.75), 1e-12);
}

TEST(aerofuselage, AtTheSpeedOfSoundDragGrowsByHalfAndLiftDoesNot)
{
    const double a = SpeedOfSound();
    const double angle = 0.2;
    // The speed is exactly a, so the drag factor is 1.5; the flow is tilted 0.2 rad in the x-z
    // plane.
    const qzvector3d v = {-a * std::cos(angle), 0.0, -a * std::sin(angle)};
    const double rho = qzatmosphere_GetDensity({});
    // Unit flow seen by every sample; X − û ax is the cross-flow direction.
    const qzvector3d uHat = qzbodymath_Scale(v, 1.0 / a);
    const double ax = uHat.x;
    const double az = uHat.z;
    const double length = 0.5;
    // Half of one segment's top area, since each segment has two samples: (0.2 + 0.2)·0.5/4 = 0.05
    // m². Four samples add up to the whole 1 m by 0.2 m.
    const double topArea = 0.4 * length / 4.0;

    fuselage_fixture dragOnly(v);
    dragOnly.hull.SetCoefficients(0.0, 0.0, 0.9, 0.0, 0.0);
    dragOnly.hull.Initialise();
    // az enters twice, so the result does not depend on the side the flow comes from.
    const double drag = 4.0 * topArea * az * 0.9 * az * (-0.5 * rho) * a;
    ExpectFuselageVector(aero_Compute(dragOnly.body, dragOnly.hull).force, qzbodymath_Scale(v, drag * 1.5), 1e-9);

    fuselage_fixture liftOnly(v);
    liftOnly.hull.SetCoefficients(0.0, 0.0, 0.0, 0.0, 0.5);
    liftOnly.hull.Initialise();
    // No factor of 1.5 here, unlike the drag. The 1e-6 keeps the quotient finite when the flow
    // runs along the axis and az is zero.
    const double lift = 4.0 * topArea * az * 0.5 * az * 0.5 * rho / (az * az + 1e-6) * a * a;
    // Perpendicular to the flow, as its dot product with û is ax − ax = 0.
    const qzvector3d cross = qzbodymath_Subtract({1.0, 0.0, 0.0}, qzbodymath_Scale(uHat, ax));
    ExpectFuselageVector(aero_Compute(liftOnly.body, liftOnly.hull).force, qzbodymath_Scale(cross, ax * lift), 1e-9);
}

TEST(aerofuselage, UsesTheShortestOfTheFiveListsUpToSixteen)
{
    struct Case
    {
        int counts[5];
        int stations;
    };

    // In turn: the shortest list decides, sixteen is the cap, a single station makes no segment,
    // and empty lists are accepted.
    const Case cases[] = {{{5, 4, 6, 3, 4}, 3}, {{20, 20, 20, 20, 20}, 16}, {{1, 5, 5, 5, 5}, 1}, {{0, 0, 0, 0, 0}, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stations);
        fuselage_fixture f({});
        qzlist<double>* lists[] = {&f.hull.GetStationX(), &f.hull.GetStationY(), &f.hull.GetStationZ(),
                                   &f.hull.GetStationWidth(), &f.hull.GetStationHeight()};
        for (int k = 0; k < 5; ++k)
        {
            lists[k]->Clear();
            for (int i = 0; i < c.counts[k]; ++i)
            {
                lists[k]->PushBack(k == 0 ? -0.1 * i : 0.1);
            }
        }
        f.hull.GetStationShape().Clear();
        // One preset shape must survive Initialise, which pads the list with zeros up to the
        // station count. With no stations the entry still remains, hence the max with 1 below.
        f.hull.GetStationShape().PushBack(7u);
        f.hull.Initialise();
        EXPECT_EQ(f.hull.GetStationCount(), c.stations);
        EXPECT_EQ(f.hull.GetSegmentCount(), c.stations > 1 ? c.stations - 1 : 0);
        const qzlist<uint32_t>& shapes = f.hull.GetStationShape();
        ASSERT_EQ(shapes.count, static_cast<uint64_t>(std::max(c.stations, 1)));
        EXPECT_EQ(shapes[0], 7u);
        for (uint64_t i = 1; i < shapes.count; ++i)
        {
            EXPECT_EQ(shapes[i], 0u);
        }
    }
}

TEST(aerofuselage, OffsetShiftsTheStationsBeforeTheMidpointsAndScalesWithThem)
{
    fuselage_fixture f({});
    // X has four entries but the other lists three, so the fourth is not a station.
    Fill(f.hull.GetStationX(), {0.0, 1.0, 2.0, 9.0});
    Fill(f.hull.GetStationY(), {0.0, 0.2, 0.4});
    Fill(f.hull.GetStationZ(), {0.0, 0.0, 0.0});
    f.hull.SetOffset(0.5);
    f.hull.SetR0({0.1, 0.0, 0.0});
    f.hull.Initialise();
    // Stations shift to x = 0.5, 1.5 and 2.5, giving midpoints 1.0 and 2.0. R0 is not added to
    // them.
    ExpectFuselageVector(f.hull.GetMidpoint(0), {1.0, 0.1, 0.0}, 1e-15);
    ExpectFuselageVector(f.hull.GetMidpoint(1), {2.0, 0.3, 0.0}, 1e-15);

    f.hull.ApplyScale(2.0, 5.0);
    EXPECT_EQ(f.hull.GetOffset(), 1.0);
    ExpectFuselageVector(f.hull.GetR0(), {0.2, 0.0, 0.0}, 0.0);
    // 2·2.0, without the offset: Initialise leaves the stored list unshifted, otherwise running it
    // again would apply the offset twice.
    EXPECT_EQ(f.hull.GetStationX()[2], 4.0);
    EXPECT_EQ(f.hull.GetStationX()[3], 9.0); // beyond the station count: left alone
    EXPECT_EQ(f.hull.GetStationWidth()[1], 0.4);
    // Rebuilds the midpoints from the scaled values: stations 0, 2, 4 plus offset 1 give 2 and 4.
    f.hull.Initialise();
    ExpectFuselageVector(f.hull.GetMidpoint(0), {2.0, 0.2, 0.0}, 1e-15);
    ExpectFuselageVector(f.hull.GetMidpoint(1), {4.0, 0.6, 0.0}, 1e-15);
}

TEST(aerofuselage, VanishingSampleSpeedsGiveFiniteForces)
{
    // Zero speed is where normalising the flow would divide by zero. Forces grow with speed
    // squared, so even 1e-6 stays far below the 1e-9 limit.
    for (const double speed : {0.0, 1e-9, 1e-6})
    {
        SCOPED_TRACE(speed);
        fuselage_fixture f({0.0, speed, speed});
        f.hull.SetCoefficients(0.3, 0.8, 0.9, 0.4, 0.5);
        f.hull.Initialise();
        const aero_load load = aero_Compute(f.body, f.hull);
        for (const double e : {load.force.x, load.force.y, load.force.z, load.torque.x, load.torque.y, load.torque.z})
        {
            EXPECT_TRUE(std::isfinite(e));
            EXPECT_LT(std::fabs(e), 1e-9);
        }
    }
}

TEST(aerofuselage, FewerThanTwoStationsOrNoCoefficientsGiveNoForce)
{
    fuselage_fixture defaults({-25.0, 5.0, 1.0});
    defaults.hull.Initialise();
    ExpectFuselageVector(aero_Compute(defaults.body, defaults.hull).force, {}, 0.0);

    fuselage_fixture single({-25.0, 5.0, 1.0});
    // Shortening X alone is enough to drop to one station and therefore no segments.
    Fill(single.hull.GetStationX(), {0.3});
    single.hull.SetCoefficients(0.3, 0.8, 0.9, 0.4, 0.5);
    single.hull.Initialise();
    ExpectFuselageVector(aero_Compute(single.body, single.hull).force, {}, 0.0);
}

TEST(aerofuselage, SamplesTheWindOnceAtItsReferencePoint)
{
    // Matches the body's velocity, so the relative flow and the load vanish. It must exist before
    // the load is computed.
    aero_wind wind({5.0, 0.0, 0.0});
    fuselage_fixture f({5.0, 0.0, 0.0}); // moving with the air
    f.hull.SetCoefficients(0.3, 0.8, 0.9, 0.4, 0.5);
    f.hull.SetR0({0.25, 0.0, 0.1});
    f.hull.Initialise();
    const aero_load load = aero_Compute(f.body, f.hull);
    // One query serves all four samples, taken at R0; the body sits unturned at the origin, so
    // world and model coordinates agree.
    ASSERT_EQ(wind.m_Positions.size(), 1u);
    ExpectFuselageVector(wind.m_Positions[0], {0.25, 0.0, 0.1}, 1e-15);
    ExpectFuselageVector(load.force, {}, 1e-12);
}

TEST(aerofuselage, RegistersItsPropertiesInOrder)
{
    // The order is part of the check, so inserting or moving a property breaks it.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"R0", 0x10},        {"X0", 0},       {"Y0", 0},       {"Z0", 0},           {"Body", 0x810000},
        {"StationX", 0},     {"StationY", 0}, {"StationZ", 0}, {"StationWidth", 0}, {"StationHeight", 0},
        {"StationShape", 0}, {"Cdx", 0x7},    {"Cdy", 0x7},    {"Cdz", 0x7},        {"Cly", 0x7},
        {"Clz", 0x7},        {"Cm", 0},       {"Offset", 0},   {"HasSwimmer", 0}};
    EXPECT_EQ(aero_Registration(qztype::Get<aerofuselage>()), expected);
}
