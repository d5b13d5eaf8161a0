/*
 * Tests a wing that is split into spanwise stations: its geometry, then single force terms, then
 * whole-wing results against lifting-line theory and a free glide. Tests write the defining lists
 * as text, and Initialise turns them into stations and into values such as Area and Span, so
 * properties have to be set before it. Move then sets the body's motion and resets the wing's
 * states, and Compute gives the force that is read back. Induced velocity is a state that needs
 * time: it is zero after Move, while SteadyWing and the glider step until it has settled.
 */
#include "core/strings/qzstring.h"
#include "physics/aero/aerowing.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/qzairdata_body.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
constexpr double kWingPi = std::numbers::pi;

void SetText(qzuniverse& component, const char* key, const char* text)
{
    qzmemberbase* member = component.GetObjectType().FindProperty(key, std::strlen(key));
    // A fatal assertion leaves only this helper: the calling test is marked failed but runs on.
    ASSERT_NE(member, nullptr) << key;
    member->FromText(&component, qzstring::ConstructFromChars(std::strlen(text), text));
}

double& WingProperty(qzuniverse& component, const char* key)
{
    return *qzpowertrain_Property<double>(component, key);
}

// A wing on one body with the model's air data, the body at rest at the origin unless moved.
struct wing_rig
{
    wing_rig()
    {
        // The density and temperature tables have to be filled before a test reads the atmosphere.
        qzatmosphere::FillTables();
        wing.SetBody(&body);
        wing.SetAirData(&air);
        body.SetAirData(&air);
        body.Initialise();
    }

    // Straight rectangular wing from y0 to y1 at chord c (leading edge at +c/4 so the quarter chord is x = 0).
    void Rectangle(double y0, double y1, double chord, const char* incidence = "0 0")
    {
        char text[128];
        // 17 significant digits bring a double back unchanged from text, so the tight 1e-15 checks
        // on stations hold.
        std::snprintf(text, sizeof(text), "%.17g %.17g", y0, y1);
        SetText(wing, "StationY", text);
        std::snprintf(text, sizeof(text), "%.17g %.17g", 0.25 * chord, 0.25 * chord);
        SetText(wing, "StationLE", text);
        // x points forward, so the trailing edge is negative: a chord of 0.2 runs from 0.05 to
        // −0.15.
        std::snprintf(text, sizeof(text), "%.17g %.17g", -0.75 * chord, -0.75 * chord);
        SetText(wing, "StationTE", text);
        SetText(wing, "StationZ", "0 0");
        SetText(wing, "StationIncidence", incidence);
    }

    // Body motion, then the wing's states: induced velocities 0 and attached weights as given.
    void Move(const qzvector3d& position, const qzvector3d& velocity, double weight = 1.0)
    {
        body.SetMotion(position, velocity, qzquaterniond{}, {});
        std::vector<double> y(aerowing::kStateCount, 0.0);
        for (int32_t i = 0; i < aerowing::kSlotCount; ++i)
        {
            // The 64 states are 16 slots of three velocity components, then 16 weights, so the
            // weight of slot i is at 48 + i. All slots are filled, even where the wing has fewer
            // stations.
            y[3 * aerowing::kSlotCount + i] = weight;
        }
        wing.SetStates(0.0, y.data());
    }

    rigidbody body;
    aircraft air;
    // Declared last and so destroyed first, while the body and air data it points to still exist.
    aerowing wing;
};

double SpeedOfSoundAt(double z)
{
    return std::sqrt(aerowing::kSpeedOfSoundSquaredPerK * qzatmosphere_GetTemperature({0.0, 0.0, z}));
}

double WingCompressibility(double mach)
{
    // A narrow drag peak around Mach 1: 1.5 at Mach 1, 0.5 / 2 + 1 = 1.25 at 0.9, and about 1.005
    // at rest, so slow flight is nearly unaffected.
    return 0.5 / (100.0 * (mach - 1.0) * (mach - 1.0) + 1.0) + 1.0;
}

bool IsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

TEST(aerowing, DeclaresItsPropertiesAndStates)
{
    const qztype& type = qztype::Get<aerowing>();
    const char* keys[] = {
        "Body",          "Span",          "Area",         "AreaFlap",    "Incidence",  "PropwashPercentage",
        "PropwashInput", "DownWashInput", "DownWashMean", "AirfoilRoot", "AirfoilTip", "StationFlap",
        "Stall",         "BetaMax",       "NoSplash"};
    for (const char* key : keys)
    {
        EXPECT_NE(type.FindProperty(key, std::strlen(key)), nullptr) << key;
    }
    aerowing wing;
    EXPECT_EQ(wing.GetContinuousStateCount(), 64);
    std::vector<int32_t> kinds(64, 0);
    wing.DescribeStates(kinds.data());
    EXPECT_EQ(kinds[0], 3 << 16);
    EXPECT_EQ(kinds[47], 3 << 16);
    EXPECT_EQ(kinds[48], 2 << 16);
    EXPECT_EQ(kinds[63], 2 << 16);
}

