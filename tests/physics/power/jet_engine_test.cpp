/*
 * Checks the jet engine's thrust map against hand-computed values, using a bench that holds an
 * engine and its body. Thrust is air density times a function of spool s and Mach number M, with a
 * knee at s = 0.8. Each bench test sets up the body or properties, calls Start with a spool value
 * and reads the thrust, sometimes changing one input and reading it again. The last test uses a
 * bare engine to cover the case without a body.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/power/jet_engine.h"
#include "physics/power/qzthrustengine_testing.h"
#include "physics/signal/telemetry.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using jet_bench = qzthrust_bench<jet_engine>;

// The map's figures: thrust over the single-precision reference density 1.225.
constexpr double kAirRho = 1.225;
// The factor 0.2 is s − 0.8 at full spool. The sum is about 64245, which at 1.225 kg/m³ gives
// roughly 78700 N.
constexpr double kStaticAtFull = 0.2 * 121632.6506939197 + 39918.36657001794; // N per kg/m³ at s = 1, M = 0
} // namespace

TEST(jet_engine, StaticThrustAtFullSpoolIsAboutSeventyNineKilonewtonsAtSeaLevel)
{
    jet_bench b(5000.0);
    b.Start(1.0);
    const double thrust = b.Thrust().x;
    EXPECT_NEAR(thrust, qzatmosphere_GetDensity({}) * kStaticAtFull, 1e-9 * thrust);
    EXPECT_NEAR(qzatmosphere_GetDensity({}), kAirRho, 1e-4);
    EXPECT_NEAR(thrust, 78700.0, 50.0);
    // The engine's own MaximumThrust does not enter.
    b.Property("MaximumThrust") = 1.0;
    EXPECT_NEAR(b.Thrust().x, thrust, 1e-9);
}

TEST(jet_engine, ThrustScalesWithTheStandardAtmosphereDensity)
{
    const struct
    {
        double altitude; // m
        double ratio;    // density over sea level's, standard atmosphere
    } cases[] = {{0.0, 1.0}, {1000.0, 0.9075}, {5000.0, 0.6009}, {11000.0, 0.2971}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.altitude);
        // One spool value lies on each side of the knee. With the body at rest the map factor is
        // the same at both altitudes and cancels, leaving the density ratio.
        for (const double spool : {0.5, 1.0})
        {
            jet_bench b(5000.0);
            b.body.SetR0({0.0, 0.0, c.altitude});
            b.Start(spool);
            jet_bench low(5000.0);
            low.Start(spool);
            EXPECT_NEAR(b.Thrust().x / low.Thrust().x, c.ratio, 0.001);
        }
    }
}

TEST(jet_engine, MapIsContinuousWhereItsBranchesMeet)
{
    jet_bench b(5000.0);
    b.Start(0.8);
    b.body.SetVelocity({200.0, 0.0, 0.0}, {}); // the Mach term starts from zero at the knee
    const double at = b.Thrust().x;
    // The slopes near the knee are below 3e5 N per unit of spool, so a shift of 1e-9 moves the
    // thrust by less than 3e-4 N. A jump between the branches would exceed the 1e-3 tolerance.
    b.SetSpool(0.8 - 1e-9);
    const double below = b.Thrust().x;
    b.SetSpool(0.8 + 1e-9);
    const double above = b.Thrust().x;
    EXPECT_NEAR(at, qzatmosphere_GetDensity({}) * 39918.36657001794, 1e-6);
    EXPECT_NEAR(below, at, 1e-3);
    EXPECT_NEAR(above, at, 1e-3);
    // Below the knee the thrust goes with s².
    b.SetSpool(0.4);
    EXPECT_NEAR(b.Thrust().x, at / 4.0, 1e-6);
}

TEST(jet_engine, MachRaisesTheThrustAboveTheKnee)
{
    jet_bench b(5000.0);
    b.Start(1.0);
    const double temperature = qzatmosphere_GetTemperature({0.0, 0.0, 0.0});
    const double sound = std::sqrt(1.4 * 287.47 * temperature);
    b.body.SetVelocity({0.5 * sound, 0.0, 0.0}, {});
    // At M = 0.5 the bracket is 80306 + 121633, and a fifth of it plus 39918 gives about 80306 N
    // per kg/m³, against 64245 at rest.
    const double expected =
        qzatmosphere_GetDensity({}) * ((160612.2417720047 * 0.5 + 121632.6506939197) * 0.2 + 39918.36657001794);
    EXPECT_NEAR(b.Thrust().x, expected, 2e-4 * expected);
}

TEST(jet_engine, TakesTheDensityAtTheTelemetryBodyOrElseAtItsOwn)
{
    rigidbody high;
    high.SetR0({0.0, 0.0, 5000.0});
    high.Initialise();
    telemetry hub;
    hub.SetBody(&high);
    jet_bench b(5000.0);
    b.Start(1.0);
    const double own = b.Thrust().x;
    b.engine.SetTelemetry(&hub);
    // The engine's own body stays at sea level, so a ratio near 0.601 can come only from the
    // density at the hub's body, 5000 m up.
    EXPECT_NEAR(b.Thrust().x / own, qzatmosphere_GetDensity({0.0, 0.0, 5000.0}) / qzatmosphere_GetDensity({}), 1e-9);
    EXPECT_NEAR(b.Thrust().x / own, 0.601, 0.001);
    // A hub that names no body: the engine's own body again.
    telemetry empty;
    b.engine.SetTelemetry(&empty);
    EXPECT_NEAR(b.Thrust().x, own, 1e-9);
}

TEST(jet_engine, ThrustPointsAlongItsAxisWithoutVectoring)
{
    jet_bench b(5000.0);
    b.Vector("X0") = {0.0, 2.0, 0.0}; // not a unit vector: only its direction counts
    // Full vectoring amount and command are supplied on purpose, to show that this engine does not
    // turn its thrust with them.
    b.Property("VectorYAmount") = 1.0;
    double command = 1.0;
    b.Bind("VectorYControl", &command);
    b.Start(1.0);
    const qzvector3d force = b.Thrust();
    EXPECT_NEAR(force.x, 0.0, 1e-9);
    EXPECT_NEAR(force.y, qzatmosphere_GetDensity({}) * kStaticAtFull, 1e-9 * force.y);
}

TEST(jet_engine, WithoutABodyItAppliesNothingAndSaysSoOnce)
{
    jet_engine engine;
    engine.SetName("Jet");
    // The capture has to exist before Initialise, which is where the warning is logged.
    qztest_logcapture log;
    engine.Initialise();
    EXPECT_EQ(log.Count("WARNING: jet_engine 'Jet' has no Body; it produces no thrust"), 1) << log.GetText();
    engine.Compute(0.0);
    EXPECT_EQ(qzthrust_Length(engine.GetForce()), 0.0);
    EXPECT_EQ(engine.GetAirDensity(), 0.0);
}
