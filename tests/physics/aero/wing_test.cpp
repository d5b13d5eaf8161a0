#include "physics/aero/qzaeroflow_testing.h"
#include "physics/aero/wing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// A 2 m wing of 0.4 m² at the centre of a body at height z moving at v.
struct wing_fixture
{
    explicit wing_fixture(const qzvector3d& velocity, double z = 0.0, double span = 2.0)
    {
        aero_PlaceBody(body, {0.0, 0.0, z}, velocity);
        plane.SetBody(&body);
        plane.SetSpan(span);
        plane.SetArea(0.4);
        plane.Initialise();
    }

    // Computes until the circulation settles (at most 2000 evaluations); false when it did not.
    bool Settle(aero_load& load)
    {
        for (int i = 0; i < 2000; ++i)
        {
            const std::array<double, wing::kPointCount> before = plane.GetCirculation();
            load = aero_Compute(body, plane);
            double change = 0.0;
            for (int32_t j = 0; j < wing::kPointCount; ++j)
            {
                change = std::max(
                    change, std::fabs(plane.GetCirculation()[static_cast<size_t>(j)] - before[static_cast<size_t>(j)]));
            }
            if (change < 1e-13)
            {
                return true;
            }
        }
        return false;
    }

    rigidbody body;
    wing plane;
};

// Γ of station i after a first evaluation from rest (no induced velocity), for a level body moving at v,
// with the station normal (0, tilt, 1).
double FirstCirculation(const qzvector3d& v, double tilt)
{
    const double q = std::sqrt(qzbodymath_Dot(v, v));
    const qzvector3d vHat = qzbodymath_Scale(v, 1.0 / q);
    const double length = std::sqrt(1.0 + tilt * tilt);
    const qzvector3d nHat = {0.0, tilt / length, 1.0 / length};
    const double c = qzbodymath_Dot(qzbodymath_Cross({0.0, 1.0, 0.0}, nHat), vHat);
    const double s = vHat.y;
    const double a = qzbodymath_Dot(nHat, vHat);
    return -0.06 * (1.0 - s * s) * a * q * c * c;
}
} // namespace

TEST(wing, AtRestAppliesNoForceAndKeepsItsCirculation)
{
    wing_fixture f({});
    const aero_load load = aero_Compute(f.body, f.plane);
    EXPECT_EQ(load.force.x, 0.0);
    EXPECT_EQ(load.force.y, 0.0);
    EXPECT_EQ(load.force.z, 0.0);
    EXPECT_EQ(load.torque.x, 0.0);
    for (const double g : f.plane.GetCirculation())
    {
        EXPECT_EQ(g, 0.0);
    }
}

TEST(wing, LeftStationsTiltTheirNormalsByMinusTwoHundredthsAndRightOnesByPlus)
{
    // With sideslip the two tilts see different angles of attack.
    const qzvector3d v = {-10.0, 3.0, -1.5};
    wing_fixture f(v);
    aero_Compute(f.body, f.plane);
    const std::array<double, wing::kPointCount>& g = f.plane.GetCirculation();
    const double left = FirstCirculation(v, -0.02);
    const double right = FirstCirculation(v, 0.02);
    ASSERT_GT(std::fabs(left - right), 1e-3 * std::fabs(left));
    for (int32_t i = 1; i <= 31; ++i)
    {
        EXPECT_NEAR(g[static_cast<size_t>(i)], left, 1e-15) << i;
    }
    for (int32_t i = 32; i <= 62; ++i)
    {
        EXPECT_NEAR(g[static_cast<size_t>(i)], right, 1e-15) << i;
    }
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(g[63], 0.0);
}

TEST(wing, EllipticCirculationInducesAUniformDownwash)
{
    // Lifting-line theory: Γ(y) = Γ0 √(1 − (2y/b)²) sheds a wake that induces w = Γ0 / (2b) all along the span.
    const double span = 3.0;
    const double gamma0 = 2.0;
    std::array<double, wing::kPointCount> circulation;
    for (int32_t j = 0; j < wing::kPointCount; ++j)
    {
        const double y = span / 2.0 - j * span / wing::kIntervalCount;
        const double e = 1.0 - (2.0 * y / span) * (2.0 * y / span);
        circulation[static_cast<size_t>(j)] = gamma0 * std::sqrt(std::max(0.0, e));
    }
    std::array<double, wing::kIntervalCount> rate;
    wing::GetSheddingRate(circulation, span, rate);
    const double expected = gamma0 / (2.0 * span);
    // The discrete sheet is coarsest at the tips, where the loading falls steepest.
    for (int32_t i = 8; i <= 55; ++i)
    {
        EXPECT_NEAR(std::fabs(wing::GetInducedVelocity(rate, i)) / expected, 1.0, 0.02) << i;
    }
    // It adds to the station's velocity through the air along the normal: a circulation that lifts along the
    // normal (positive) pushes the air the other way, a downwash.
    EXPECT_GT(wing::GetInducedVelocity(rate, 31) * gamma0, 0.0);
}

