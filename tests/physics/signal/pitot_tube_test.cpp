#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/signal/airspeed_indicator.h"
#include "physics/signal/altimeter.h"
#include "physics/signal/instrument_testing.h"
#include "physics/signal/pitot_tube.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr const char* kPitotReadings[] = {"StaticPressure", "TotalPressure", "TotalEnergyPressure", "SideSlip",
                                          "AngleOfAttack",  "MachNumber",    "SideslipAngle",       "GroundSpeed",
                                          "TrueAirspeed",   "WindSpeed",     "WindDirection"};

double PitotLength(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// A pitot tube on a body whose reference point lies at r0 of the model frame, turned by b0; the model's air data
// gives the wind queries their key.
struct PitotProbe
{
    explicit PitotProbe(const qzvector3d& r0 = {}, const qzmatrix3d& b0 = qzmatrix3d(),
                        const qzvector3d& x0 = {1, 0, 0}, const qzvector3d& y0 = {0, 1, 0})
    {
        instrument_PrepareBody(body, r0, b0);
        *static_cast<qzvector3d*>(pitot_tube::GetType().FindProperty("X0", 2)->GetAddress(&pitot)) = x0;
        *static_cast<qzvector3d*>(pitot_tube::GetType().FindProperty("Y0", 2)->GetAddress(&pitot)) = y0;
        pitot.SetName("Pitot");
        pitot.SetAirData(&air);
        pitot.SetBody(&body);
        pitot.Initialise();
    }

    // The body moved by hand, level unless turned.
    void Move(const qzvector3d& position, const qzvector3d& velocity, const qzvector3d& angularVelocity = {},
              const qzquaterniond& orientation = qzquaterniond())
    {
        body.SetMotion(position, velocity, orientation, angularVelocity);
    }

    aircraft air;
    rigidbody body;
    pitot_tube pitot;
};

// The probe's dynamic pressure for airflow u along the probe axis x, from the atmosphere tables at height z.
double PitotDynamicPressure(const qzvector3d& u, const qzvector3d& x, double z)
{
    const double speed = PitotLength(u);
    const double d = 0.5 * qzatmosphere_GetDensity({0, 0, z}) * speed * speed * qzbodymath_Dot(x, u) / (speed + 1e-6);
    return std::max(d, 0.0);
}
} // namespace

TEST(pitot_tube, DeclaresItsMembersInOrder)
{
    std::vector<instrument_member> rows = {
        {"Body", 0x10000, "pointer"}, {"X0", 0, "vector3_float64"}, {"Y0", 0, "vector3_float64"}};
    for (const char* key : kPitotReadings)
    {
        rows.push_back({key, 0x8000000, "float64()"});
    }
    instrument_ExpectMembers(pitot_tube::GetType(), rows);
    pitot_tube pitot;
    EXPECT_EQ(pitot.GetContinuousStateCount(), 0);
}

TEST(pitot_tube, SamplesAtTheModelOriginCarriedWithItsBodyAlongUnitAxes)
{
    // The body's reference point at (1, 0, 0.5) of the model, its x axis along the model's y.
    const qzmatrix3d b0 = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    instrument_wind wind;
    PitotProbe probe({1.0, 0.0, 0.5}, b0, {2.0, 0.0, 0.0}, {0.0, 0.0, 3.0});
    EXPECT_EQ(probe.pitot.GetX0().x, 1.0); // made unit in place
    EXPECT_EQ(probe.pitot.GetY0().z, 1.0);

    // At the definition pose the probe is at the model origin; moved, it goes along rigidly.
    probe.Move({1.0, 0.0, 0.5}, {0.0, 0.0, 0.0}, {}, qzquaterniond::FromMatrix3d(b0));
    probe.pitot.GetTotalPressure();
    ASSERT_EQ(wind.m_Queries.size(), 1u);
    EXPECT_NEAR(PitotLength(wind.m_Queries[0].position), 0.0, 1e-12);
    probe.Move({6.0, 6.0, 700.5}, {0.0, 0.0, 0.0}, {}, qzquaterniond::FromMatrix3d(b0));
    EXPECT_EQ(probe.pitot.GetStaticPressure(), qzatmosphere_GetPressure({0, 0, 700.0}));

    // Moving along the model's x the probe rams the air; moving along the model's z (its Y0) the air crosses it.
    probe.Move({1.0, 0.0, 0.5}, {10.0, 0.0, 0.0}, {}, qzquaterniond::FromMatrix3d(b0));
    EXPECT_NEAR(probe.pitot.GetSideSlip(), 0.0, 1e-12);
    EXPECT_GT(probe.pitot.GetTotalPressure(), probe.pitot.GetStaticPressure());
    probe.Move({1.0, 0.0, 0.5}, {0.0, 0.0, -10.0}, {}, qzquaterniond::FromMatrix3d(b0));
    EXPECT_NEAR(probe.pitot.GetSideSlip(), 10.0, 1e-12);
    EXPECT_NEAR(probe.pitot.GetSideslipAngle(), -10.0 / 10.01, 1e-12);
}

