/*
 * Tests a strut that acts as a spring and damper along the line between a point on Body0 and a
 * point on Body1. Its force is K times the gap between target and current length, less D times the
 * rate of extension; the target is the load length plus control times Stroke. Some tests evaluate
 * this once on a jointpair with the bodies placed by hand, others integrate it over time through
 * body_stepper or a model read from definition text.
 */
#include "core/memory/qzlist.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/hydraulic_cylinder.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/visual/qzdebugdraw.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kCylinderPi = 3.14159265358979323846;

using cylinder_pair = jointpair<hydraulic_cylinder>;

// Attached off the centres of mass (Body0 at the origin, Body1 at (1, 0, 0)), so that the forces also turn the
// bodies: R0 = (0.1, 0.2, 0), R1 = (0.9, 0.2, 0), a load length of 0.8 m along x.
void Attach(cylinder_pair& pair, double k, double d, double stroke)
{
    jointpair_Property<qzvector3d>(pair.joint, "R0") = {0.1, 0.2, 0.0};
    jointpair_Property<qzvector3d>(pair.joint, "R1") = {0.9, 0.2, 0.0};
    jointpair_Property<double>(pair.joint, "K") = k;
    jointpair_Property<double>(pair.joint, "D") = d;
    jointpair_Property<double>(pair.joint, "Stroke") = stroke;
    // Initialise comes last because the load length follows from R0 and R1 as they stand at that
    // moment.
    pair.joint.Initialise();
}
} // namespace