TEST(aerowing, TwoDefiningStationsGiveEightEvenStations)
{
    wing_rig rig;
    rig.Rectangle(0.0, 1.0, 0.2);
    rig.wing.Initialise();
    ASSERT_EQ(rig.wing.GetStationCount(), 8);
    for (int32_t i = 0; i < 8; ++i)
    {
        // Eight strips of width 1/8 have their centres at 1/16, 3/16 and so on up to 15/16.
        EXPECT_NEAR(rig.wing.GetStation(i).point.y, (2.0 * i + 1.0) / 16.0, 1e-15);
        EXPECT_NEAR(rig.wing.GetStation(i).area, 0.2 / 8.0, 1e-15);
        EXPECT_NEAR(rig.wing.GetStation(i).normal.z, 1.0, 1e-15);
    }
    EXPECT_NEAR(WingProperty(rig.wing, "Area"), 0.2, 1e-15);
    EXPECT_NEAR(WingProperty(rig.wing, "Span"), 1.0, 1e-15);
    EXPECT_NEAR(rig.wing.GetAspectRatio(), 5.0, 1e-12);
    EXPECT_NEAR(rig.wing.GetMeanChord(), 0.2, 1e-15);
}

TEST(aerowing, SixteenDefiningStationsGiveOneStationPerPanel)
{
    wing_rig rig;
    std::string y, le, te, z;
    for (int i = 0; i < 17; ++i) // the seventeenth entry is beyond the limit and ignored
    {
        y += std::to_string(i) + " ";
        le += "0.1 ";
        te += "-0.1 ";
        z += "0 ";
    }
    SetText(rig.wing, "StationY", y.c_str());
    SetText(rig.wing, "StationLE", le.c_str());
    SetText(rig.wing, "StationTE", te.c_str());
    SetText(rig.wing, "StationZ", z.c_str());
    rig.wing.Initialise();
    // Sixteen kept entries bound 15 panels. That is already more than the eight stations a simple
    // wing gets, so each panel has just one, at its middle; using the seventeenth entry would give
    // 16.
    ASSERT_EQ(rig.wing.GetStationCount(), 15);
    for (int32_t i = 0; i < 15; ++i)
    {
        EXPECT_DOUBLE_EQ(rig.wing.GetStation(i).point.y, i + 0.5);
    }
}

TEST(aerowing, ExtraStationsGoToTheMostSlenderPanelAndTiesToTheLower)
{
    // Panel 2 is twice as long: it takes the first extra station; the tied rest go low to high.
    wing_rig rig;
    SetText(rig.wing, "StationY", "0 1 2 4 5");
    SetText(rig.wing, "StationLE", "0.1 0.1 0.1 0.1 0.1");
    SetText(rig.wing, "StationTE", "-0.1 -0.1 -0.1 -0.1 -0.1");
    SetText(rig.wing, "StationZ", "0 0 0 0 0");
    SetText(rig.wing, "StationFlap", "1");
    rig.wing.Initialise();
    ASSERT_EQ(rig.wing.GetStationCount(), 8);
    // Panels are 1, 1, 2 and 1 long at equal chord, and four of the eight stations are extra. The
    // first goes to panel 2, whose pieces are then 1 long like the rest; the next three go to
    // panels 0, 1 and 2. That leaves 2, 2, 3 and 1 stations, and panel 2 is cut into thirds with
    // centres at 2.33, 3 and 3.67.
    const double expected[8] = {0.25, 0.75, 1.25, 1.75, 2.0 + 1.0 / 3.0, 3.0, 4.0 - 1.0 / 3.0, 4.5};
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(rig.wing.GetStation(i).point.y, expected[i], 1e-12) << i;
        // The short flap list grows with zeros: only the first panel has a flap.
        EXPECT_EQ(rig.wing.GetStation(i).flap, i < 2 ? 1u : 0u) << i;
    }
}