TEST(wing, FiniteSpanLosesLiftSlopeAsLiftingLineTheoryPredicts)
{
    // Γ settles at 0.6 q α, the Kutta–Joukowski circulation of a chord c = 0.6/π at a 2π section slope, so
    // the wing's aspect ratio for the lifting line is b/c. The rectangular loading loses slightly more
    // than the elliptic 1/(1 + 2/AR): Glauert's τ of a rectangular wing stays below 0.25.
    const qzvector3d v = {20.0, 0.0, -0.5}; // a small angle of attack
    wing_fixture finite(v, 0.0, 1.5);
    wing_fixture wide(v, 0.0, 1.0e6); // practically no induced velocity
    aero_load a;
    aero_load b;
    ASSERT_TRUE(finite.Settle(a));
    ASSERT_TRUE(wide.Settle(b));
    const double aspect = 1.5 / (0.6 / M_PI);
    const double ratio = a.force.z / b.force.z;
    EXPECT_LT(ratio, 1.0 / (1.0 + 2.0 / aspect));
    EXPECT_GT(ratio, 1.0 / (1.0 + 2.0 * 1.25 / aspect));
}

TEST(wing, SteadyLiftGrowsWithTheSquareOfSpeedAndWithDensity)
{
    aero_load slow;
    aero_load fast;
    aero_load high;
    wing_fixture f1({10.0, 0.0, -1.0});
    wing_fixture f2({20.0, 0.0, -2.0});
    wing_fixture f3({10.0, 0.0, -1.0}, 5000.0);
    ASSERT_TRUE(f1.Settle(slow));
    ASSERT_TRUE(f2.Settle(fast));
    ASSERT_TRUE(f3.Settle(high));
    ASSERT_GT(std::fabs(slow.force.z), 0.1);
    EXPECT_NEAR(fast.force.z / slow.force.z, 4.0, 1e-9);
    EXPECT_NEAR(fast.force.x / slow.force.x, 4.0, 1e-9);
    const double densityRatio = qzatmosphere_GetDensity({0.0, 0.0, 5000.0}) / qzatmosphere_GetDensity({});
    EXPECT_NEAR(high.force.z / slow.force.z, densityRatio, 1e-9);
    // Symmetric flow: no rolling moment about the body's x axis, and no side force.
    EXPECT_NEAR(slow.torque.x, 0.0, 1e-12 * std::fabs(slow.force.z));
    EXPECT_NEAR(slow.force.y, 0.0, 1e-12 * std::fabs(slow.force.z));
}

TEST(wing, SpanOfZeroWarnsOnceAndAppliesNoForce)
{
    qztest_logcapture log;
    rigidbody body;
    aero_PlaceBody(body, {}, {15.0, 2.0, -3.0}, {0.5, 0.0, 0.0});
    wing plane;
    plane.SetName(qzstring("FlatWing"));
    plane.SetBody(&body);
    plane.SetArea(0.4);
    plane.Initialise();
    for (int i = 0; i < 3; ++i)
    {
        const aero_load load = aero_Compute(body, plane);
        EXPECT_EQ(load.force.x, 0.0);
        EXPECT_EQ(load.force.z, 0.0);
        EXPECT_EQ(load.torque.y, 0.0);
    }
    EXPECT_EQ(log.Count("WARNING: wing 'FlatWing' has Span 0.000; it applies no force\n"), 1);
    for (const double g : plane.GetCirculation())
    {
        EXPECT_EQ(g, 0.0);
    }
}

TEST(wing, RegistersItsPropertiesWithTheirFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"R", 0x17},
                                                                    {"Z", 0x4},
                                                                    {"Y", 0x4},
                                                                    {"Body", 0x810004},
                                                                    {"Span", 0x17},
                                                                    {"Area", 0x77},
                                                                    {"ServoAileron", 0x4010004}};
    EXPECT_EQ(aero_Registration(qztype::Get<wing>()), expected);
}