TEST(hydraulic_cylinder, PushesAlongItsLineTowardsTheControlledLength)
{
    struct Case
    {
        const char* what;
        bool connected;
        double control;
        qzvector3d offset;   // Body1 from its load position, m
        qzvector3d velocity; // Body1, m/s
        double force;        // N, positive pushes apart
    };

    // With K = 1000, D = 10 and Stroke = 0.1, control 1 asks for 0.1 m more length and gives 1000
    // × 0.1 = 100 N. A stretch of 0.05 m gives -50 N, and extending at 2 m/s gives -10 × 2 = -20
    // N. The unconnected case keeps 1 in its control field to show that the value has no effect
    // until it is wired to the input.
    const Case cases[] = {
        {"control 1 pushes apart", true, 1.0, {}, {}, 100.0},
        {"control -1 pulls together", true, -1.0, {}, {}, -100.0},
        {"unconnected: load length", false, 1.0, {}, {}, 0.0},
        {"control beyond 1 is not clamped", true, 2.0, {}, {}, 200.0},
        {"stretched 0.05 m", true, 0.0, {0.05, 0.0, 0.0}, {}, -50.0},
        {"extending at 2 m/s", true, 0.0, {}, {2.0, 0.0, 0.0}, -20.0},
        {"sideways motion is not damped", true, 0.0, {}, {0.0, 0.0, 3.0}, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cylinder_pair pair;
        Attach(pair, 1000.0, 10.0, 0.1);
        double control = c.control;
        if (c.connected)
        {
            qzpowertrain_SetInput(pair.joint, "Control", &control);
        }
        pair.Evaluate(qzbodymath_Add({1.0, 0.0, 0.0}, c.offset), c.velocity);
        EXPECT_NEAR(pair.joint.GetForce(), c.force, 1e-9);
        // Along x at both points: Body1 gets +F, Body0 −F, each with its moment about its centre.
        jointpair_ExpectVector(pair.body1.GetForce(), {c.force, 0.0, 0.0}, 1e-9);
        jointpair_ExpectVector(pair.body0.GetForce(), {-c.force, 0.0, 0.0}, 1e-9);
        // Body0's arm (0.1, 0.2, 0) crossed with (-F, 0, 0) leaves 0.2 F about z. Body1's arm
        // (-0.1, 0.2, 0) with (F, 0, 0) leaves -0.2 F.
        jointpair_ExpectVector(pair.body0.GetTorque(), {0.0, 0.0, 0.2 * c.force}, 1e-9);
        // The two forces are equal and opposite on one line, so the pair as a whole must gain
        // neither momentum nor angular momentum.
        jointpair_ExpectVector(pair.NetForce(), {}, 1e-12);
        jointpair_ExpectVector(pair.NetMoment(), {}, 1e-9);
    }
}

TEST(hydraulic_cylinder, MassOnASpringOscillatesWithItsPeriod)
{
    const double m = 0.5;
    const double k = 200.0;
    const double h = 0.0005;
    fixedbody anchor;
    rigidbody bob;
    bob.SetMass(m);
    bob.SetR0({0.0, 0.0, -1.0});
    anchor.Initialise();
    bob.Initialise();
    hydraulic_cylinder strut;
    jointpair_Property<rigidbody*>(strut, "Body0") = &anchor;
    jointpair_Property<rigidbody*>(strut, "Body1") = &bob;
    // R1 lies at the bob's centre, so the strut swings it up and down without turning it. The
    // distance to the anchor gives a load length of 1 m.
    jointpair_Property<qzvector3d>(strut, "R1") = {0.0, 0.0, -1.0};
    jointpair_Property<double>(strut, "K") = k;
    strut.Initialise();
    body_stepper stepper;
    stepper.Add(&anchor);
    stepper.Add(&bob);
    stepper.Add(&strut);
    stepper.Prepare();
    // Released at the unloaded length: the weight sets it swinging about 1 + m g / k below the anchor.
    const double equilibrium = -1.0 - m * rigidbody::kGravity / k;
    std::vector<double> crossings;
    double previous = bob.GetPosition().z - equilibrium;
    for (int i = 1; i <= 10000; ++i)
    {
        stepper.Step(h);
        const double x = bob.GetPosition().z - equilibrium;
        // Only upward crossings are taken, which gives one per period; counting both directions
        // would halve the measured time.
        if (previous < 0.0 && x >= 0.0)
        {
            // The crossing is placed inside the step by a straight line between the two samples.
            // With previous = -0.001 and x = 0.003 it lies 0.001 / 0.004 = 0.25 of a step after
            // step i - 1.
            crossings.push_back(h * (static_cast<double>(i - 1) + previous / (previous - x)));
        }
        previous = x;
    }
    // The period is near 0.314 s and the run lasts 10000 × 0.0005 = 5 s, so some fifteen crossings
    // are expected. The assertion also keeps front() and back() below from being called on an
    // empty vector.
    ASSERT_GE(crossings.size(), 10u);
    // n crossings enclose n - 1 periods; averaging over them spreads the error of the first and
    // last crossing.
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(period / (2.0 * kCylinderPi * std::sqrt(m / k)), 1.0, 1e-3);
}

TEST(hydraulic_cylinder, CoincidentPointsOrAMissingBodyApplyNothing)
{
    cylinder_pair coincident({0.0, 0.0, 0.0});
    jointpair_Property<double>(coincident.joint, "K") = 1000.0;
    jointpair_Property<double>(coincident.joint, "D") = 10.0;
    jointpair_Property<double>(coincident.joint, "Stroke") = 0.1;
    double control = 1.0;
    qzpowertrain_SetInput(coincident.joint, "Control", &control);
    coincident.joint.Initialise();
    // A line between coincident points has no direction. Distances of 0 and 0.5 mm must both count
    // as coincident and give exactly zero force, although the control asks for a push and Body1 is
    // moving.
    for (const qzvector3d& position : {qzvector3d{}, qzvector3d{0.0005, 0.0, 0.0}})
    {
        coincident.Evaluate(position, {1.0, 0.0, 0.0});
        jointpair_ExpectVector(coincident.body0.GetForce(), {}, 0.0);
        jointpair_ExpectVector(coincident.body1.GetForce(), {}, 0.0);
    }
    coincident.Evaluate({0.002, 0.0, 0.0});
    EXPECT_TRUE(jointpair_IsFinite(coincident.body1.GetForce()));
    // At 2 mm the line counts again. The load length is 0 and the target 0.1 m, so the force is
    // 1000 × 0.098 = 98 N.
    EXPECT_NEAR(coincident.body1.GetForce().x, 1000.0 * (0.1 - 0.002), 1e-9);

    cylinder_pair missing;
    jointpair_Property<rigidbody*>(missing.joint, "Body1") = nullptr;
    jointpair_Property<double>(missing.joint, "K") = 1000.0;
    qztest_logcapture log;
    missing.joint.Initialise();
    missing.Evaluate({2.0, 0.0, 0.0});
    // The strut has no states, so null state pointers are acceptable here.
    missing.joint.GetDerivatives(0.0, nullptr, nullptr);
    // The warning must appear once in total, not again with each evaluation that follows
    // Initialise.
    EXPECT_EQ(log.Count("WARNING: hydraulic_cylinder '' lacks Body0 or Body1; it applies nothing\n"), 1)
        << log.GetText();
    jointpair_ExpectVector(missing.body0.GetForce(), {}, 0.0);
}

TEST(hydraulic_cylinder, ScalesGeometryStiffnessAndDamping)
{
    hydraulic_cylinder strut;
    jointpair_Property<qzvector3d>(strut, "R0") = {1.0, 2.0, 3.0};
    jointpair_Property<qzvector3d>(strut, "R1") = {-1.0, 0.0, 0.5};
    jointpair_Property<double>(strut, "Stroke") = 0.25;
    jointpair_Property<double>(strut, "K") = 100.0;
    jointpair_Property<double>(strut, "D") = 10.0;
    strut.ApplyScale(2.0, 3.0);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(strut, "R0"), {2.0, 4.0, 6.0}, 0.0);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(strut, "R1"), {-2.0, 0.0, 1.0}, 0.0);
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(strut, "Stroke"), 0.5);
    // With length factor s = 2 and second factor k = 3, stiffness grows by k s² = 12, to 1200.
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(strut, "K"), 100.0 * 3.0 * 4.0);
    // Damping grows by k s^2.5, about 17. That is how the square root of K times mass grows when
    // mass goes as k s³, so the damping ratio is kept.
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(strut, "D"), 10.0 * 3.0 * std::pow(2.0, 2.5));
}