TEST(aerowing, BlendsRootAndTipAirfoilsBySpanwiseDistance)
{
    wing_rig rig;
    airfoil root;
    airfoil tip;
    root.SetCoefficient(airfoil_coefficient::ClAlpha, 6.0);
    tip.SetCoefficient(airfoil_coefficient::ClAlpha, 4.0);
    // Root at the far end of the lists: the station nearer the origin decides.
    rig.Rectangle(1.0, 0.0, 0.2);
    rig.wing.SetAirfoils(&root, &tip);
    rig.wing.Initialise();
    for (int32_t i = 0; i < 8; ++i)
    {
        const double blend = rig.wing.GetStation(i).point.y;
        // The weight is the distance from the root as a share of the span: at y = 0.0625 the slope
        // is 6 · 0.9375 + 4 · 0.0625 = 5.875. If list order decided, the blend would run
        // backwards.
        EXPECT_NEAR(rig.wing.GetStationAirfoil(i).GetCoefficient(airfoil_coefficient::ClAlpha),
                    6.0 * (1.0 - blend) + 4.0 * blend, 1e-12);
    }
}

TEST(aerowing, PropertiesChangedWithDoubledSpanKeepsTheArea)
{
    wing_rig rig;
    rig.Rectangle(1.0, 3.0, 0.4, "0.01 0.03");
    rig.wing.Initialise();
    const double area = WingProperty(rig.wing, "Area");
    WingProperty(rig.wing, "Span") = 4.0;
    WingProperty(rig.wing, "Incidence") = 0.05;
    // Rewrites the station lists from the edited Span and Incidence. It has to run before
    // Initialise, which derives the span from the lists again and would otherwise bring back 2.
    rig.wing.PropertiesChanged();
    rig.wing.Initialise();
    EXPECT_NEAR(WingProperty(rig.wing, "Area"), area, 1e-12);
    EXPECT_NEAR(WingProperty(rig.wing, "Span"), 4.0, 1e-12);
    EXPECT_NEAR(WingProperty(rig.wing, "Incidence"), 0.05, 1e-12);
    EXPECT_NEAR(rig.wing.GetStation(0).point.y, 0.0 + 4.0 / 16.0, 1e-12); // spread about the midpoint y = 2
    EXPECT_NEAR(rig.wing.GetMeanChord(), 0.2, 1e-12);
}

TEST(aerowing, ApplyScaleScalesLengthsAndAreas)
{
    wing_rig rig;
    rig.Rectangle(0.0, 1.0, 0.2);
    // Set by hand because ApplyScale runs before Initialise here, when Span and Area have not been
    // derived yet.
    WingProperty(rig.wing, "Span") = 1.0;
    WingProperty(rig.wing, "Area") = 0.2;
    rig.wing.ApplyScale(2.0, 5.0);
    EXPECT_DOUBLE_EQ(WingProperty(rig.wing, "Span"), 2.0);
    // Area grows with the square, 0.2 · 2² = 0.8. The second scale argument, 5, has no part in
    // lengths or areas.
    EXPECT_DOUBLE_EQ(WingProperty(rig.wing, "Area"), 0.8);
    rig.wing.Initialise();
    EXPECT_NEAR(rig.wing.GetStation(7).point.y, 2.0 * 15.0 / 16.0, 1e-15);
    EXPECT_NEAR(rig.wing.GetStation(7).chord_length, 0.4, 1e-15);
}

TEST(aerowing, StillAirGivesNoForceAndZeroTargets)
{
    wing_rig rig;
    rig.Rectangle(-1.0, 1.0, 0.2, "0.05 0.05");
    rig.wing.Initialise();
    rig.Move({0.0, 0.0, 10.0}, {});
    rig.wing.Compute(0.0);
    // No airspeed means no direction of flow to divide by; the results must be exact zeros, and
    // EXPECT_EQ also rejects a NaN.
    EXPECT_EQ(rig.wing.GetLastForce().x, 0.0);
    EXPECT_EQ(rig.wing.GetLastForce().y, 0.0);
    EXPECT_EQ(rig.wing.GetLastForce().z, 0.0);
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(qzbodymath_Dot(rig.wing.GetInducedTarget(i), rig.wing.GetInducedTarget(i)), 0.0);
    }
}

