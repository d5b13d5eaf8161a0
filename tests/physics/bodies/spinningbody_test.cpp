#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmemberbase.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/spinningbody.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kSpinPi = std::numbers::pi;

// A rotor on a chassis at rest at the origin, both initialised.
struct spinning_rig
{
    explicit spinning_rig(const qzvector3d& axis = {1.0, 0.0, 0.0}, double inertia = 0.01)
    {
        chassis.Initialise();
        jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
        jointpair_Property<qzvector3d>(rotor, "Axis") = axis;
        jointpair_Property<double>(rotor, "Inertia1D") = inertia;
        rotor.SetName("Rotor");
        rotor.Initialise();
    }

    // States as a snapshot, a network or a replay state sets them.
    void SetSpinStates(double alpha, double momentum)
    {
        const double y[2] = {alpha, momentum};
        rotor.SetStates(0.0, y);
    }

    rigidbody chassis;
    spinningbody rotor;
};

// v turned by the unit quaternion q, through q v q* written out.
qzvector3d SpinTurn(const qzquaterniond& q, const qzvector3d& v)
{
    const qzvector3d u = {q.x, q.y, q.z};
    const qzvector3d t = qzbodymath_Scale(qzbodymath_Cross(u, v), 2.0);
    return qzbodymath_Add(qzbodymath_Add(v, qzbodymath_Scale(t, q.w)), qzbodymath_Cross(u, t));
}

// Applies a torque of fixed size about the horizontal direction across the rotor's axis, z × axis.
class spinning_twister : public qzuniverse
{
public:
    void Compute(double) override
    {
        const qzvector3d across = qzbodymath_Cross({0.0, 0.0, 1.0}, m_Rotor->GetWorldAxis());
        const double size = std::sqrt(qzbodymath_Dot(across, across));
        m_Chassis->AddTorque(qzbodymath_Scale(across, m_Torque / size));
    }

    rigidbody* m_Chassis = nullptr;
    const spinningbody* m_Rotor = nullptr;
    double m_Torque = 0.0; // N m
};
} // namespace

TEST(spinningbody, DeclaresItsPropertiesInOrderAndLeavesRunTimeValuesOutOfSavedModels)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("spinningbody", 12);
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(&static_cast<qzuniverse*>(created.object)->GetObjectType(), &spinningbody::GetType());
    delete static_cast<qzuniverse*>(created.object);

    const std::vector<std::string> expected = {"Chassis",          "Axis",      "Mass",       "Inertia1D",
                                               "RelativePosition", "ActualRPM", "ActualAlpha"};
    EXPECT_EQ(jointpair_MemberNames(spinningbody::GetType()), expected);
    for (const qzmemberbase* member : spinningbody::GetType().GetMembers())
    {
        const std::string name(member->GetName().GetText(), member->GetName().GetLength());
        const bool runTime = name == "ActualRPM" || name == "ActualAlpha";
        EXPECT_EQ((member->GetFlags() & 0x80000u) != 0, runTime) << name;
    }
    spinningbody rotor;
    int32_t kinds[2] = {0, 0};
    rotor.DescribeStates(kinds);
    EXPECT_EQ(rotor.GetContinuousStateCount(), 2);
    EXPECT_EQ(kinds[0], 0x20000);
    EXPECT_EQ(kinds[1], 0x20000);
}

