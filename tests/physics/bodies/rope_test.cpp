/*
 * Tests the rope model by building small rigs of two hooks and a rope, putting it in a known state
 * and comparing forces, reel speed, states or releases with values worked out by hand. Most cases
 * call Compute once and read the forces back, or pass a state vector through GetStates and
 * StepAccepted, where releases and drum reversals happen. The longer runs go through body_stepper
 * instead. The order of calls matters in the rigs: properties and hooks are set before Initialise,
 * and a changed length is followed by UpdateSegments before forces are computed.
 */
#include "core/types/qzlink_context.h"
#include "core/types/qzmemberbase.h"
#include "core/strings/qzstring_u8.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/rope.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/model/qzmessagepump.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double kRopePi = 3.14159265358979323846;

double Distance(const qzvector3d& a, const qzvector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double RopeNorm(const qzvector3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Sums the straight distances between neighbouring elements. This is the length as laid out in
// space, which can differ from GetCurrentLength, the length the segments have at rest.
double PathLength(const rope& r)
{
    double length = 0.0;
    for (int32_t i = 0; i + 1 < r.GetElementCount(); ++i)
    {
        length += Distance(r.GetPosition(i), r.GetPosition(i + 1));
    }
    return length;
}

// A hook without a body stands still at its point: ropes held by two of them are laid out and computed without a
// body system (their pull goes nowhere).
struct free_hook
{
    explicit free_hook(const qzvector3d& point, const char* name = "Hook") { SetAt(point, name); }

    // Can be called again to move the hook during a test. It also sets the name each time, so a
    // move without a name argument turns any earlier name back into "Hook". That matters to tests
    // of the slide-out, which depends on the name "WinchHook".
    void SetAt(const qzvector3d& point, const char* name = "Hook")
    {
        held.SetShape(point, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        held.SetName(qzstring::ConstructFromChars(64, name));
    }

    hook held;
};

// A rope of N elements between two still hooks dist apart along x, 1 m up, laid out by Initialise.
struct hung_rope
{
    // Starts with the default 50 m of rope whatever dist is: the segments rest at 50/19 = 2.63 m
    // until LayOut is called, which then fits the length to the hooks and the minimum. A rig with
    // hooks 8 m apart is therefore very slack after construction, and has 10 m of rope after
    // LayOut.
    explicit hung_rope(double dist, bool zigzag = true, int32_t n = 20, double minimum = 10.0)
        : start({0, 0, 1})
        , end({dist, 0, 1})
    {
        r.SetProperty("NumElements", std::to_string(n));
        r.SetProperty("MinimumLength", std::to_string(minimum));
        r.SetProperty("HandleLongRopes", zigzag ? "true" : "false");
        r.SetHooks(&start.held, &end.held);
        r.Initialise();
    }

    struct settable_rope : rope
    {
        // Sets a property from text through the type's registered members, as a definition would.
        // It returns void because ASSERT_NE needs that; an unknown name ends this call alone, and
        // the caller goes on with the property unchanged.
        void SetProperty(const char* name, const std::string& value)
        {
            const qzmemberbase* member = GetType().FindProperty(qzstring_u8::ConstructFromChars(64, name));
            ASSERT_NE(member, nullptr) << name;
            member->FromText(this, qzstring::ConstructFromChars(value.size(), value.c_str()));
        }
    };

    // Lays the elements on the straight line at their rest lengths (the hooks' distance is then the rope's).
    void Straighten()
    {
        const int32_t n = r.GetElementCount();
        for (int32_t i = 0; i < n; ++i)
        {
            // The product with the double comes first, so i / (n - 1) is never an integer
            // division. The line starts at x = 0 and keeps y = 0 and z = 1, which fits the hooks
            // as the constructor places them, not hooks moved later with SetAt.
            r.SetPosition(i, {end.held.GetR0().x * i / (n - 1), 0, 1});
        }
    }

    // The rope keeps pointers to these hooks. Members are destroyed in reverse order, so declaring
    // the hooks before r keeps them alive for as long as the rope.
    free_hook start;
    free_hook end;
    settable_rope r;
};

// Every element's force accumulator minus its weight.
std::vector<qzvector3d> NetOfWeight(const rope& r)
{
    std::vector<qzvector3d> net;
    for (int32_t i = 0; i < r.GetElementCount(); ++i)
    {
        const qzvector3d f = r.GetElementForce(i);
        // Weight enters the accumulator as -9.81 m along z, so adding it back leaves the segment
        // forces, damping and air drag.
        net.push_back({f.x, f.y, f.z + 9.81 * r.GetElementMass(i)});
    }
    return net;
}

// Pins the constants that follow from the defaults of 50 m, 0.1 kg, 1000 N and a stretch of 0.1. A
// segment is 50/19 = 2.6316 m, its mass 0.1/19 = 0.0052632 kg, its stiffness 1000 / (0.1 * 2.6316)
// = 3800 N/m and its damping sqrt(2 * 0.0052632 * 3800) = sqrt(40) = 6.3246. Both constants are
// stored negative. The 123 states are six for each of 20 elements plus three for the winch.
void DefaultConstants()
{
    hung_rope rig(5.0);
    EXPECT_NEAR(rig.r.GetSegmentLength(0), 2.6316, 5e-5);
    EXPECT_NEAR(rig.r.GetElementMass(0), 0.0052632, 5e-8);
    EXPECT_NEAR(rig.r.GetSpringConstant(0), -3800.0, 1e-9);
    EXPECT_NEAR(rig.r.GetDampingConstant(0), -6.3246, 5e-5);
    EXPECT_EQ(rig.r.GetContinuousStateCount(), 123);
}

// Compares the two ways LayOut can place 10 m of rope between hooks 8 m apart: folded to the sides
// so that the path is about as long as the rope, or on the straight line with the excess left as
// slack.
void ZigzagAgainstStraight()
{
    // 8 m apart, 10 m of rope.
    hung_rope zig(8.0, true);
    zig.r.LayOut();
    EXPECT_EQ(zig.r.GetCurrentLength(), 10.0);
    // A negative product means that neighbours lie on opposite sides of the line. The range covers
    // elements 2 to 17, leaving out the ones next to the hooks.
    for (int32_t i = 2; i <= 16; ++i)
    {
        EXPECT_LT(zig.r.GetPosition(i).y * zig.r.GetPosition(i + 1).y, 0.0) << i; // alternating sides
    }
    EXPECT_EQ(zig.r.GetPosition(1).y, 0.0);
    EXPECT_NEAR(PathLength(zig.r), 10.0, 0.05 * 10.0);
    // The same draws on every layout.
    hung_rope again(8.0, true);
    again.r.LayOut();
    for (int32_t i = 0; i < 20; ++i)
    {
        // Compared exactly: the sideways offsets must repeat from one rope to the next, or runs
        // that start from a layout could not be reproduced.
        EXPECT_EQ(again.r.GetPosition(i).y, zig.r.GetPosition(i).y);
    }

    hung_rope straight(8.0, false);
    straight.r.LayOut();
    EXPECT_EQ(straight.r.GetCurrentLength(), 10.0);
    for (int32_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(straight.r.GetPosition(i).y, 0.0);
        EXPECT_NEAR(straight.r.GetPosition(i).x, 8.0 * i / 19, 1e-12);
    }
    straight.r.Compute(0.0);
    for (int32_t i = 0; i < 19; ++i)
    {
        // Neighbours lie 8/19 = 0.42 m apart while a segment rests at 10/19 = 0.53 m, so no
        // segment is stretched.
        EXPECT_EQ(RopeNorm(straight.r.GetSegmentForce(i)), 0.0) << i; // slack from the start
    }
}

// With 50 m of rope between hooks 8 m apart each segment spans 0.42 m against 2.63 m at rest. The
// expected force is exactly zero, so neither a spring nor a damping term may leak in from the
// relative velocity of elements 5 and 6.
void SlackSegmentWithoutForce()
{
    hung_rope rig(8.0, false);
    rig.r.SetProperty("Radius", "0"); // no air drag either
    // Ends moving apart and sideways: a slack segment neither pulls nor damps.
    rig.r.SetElementVelocity(5, {1, 2, 3});
    rig.r.SetElementVelocity(6, {-1, 0, 0});
    rig.r.Compute(0.0);
    for (const qzvector3d& f : NetOfWeight(rig.r))
    {
        EXPECT_EQ(RopeNorm(f), 0.0);
    }
}

// Checks both ends of the winch's speed law. Nearly without pull the speed is 20 * 1000 /
// 1000.001, a hair below the maximum and negative because the rope gets shorter; with a pull above
// MaxDragForce it is zero.
void WinchReelsAndStopsAtItsForce()
{
    hung_rope rig(8.0, false);
    rig.r.SetProperty("TotalMass", "1e-9"); // no pull at the start element but its weight, 2e-10 N
    rig.r.SetProperty("MaxDragSpeed", "20");
    rig.r.SetProperty("MaxDragForce", "1000");
    // Brings the element masses in line with the new TotalMass before forces are computed.
    rig.r.UpdateSegments();
    rig.r.SetSwitchedOn(1.0);
    rig.r.Compute(0.0);
    EXPECT_NEAR(rig.r.GetReelSpeed(), -20.0 * 1000.0 / 1000.001, 1e-9);
    EXPECT_NEAR(rig.r.GetReelSpeed(), -19.99998, 1e-5);
    // Element 1 pulled 3 m away from element 0: about 3000 N at the start element.
    rig.Straighten();
    // Segment 0 now spans 8/19 + 3 = 3.42 m against 2.63 m at rest. The stretch of 0.79 m times
    // 3800 N/m gives the 3000 N, three times the winch's limit.
    rig.r.SetPosition(1, {8.0 / 19 + 3.0, 0, 1});
    rig.r.Compute(0.0);
    EXPECT_GE(RopeNorm(rig.r.GetElementForce(0)), 1000.0);
    EXPECT_EQ(rig.r.GetReelSpeed(), 0.0);
}

// Between SlowDownAngle and StopAngle the reel speed falls with the square of the remaining share:
// at 67.5 degrees (75 - 67.5) / (75 - 60) = 0.5, which gives 0.25. The speed is unreduced at 30
// degrees and zero from 75 on. The case at -67.5 shows that the sign of the angle does not matter.
void SlowDownAndStopAngles()
{
    for (const auto& [angle, factor] :
         std::vector<std::pair<double, double>>{{30.0, 1.0}, {67.5, 0.25}, {75.0, 0.0}, {80.0, 0.0}, {-67.5, 0.25}})
    {
        SCOPED_TRACE(angle);
        hung_rope rig(8.0, false);
        rig.r.SetProperty("TotalMass", "1e-9");
        rig.r.SetProperty("MaxDragSpeed", "20");
        rig.r.SetProperty("MaxDragForce", "1000");
        rig.r.SetProperty("SlowDownAngle", "60");
        rig.r.SetProperty("StopAngle", "75");
        rig.r.UpdateSegments();
        const double a = angle * kRopePi / 180.0;
        // Puts the start hook 100 m from the end hook at the wanted elevation. Both hooks have
        // moved since Initialise, so the rope has to be laid out again before the angle means
        // anything.
        rig.start.SetAt({100.0 * std::cos(a), 0, 100.0 * std::sin(a)});
        rig.end.SetAt({0, 0, 0});
        rig.r.LayOut();
        rig.r.SetSwitchedOn(1.0);
        rig.r.Compute(0.0);
        EXPECT_NEAR(rig.r.GetReelSpeed(), -20.0 * 1000.0 / 1000.001 * factor, 1e-6);
    }
}

// State 120 is the current rope length, the first one after the 3 * 20 positions and 3 * 20
// velocities. The rig's minimum is 10 m: SetStates leaves the winch on at 10.5 m and switches it
// off at 9.5 m.
void SwitchOffBelowMinimumLength()
{
    hung_rope rig(8.0, false);
    std::vector<double> y(123);
    rig.r.GetStates(y.data());
    rig.r.SetSwitchedOn(1.0);
    y[120] = 10.5;
    rig.r.SetStates(0.0, y.data());
    EXPECT_EQ(rig.r.IsSwitchedOn(), 1.0);
    y[120] = 9.5;
    rig.r.SetStates(0.0, y.data());
    EXPECT_EQ(rig.r.IsSwitchedOn(), 0.0);
}

// A release control above 0.5 lets the start hook go when the step is accepted; exactly 0.5 does
// not. The end hook stays attached in both cases.
void ReleaseByCommand()
{
    for (const auto& [level, released] : std::vector<std::pair<double, bool>>{{0.6, true}, {0.5, false}})
    {
        SCOPED_TRACE(level);
        hung_rope rig(8.0, false);
        // Copies the level into the lambda by name, because a structured binding cannot be
        // captured directly before C++20.
        rig.start.held.GetReleaseControl().function = [level = level] { return level; };
        std::vector<double> y(123);
        rig.r.GetStates(y.data());
        rig.r.StepAccepted(y.data());
        EXPECT_EQ(rig.r.GetHook0() == nullptr, released);
        EXPECT_EQ(rig.r.GetHook1(), &rig.end.held);
    }
}

// An overloaded segment releases one end, chosen by where the segment lies: segment 3 of 19 lets
// go the start, segment 12 the winch end. Releasing the winch end drops its body as well as its
// hook, and either release switches the winch off.
void OverloadReleases()
{
    for (const auto& [segment, startReleased] : std::vector<std::pair<int32_t, bool>>{{3, true}, {12, false}})
    {
        SCOPED_TRACE(segment);
        // 50 m of rope, tight between hooks 50 m apart; segment `segment` stretched by 1 m: 3800 N > 1000 N.
        hung_rope rig(50.0, false);
        fixedbody winch;
        winch.Initialise();
        rig.r.SetBodies(nullptr, &winch);
        rig.Straighten();
        // Shifting every element behind the chosen segment by 1 m stretches that segment alone;
        // the others keep their rest length. The end hook moves along so that the last element
        // still lies on it.
        for (int32_t i = segment + 1; i < 20; ++i)
        {
            const qzvector3d p = rig.r.GetPosition(i);
            rig.r.SetPosition(i, {p.x + 1.0, p.y, p.z});
        }
        rig.end.SetAt({51.0, 0, 1});
        rig.r.SetSwitchedOn(1.0);
        std::vector<double> y(123);
        rig.r.GetStates(y.data());
        rig.r.StepAccepted(y.data());
        EXPECT_EQ(rig.r.GetHook0() == nullptr, startReleased);
        EXPECT_EQ(rig.r.GetHook1() == nullptr, !startReleased);
        EXPECT_EQ(rig.r.GetBody1() == nullptr, !startReleased);
        EXPECT_EQ(rig.r.IsSwitchedOn(), 0.0);
        // Laid out again from the kept release point, and handed to the integrator.
        const qzvector3d kept = startReleased ? qzvector3d{0, 0, 1} : qzvector3d{51, 0, 1};
        EXPECT_NEAR(Distance(rig.r.GetPosition(startReleased ? 0 : 19), kept), 0.0, 1e-12);
        // StepAccepted must write the new layout back into y. Otherwise the integrator would carry
        // on from the old positions and overwrite it.
        EXPECT_EQ(y[3 * 10], rig.r.GetPosition(10).x);
        EXPECT_EQ(RopeNorm(rig.r.GetVelocity(10)), 0.0);
    }
}

// The drum's sideways direction flips on an accepted step whose offset lies beyond half the width,
// here 0.05 m. It is a toggle and does not depend on the side: the repeated -0.06 flips the
// direction a second time. The steps share one rope, so their order is part of the test.
void DrumReverses()
{
    hung_rope rig(8.0, false);
    rig.r.SetProperty("WinchWidth", "0.1");
    std::vector<double> y(123);

    const struct
    {
        double offset;
        double direction;
    } steps[] = {{0.04, 1.0}, {0.06, -1.0}, {0.04, -1.0}, {-0.06, 1.0}, {-0.06, -1.0}};

    for (const auto& s : steps)
    {
        rig.r.SetDrumOffset(s.offset);
        rig.r.GetStates(y.data());
        rig.r.StepAccepted(y.data());
        EXPECT_EQ(rig.r.GetDrumDirection(), s.direction) << s.offset;
    }
}

// An end counts as held by either a body or a hook, and the two ends may be held in different
// ways. One end alone, whichever it is, gives 0.
void ConnectedOnlyWithBothEnds()
{
    free_hook h({0, 0, 0});
    fixedbody b;

    const struct
    {
        rigidbody* body0;
        rigidbody* body1;
        hook* hook0;
        hook* hook1;
        double connected;
    } cases[] = {{nullptr, nullptr, nullptr, nullptr, 0.0}, {&b, nullptr, nullptr, nullptr, 0.0},
                 {nullptr, nullptr, &h.held, nullptr, 0.0}, {&b, &b, nullptr, nullptr, 1.0},
                 {nullptr, nullptr, &h.held, &h.held, 1.0}, {nullptr, &b, &h.held, nullptr, 1.0},
                 {&b, nullptr, nullptr, &h.held, 1.0}};

    for (const auto& c : cases)
    {
        rope r;
        r.SetBodies(c.body0, c.body1);
        r.SetHooks(c.hook0, c.hook1);
        EXPECT_EQ(r.IsConnected(), c.connected);
    }
}

// Checks that Refresh picks the rope's mass, force and stretch from the masses of the two towed
// bodies and the minimum length. The segment length is read back, so the expectations hold for
// whatever length Refresh chose. For a segment of 50/19 m the first case would give 0.1 / 50 *
// 2.63 = 0.00526 kg and 1000 / (0.2 * 2.63) = 1900 N/m.
void TowPresets()
{
    const struct
    {
        double massA, massB, minimum;
        double totalMass, maximumForce, elongation;
    } cases[] = {{25, 40, 50, 0.1, 1000, 0.2}, {25, 40, 10, 0.1, 1000, 0.4}, {40, 40, 50, 1.0, 10000, 0.15}};

    for (const auto& c : cases)
    {
        // The sum serves as a label that tells the cases apart: 75, 35 and 90.
        SCOPED_TRACE(c.massA + c.minimum);
        rigidbody a;
        rigidbody b;
        a.SetMass(c.massA);
        b.SetMass(c.massB);
        a.Initialise();
        b.Initialise();
        hung_rope rig(30.0, false, 20, c.minimum);
        rig.start.held.SetBody(&a);
        rig.end.held.SetBody(&b);
        // The hooks are initialised again after they got their bodies, and before Refresh, which
        // needs the bodies' masses.
        rig.start.held.Initialise();
        rig.end.held.Initialise();
        rig.r.Refresh();
        const double segment = rig.r.GetSegmentLength(0);
        EXPECT_NEAR(rig.r.GetElementMass(0), c.totalMass / 50.0 * segment, 1e-12);
        EXPECT_NEAR(rig.r.GetSpringConstant(0), -c.maximumForce / (c.elongation * segment), 1e-6);
        // Raised off the ground, at rest, the winch off.
        EXPECT_NEAR(rig.r.GetPosition(5).z, rig.r.GetPosition(0).z + 0.3, 1e-12);
        EXPECT_EQ(rig.r.IsSwitchedOn(), 0.0);
    }
}

void PulleyCarriesOneTension()
{
    // Start at the origin, pulley 10 m ahead and 5 m up on a fixed body, the winch end 10 m beyond.
    hung_rope rig(20.0, false, 10, 5.0);
    fixedbody pulley;
    pulley.Initialise();
    // The pulley has to be known before Initialise, which checks the element number against the
    // element count.
    rig.r.SetPulley(&pulley, 4, {10, 0, 6});
    rig.r.Initialise();
    rig.r.LayOut();
    ASSERT_EQ(rig.r.GetPulleyElement(), 4);
    EXPECT_NEAR(rig.r.GetPulleySideLength(), std::hypot(10.0, 5.0), 1e-12);
    // Stretch the winch side only: the tension passes the pulley unchanged.
    rig.r.SetCurrentLength(rig.r.GetCurrentLength() - 1.0);
    rig.r.UpdateSegments();
    rig.r.Compute(0.0);
    const double before = RopeNorm(rig.r.GetSegmentForce(3));
    const double after = RopeNorm(rig.r.GetSegmentForce(4));
    EXPECT_GT(before, 0.0);
    EXPECT_NEAR(before, after, 1e-9 * before);
    // The pulley element is pulled down between the two sides.
    EXPECT_LT(rig.r.GetElementForce(4).z, 0.0);
}
} // namespace

// Pins the names and the order of the registered properties, so a property that is added, renamed
// or moved has to be changed here too. It also pins the kinds of the states for a rope of four
// elements.
TEST(rope, RegistersItsPropertiesAndStates)
{
    const qztype& type = rope::GetType();
    const char* keys[] = {"NumElements",
                          "TotalLength",
                          "TotalMass",
                          "Elongation",
                          "Radius",
                          "CollisionRadius",
                          "MaximumForce",
                          "MinimumLength",
                          "FixedPoint0",
                          "FixedPoint1",
                          "Body0",
                          "Body1",
                          "Hook0",
                          "Hook1",
                          "Pulley",
                          "PulleyN",
                          "FixedPointPulley",
                          "PulleyRadius",
                          "MaxDragSpeed",
                          "MaxDragForce",
                          "SlowDownAngle",
                          "StopAngle",
                          "WinchWidth",
                          "WinchRadius",
                          "SidewaysMoveFactor",
                          "EngineMode",
                          "StandardDragDistance",
                          "SetSwitchedOn",
                          "SetDragSpeed",
                          "SetAircraftVMin",
                          "SetAircraftMass",
                          "SetAircraftWingspan",
                          "SetDragSpeedRatio",
                          "SetTotalLength",
                          "HandleLongRopes",
                          "KeepRopeAboveGround",
                          "RepellConstant",
                          "RotationDamping",
                          "StabilityDamping",
                          "UseParameterAutomatic",
                          "AircraftMassPreset",
                          "DragForcePreset",
                          "RopeMassPreset",
                          "RopeRadiusPreset",
                          "RopeForcePreset",
                          "ElongationPreset",
                          "DragSpeedFactorPreset",
                          "StartUpTime",
                          "StartUpDragForce",
                          "SlideOutAngle",
                          "IsConnected",
                          "IsSwitchedOn"};
    // Must be an ASSERT: the loop below indexes the members by the size of keys and would run past
    // the end of a shorter list.
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        // Builds the string from pointer and length, so the name need not end in a zero character.
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    const qzmemberbase* preset = type.FindProperty(qzstring_u8("AircraftMassPreset"));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetTypeName(), qzstring_u8("array_float64"));

    hung_rope rig(5.0, true, 4);
    // Four elements give 3 * 4 positions, 3 * 4 velocities and three winch states, 27 in all. The
    // buffer starts at -1, the value also expected of the last state, the time switched on.
    std::vector<int32_t> kinds(27, -1);
    rig.r.DescribeStates(kinds.data());
    for (int32_t i = 0; i < 27; ++i)
    {
        const int32_t expected = i < 12 ? 0x30000 : i < 24 ? 0x40000 : i < 26 ? 0x20000 : -1;
        EXPECT_EQ(kinds[i], expected) << i;
    }
}

// Runs the functions above one after another under their names. An ASSERT that fails inside one
// returns from that function alone, so the remaining cases still run.
TEST(rope, EdgeCases)
{
    const struct
    {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"default constants", DefaultConstants},
        {"zigzag against straight layout", ZigzagAgainstStraight},
        {"slack segment without force", SlackSegmentWithoutForce},
        {"winch reels and stops at its force", WinchReelsAndStopsAtItsForce},
        {"slow-down and stop angles", SlowDownAndStopAngles},
        {"switch-off below the minimum length", SwitchOffBelowMinimumLength},
        {"release at 0.6, not at 0.5", ReleaseByCommand},
        {"overload in segments 3 and 12", OverloadReleases},
        {"drum reversal", DrumReverses},
        {"connected only with both ends", ConnectedOnlyWithBothEnds},
        {"tow presets for 25 kg and 40 kg", TowPresets},
        {"one tension over the pulley", PulleyCarriesOneTension},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Checks a single stretched segment in both directions: 0.01 m * 3800 N/m = 38 N pulls its two
// elements towards each other, and the slack segment behind it adds nothing.
TEST(rope, ATautSegmentPullsItsEndsTogetherAndDamps)
{
    hung_rope rig(50.0, false);
    rig.Straighten();
    rig.r.SetPosition(10, {rig.r.GetPosition(10).x + 0.01, 0, 1});
    rig.r.Compute(0.0);
    const std::vector<qzvector3d> net = NetOfWeight(rig.r);
    // Segment 9 stretched by 1 cm pulls element 10 back with 38 N, segment 10 pushes nothing (slack).
    EXPECT_NEAR(net[10].x, -38.0, 1e-9);
    EXPECT_NEAR(net[9].x, 38.0, 1e-9);
    EXPECT_NEAR(net[11].x, 0.0, 1e-12);
    // Moving apart along the segment: the full damping constant along it, the stability share across it.
    rig.Straighten();
    rig.r.SetElementVelocity(10, {1, 1, 0});
    rig.r.SetPosition(10, {rig.r.GetPosition(10).x + 0.01, 0, 1});
    rig.r.Compute(0.0);
    const double c = rig.r.GetDampingConstant(9);
    const std::vector<qzvector3d> moving = NetOfWeight(rig.r);
    // The damping constant is about -6.32, so the damping adds -6.45 N to the -38 N, about -44.45
    // N together. The factor 1.02 is the full constant along the segment plus the stability share
    // of 0.02.
    EXPECT_NEAR(moving[10].x, -38.0 + c * 1.02, 1e-9);
    // Both sides are negative: the sideways force has to be stronger than the stability share
    // alone, about -0.126 N, because the air adds to it.
    EXPECT_LT(moving[10].y, c * 0.02); // the stability share, and the air across the segment
}

// Drops a sliding rope and steps it for 2 s, long enough to settle. Elements 0 and 19 are left out
// of the loops because the hooks hold them.
TEST(rope, LiesOnTheGroundWithoutSinking)
{
    contact_world ground;
    ground.Add({{{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, 32}, {{-50, -50, 0}, {50, 50, 0}, {-50, 50, 0}, 32}});
    // 10 m of slack rope between hooks 8 m apart just above the ground, dropped onto it.
    hung_rope rig(8.0, false);
    rig.start.SetAt({0, 0, 0.05});
    rig.end.SetAt({8, 0, 0.05});
    rig.r.LayOut();
    for (int32_t i = 1; i < 19; ++i)
    {
        rig.r.SetElementVelocity(i, {0.5, 0, 0});
    }
    body_stepper stepper;
    stepper.Add(&rig.r);
    stepper.Prepare();
    for (int i = 0; i < 2000; ++i)
    {
        // Contacts are searched once per step over the whole 0.001 s, which the four sub-steps of
        // 0.00025 s then cover. The two lines have to be changed together.
        rig.r.CollideStatic(0.001);
        stepper.Step(0.00025, 4);
    }
    // At rest on the ground: the contact carries the weight at a relative depth of g / 1000 of the diameter,
    // and friction has stopped the sliding (up to the stick-slip of one sub-step, g h).
    for (int32_t i = 1; i < 19; ++i)
    {
        // The radius of 0.01 m less a sinking depth of 0.02 * 9.81 / 1000 = 0.000196 m puts the
        // centre at about 0.0098 m.
        EXPECT_NEAR(rig.r.GetPosition(i).z, 0.01 - 0.02 * 9.81 / 1000.0, 1e-5) << i;
        EXPECT_LT(RopeNorm(rig.r.GetVelocity(i)), 9.81 * 0.00025) << i;
        EXPECT_LT(rig.r.GetPosition(i).x, 8.0) << i;
    }
}

// Gives the rope an impossible element count, pulley elements, drum radius and hook target, and
// checks that it falls back to something it can compute with.
TEST(rope, BadInputIsGuarded)
{
    {
        // Created before the rig because the message may come from the rig's constructor. One
        // element is raised to two, the fewest that form a segment, which gives 6 * 2 + 3 = 15
        // states.
        qztest_logcapture log;
        hung_rope rig(5.0, true, 1);
        EXPECT_EQ(rig.r.GetElementCount(), 2);
        EXPECT_EQ(rig.r.GetContinuousStateCount(), 15);
        rig.r.Compute(0.0);
        EXPECT_NE(log.GetText().find("NumElements"), std::string::npos);
    }
    // A pulley needs a segment on both sides, so 0 and 19, the ends of 20 elements, are refused
    // like the numbers outside the rope. The pulley is then left out, which GetPulleyElement
    // reports as -1.
    for (const int32_t pulleyN : {0, 19, 25, -3})
    {
        SCOPED_TRACE(pulleyN);
        qztest_logcapture log;
        fixedbody pulley;
        pulley.Initialise();
        hung_rope rig(5.0, false);
        rig.r.SetPulley(&pulley, pulleyN, {1, 0, 3});
        rig.r.Initialise();
        EXPECT_EQ(rig.r.GetPulleyElement(), -1);
        rig.r.Compute(0.0);
        EXPECT_NE(log.GetText().find("PulleyN"), std::string::npos);
    }
    {
        // No drum radius: no angle and no sideways travel, nothing divided by zero.
        hung_rope rig(8.0, false);
        rig.r.SetProperty("TotalMass", "1e-9");
        rig.r.SetProperty("MaxDragSpeed", "20");
        rig.r.SetProperty("MaxDragForce", "1000");
        rig.r.UpdateSegments();
        rig.r.SetSwitchedOn(1.0);
        rig.r.Compute(0.0);
        EXPECT_LT(rig.r.GetReelSpeed(), 0.0);
        EXPECT_EQ(rig.r.GetDrumShiftRate(), 0.0);
        EXPECT_EQ(rig.r.GetDrumAngle(), 0.0);
        rig.r.SetProperty("WinchRadius", "0.1");
        rig.r.Compute(0.0);
        // One turn winds 2 pi * 0.1 = 0.63 m of rope and shifts it sideways by 0.004 m, so reeling
        // in at 20 m/s gives about -0.127 m/s.
        EXPECT_NEAR(rig.r.GetDrumShiftRate(), rig.r.GetReelSpeed() * 0.004 / (2 * kRopePi * 0.1), 1e-15);
        EXPECT_NEAR(rig.r.GetDrumAngle(), rig.r.GetCurrentLength() * 2 * kRopePi / 0.1, 1e-9);
    }
    {
        // A hook reference naming a body stays empty with the link's error text; a hook is taken.
        rope r;
        fixedbody body;
        hook h;
        qzlink_context context;
        const void* target = &body;
        const qztype* targetType = &fixedbody::GetType();
        context.AddResolver(qzlink_context::GetTypedPointerType(), nullptr,
                            [&target, &targetType](const qzstring&) {
                                return qzlink_target{targetType, const_cast<void*>(target)};
                            });
        const qzmemberbase* member = rope::GetType().FindProperty(qzstring_u8("Hook0"));
        ASSERT_NE(member, nullptr);
        // The member compares the resolved type with the one it needs. A body must not end up in
        // the hook pointer, where it would be used as a hook.
        EXPECT_FALSE(member->Link(&r, qzstring("Fuselage"), context, 0));
        EXPECT_EQ(r.GetHook0(), nullptr);
        EXPECT_EQ(context.GetErrorText(), qzstring("Hook0 Fuselage"));
        target = &h;
        targetType = &hook::GetType();
        EXPECT_TRUE(member->Link(&r, qzstring("TowHook"), context, 0));
        EXPECT_EQ(r.GetHook0(), &h);
    }
}

// Every element's position and velocity after 1000 steps of a 20-element rope between still hooks 40 m apart
// whose definition sets property to value (nothing with a null property).
std::vector<double> SteppedStates(const char* property, const char* value)
{
    free_hook start({0, 0, 1});
    free_hook end({40, 0, 1});
    hung_rope::settable_rope r;
    // Callers look for this name in the log to tell the rope's own lines from others.
    r.SetName(qzstring::ConstructFromChars(64, "TowRope"));
    r.SetProperty("NumElements", "20");
    if (property != nullptr)
    {
        r.SetProperty(property, value);
    }
    r.SetHooks(&start.held, &end.held);
    r.Initialise();
    r.Refresh();
    body_stepper stepper;
    stepper.Add(&r);
    stepper.Prepare();
    for (int i = 0; i < 1000; ++i)
    {
        stepper.Step(0.00025, 4);
    }
    std::vector<double> states;
    for (int32_t i = 0; i < r.GetElementCount(); ++i)
    {
        for (const qzvector3d& v : {r.GetPosition(i), r.GetVelocity(i)})
        {
            states.insert(states.end(), {v.x, v.y, v.z});
        }
        // The constants go into the result too, so a changed stiffness, mass or damping shows even
        // where the motion stays the same. The vector holds nine numbers per element and the final
        // length, 181 in all.
        states.insert(states.end(), {r.GetSpringConstant(i), r.GetElementMass(i), r.GetDampingConstant(i)});
    }
    states.push_back(r.GetCurrentLength());
    return states;
}

// Steps a rope with a refused value and one with no value for 1 s each and compares the results
// number by number. The comparison is exact, so it relies on two equal runs giving the same bits.
TEST(rope, ALengthMassOrStretchThatIsNotPositiveIsRefusedAndTheDefaultKept)
{
    const std::vector<double> defaults = SteppedStates(nullptr, nullptr);
    const struct
    {
        const char* property;
        const char* value;
    } cases[] = {
        {"TotalLength", "0"}, {"TotalLength", "-5"},   {"Elongation", "0"},    {"Elongation", "-0.1"},
        {"TotalMass", "0"},   {"TotalMass", "-1"},     {"MinimumLength", "0"}, {"MinimumLength", "-2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.property) + " " + c.value);
        qztest_logcapture log;
        const std::vector<double> states = SteppedStates(c.property, c.value);
        for (const double x : states)
        {
            // Checked before the comparison so that a division by a zero length or mass shows up
            // as such, not merely as a difference.
            ASSERT_TRUE(std::isfinite(x));
        }
        // The refused value is as if the definition had left it out.
        EXPECT_EQ(states, defaults);
        EXPECT_NE(log.GetText().find(std::string("rope 'TowRope': ") + c.property), std::string::npos)
            << log.GetText();
    }
    // A good value is taken as it stands, without a line.
    qztest_logcapture log;
    const std::vector<double> longer = SteppedStates("TotalLength", "60");
    for (const double x : longer)
    {
        ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_NE(longer, defaults);
    EXPECT_EQ(log.GetText().find("TowRope"), std::string::npos) << log.GetText();
}

// The hook's x axis points along +x. Tight rope leading to x = 40 keeps it hooked; leading to x =
// -40 it passes behind the hook, which lets go on the next accepted step. This holds for a hook
// named "WinchHook", as the same rope on a "TowHook" shows at the end.
TEST(rope, WinchHookSlidesOutOnceTheRopePassesBehindIt)
{
    const struct
    {
        const char* name;
        double winchX; // where the rope's far end lies, along the hook's x axis
        bool slides;
    } cases[] = {{"rope ahead", 40.0, false}, {"rope behind", -40.0, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        free_hook winchHook({0, 0, 1}, "WinchHook");
        free_hook far({c.winchX, 0, 1});
        rope r;
        r.SetHooks(&winchHook.held, &far.held);
        r.Initialise();
        // Tight: the layout's length less a metre.
        r.SetCurrentLength(std::fabs(c.winchX) - 1.0);
        // Spreads the shortened length over the segments; the rope is tight from here on.
        r.UpdateSegments();
        std::vector<double> y(123);
        r.GetStates(y.data());
        r.StepAccepted(y.data());
        EXPECT_EQ(r.GetHook0() == nullptr, c.slides);
    }
    // Another hook's name never slides out.
    free_hook towHook({0, 0, 1}, "TowHook");
    free_hook far({-40, 0, 1});
    rope r;
    r.SetHooks(&towHook.held, &far.held);
    r.Initialise();
    r.SetCurrentLength(39.0);
    r.UpdateSegments();
    std::vector<double> y(123);
    r.GetStates(y.data());
    r.StepAccepted(y.data());
    EXPECT_EQ(r.GetHook0(), &towHook.held);
}

// WriteMessages gives two records. The first holds 24 bytes for each of the 20 elements, the size
// of three doubles, 480 bytes in all.
TEST(rope, PublishesItsElementsAndTheDrumAngle)
{
    hung_rope rig(8.0, false);
    qzmessagepump pump;
    rig.r.WriteMessages(pump);
    int records = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            ++records;
            if (records == 1)
            {
                EXPECT_EQ(record.size, 20u * 24u);
            }
        });
    EXPECT_EQ(records, 2);
}

namespace
{
// A steady wind that remembers how it was asked.
class steady_wind : public qzwindinterface
{
public:
    explicit steady_wind(const qzvector3d& wind)
        : m_Wind(wind)
    {
        SetCurrent(this);
    }

    ~steady_wind() override { SetCurrent(nullptr); }

    void GetWind(qzvector3d& out, double, const qzvector3d& position, uint32_t flags, int32_t objectID,
                 double timeTolerance) override
    {
        out = m_Wind;
        asked = position;
        askedFlags = flags;
        askedID = objectID;
        askedTolerance = timeTolerance;
    }

    qzvector3d asked;
    uint32_t askedFlags = 0;
    int32_t askedID = 0;
    double askedTolerance = 0.0;

private:
    qzvector3d m_Wind;
};
} // namespace

// The drag grows with the square of the wind up to 20 m/s and stays there. At 10 m/s an inner
// element gets 2 * 100 * 2.63 * 0.05 * 0.01 = 0.263 N, at 20 m/s 1.053 N, and at 40 m/s the same
// 1.053 N.
TEST(rope, WindBlowsAcrossTheSegmentsCappedAt20MetresPerSecond)
{
    const struct
    {
        double wind;      // m/s along x, across the rope
        double effective; // m/s
    } cases[] = {{10.0, 10.0}, {20.0, 20.0}, {40.0, 20.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wind);
        // Declared before the rope's Compute, which asks the current wind, and renewed in each
        // case with that case's speed.
        steady_wind wind({c.wind, 0.0, 0.0});
        // Along y, tight at rest: each inner element gets the cross-flow drag of its two segments.
        free_hook a({0, 0, 1});
        free_hook b({0, 50, 1});
        rope r;
        r.SetHooks(&a.held, &b.held);
        r.Initialise();
        r.Compute(0.0);
        const double segment = 50.0 / 19.0;
        const double expected = 2.0 * c.effective * c.effective * segment * 0.05 * 0.01;
        EXPECT_NEAR(r.GetElementForce(7).x, expected, 1e-9 * expected);
        EXPECT_NEAR(r.GetElementForce(7).y, 0.0, 1e-9);
        EXPECT_NEAR(r.GetElementForce(7).z, -9.81 * r.GetElementMass(7), 1e-9);
        // Asked once, at the middle element, for the mean wind and gusts, keyed by the rope.
        EXPECT_EQ(wind.asked.y, r.GetPosition(10).y);
        EXPECT_EQ(wind.askedFlags, 6u);
        EXPECT_EQ(wind.askedID, r.GetObjectID());
        EXPECT_EQ(wind.askedTolerance, 0.01);
    }
}

// In engine mode 1 the pull limit is StartUpDragForce at first and MaxDragForce later. The 550 N
// at 3 s lie half way between 100 and 1000. The speed then follows a square root of the unused
// share of the limit, up to 1.4 * 20 = 28 m/s without pull.
TEST(rope, EngineLawRampsItsPullLimitAfterTheStart)
{
    const struct
    {
        double onTime; // s
        double limit;  // N
    } cases[] = {{1.0, 100.0}, {3.0, 550.0}, {5.0, 1000.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.onTime);
        hung_rope rig(8.0, false);
        rig.r.SetProperty("TotalMass", "1e-9");
        rig.r.SetProperty("MaxDragSpeed", "20");
        rig.r.SetProperty("MaxDragForce", "1000");
        rig.r.SetProperty("EngineMode", "1");
        rig.r.SetProperty("StartUpTime", "2");
        rig.r.SetProperty("StartUpDragForce", "100");
        std::vector<double> y(123);
        rig.r.GetStates(y.data());
        // State 122 is the time switched on. Writing it through SetStates reaches a point of the
        // ramp without stepping there.
        y[122] = c.onTime;
        rig.r.SetStates(0.0, y.data());
        rig.r.SetSwitchedOn(1.0);
        rig.r.Compute(0.0);
        // The pull is read back and put into the expected speed, so the result need not assume
        // that the rope's weight is negligible.
        const double pull = RopeNorm(rig.r.GetElementForce(0));
        EXPECT_NEAR(rig.r.GetReelSpeed(), -1.4 * 20.0 * std::sqrt((c.limit - pull) / (c.limit + 0.001)), 1e-9);
        std::vector<double> dy(123);
        rig.r.GetDerivatives(0.0, y.data(), dy.data());
        // State 120 is the rope length, so its derivative is the reel speed that Compute has just
        // stored. GetDerivatives therefore has to come after Compute.
        EXPECT_EQ(dy[120], rig.r.GetReelSpeed());
        EXPECT_EQ(dy[122], 1.0); // the time switched on runs
    }
}

TEST(rope, PlaceMovesTheElementsOnly)
{
    hung_rope rig(8.0, false);
    rig.r.SetElementVelocity(4, {1, 2, 3});
    const qzvector3d before = rig.r.GetPosition(4);
    rig.r.Place({10, 20, 30}, qzmatrix3d::FromAxisAngle(1.0, {0, 0, 1}));
    EXPECT_EQ(rig.r.GetPosition(4).x, before.x + 10);
    EXPECT_EQ(rig.r.GetPosition(4).y, before.y + 20);
    EXPECT_EQ(rig.r.GetPosition(4).z, before.z + 30);
    EXPECT_EQ(rig.r.GetVelocity(4).y, 2.0);
}
