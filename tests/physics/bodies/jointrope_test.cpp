/*
 * Checks a rope that joins two bodies as a one-sided spring with damping: it pulls when its ends
 * are further apart than its current length and otherwise applies nothing. Most tests set the
 * joint's properties by key, call Initialise to fix the ends in the bodies, pose the bodies
 * through Evaluate and read the accumulated forces. The pendulum and the tethered body run over
 * time instead, so the rope is also tried under integration. Bodies must have their pose before
 * the rope's Initialise, because the ends are converted against it.
 */
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/jointrope.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel_run_testing.h"
#include "physics/power/qzpowertrain_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kRopeJointPi = 3.14159265358979323846;

using rope_pair = jointpair<jointrope>;

// A rope of Length 1 m and stiffness 500 N/m between the two bodies' centres (Body1 at (1, 0, 0) at load).
void Tie(rope_pair& pair, double damping = 0.0)
{
    // R1 is given in world coordinates at load, so (1, 0, 0) puts the end on Body1's centre and
    // the pull has no lever arm there.
    jointpair_Property<qzvector3d>(pair.joint, "R1") = {1.0, 0.0, 0.0};
    jointpair_Property<double>(pair.joint, "Length") = 1.0;
    jointpair_Property<double>(pair.joint, "K") = 500.0;
    jointpair_Property<double>(pair.joint, "D") = damping;
    pair.joint.Initialise();
}
} // namespace