TEST(spinningbody, HandlesItsEdgeCases)
{
    struct Case
    {
        const char* what;
        qzvector3d axis;
        double mass;            // kg
        double momentum;        // L at the start, kg m²/s
        qzvector3d chassisSpin; // rad/s, world
        double rpm;             // after SetStates
        qzvector3d torque;      // on the chassis, N m
    };

    const double i = 0.01;
    const double twoPi = 2.0 * kSpinPi;
    // clang-format off
    const Case cases[] = {
        {"a still rotor on a still chassis", {1, 0, 0}, 0.01, 0.0, {}, 0.0, {}},
        {"a still chassis gets no torque", {1, 0, 0}, 0.01, 5.0, {}, 5.0 / i * 60.0 / twoPi, {}},
        {"L = 2π I reads 60 rev/min", {1, 0, 0}, 0.01, twoPi * i, {}, 60.0, {}},
        {"h × Ω", {1, 0, 0}, 0.01, 2.0, {0, 0, 3}, 2.0 / i * 60.0 / twoPi, {0, -6, 0}},
        {"an axis of length 2 doubles the torque", {2, 0, 0}, 0.01, 2.0, {0, 0, 3}, 2.0 / i * 60.0 / twoPi, {0, -12, 0}},
        {"Mass changes nothing", {1, 0, 0}, 50.0, 2.0, {0, 0, 3}, 2.0 / i * 60.0 / twoPi, {0, -6, 0}},
        {"a spin about the axis itself gives none", {1, 0, 0}, 0.01, 2.0, {4, 0, 0}, 2.0 / i * 60.0 / twoPi, {}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        spinning_rig rig(c.axis, i);
        jointpair_Property<double>(rig.rotor, "Mass") = c.mass;
        rig.chassis.SetMotion({}, {}, {}, c.chassisSpin);
        rig.SetSpinStates(0.0, c.momentum);
        EXPECT_NEAR(rig.rotor.GetActualRPM(), c.rpm, 1e-9 * (1.0 + c.rpm));
        EXPECT_NEAR(rig.rotor.GetSpin(), c.momentum / i, 1e-12);
        rig.chassis.ClearAccumulators();
        rig.rotor.Compute(0.0);
        jointpair_ExpectVector(rig.chassis.GetTorque(), c.torque, 1e-12);
        jointpair_ExpectVector(rig.chassis.GetForce(), {}, 0.0);
        EXPECT_EQ(rig.rotor.GetAxisTorque(), 0.0);
    }
}

TEST(spinningbody, KeepsItsMomentumWithoutTorqueAndTurnsAtItsSpin)
{
    for (const double momentum : {0.0, 0.5, -2.0})
    {
        SCOPED_TRACE(momentum);
        fixedbody chassis;
        chassis.Initialise();
        spinningbody rotor;
        jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
        jointpair_Property<qzvector3d>(rotor, "Axis") = {0.0, 0.0, 1.0};
        jointpair_Property<double>(rotor, "Inertia1D") = 0.02;
        rotor.Initialise();
        const double y[2] = {0.0, momentum};
        rotor.SetStates(0.0, y);
        body_stepper stepper;
        stepper.Add(&chassis);
        stepper.Add(&rotor);
        stepper.Prepare();
        for (int n = 0; n < 1000; ++n)
        {
            stepper.Step(0.001);
        }
        EXPECT_EQ(rotor.GetAngularMomentum(), momentum);
        EXPECT_NEAR(rotor.GetActualAlpha(), momentum / 0.02 * 1.0, 1e-9);
        EXPECT_EQ(rotor.GetActualAlpha() == 0.0, momentum == 0.0);
    }
}

// A gyroscope: a light chassis carrying a rotor of momentum h under a steady torque τ across the spin axis turns
// the axis at τ / h about h × τ (e.g. Goldstein, Classical Mechanics, the heavy symmetrical top's mean
// precession); the light chassis nutates at h / I about that mean.
TEST(spinningbody, GyroscopePrecessesAtTorqueOverMomentumAboutHCrossTau)
{
    const double h = 1.0;         // kg m²/s
    const double tau = 0.1;       // N m
    const double chassisI = 0.01; // kg m², each axis: nutation at h / I = 100 rad/s
    rigidbody chassis;
    chassis.SetMass(0.1);
    chassis.SetInertia({{chassisI, 0.0, 0.0, 0.0, chassisI, 0.0, 0.0, 0.0, chassisI}});
    chassis.Initialise();
    spinningbody rotor;
    jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
    jointpair_Property<qzvector3d>(rotor, "Axis") = {1.0, 0.0, 0.0};
    jointpair_Property<double>(rotor, "Inertia1D") = 0.01;
    rotor.Initialise();
    const double y[2] = {0.0, h};
    rotor.SetStates(0.0, y);
    spinning_twister twister;
    twister.m_Chassis = &chassis;
    twister.m_Rotor = &rotor;
    twister.m_Torque = tau;
    body_stepper stepper;
    stepper.Add(&chassis);
    stepper.Add(&rotor);
    stepper.Add(&twister);
    stepper.Prepare();

    // τ starts along z × x = +y, so h × τ points along +z: the axis's heading grows.
    const double nutationPeriod = 2.0 * kSpinPi * chassisI / h;
    const double dt = 1e-4;
    const int steps = static_cast<int>(std::lround(32.0 * nutationPeriod / dt));
    double heading = 0.0;
    for (int n = 0; n < steps; ++n)
    {
        stepper.Step(dt);
        const qzvector3d a = rotor.GetWorldAxis();
        heading = std::atan2(a.y, a.x);
    }
    const double rate = heading / (steps * dt);
    EXPECT_NEAR(rate, tau / h, 0.02 * tau / h);
    // The axis stays nearly level: the torque turns it, it does not tip it.
    EXPECT_LT(std::fabs(rotor.GetWorldAxis().z), 0.01);
}

TEST(spinningbody, ReportsTheRotorPoseAsTheHamiltonProductOfChassisAndSpin)
{
    rigidbody chassis;
    chassis.SetR0({1.0, 0.0, 0.0});
    chassis.Initialise();
    spinningbody rotor;
    rotor.SetName("Rotor");
    jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
    jointpair_Property<qzvector3d>(rotor, "Axis") = {1.0, 0.0, 0.0};
    jointpair_Property<qzvector3d>(rotor, "RelativePosition") = {1.0, 0.0, 2.0}; // 2 m above the chassis
    rotor.Initialise();
    body_messagenames names;
    rotor.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Rotor.R"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Rotor.Q"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Rotor.Angle"));

    // The chassis a quarter turn about z, the rotor a quarter turn about x.
    chassis.Place({}, qzmatrix3d::FromAxisAngle(kSpinPi / 2.0, {0.0, 0.0, 1.0}));
    const double y[2] = {kSpinPi / 2.0, 0.0};
    rotor.SetStates(0.0, y);
    qzmessagepump pump;
    rotor.WriteMessages(pump);
    const std::vector<flexbody_record> records = flexbody_Records(pump);
    ASSERT_EQ(records.size(), 3u);

    // q ⊗ s with q = (cos 45°, 0, 0, sin 45°) and s = (cos 45°, sin 45°, 0, 0), multiplied out by hand.
    const double c = std::sqrt(0.5);
    const qzquaterniond q = {c, 0.0, 0.0, c};
    const qzquaterniond s = {c, c, 0.0, 0.0};
    const qzquaterniond expected = {
        q.w * s.w - q.x * s.x - q.y * s.y - q.z * s.z, q.w * s.x + q.x * s.w + q.y * s.z - q.z * s.y,
        q.w * s.y - q.x * s.z + q.y * s.w + q.z * s.x, q.w * s.z + q.x * s.y - q.y * s.x + q.z * s.w};
    EXPECT_EQ(records[0].id, (1u << 16) | 1025u);
    EXPECT_EQ(records[0].type, 6u);
    EXPECT_TRUE(records[0].interpolated);
    double got[4];
    ASSERT_EQ(records[0].payload.size(), sizeof(got));
    std::memcpy(got, records[0].payload.data(), sizeof(got));
    EXPECT_NEAR(got[0], expected.w, 1e-12);
    EXPECT_NEAR(got[1], expected.x, 1e-12);
    EXPECT_NEAR(got[2], expected.y, 1e-12);
    EXPECT_NEAR(got[3], expected.z, 1e-12);
    EXPECT_NEAR(expected.w, 0.5, 1e-15);
    // As a rotation: the rotor's own x stays its spin axis and goes where the chassis turned x (to y); its y turns
    // up to z about x first and stays there.
    const qzquaterniond message = {got[0], got[1], got[2], got[3]};
    jointpair_ExpectVector(SpinTurn(message, {1.0, 0.0, 0.0}), {0.0, 1.0, 0.0}, 1e-12);
    jointpair_ExpectVector(SpinTurn(message, {0.0, 1.0, 0.0}), {0.0, 0.0, 1.0}, 1e-12);

    // The rotor's centre: 2 m above the chassis's centre, which the quarter turn carried to (0, 1, 0).
    EXPECT_EQ(records[1].id, (1u << 16) | 1024u);
    EXPECT_EQ(records[1].type, 3u);
    EXPECT_TRUE(records[1].interpolated);
    double position[3];
    ASSERT_EQ(records[1].payload.size(), sizeof(position));
    std::memcpy(position, records[1].payload.data(), sizeof(position));
    jointpair_ExpectVector({position[0], position[1], position[2]}, {0.0, 1.0, 2.0}, 1e-12);

    EXPECT_EQ(records[2].id, (1u << 16) | 1026u);
    EXPECT_EQ(records[2].type, 2u);
    EXPECT_TRUE(records[2].interpolated);
    double angle = 0.0;
    ASSERT_EQ(records[2].payload.size(), sizeof(angle));
    std::memcpy(&angle, records[2].payload.data(), sizeof(angle));
    EXPECT_EQ(angle, kSpinPi / 2.0);
}

TEST(spinningbody, WithoutChassisOrPositiveInertiaIsInertAndSaysSoOnce)
{
    struct Case
    {
        const char* what;
        bool chassis;
        double inertia; // kg m²
    };

    const Case cases[] = {
        {"no Chassis", false, 0.01},
        {"Inertia1D 0", true, 0.0},
        {"Inertia1D negative", true, -1.0},
        {"Inertia1D not a number", true, std::nan("")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rigidbody chassis;
        chassis.Initialise();
        spinningbody rotor;
        rotor.SetName("Flywheel");
        if (c.chassis)
        {
            jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
        }
        jointpair_Property<qzvector3d>(rotor, "Axis") = {1.0, 0.0, 0.0};
        jointpair_Property<double>(rotor, "Inertia1D") = c.inertia;
        qztest_logcapture log;
        rotor.Initialise();
        EXPECT_EQ(log.Count("spinningbody 'Flywheel'"), 1) << log.GetText();
        EXPECT_TRUE(rotor.IsInert());
        chassis.SetMotion({}, {}, {}, {0.0, 0.0, 3.0});
        const double y[2] = {1.0, 2.0};
        rotor.SetStates(0.0, y);
        chassis.ClearAccumulators();
        rotor.Compute(0.0);
        double dy[2] = {-1.0, -1.0};
        rotor.GetDerivatives(0.0, y, dy);
        EXPECT_EQ(dy[0], 0.0);
        EXPECT_EQ(dy[1], 0.0);
        jointpair_ExpectVector(chassis.GetTorque(), {}, 0.0);
        EXPECT_EQ(rotor.GetActualRPM(), 0.0);
        qzmessagepump pump;
        rotor.WriteMessages(pump);
        EXPECT_TRUE(flexbody_Records(pump).empty());
    }
}

TEST(spinningbody, InitialisingAgainKeepsTheRotorWhereTheDefinitionPutsIt)
{
    // The model editor initialises every component again after a change and writes the properties back.
    rigidbody chassis;
    chassis.SetR0({1.0, 0.0, 0.0});
    chassis.SetB0(qzmatrix3d::FromAxisAngle(kSpinPi / 2.0, {0.0, 0.0, 1.0}));
    chassis.Initialise();
    spinningbody rotor;
    jointpair_Property<rigidbody*>(rotor, "Chassis") = &chassis;
    jointpair_Property<qzvector3d>(rotor, "Axis") = {1.0, 0.0, 0.0};
    jointpair_Property<qzvector3d>(rotor, "RelativePosition") = {1.0, 2.0, 3.0};
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        rotor.Initialise();
        jointpair_ExpectVector(rotor.GetRotorPosition(), {1.0, 2.0, 3.0}, 1e-12);
        jointpair_ExpectVector(jointpair_Property<qzvector3d>(rotor, "RelativePosition"), {1.0, 2.0, 3.0}, 0.0);
    }
}