TEST(hydraulic_cylinder, DrawsThreeRedWorldAxesAtItsFirstPointWhileDebugDrawing)
{
    cylinder_pair pair;
    Attach(pair, 1000.0, 0.0, 0.1);
    // Body0 is raised and turned by 0.8 rad about z, so lines drawn along body axes instead of
    // world axes would fail the checks below.
    pair.body0.SetMotion({0.0, 0.0, 5.0}, {}, {std::cos(0.4), 0.0, 0.0, std::sin(0.4)}, {});
    qzdebugdraw& draw = qzdebugdraw::Get();
    draw.ClearLines();
    pair.joint.GetDerivatives(0.0, nullptr, nullptr); // debug drawing off: nothing
    draw.SetOn(true);
    draw.SetRecording(true);
    pair.joint.GetDerivatives(0.0, nullptr, nullptr);
    qzlist<qzdebugdraw_vertex> vertices;
    const bool copied = draw.CopyVertices(vertices);
    // The drawing object is shared by the whole process. It is reset before the assertions,
    // because a failing ASSERT returns at once and would leave drawing switched on for later
    // tests.
    draw.SetOn(false);
    draw.SetRecording(false);
    draw.ClearLines();
    ASSERT_TRUE(copied);
    // Three lines of two vertices each; a surplus would mean that the call made with drawing off
    // had left something behind.
    ASSERT_EQ(vertices.count, 6u);
    const qzvector3d p0 = pair.body0.BodyToWorldPoint(pair.body0.ModelToBody({0.1, 0.2, 0.0}));
    for (uint64_t i = 0; i < 6; i += 2)
    {
        SCOPED_TRACE(i);
        const qzdebugdraw_vertex& from = vertices[i];
        const qzdebugdraw_vertex& to = vertices[i + 1];
        EXPECT_FLOAT_EQ(from.x, static_cast<float>(p0.x));
        EXPECT_FLOAT_EQ(from.y, static_cast<float>(p0.y));
        EXPECT_FLOAT_EQ(from.z, static_cast<float>(p0.z));
        EXPECT_EQ(from.r, 1.0f);
        EXPECT_EQ(from.g, 0.0f);
        EXPECT_EQ(from.b, 0.0f);
        EXPECT_EQ(from.a, 1.0f);
        const float along[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
        for (uint64_t axis = 0; axis < 3; ++axis)
        {
            // Line i / 2 runs along world axis i / 2 for 0.2 m and has no extent along the other
            // two.
            EXPECT_NEAR(along[axis], axis == i / 2 ? 0.2f : 0.0f, 1e-6f);
        }
    }
    vertices.FreeAll();
}

TEST(hydraulic_cylinder, DefinitionLinksBodiesAndControl)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[fixedbody][][fixedbody]\n<[string8][Name][Frame]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Door]>\n<[qzvector3d][R0][0 0 -1]>\n>\n"
                        "<[constant][][constant]\n<[string8][Name][Open]>\n<[float64][Value][-1]>\n>\n"
                        "<[hydraulic_cylinder][][hydraulic_cylinder]\n<[string8][Name][Ram]>\n"
                        "<[string8][Body0][Frame]>\n<[string8][Body1][Door]>\n<[qzvector3d][R1][0 0 -1]>\n"
                        "<[float64][K][2000]>\n<[float64][D][20]>\n<[float64][Stroke][0.2]>\n"
                        "<[string8][Control][Open.Output]>\n>\n>\n>\n");
    ASSERT_TRUE(run.IsRead());
    // No warning may appear while reading: the names Frame, Door and Open.Output must all have
    // been resolved.
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    hydraulic_cylinder* ram = run.Find<hydraulic_cylinder>("Ram");
    rigidbody* door = run.Find<rigidbody>("Door");
    ASSERT_NE(ram, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_DOUBLE_EQ(ram->GetLoadLength(), 1.0);
    // Control −1 shortens the strut to 0.8 m; with the weight the door settles 0.8 + 9.81/2000 m below.
    run.Step(0.001, 5000);
    // The run covers 5 s. With D = 20 on 1 kg the swing decays at 10 per second, so nothing
    // measurable of it is left by then.
    EXPECT_NEAR(door->GetPosition().z, -0.8 - rigidbody::kGravity / 2000.0, 1e-4);

    EXPECT_EQ(jointpair_MemberNames(hydraulic_cylinder::GetType()),
              (std::vector<std::string>{"Body0", "Body1", "R0", "R1", "Stroke", "K", "D", "Control"}));
    EXPECT_EQ(ram->GetContinuousStateCount(), 0);
    EXPECT_EQ(ram->GetDiscreteStateSize(), 0);
}