TEST(pitot_tube, PressuresAndMachNumberFollowTheAirflowAlongTheProbe)
{
    qzatmosphere::FillTables();

    const struct
    {
        double height;
        qzvector3d velocity;
    } cases[] = {{0.0, {30.0, 0.0, 0.0}}, {1500.0, {60.0, 5.0, -3.0}}, {3000.0, {0.5, 0.0, 0.0}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        PitotProbe probe;
        probe.Move({0.0, 0.0, c.height}, c.velocity);
        const double p = qzatmosphere_GetPressure({0, 0, c.height});
        const double d = PitotDynamicPressure(c.velocity, {1, 0, 0}, c.height);
        EXPECT_EQ(probe.pitot.GetStaticPressure(), p);
        EXPECT_NEAR(probe.pitot.GetTotalPressure(), p + d, 1e-9 * p);
        EXPECT_NEAR(probe.pitot.GetTotalEnergyPressure(), p - d, 1e-9 * p);
        EXPECT_NEAR(probe.pitot.GetMachNumber(), std::sqrt(d / (0.7 * p)), 1e-12);
        for (const char* key : kPitotReadings)
        {
            EXPECT_TRUE(std::isfinite(instrument_Read(probe.pitot, key))) << key;
        }
    }

    // Outside reference: the speed of sound at sea level, √(1.4·P/ρ) = 340.29 m/s, reads Mach 1.
    PitotProbe sonic;
    sonic.Move({}, {340.294, 0.0, 0.0});
    EXPECT_NEAR(sonic.pitot.GetMachNumber(), 1.0, 1e-3);
}

TEST(pitot_tube, AirFromBehindLeavesOnlyTheStaticPressure)
{
    // Flying backwards, and a tail wind faster than the model.
    const struct
    {
        qzvector3d velocity;
        qzvector3d wind;
    } cases[] = {{{-20.0, 0.0, 0.0}, {}}, {{5.0, 0.0, 0.0}, {15.0, 0.0, 0.0}}, {{0.0, 0.0, 0.0}, {}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.velocity.x);
        instrument_wind wind(c.wind);
        PitotProbe probe;
        probe.Move({0.0, 0.0, 200.0}, c.velocity);
        const double p = probe.pitot.GetStaticPressure();
        EXPECT_EQ(probe.pitot.GetTotalPressure(), p);
        EXPECT_EQ(probe.pitot.GetTotalEnergyPressure(), p);
        EXPECT_EQ(probe.pitot.GetMachNumber(), 0.0);
    }
}

TEST(pitot_tube, AngleOfAttackAndSideslipAngleAreSinesOfTheAirflow)
{
    const struct
    {
        double speed;
        double alpha; // rad, airflow from below the body
        double beta;  // rad, airflow from the body's left (its y side)
        double angleOfAttack;
    } cases[] = {
        {20.0, 0.1, 0.0, std::sin(0.1)}, {20.0, -0.2, 0.3, std::sin(-0.2) * std::cos(0.3)}, {0.9, 0.5, 0.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        PitotProbe probe;
        const qzvector3d v = {c.speed * std::cos(c.alpha) * std::cos(c.beta), -c.speed * std::sin(c.beta),
                              -c.speed * std::sin(c.alpha) * std::cos(c.beta)};
        probe.Move({0.0, 0.0, 100.0}, v);
        EXPECT_NEAR(probe.pitot.GetAngleOfAttack(), c.angleOfAttack, 1e-12);
        EXPECT_NEAR(probe.pitot.GetSideslipAngle(), -c.speed * std::sin(c.beta) / (c.speed + 0.01), 1e-12);
        EXPECT_NEAR(probe.pitot.GetSideSlip(), PitotLength({0.0, v.y, v.z}), 1e-12);
    }

    // The angle of attack is taken against the body's z axis: pitched up 90° and moving level, the body meets the
    // air with its belly.
    PitotProbe pitched;
    pitched.Move({0.0, 0.0, 100.0}, {20.0, 0.0, 0.0}, {},
                 qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(-0.5 * std::numbers::pi, {0, 1, 0})));
    EXPECT_NEAR(pitched.pitot.GetAngleOfAttack(), 1.0, 1e-12);
}

TEST(pitot_tube, WindSpeedAndDirectionAtTheBody)
{
    const double pi = std::numbers::pi;

    const struct
    {
        qzvector3d wind;
        double direction;
    } cases[] = {{{0.0, 3.0, 0.0}, 0.5 * pi},  {{3.0, 0.0, 1.0}, 0.0},        {{-3.0, 0.0, 0.0}, pi},
                 {{0.0, -3.0, 0.0}, 1.5 * pi}, {{2.0, -2.0, 0.0}, 1.75 * pi}, {{0.05, 0.05, 2.0}, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        instrument_wind wind(c.wind);
        PitotProbe probe;
        probe.Move({0.0, 0.0, 50.0}, {10.0, 0.0, 0.0});
        EXPECT_NEAR(probe.pitot.GetWindDirection(), c.direction, 1e-12);
        EXPECT_NEAR(probe.pitot.GetWindSpeed(), PitotLength(c.wind), 1e-12);
    }
    PitotProbe calm; // without a wind service
    calm.Move({0.0, 0.0, 50.0}, {10.0, 0.0, 0.0});
    EXPECT_EQ(calm.pitot.GetWindSpeed(), 0.0);
    EXPECT_EQ(calm.pitot.GetWindDirection(), 0.0);
}

TEST(pitot_tube, GroundAndTrueAirspeedAreHorizontalSpeedsOfTheBodysCentre)
{
    // Climbing into a rising head wind while spinning, the probe off the centre: the ground speed ignores the
    // climb and the wind, the true airspeed the vertical airflow and the rotation.
    instrument_wind wind({1.0, 1.0, 5.0});
    PitotProbe probe({2.0, 0.0, 0.0});
    probe.Move({0.0, 0.0, 100.0}, {3.0, 4.0, -10.0}, {0.0, 0.0, 2.0});
    EXPECT_NEAR(probe.pitot.GetGroundSpeed(), 5.0, 1e-12);
    EXPECT_NEAR(probe.pitot.GetTrueAirspeed(), std::sqrt(13.0), 1e-12);

    // The probe 2 m behind the centre of a body turning at 1 rad/s at rest meets 2 m/s of air from the side.
    instrument_wind still;
    PitotProbe turning({2.0, 0.0, 0.0});
    turning.Move({0.0, 0.0, 100.0}, {}, {0.0, 0.0, 1.0});
    EXPECT_NEAR(turning.pitot.GetSideSlip(), 2.0, 1e-12);
    EXPECT_NEAR(turning.pitot.GetSideslipAngle(), -2.0 / 2.01, 1e-12);
    EXPECT_EQ(turning.pitot.GetTrueAirspeed(), 0.0);
}

TEST(pitot_tube, EachWindReadingAsksTheModelsWindOnceAtTheStepTime)
{
    instrument_wind wind({1.0, 2.0, 0.0});
    PitotProbe probe({3.0, 0.0, 0.0});
    probe.Move({0.0, 0.0, 100.0}, {20.0, 0.0, 0.0});
    probe.pitot.SetStates(1.25, nullptr);

    // The pressures and airflow readings sample the probe 3 m behind the centre; the rest the body's centre.
    const struct
    {
        const char* key;
        int queries;
        double x; // of the queried point
    } cases[] = {{"StaticPressure", 0, 0.0}, {"TotalPressure", 1, -3.0}, {"TotalEnergyPressure", 1, -3.0},
                 {"SideSlip", 1, -3.0},      {"AngleOfAttack", 1, -3.0}, {"MachNumber", 1, -3.0},
                 {"SideslipAngle", 1, -3.0}, {"GroundSpeed", 0, 0.0},    {"TrueAirspeed", 1, 0.0},
                 {"WindSpeed", 1, 0.0},      {"WindDirection", 1, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        wind.m_Queries.clear();
        instrument_Read(probe.pitot, c.key);
        ASSERT_EQ(static_cast<int>(wind.m_Queries.size()), c.queries);
        for (const instrument_query& query : wind.m_Queries)
        {
            EXPECT_EQ(query.time, 1.25);
            EXPECT_EQ(query.position.x, c.x);
            EXPECT_EQ(query.position.z, 100.0);
            EXPECT_EQ(query.flags, 0u);
            EXPECT_EQ(query.objectID, probe.air.GetObjectID());
            EXPECT_EQ(query.tolerance, 0.001);
        }
    }
}

TEST(pitot_tube, ReadsFiniteValuesAboveAndBelowTheAtmosphereTables)
{
    instrument_wind wind({3.0, 0.0, 0.0});
    for (const double height : {40000.0, -200.0, -5000.0})
    {
        SCOPED_TRACE(height);
        PitotProbe probe;
        probe.Move({0.0, 0.0, height}, {50.0, 0.0, 2.0});
        for (const char* key : kPitotReadings)
        {
            EXPECT_TRUE(std::isfinite(instrument_Read(probe.pitot, key))) << key;
        }
        if (height > 0.0)
        {
            EXPECT_EQ(probe.pitot.GetStaticPressure(), qzatmosphere::kAboveTableValue);
        }
        else
        {
            EXPECT_GT(probe.pitot.GetStaticPressure(), 101325.0);
        }
    }
}

TEST(pitot_tube, WithoutBodyWarnsOnceAndReadsZero)
{
    instrument_wind wind({3.0, 4.0, 0.0});
    qztest_logcapture log;
    pitot_tube pitot;
    pitot.SetName("Lost");
    pitot.Initialise();
    pitot.SetStates(1.0, nullptr);
    for (const char* key : kPitotReadings)
    {
        EXPECT_EQ(instrument_Read(pitot, key), 0.0) << key;
    }
    EXPECT_EQ(log.Count("WARNING: pitot_tube 'Lost' has no Body; every reading is 0\n"), 1) << log.GetText();
    EXPECT_TRUE(wind.m_Queries.empty());
}

TEST(pitot_tube, AxisOfNoLengthFallsBackWithAWarning)
{
    qztest_logcapture log;
    PitotProbe probe({}, qzmatrix3d(), {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    EXPECT_EQ(log.Count("has an axis X0 or Y0 of no length"), 1) << log.GetText();
    EXPECT_EQ(probe.pitot.GetX0().x, 1.0);
    probe.Move({}, {20.0, 0.0, 0.0});
    EXPECT_TRUE(std::isfinite(probe.pitot.GetTotalPressure()));
    EXPECT_GT(probe.pitot.GetTotalPressure(), probe.pitot.GetStaticPressure());
}

TEST(pitot_tube, GaugesBoundInADefinitionFollowTheBodyThroughStillAir)
{
    instrument_model m(
        instrument_Component("pitot_tube", "Pitot", {"<[string8][Body][Fuselage]>"}) +
        instrument_Component("altimeter", "Altimeter", {"<[input][StaticPressure][Pitot.StaticPressure]>"}) +
        instrument_Component(
            "airspeed_indicator", "Airspeed",
            {"<[input][StaticPressure][Pitot.StaticPressure]>", "<[input][TotalPressure][Pitot.TotalPressure]>"}));
    ASSERT_TRUE(m.run.IsRead());
    altimeter& altitude = *m.run.Find<altimeter>("Altimeter");
    airspeed_indicator& airspeed = *m.run.Find<airspeed_indicator>("Airspeed");
    rigidbody& body = m.GetBody();

    // Carried nose first along a climbing path: at sea level the indicated airspeed is the body's airspeed (the
    // tables' density is within 0.01 % of 1.225 kg/m³), higher up it falls with √(ρ/ρ0); the altimeter follows the
    // height within its formula's 0.03 % of the tables' law.
    const double climb = 0.2; // rad
    const qzquaterniond attitude = qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(-climb, {0, 1, 0}));
    for (const double speed : {10.0, 25.0, 60.0})
    {
        for (const double height : {0.0, 500.0, 2000.0, 8000.0})
        {
            SCOPED_TRACE(speed);
            SCOPED_TRACE(height);
            body.SetMotion({height / std::tan(climb), 0.0, height},
                           {speed * std::cos(climb), 0.0, speed * std::sin(climb)}, attitude, {});
            const double ratio = std::sqrt(qzatmosphere_GetDensity({0, 0, height}) / 1.225);
            EXPECT_NEAR(airspeed.GetIndicatedAirspeed(), speed * ratio, 0.001 * speed * ratio);
            EXPECT_NEAR(altitude.GetPressureAltitude(), height, 0.0003 * height + 1e-6);
        }
    }

    // Stepped by the integrator, falling freely from sea level: the altimeter follows the height.
    body.SetMotion({0.0, 0.0, 0.0}, {25.0, 0.0, 0.0}, qzquaterniond(), {});
    for (int i = 0; i < 5; ++i)
    {
        m.run.Step(0.001, 100);
        SCOPED_TRACE(body.GetPosition().z);
        EXPECT_LT(body.GetPosition().z, 0.0);
        EXPECT_NEAR(altitude.GetPressureAltitude(), body.GetPosition().z, 0.01);
    }
}