TEST(aerowing, FlapTurnsTheNormalByItsGeometricShareAndFeedsTheRestToTheAirfoil)
{
    wing_rig rig;
    rig.Rectangle(-1.0, 1.0, 0.2);
    SetText(rig.wing, "StationFlap", "1 1");
    SetText(rig.wing, "StationFlapFraction", "0.5 0.5");
    const double command = 0.2;
    qzpowertrain_SetInput(rig.wing, "Flap0Control", &command);
    rig.wing.Initialise();
    const double speed = 20.0;
    rig.Move({0.0, 0.0, 100.0}, {speed, 0.0, 0.0});
    rig.wing.Compute(0.0);

    // Normal turned by 0.2 · 0.25 = 0.05 towards the trailing edge; flap term 0.2 · 0.75 = 0.15.
    const double nz = 1.0 / std::sqrt(1.0 + 0.05 * 0.05);
    // The share of the flow along the turned normal, a sine of about −0.05; the matching cosine is
    // √(1 − n²).
    const double n = -0.05 * nz;
    airfoil reference;
    double memory = 1.0;
    const airfoil_coefficients c = reference.GetCoefficients(std::sqrt(1.0 - n * n), n, 11.0, 0.15, &memory);
    const double pressureArea = 0.5 * qzatmosphere_GetDensity({0.0, 0.0, 100.0}) * 0.4;
    EXPECT_NEAR(rig.wing.GetLastForce().z, c.Cl * pressureArea * speed * speed * nz, 1e-9);
    const double mach = speed / SpeedOfSoundAt(100.0);
    // Only drag carries the Mach factor; the lift above is checked without it.
    EXPECT_NEAR(rig.wing.GetLastForce().x, -c.Cd * pressureArea * speed * speed * WingCompressibility(mach), 1e-9);
}

TEST(aerowing, BrakePanelSpoilsLiftAndKeepsDrag)
{
    const double brakes[] = {0.0, 1.0};
    qzvector3d forces[2];
    for (int k = 0; k < 2; ++k)
    {
        wing_rig rig;
        rig.Rectangle(-1.0, 1.0, 0.2, "0.05 0.05");
        // The value 9 in StationFlap marks a brake panel, which answers BrakeControl rather than a
        // flap input.
        SetText(rig.wing, "StationFlap", "9 9");
        qzpowertrain_SetInput(rig.wing, "BrakeControl", &brakes[k]);
        rig.wing.Initialise();
        rig.Move({}, {15.0, 0.0, 0.0});
        rig.wing.Compute(0.0);
        forces[k] = rig.wing.GetLastForce();
    }
    // Shows there is lift to lose; without this the exact zero below would prove little.
    EXPECT_GT(forces[0].z, 1.0);
    EXPECT_EQ(forces[1].z, 0.0);
    EXPECT_DOUBLE_EQ(forces[1].x, forces[0].x);
}

namespace
{
// Air-data motion whose relative flow meets the body's z axis from below (stalling) or along it.
class stall_motion : public qzairdata_body
{
public:
    // Hands out fixed axes and whatever velocity the test sets, so sideslip and stall can be
    // produced without flying a body.
    void GetAirDataMotion(qzvector3d& velocity, qzvector3d& axisY, qzvector3d& axisZ) const override
    {
        velocity = m_Velocity;
        axisY = {0.0, 1.0, 0.0};
        axisZ = {0.0, 0.0, 1.0};
    }

    qzvector3d m_Velocity;
};
} // namespace

TEST(aerowing, WingDropHalvesTheWeightAndAddsDrag)
{
    // At zero incidence attached Cd is 0.01, separated 0.005: half of each plus 0.35 · 0.5.
    const double expected[] = {0.01, 0.5 * 0.01 + 0.5 * 0.005 + 0.175};
    qzvector3d forces[2];
    for (int k = 0; k < 2; ++k)
    {
        wing_rig rig;
        rig.Rectangle(0.5, 1.5, 0.2); // right wing: side value > 0
        WingProperty(rig.wing, "Stall") = 0.2;
        rig.wing.Initialise();
        // Initialise hands the wing's Stall value to the air data, which is what tracks the stall.
        EXPECT_DOUBLE_EQ(rig.air.GetStallThreshold(), 0.2);

        stall_motion motion;
        rig.air.SetBody(&motion);
        if (k == 1)
        {
            motion.m_Velocity = {10.0, -5.0, 0.0}; // sideslip picks the side +1
            // The side has to be picked first, in sideslip flow; the second update then builds the
            // level at 2 per second (0.25 s · 2 = 0.5).
            rig.air.UpdateAirData({}, 0.0, 0.1);
            ASSERT_EQ(rig.air.GetStallSide(), 1.0);
            motion.m_Velocity = {0.0, 0.0, -10.0}; // sinking: flow from below: the stall builds to 0.5 in 0.25 s
            rig.air.UpdateAirData({}, 0.0, 0.25);
            ASSERT_DOUBLE_EQ(rig.air.GetStallLevel(), 0.5);
        }
        rig.Move({}, {15.0, 0.0, 0.0});
        rig.wing.Compute(0.0);
        forces[k] = rig.wing.GetLastForce();
    }
    // Density, speed and Mach factor cancel in the ratio. By hand: 0.005 + 0.0025 + 0.175 = 0.1825
    // against 0.01, so the stalled wing has 18.25 times the drag.
    EXPECT_NEAR(forces[1].x / forces[0].x, expected[1] / expected[0], 1e-12);
}