TEST(jointrope, PullsOnlyWhenTautTowardsTheControlledLength)
{
    struct Case
    {
        const char* what;
        double distance; // m between the ends
        bool connected;  // Control linked to the value below
        double control;  // with LengthChange −0.5
        double pull;     // N on each end towards the other
    };

    // The current length is Length + Control * LengthChange, and the pull is K times the excess
    // over it. With control 1 that is 1 − 0.5 = 0.5 m, so 0.9 m is 0.4 m too long and gives 500 *
    // 0.4 = 200 N; with control −1 it is 1.5 m and the rope hangs slack at 1.2 m.
    const Case cases[] = {
        {"taut at 1.2 m", 1.2, false, 0.0, 100.0},
        {"slack at 0.9 m", 0.9, false, 0.0, 0.0},
        {"exactly at length", 1.0, false, 0.0, 0.0},
        {"control 1 shortens it to 0.5 m", 0.9, true, 1.0, 200.0},
        {"control -1 lengthens it to 1.5 m", 1.2, true, -1.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rope_pair pair;
        jointpair_Property<double>(pair.joint, "LengthChange") = -0.5;
        Tie(pair);
        double control = c.control;
        // An unlinked Control must leave the plain Length in force. The variable is declared
        // outside this block so that the address handed over is still valid when Evaluate runs.
        if (c.connected)
        {
            qzpowertrain_SetInput(pair.joint, "Control", &control);
        }
        pair.Evaluate({c.distance, 0.0, 0.0});
        jointpair_ExpectVector(pair.body1.GetForce(), {-c.pull, 0.0, 0.0}, 1e-9);
        jointpair_ExpectVector(pair.body0.GetForce(), {c.pull, 0.0, 0.0}, 1e-9);
        // The joint reports the force with the sign it has on Body1, not on Body0.
        jointpair_ExpectVector(pair.joint.GetForce(), {-c.pull, 0.0, 0.0}, 1e-9);
    }
}

TEST(jointrope, ForcesBalanceAndDampingActsOnTheWholeRelativeVelocity)
{
    // Ends off the centres, the bodies turned and spinning: the spring part balances in force and moment.
    rope_pair pair;
    jointpair_Property<qzvector3d>(pair.joint, "R0") = {0.1, 0.2, -0.1};
    jointpair_Property<qzvector3d>(pair.joint, "R1") = {0.8, -0.1, 0.3};
    jointpair_Property<double>(pair.joint, "Length") = 0.5;
    jointpair_Property<double>(pair.joint, "K") = 300.0;
    pair.joint.Initialise();
    // Body1's end lies at (−0.2, −0.1, 0.3) from its centre, so here it is at (1.1, 0.3, 0.1). The
    // ends are then (1, 0.1, 0.2) apart, about 1.025 m, and the pull is roughly 300 * 0.525 = 157
    // N.
    pair.Evaluate({1.3, 0.4, -0.2}, {}, {0.0, 0.5, 1.0}, {2.0, 0.0, -1.0});
    // A slack rope would pass both balance checks with zeros, so a real pull is required first.
    EXPECT_GT(std::sqrt(qzbodymath_Dot(pair.body1.GetForce(), pair.body1.GetForce())), 1.0);
    jointpair_ExpectVector(pair.NetForce(), {}, 1e-12);
    jointpair_ExpectVector(pair.NetMoment(), {}, 1e-9);

    // Damping takes the ends' whole relative velocity, sideways too: the forces still cancel, and the sideways
    // part makes a couple of the ends' separation and the damping force.
    rope_pair damped;
    Tie(damped, 4.0);
    damped.Evaluate({1.2, 0.0, 0.0}, {0.5, 2.0, 0.0});
    // Along the rope 500 * 0.2 = 100 N of spring and 4 * 0.5 = 2 N of damping add up; across it
    // only the damping acts, 4 * 2 = 8 N.
    jointpair_ExpectVector(damped.body1.GetForce(), {-100.0 - 2.0, -8.0, 0.0}, 1e-9);
    jointpair_ExpectVector(damped.NetForce(), {}, 1e-12);
    // The moment is 1.2 * −8 = −9.6 N m about z. It is not zero because the sideways forces are
    // equal and opposite but act 1.2 m apart.
    jointpair_ExpectVector(damped.NetMoment(), qzbodymath_Cross({1.2, 0.0, 0.0}, {0.0, -8.0, 0.0}), 1e-9);
}

TEST(jointrope, SmallInertiaBodySwingsWithThePendulumPeriod)
{
    const double length = 1.0;
    const double m = 0.1;
    const double k = 1e5;
    // The bob on the stiff rope oscillates lengthwise at sqrt(k / m) = 1000 rad/s, so this step
    // covers half a radian of it; a softer mass or stiffer rope needs a smaller step.
    const double h = 0.0005;
    const double reach = length + m * rigidbody::kGravity / k; // taut at rest
    const double angle = 0.05;                                 // rad
    fixedbody anchor;
    rigidbody bob;
    bob.SetMass(m);
    bob.SetInertia({{1e-6, 0.0, 0.0, 0.0, 1e-6, 0.0, 0.0, 0.0, 1e-6}});
    // Starting at the stretched length keeps the lengthwise oscillation small, so the swing
    // dominates the motion.
    bob.SetR0({reach * std::sin(angle), 0.0, -reach * std::cos(angle)});
    anchor.Initialise();
    bob.Initialise();
    jointrope rope;
    jointpair_Property<rigidbody*>(rope, "Body0") = &anchor;
    jointpair_Property<rigidbody*>(rope, "Body1") = &bob;
    jointpair_Property<qzvector3d>(rope, "R1") = bob.GetR0();
    jointpair_Property<double>(rope, "Length") = length;
    jointpair_Property<double>(rope, "K") = k;
    // Needs both bodies initialised and placed, since R1 is turned into a point of the bob here.
    rope.Initialise();
    body_stepper stepper;
    stepper.Add(&anchor);
    stepper.Add(&bob);
    stepper.Add(&rope);
    stepper.Prepare();
    std::vector<double> crossings;
    double previous = bob.GetPosition().x;
    // 24000 steps are 12 s, about six periods of 2 s. The bob starts at its largest positive x, so
    // the first upward crossing comes after three quarters of a period.
    for (int i = 1; i <= 24000; ++i)
    {
        stepper.Step(h);
        const double x = bob.GetPosition().x;
        if (previous < 0.0 && x >= 0.0)
        {
            // Linear interpolation inside the step: with previous = −1 and x = 3 the crossing lies
            // a quarter of a step after step i − 1. The signs tested above keep the divisor from
            // being zero.
            crossings.push_back(h * (static_cast<double>(i - 1) + previous / (previous - x)));
        }
        previous = x;
    }
    ASSERT_GE(crossings.size(), 5u);
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    // The small-angle formula suffices: at 0.05 rad the true period is longer by only about angle²
    // / 16, or 0.016 %, against a tolerance of 1 %.
    EXPECT_NEAR(period / (2.0 * kRopeJointPi * std::sqrt(reach / rigidbody::kGravity)), 1.0, 0.01);
    EXPECT_LT(std::abs(bob.GetPosition().y), 1e-9);
}

// Converting R1 with the load pose instead, Body1 unturned at (1, 0, 0), would put the end
// elsewhere and give the pull a sideways component.
TEST(jointrope, EndsAreTakenAgainstTheBodiesPoseAtInitialise)
{
    rope_pair pair;
    // Body1 already moved and turned a quarter turn about z when the rope is initialised.
    pair.body1.SetMotion({0.0, 2.0, 0.0}, {}, {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)}, {});
    jointpair_Property<qzvector3d>(pair.joint, "R1") = {0.0, 1.5, 0.0};
    jointpair_Property<double>(pair.joint, "Length") = 1.0;
    jointpair_Property<double>(pair.joint, "K") = 100.0;
    pair.joint.Initialise();
    // Unmoved the end is at (0, 1.5, 0): 0.5 m too long.
    pair.Evaluate({0.0, 2.0, 0.0});
    jointpair_ExpectVector(pair.body0.GetForce(), {0.0, 50.0, 0.0}, 1e-9);
}