TEST(aerowing, MachOneMultipliesTheDragByOneAndAHalf)
{
    wing_rig rig;
    rig.Rectangle(-1.0, 1.0, 0.2);
    rig.wing.Initialise();
    const double a = SpeedOfSoundAt(0.0);
    EXPECT_NEAR(a, 340.5, 0.5); // γR T, not the rounded 340.29 of the ISA tables
    rig.Move({}, {a, 0.0, 0.0});
    rig.wing.Compute(0.0);
    const double drag = 0.5 * qzatmosphere_GetDensity({}) * 0.4 * 0.01 * a * a * 1.5;
    EXPECT_NEAR(rig.wing.GetLastForce().x, -drag, drag * 1e-12);
}

TEST(aerowing, SideslipChangesLiftOnlyWithFlowFromTheFront)
{
    struct result
    {
        qzvector3d forward;
        qzvector3d backward;
    };

    const double slopes[] = {0.0, 10.0};
    result results[2];
    for (int k = 0; k < 2; ++k)
    {
        wing_rig rig;
        // The wing lies on one side only, so no mirrored half can cancel the change that sideslip
        // causes.
        rig.Rectangle(0.2, 1.2, 0.2, "0.05 0.05");
        WingProperty(rig.wing, "BetaSlope") = slopes[k];
        rig.wing.Initialise();
        rig.Move({}, {15.0, 3.0, 0.0});
        rig.wing.Compute(0.0);
        results[k].forward = rig.wing.GetLastForce();
        // The flow now comes from behind. The slope must not enter at all, so the two runs are
        // compared for exact equality.
        rig.Move({}, {-15.0, 3.0, 0.0});
        rig.wing.Compute(0.0);
        results[k].backward = rig.wing.GetLastForce();
    }
    EXPECT_GT(std::fabs(results[1].forward.z - results[0].forward.z), 0.01);
    EXPECT_EQ(results[1].backward.z, results[0].backward.z);
    EXPECT_EQ(results[1].backward.x, results[0].backward.x);
}

TEST(aerowing, GroundEffectFactorZeroLeavesTheForceUnchanged)
{
    qzvector3d forces[3];
    // Runs 0 and 1 differ in height only, runs 1 and 2 in the factor only, so each comparison
    // below tests one thing.
    const double factors[] = {0.0, 0.0, 0.5};
    const double heights[] = {100.0, 0.2, 0.2};
    for (int k = 0; k < 3; ++k)
    {
        wing_rig rig;
        rig.Rectangle(-1.0, 1.0, 0.2, "0.05 0.05");
        WingProperty(rig.wing, "GroundEffectFactor") = factors[k];
        rig.wing.Initialise();
        // Same density for all three: the ground moves, not the wing.
        rig.air.UpdateAirData({}, 0.0, 0.0);
        rig.Move({0.0, 0.0, 0.0}, {15.0, 0.0, 0.0});
        std::vector<double> y(aerowing::kStateCount, 0.0);
        for (int32_t i = 0; i < 16; ++i)
        {
            y[3 * i + 2] = -0.5; // a settled downwash
            y[48 + i] = 1.0;
        }
        // Replaces the zero velocities that Move wrote: with no downwash the ground would have
        // nothing to weaken, and the factor would not show.
        rig.wing.SetStates(0.0, y.data());
        rig.body.SetMotion({0.0, 0.0, heights[k]}, {15.0, 0.0, 0.0}, qzquaterniond{}, {});
        rig.wing.Compute(0.0);
        forces[k] = rig.wing.GetLastForce();
    }
    // The density differs by the 0.2 m only; lift is linear in it, so compare through the ratio.
    const double densityRatio = qzatmosphere_GetDensity({0.0, 0.0, 0.2}) / qzatmosphere_GetDensity({0.0, 0.0, 100.0});
    EXPECT_NEAR(forces[1].z / forces[0].z, densityRatio, 1e-8); // the Mach factor of the drag differs too
    EXPECT_GT(forces[2].z, forces[1].z * 1.05);                 // near the ground less downwash, more lift
}

TEST(aerowing, DegenerateDefinitionsGiveFiniteForces)
{
    struct definition
    {
        const char* name;
        const char* y;
        const char* le;
        const char* te;
        double arMultiplier;
        double flapArea;
        double propwashOmega;
    };

    const definition cases[] = {
        {"one station", "1", "0.1", "-0.1", 1.0, 0.0, 4.0},
        {"no stations", "", "", "", 1.0, 0.0, 4.0},
        {"zero chord", "0 1", "0 0", "0 0", 1.0, 0.0, 4.0},
        {"zero span", "1 1", "0.1 0.1", "-0.1 -0.1", 1.0, 0.0, 4.0},
        {"aspect ratio multiplier 0", "0 1", "0.1 0.1", "-0.1 -0.1", 0.0, 0.0, 4.0},
        {"flap removes the area", "0 1", "0.1 0.1", "-0.1 -0.1", 1.0, -1.0, 4.0},
        {"propwash omega 0", "0 1", "0.1 0.1", "-0.1 -0.1", 1.0, 0.0, 0.0},
    };
    for (const definition& d : cases)
    {
        SCOPED_TRACE(d.name);
        wing_rig rig;
        SetText(rig.wing, "StationY", d.y);
        SetText(rig.wing, "StationLE", d.le);
        SetText(rig.wing, "StationTE", d.te);
        // StationZ gets as many entries as StationY: none, one or two. The space in the text tells
        // one from two.
        SetText(rig.wing, "StationZ", d.y[0] == 0 ? "" : (std::strchr(d.y, ' ') ? "0 0" : "0"));
        SetText(rig.wing, "StationFlap", "1 1");
        WingProperty(rig.wing, "AspectRatioMultiplier") = d.arMultiplier;
        WingProperty(rig.wing, "Flap0Area") = d.flapArea;
        WingProperty(rig.wing, "PropwashOmega") = d.propwashOmega;
        WingProperty(rig.wing, "GroundEffectFactor") = 0.5;
        const double command = 1.0;
        qzpowertrain_SetInput(rig.wing, "Flap0Control", &command);
        const qzvector3d wash = {5.0, 0.0, 0.0};
        // The property's address is the input itself, so a function can be bound to it; 13 is the
        // length of the name. The lambda holds a copy of the wash.
        qzmember_BindInput(
            *static_cast<qzgetinput<qzvector3d>*>(
                rig.wing.GetObjectType().FindProperty("PropwashInput", 13)->GetAddress(&rig.wing)),
            [wash]() { return wash; }, nullptr);
        rig.wing.Initialise();
        rig.Move({0.0, 0.0, -1.0}, {12.0, 1.0, -2.0});
        // Move leaves the body without rotation, so the motion is set again with 3 rad/s about y.
        // The position z = −1 also puts the wing below zero height.
        rig.body.SetMotion({0.0, 0.0, -1.0}, {12.0, 1.0, -2.0}, qzquaterniond{}, {0.0, 3.0, 0.0});
        rig.wing.Compute(0.0);
        EXPECT_TRUE(IsFinite(rig.wing.GetLastForce()));
        EXPECT_TRUE(IsFinite(rig.wing.GetLastTorque()));
        EXPECT_TRUE(IsFinite(rig.body.GetTorque()));
        // Goes over all 16 slots and not just the stations in use, since the unused ones are part
        // of the state vector too.
        for (int32_t i = 0; i < aerowing::kSlotCount; ++i)
        {
            EXPECT_TRUE(IsFinite(rig.wing.GetInducedTarget(i)));
            EXPECT_TRUE(std::isfinite(rig.wing.GetWeightTarget(i)));
        }
    }
}

namespace
{
struct steady_result
{
    double lift = 0.0; // N
    double drag = 0.0; // N
};

// A rectangular wing of the aspect ratio held at the incidence in steady flow until its induced velocities settle.
steady_result SteadyWing(double aspectRatio, double incidence, double speed, double height, const airfoil* section)
{
    wing_rig rig;
    const double chord = 0.2;
    const double span = aspectRatio * chord;
    char text[64];
    // The incidence list takes slopes, not angles, hence the tangent.
    std::snprintf(text, sizeof(text), "%.17g %.17g", std::tan(incidence), std::tan(incidence));
    rig.Rectangle(-0.5 * span, 0.5 * span, chord, text);
    if (section != nullptr)
    {
        rig.wing.SetAirfoils(const_cast<airfoil*>(section), const_cast<airfoil*>(section));
    }
    rig.wing.Initialise();
    rig.Move({0.0, 0.0, height}, {speed, 0.0, 0.0});

    // Only the wing is stepped: the body keeps its motion.
    body_stepper stepper;
    stepper.Add(&rig.wing);
    stepper.Prepare();
    for (int i = 0; i < 300; ++i)
    {
        // 300 steps of 1 ms give 0.3 s for the downwash to build from zero.
        stepper.Step(0.001);
    }
    // Computes once more so that the force belongs to the states after the last step.
    rig.wing.Compute(0.0);
    // The wing flies along +x, so drag shows as a negative x force.
    return {rig.wing.GetLastForce().z, -rig.wing.GetLastForce().x};
}
} // namespace