TEST(jointrope, CoincidentEndsOrAMissingBodyApplyNothing)
{
    rope_pair coincident({0.0, 0.0, 0.0});
    // With a length of −1 the excess is distance + 1, so only the check for coincident ends can
    // suppress the force.
    jointpair_Property<double>(coincident.joint, "Length") = -1.0; // "taut" whatever the distance
    jointpair_Property<double>(coincident.joint, "K") = 500.0;
    jointpair_Property<double>(coincident.joint, "D") = 5.0;
    coincident.joint.Initialise();
    coincident.Evaluate({}, {1.0, 0.0, 0.0});
    jointpair_ExpectVector(coincident.body1.GetForce(), {}, 0.0);
    // The cut-off lies between 0.9 mm and 2 mm. Below it the direction between the ends is not
    // used; above it the full pull of 500 * 1.002 N returns.
    coincident.Evaluate({0.0, 0.0, 0.0009});
    jointpair_ExpectVector(coincident.body1.GetForce(), {}, 0.0);
    coincident.Evaluate({0.0, 0.0, 0.002});
    jointpair_ExpectVector(coincident.body1.GetForce(), {0.0, 0.0, -500.0 * 1.002}, 1e-9);

    rope_pair missing;
    jointpair_Property<rigidbody*>(missing.joint, "Body0") = nullptr;
    jointpair_Property<double>(missing.joint, "K") = 500.0;
    qztest_logcapture log;
    missing.joint.Initialise();
    missing.Evaluate({3.0, 0.0, 0.0});
    // One warning is expected for Initialise and Evaluate together, so the evaluation must not
    // repeat it.
    EXPECT_EQ(log.Count("WARNING: jointrope '' lacks Body0 or Body1; it applies nothing\n"), 1) << log.GetText();
    jointpair_ExpectVector(missing.body1.GetForce(), {}, 0.0);
}

TEST(jointrope, ScalesEndsStiffnessAndDampingButNotItsLength)
{
    jointrope rope;
    jointpair_Property<qzvector3d>(rope, "R0") = {1.0, 0.0, 0.0};
    jointpair_Property<qzvector3d>(rope, "R1") = {0.0, 2.0, -1.0};
    jointpair_Property<double>(rope, "K") = 100.0;
    jointpair_Property<double>(rope, "D") = 10.0;
    jointpair_Property<double>(rope, "Length") = 3.0;
    jointpair_Property<double>(rope, "LengthChange") = 1.0;
    rope.ApplyScale(4.0, 0.5);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(rope, "R0"), {4.0, 0.0, 0.0}, 0.0);
    jointpair_ExpectVector(jointpair_Property<qzvector3d>(rope, "R1"), {0.0, 8.0, -4.0}, 0.0);
    // The first factor s scales lengths and the second scales the strength: K goes with s² (16 for
    // s = 4) and D with s^2.5 (32).
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(rope, "K"), 100.0 * 0.5 * 16.0);
    EXPECT_DOUBLE_EQ(jointpair_Property<double>(rope, "D"), 10.0 * 0.5 * 32.0);
    EXPECT_EQ(jointpair_Property<double>(rope, "Length"), 3.0);
    EXPECT_EQ(jointpair_Property<double>(rope, "LengthChange"), 1.0);
}

TEST(jointrope, DefinitionTethersABody)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[fixedbody][][fixedbody]\n<[string8][Name][Post]>\n>\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Kite]>\n<[qzvector3d][R0][0 0 -2]>\n>\n"
                        "<[jointrope][][jointrope]\n<[string8][Name][Line]>\n<[qzvector3d][R1][0 0 -2]>\n"
                        "<[float64][K][1000]>\n<[float64][D][20]>\n<[float64][Length][1.5]>\n"
                        "<[string8][Body0][Post]>\n<[string8][Body1][Kite]>\n>\n>\n>\n");
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    rigidbody* kite = run.Find<rigidbody>("Kite");
    ASSERT_NE(kite, nullptr);
    // The rope starts 0.5 m too long and jerks the body upwards; 5 s leave time for the bouncing
    // to die out. At rest the 1 kg body stretches it by g / 1000, about 9.8 mm.
    run.Step(0.001, 5000);
    EXPECT_NEAR(kite->GetPosition().z, -1.5 - rigidbody::kGravity / 1000.0, 1e-4);

    EXPECT_EQ(jointpair_MemberNames(jointrope::GetType()),
              (std::vector<std::string>{"R0", "R1", "K", "D", "Length", "LengthChange", "Body0", "Body1", "Control"}));
}