TEST(aerowing, LiftSlopeMatchesPrandtlLiftingLine)
{
    for (const double aspectRatio : {6.0, 10.0})
    {
        SCOPED_TRACE(aspectRatio);
        const double alpha = 2.0 * kWingPi / 180.0;
        const double speed = 20.0;
        const steady_result r = SteadyWing(aspectRatio, alpha, speed, 0.0, nullptr);
        const double area = aspectRatio * 0.2 * 0.2;
        const double cl = r.lift / (0.5 * qzatmosphere_GetDensity({}) * speed * speed * area);
        // Elliptic-wing result for a section slope of 2π: 4.71 per radian at aspect ratio 6 and
        // 5.24 at 10, so the two runs check the trend as well.
        const double prandtl = 2.0 * kWingPi / (1.0 + 2.0 / aspectRatio);
        EXPECT_NEAR(cl / alpha, prandtl, 0.05 * prandtl);
    }
}

TEST(aerowing, InducedDragMatchesEllipticLoading)
{
    airfoil section; // profile drag independent of the angle, so the rest is induced
    section.SetCoefficient(airfoil_coefficient::CdAlpha, 0.0);
    for (const double aspectRatio : {6.0, 10.0})
    {
        SCOPED_TRACE(aspectRatio);
        const double speed = 20.0;
        const steady_result r = SteadyWing(aspectRatio, 4.0 * kWingPi / 180.0, speed, 0.0, &section);
        const double area = aspectRatio * 0.2 * 0.2;
        const double dynamic = 0.5 * qzatmosphere_GetDensity({}) * speed * speed * area;
        const double cl = r.lift / dynamic;
        // The Mach factor is about 1.006 at 20 m/s. Induced drag at aspect ratio 6 is only near
        // 0.006, so leaving this out would shift the result by about one percent.
        const double profile = 0.01 * WingCompressibility(speed / SpeedOfSoundAt(0.0));
        const double induced = r.drag / dynamic - profile;
        const double elliptic = cl * cl / (kWingPi * aspectRatio);
        EXPECT_NEAR(induced, elliptic, 0.1 * elliptic);
    }
}

TEST(aerowing, LiftScalesWithDensityAndSpeedSquared)
{
    const double alpha = 3.0 * kWingPi / 180.0;
    const steady_result base = SteadyWing(8.0, alpha, 15.0, 0.0, nullptr);
    const steady_result fast = SteadyWing(8.0, alpha, 30.0, 0.0, nullptr);
    const steady_result high = SteadyWing(8.0, alpha, 15.0, 3000.0, nullptr);
    // Twice the speed gives four times the lift, provided the wing settles to the same Cl; the
    // induced velocity has to double with the speed.
    EXPECT_NEAR(fast.lift / base.lift, 4.0, 4.0 * 1e-3);
    const double densityRatio = qzatmosphere_GetDensity({0.0, 0.0, 3000.0}) / qzatmosphere_GetDensity({});
    EXPECT_NEAR(high.lift / base.lift, densityRatio, densityRatio * 1e-3);
}

namespace
{
// A glider assembled in code: a 1 kg body with a wing of aspect ratio 7.5 just behind the centre of mass and a
// tail 0.7 m behind it at negative incidence, so that it trims itself at a small angle of attack.
struct glider
{
    glider()
    {
        qzatmosphere::FillTables();
        body.SetAirData(&air);
        body.SetMass(1.0);
        body.SetInertiaLength({1.0, 1.5, 0.2});
        body.SetR0({0.0, 0.0, 0.0});
        // A draggy section damps the phugoid within a minute.
        section.SetCoefficient(airfoil_coefficient::Cd0, 0.03);
        // Both surfaces are given the address of the one section, which is declared before them
        // and so outlives them.
        for (aerowing* surface : {&wing, &tail})
        {
            surface->SetAirfoils(&section, &section);
            surface->SetBody(&body);
            surface->SetAirData(&air);
        }
        SetText(wing, "StationY", "-0.75 0 0.75");
        SetText(wing, "StationLE", "0.02 0.02 0.02");
        SetText(wing, "StationTE", "-0.18 -0.18 -0.18");
        // The tips sit 0.05 above the centre. This dihedral turns a sideslip into a righting roll,
        // which helps keep the unpiloted glider level.
        SetText(wing, "StationZ", "0.05 0 0.05");
        SetText(wing, "StationIncidence", "0.06 0.06 0.06");
        SetText(tail, "StationY", "-0.2 0.2");
        SetText(tail, "StationLE", "-0.675 -0.675");
        SetText(tail, "StationTE", "-0.775 -0.775");
        SetText(tail, "StationZ", "0 0");
        SetText(tail, "StationIncidence", "-0.02 -0.02");
        body.Initialise();
        wing.Initialise();
        tail.Initialise();
        stepper.Add(&body);
        stepper.Add(&wing);
        stepper.Add(&tail);
        // Body and both surfaces advance together, unlike in SteadyWing, so the forces move the
        // body. Prepare comes after the last Add.
        stepper.Prepare();
    }

    airfoil section;
    rigidbody body;
    aircraft air;
    aerowing wing;
    aerowing tail;
    body_stepper stepper;
};
} // namespace

TEST(aerowing, GliderSettlesIntoASteadyGlideThatBalancesItsEnergy)
{
    // The file-based flight test waits for model loading; this glider is the same physics assembled in code.
    glider g;
    g.body.SetMotion({0.0, 0.0, 300.0}, {10.0, 0.0, -0.8}, qzquaterniond{}, {});
    for (int i = 0; i < 120000; ++i)
    {
        // 120 s in all. At the starting sink of 0.8 m/s that costs 96 m, so the start at 300 m
        // leaves ample height.
        g.stepper.Step(0.001);
    }
    const qzvector3d v = g.body.GetVelocity();
    const double speed = std::sqrt(qzbodymath_Dot(v, v));
    const qzvector3d aero = qzbodymath_Add(g.wing.GetLastForce(), g.tail.GetLastForce());
    // The part of the air force that points against the flight path; what is left over, by
    // Pythagoras, is the lift.
    const double drag = -qzbodymath_Dot(aero, v) / speed;
    const double sink = -v.z;
    ASSERT_GT(sink, 0.1);
    ASSERT_GT(v.x, 3.0);
    // Steady: the weight's power equals the drag's, and the glide ratio equals lift over drag.
    EXPECT_NEAR(1.0 * rigidbody::kGravity * sink, drag * speed, 0.02 * drag * speed);
    const double lift = std::sqrt(qzbodymath_Dot(aero, aero) - drag * drag);
    EXPECT_NEAR(v.x / sink, lift / drag, 0.02 * lift / drag);
    EXPECT_GT(v.x / sink, 5.0);
    EXPECT_LT(std::fabs(g.body.GetAngularVelocity().y), 0.01);
}

TEST(aerowing, ExternalPropwashActsLikeAirspeed)
{
    qzvector3d forces[2];
    for (int k = 0; k < 2; ++k)
    {
        wing_rig rig;
        rig.Rectangle(-1.0, 1.0, 0.2, "0.05 0.05");
        if (k == 1)
        {
            auto* input = static_cast<qzgetinput<qzvector3d>*>(
                rig.wing.GetObjectType().FindProperty("PropwashInput", 13)->GetAddress(&rig.wing));
            qzmember_BindInput(
                *input,
                []() {
                    // The input has the sign of the wing's own motion through the air, not of the
                    // moving air: +15 along x acts like flying forward at 15 m/s.
                    return qzvector3d{15.0, 0.0, 0.0};
                },
                nullptr);
        }
        rig.wing.Initialise();
        // The same air speed at the wing: flying at 15 m/s, or standing in a 15 m/s slipstream (Mach factor
        // aside, which follows the body's own speed).
        rig.Move({0.0, 0.0, 50.0}, k == 0 ? qzvector3d{15.0, 0.0, 0.0} : qzvector3d{});
        rig.wing.Compute(0.0);
        forces[k] = rig.wing.GetLastForce();
    }
    EXPECT_GT(forces[0].z, 1.0);
    // Lift carries no Mach factor, so it can be compared this tightly; drag could not.
    EXPECT_NEAR(forces[1].z, forces[0].z, 1e-12 * forces[0].z);
}
