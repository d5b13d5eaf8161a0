/*
 * Exercises a strip of paired edge points, joined by springs and loaded by weight and air, from
 * its properties through its forces to its messages. The rig applies definition text, links the
 * body, initialises the strip and prepares the stepper, in that order. Tests then either step it
 * through Run or write chosen states with Put and evaluate one Compute, which gives forces that
 * can be worked out by hand. Longer runs are judged by bulk results such as the fall of the centre
 * or the weight carried by the body.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/ribbon.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ribbon_properties = std::vector<std::pair<const char*, const char*>>;

// A ribbon held by a body that stands still 10 m up (not stepped), or free. Properties as definition text.
struct ribbon_rig
{
    // Properties are applied after the default FixedPoint, so a test can replace it. Both the
    // texts and the body must be in place before Initialise, which lays the strip out from them.
    explicit ribbon_rig(ribbon_properties properties = {}, bool withBody = true)
    {
        body.SetR0({0, 0, 10});
        body.Initialise();
        strip.SetName(qzstring("Strip"));
        // The held point at the body's centre unless the test says otherwise.
        flexbody_SetText(strip, "FixedPoint", "0 0 10");
        for (const auto& [key, text] : properties)
        {
            flexbody_SetText(strip, key, text);
        }
        if (withBody)
        {
            strip.SetBody(&body);
        }
        strip.Initialise();
        stepper.Add(&strip);
        stepper.Prepare();
    }

    void Run(double seconds)
    {
        // Rounding rather than truncating keeps a quotient just below a whole number from losing a
        // step; 0.2 s gives 400 steps.
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i)
        {
            stepper.Step(kStep);
        }
    }

    // Force of the strip on the body for the present states. The accumulators are cleared first so
    // that the result holds this one Compute and not what earlier evaluations added.
    qzvector3d Pull()
    {
        body.ClearAccumulators();
        strip.Compute(0.0);
        return body.GetForce();
    }

    // Element j's two points and velocities set in the states.
    void Put(int32_t j, const qzvector3d& a, const qzvector3d& b, const qzvector3d& va = {}, const qzvector3d& vb = {})
    {
        // Each element takes twelve consecutive doubles: A, B, then their velocities, so element 1
        // starts at y[12]. The whole vector is read first and written back, which leaves the other
        // elements as they were.
        std::vector<double> y(static_cast<size_t>(strip.GetContinuousStateCount()));
        strip.GetStates(y.data());
        const double values[12] = {a.x, a.y, a.z, b.x, b.y, b.z, va.x, va.y, va.z, vb.x, vb.y, vb.z};
        std::memcpy(y.data() + 12 * j, values, sizeof(values));
        strip.SetStates(0.0, y.data());
    }

    static constexpr double kStep = 1.0 / 2000.0; // s, inside the across springs' period

    rigidbody body;
    ribbon strip;
    body_stepper stepper;
};

// Centre of element j, used where twisting about the centre line should not count as movement of
// the strip.
qzvector3d Middle(const ribbon& strip, int32_t j)
{
    const qzvector3d& a = strip.GetPointA(j);
    const qzvector3d& b = strip.GetPointB(j);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}
} // namespace

TEST(ribbon, RegistersItsPropertiesInOrderAndIsCreatedByName)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("ribbon", 6);
    ASSERT_NE(created.object, nullptr);
    // Takes ownership of the created object, so it is destroyed even when a later expectation
    // fails.
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    const qztype& type = component->GetObjectType();
    EXPECT_EQ(&type, &ribbon::GetType());
    EXPECT_EQ(flexbody_Keys(type), (std::vector<std::string>{
                                       "NumElements", "TotalLength", "Width", "TotalMass", "SpecificElongation", "Body",
                                       "FixedPoint", "FixedDirection", "InitialDirection", "RibbonSuspensionMode"}));
    EXPECT_EQ(flexbody_TypeName(type, "RibbonSuspensionMode"), "int32");
    EXPECT_EQ(flexbody_TypeName(type, "FixedDirection"), "vector3_float64");
    EXPECT_EQ(flexbody_TypeName(type, "Body"), "pointer");
}

// With ten elements there are nine gaps, so the spacing is 1 / 9 = 0.11111 m. The states number 10
// * 12 = 120 and the positions 2 * 10 = 20. Spring and damping constants are stored negative, and
// the three pairs share one ratio: 19.092 / 810, 23.570 / 1000 and 10.548 / 447.51 all come to
// about 0.02357.
TEST(ribbon, DefaultsGiveTheSpacingMassAndConstants)
{
    ribbon_rig rig;
    const ribbon& strip = rig.strip;
    ASSERT_EQ(strip.GetCount(), 10);
    EXPECT_EQ(strip.GetContinuousStateCount(), 120);
    EXPECT_EQ(strip.GetPositions().GetCount(), 20u);

    // clang-format off
    const struct { const char* name; double value; double expected; double tolerance; } cases[] = {
        {"t",                   strip.GetSpacing(),             0.11111,   5e-6},
        {"point mass",          strip.GetPointMass(),           0.0027778, 5e-8},
        {"kL",                  strip.GetAlong().spring,        -810,      1e-9},
        {"kC",                  strip.GetAcross().spring,       -1000,     1e-9},
        {"kD",                  strip.GetDiagonal().spring,     -447.51,   5e-3},
        {"cL",                  strip.GetAlong().damping,       -19.092,   5e-4},
        {"cC",                  strip.GetAcross().damping,      -23.570,   5e-4},
        {"cD",                  strip.GetDiagonal().damping,    -10.548,   5e-4},
        {"pressure",            strip.GetPressureCoefficient(), 59.4,      1e-9},
        {"edge friction",       strip.GetEdgeFriction(),        0.0594,    1e-12},
        {"cross friction",      strip.GetCrossFriction(),       0.132,     1e-12},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.name;
    }
    std::vector<int32_t> kinds(120);
    rig.strip.DescribeStates(kinds.data());
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        // The kinds repeat every twelve states, the first six being positions and the last six
        // velocities, the same order that Put writes. State 14 has 14 % 12 = 2 and is therefore a
        // position of element 1.
        EXPECT_EQ(kinds[k], k % 12 < 6 ? 0x30006 : 0x40000) << k;
    }
}

TEST(ribbon, SuspensionModeZeroHangsElementZeroFromOnePointAndOtherModesSpanTheWidth)
{
    // Zero is the special value: any other mode tried here, even a negative one, holds element 0
    // across its full width of 0.1 m, 0.05 m to each side.
    const struct
    {
        const char* mode;
        double halfSpan; // of element 0 along FixedDirection, m
    } cases[] = {{"0", 0.0}, {"1", 0.05}, {"-3", 0.05}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // FixedPoint (0.5, 0, 10) in model coordinates lies 0.5 m ahead of the body's centre.
        ribbon_rig rig(ribbon_properties{{"RibbonSuspensionMode", c.mode}, {"FixedPoint", "0.5 0 10"}});
        const ribbon& strip = rig.strip;
        // Attachments are relative to the body: model point (0.5, 0, 10) less the body's centre
        // (0, 0, 10) leaves (0.5, 0, 0), with the half span added along y.
        flexbody_ExpectNear(strip.GetAttachmentA(), {0.5, c.halfSpan, 0}, 1e-15);
        flexbody_ExpectNear(strip.GetAttachmentB(), {0.5, -c.halfSpan, 0}, 1e-15);
        // The strip starts where the body holds it in the world.
        flexbody_ExpectNear(strip.GetPointA(0), {0.5, c.halfSpan, 10}, 1e-15);
        flexbody_ExpectNear(strip.GetPointB(0), {0.5, -c.halfSpan, 10}, 1e-15);
        const double theta = ribbon::kTwistPerElement;
        // Element 1 has its full width even in mode 0. It sits one spacing of 1 / 9 m further
        // along x, its chord turned by one twist step from y towards z.
        flexbody_ExpectNear(strip.GetPointA(1), {0.5 + 1.0 / 9.0, 0.05 * std::cos(theta), 10 + 0.05 * std::sin(theta)},
                            1e-15);
        rig.Run(0.2);
        // Called for its Compute, which evaluates the strip at the final states; the returned
        // force is not needed.
        rig.Pull();
        flexbody_ExpectNear(strip.GetPointA(0), {0.5, c.halfSpan, 10}, 1e-15);
        flexbody_ExpectNear(strip.GetPointB(0), {0.5, -c.halfSpan, 10}, 1e-15);
        EXPECT_GT(strip.GetPointA(9).x, 0.5);
    }
}

// Each element adds pi / 100 of turn, so element 50 reaches 50 * pi / 100 = pi / 2. Its chord then
// points wholly along X, and element 25 has equal parts of FixedDirection and X. Element 0 has no
// chord because the suspension mode is left at its default.
TEST(ribbon, LayoutTwistsByAHundredthOfPiPerElement)
{
    // 51 elements 0.02 m apart: element 50 lies turned by 90° about InitialDirection, element 25 by 45°.
    ribbon_rig rig(ribbon_properties{{"NumElements", "51"},
                                     {"TotalLength", "1"},
                                     {"InitialDirection", "0 0 -1"},
                                     {"FixedDirection", "1 0 0"},
                                     {"FixedPoint", "1 2 3"}},
                   false);
    const ribbon& strip = rig.strip;

    // X = I × D = (0, 0, -1) × (1, 0, 0) = (0, -1, 0).
    const struct
    {
        int32_t j;
        qzvector3d halfChord; // A[j] − the element's middle
    } cases[] = {
        {0, {0, 0, 0}},
        {25, {0.05 * std::sqrt(0.5), -0.05 * std::sqrt(0.5), 0}},
        {50, {0, -0.05, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.j);
        // The strip runs down from the fixed point, so element 50 lies at z = 3 - 0.02 * 50 = 2.
        const qzvector3d middle = {1, 2, 3 - 0.02 * c.j};
        flexbody_ExpectNear(strip.GetPointA(c.j), {middle.x + c.halfChord.x, middle.y + c.halfChord.y, middle.z},
                            1e-12);
        flexbody_ExpectNear(strip.GetPointB(c.j), {middle.x - c.halfChord.x, middle.y - c.halfChord.y, middle.z},
                            1e-12);
        flexbody_ExpectNear(strip.GetVelocityA(c.j), {0, 0, 0}, 0.0);
    }
}

TEST(ribbon, ASlackSpringActsWithOnePercentOfItsStiffnessAndDamping)
{
    // Two elements, all at rest length but the across spring of element 1, which B[1] stretches or compresses.
    const double t = 1.0;
    const double w = 0.1;

    const struct
    {
        const char* name;
        double change; // of the width, m
        double speed;  // m/s of B[1] away from A[1]
        double share;
    } cases[] = {
        {"taut", 0.02, 0.0, 1.0},
        {"slack", -0.02, 0.0, 0.01},
        {"taut and opening", 0.02, 0.5, 1.0},
        {"slack and closing", -0.02, -0.5, 0.01},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ribbon_rig rig(ribbon_properties{{"NumElements", "2"}, {"TotalLength", "1"}, {"RibbonSuspensionMode", "1"}},
                       false);
        // Both elements lie flat, without the layout's twist, so that the distances from A[1] to
        // element 0 are the rest lengths.
        rig.Put(0, {0, w / 2, 0}, {0, -w / 2, 0});
        // For a change of 0.02, B[1] goes to y = 0.05 - 0.12 = -0.07, which is 0.12 m from A[1].
        // Moving B[1] also alters its distances to element 0, but not those of A[1], so the force
        // is checked on A[1].
        rig.Put(1, {t, w / 2, 0}, {t, w / 2 - (w + c.change), 0}, {}, {0, -c.speed, 0});
        rig.strip.Compute(0.0);
        const ribbon& strip = rig.strip;
        const double width = w + c.change;
        // The stretch is taken from squared lengths, which avoids a square root: a width of 0.12
        // gives (0.0144 - 0.01) * 0.5 / 0.1 = 0.022, and 0.08 gives -0.018.
        const double s = (width * width - w * w) * 0.5 / w;
        // The product width * speed is d dotted with the relative velocity, positive while
        // opening. As the constants are negative, f is negative for a stretched spring, and f *
        // width then pulls A[1] down in y towards B[1].
        const double f = (width * c.speed * strip.GetAcross().damping + s * strip.GetAcross().spring) * c.share;
        // The force on A[1] is −f d with d = B[1] − A[1] = (0, −width, 0). A[1] meets the air at a quarter of B[1]'s
        // speed, which rubs across the element.
        const double cross = 0.25 * c.speed * width * width * strip.GetCrossFriction();
        const double weight = -9.81 * strip.GetPointMass();
        flexbody_ExpectNear(strip.GetForceA(1), {0, f * width + cross, weight}, 1e-12);
    }
}

TEST(ribbon, WithoutABodyTheWholeStripFallsFreely)
{
    // Hanging edge-on, so that the air barely holds it.
    ribbon_rig rig(ribbon_properties{{"InitialDirection", "0 0 -1"}, {"FixedPoint", "0 0 10"}}, false);
    rig.strip.Compute(0.0);
    std::vector<double> dy(120);
    rig.strip.GetDerivatives(0.0, nullptr, dy.data());
    qzvector3d mean;
    // Averages the accelerations of all 20 points, stored after the six position derivatives of
    // each element. Spring forces act in equal and opposite pairs and cancel in the mean, which
    // leaves gravity alone while the strip is at rest.
    for (int32_t j = 0; j < 10; ++j)
    {
        for (int k = 0; k < 2; ++k)
        {
            mean.x += dy[12 * j + 6 + 3 * k] / 20;
            mean.y += dy[12 * j + 7 + 3 * k] / 20;
            mean.z += dy[12 * j + 8 + 3 * k] / 20;
        }
    }
    flexbody_ExpectNear(mean, {0, 0, -9.81}, 1e-9);
    // The springs of the twisted layout pull the strip together while it falls; its centre falls as a stone would.
    rig.Run(0.1);
    double height = 0.0;
    double sink = 0.0;
    for (int32_t j = 0; j < 10; ++j)
    {
        height += (rig.strip.GetPointA(j).z + rig.strip.GetPointB(j).z) / 20;
        sink += (rig.strip.GetVelocityA(j).z + rig.strip.GetVelocityB(j).z) / 20;
    }
    // The 1 m strip hangs from z = 10, so its centre starts at 9.5 and falls 9.81 * 0.01 / 2 =
    // 0.049 m in 0.1 s. The tolerances leave room for the air's drag.
    EXPECT_NEAR(height, 10 - 0.5 - 9.81 * 0.1 * 0.1 / 2, 0.002);
    EXPECT_NEAR(sink, -9.81 * 0.1, 0.03);
}

TEST(ribbon, WindAbove20MetresASecondActsAs20)
{
    const double speeds[] = {10.0, 20.0, 25.0};
    std::vector<std::vector<qzvector3d>> forces;
    for (double speed : speeds)
    {
        SCOPED_TRACE(speed);
        ribbon_rig rig;
        // The direction (0.6, 0, 0.8) has unit length, so the wind's magnitude equals speed. The
        // wind must exist before Pull, whose Compute queries it and fills in the recorded request
        // checked below.
        flexbody_wind wind({speed * 0.6, 0, speed * 0.8});
        rig.Pull();
        EXPECT_EQ(wind.m_Flags, 6u);
        EXPECT_EQ(wind.m_ObjectID, rig.strip.GetObjectID());
        EXPECT_EQ(wind.m_TimeTolerance, 0.01);
        flexbody_ExpectNear(wind.m_Position, rig.strip.GetPointA(0), 0.0);
        std::vector<qzvector3d> all;
        // Element 0 is left out because the body holds it.
        for (int32_t j = 1; j < 10; ++j)
        {
            all.push_back(rig.strip.GetForceA(j));
            all.push_back(rig.strip.GetForceB(j));
        }
        forces.push_back(all);
    }
    for (size_t k = 0; k < forces[0].size(); ++k)
    {
        SCOPED_TRACE(k);
        // Index 2 is 25 m/s, index 1 is 20 and index 0 is 10. The second check shows that the wind
        // does change the force on each point, so the equality above it cannot come from wind
        // being ignored.
        flexbody_ExpectNear(forces[2][k], forces[1][k], 1e-9);
        EXPECT_GT(flexbody_Length(flexbody_Subtract(forces[1][k], forces[0][k])), 1e-4);
    }
}

TEST(ribbon, HangsStraightDownAtItsLengthAndTheBodyCarriesEveryPoint)
{
    ribbon_rig rig;
    // The strip is laid out level along x, so it first has to swing down and settle; 30 s is 60000
    // steps.
    rig.Run(30.0);
    const qzvector3d pull = rig.Pull(); // element 0 onto the body
    const ribbon& strip = rig.strip;
    const qzvector3d top = Middle(strip, 0);
    for (int32_t j = 1; j < 10; ++j)
    {
        SCOPED_TRACE(j);
        const qzvector3d middle = Middle(strip, j);
        // Slow motions meet only the air's quadratic drag, so a little twisting and swaying lingers.
        EXPECT_LT(std::hypot(middle.x - top.x, middle.y - top.y), 0.005);
        EXPECT_LT(flexbody_Length(strip.GetVelocityA(j)), 0.05);
    }
    const double length = flexbody_Length(flexbody_Subtract(Middle(strip, 9), top));
    EXPECT_NEAR(length, 1.0, 0.01);
    // All 20 points count, including the two of element 0 that the body holds. With a point mass
    // of 0.0027778 kg the pull is about 0.545 N downwards.
    const double weight = 20 * strip.GetPointMass() * 9.81;
    EXPECT_NEAR(pull.z, -weight, 0.01 * weight);
    EXPECT_LT(std::hypot(pull.x, pull.y), 0.01 * weight);
}

TEST(ribbon, SendsBothEdgesAsOneMessageWithElementZeroOnTheBody)
{
    ribbon_rig rig(ribbon_properties{{"NumElements", "3"}, {"RibbonSuspensionMode", "1"}});
    body_messagenames names;
    rig.strip.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 1u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Strip.Positions"));
    // Element 0 has wandered in the states; the message shows it where the body holds it.
    rig.Put(0, {5, 5, 5}, {6, 6, 6});
    qzmessagepump pump;
    rig.strip.WriteMessages(pump);
    const std::vector<flexbody_record> records = flexbody_Records(pump);
    ASSERT_EQ(records.size(), 1u);
    // The record carries just the low 24 bits of the message ID, hence the mask.
    EXPECT_EQ(records[0].id, static_cast<uint32_t>(rig.strip.GetPositionsMessageID()) & 0xFFFFFFu);
    EXPECT_EQ(records[0].type, 9u);
    // Two edges of three points at three doubles each make 144 bytes. This must be an ASSERT,
    // since the memcpy below fills a vector with room for exactly six points.
    ASSERT_EQ(records[0].payload.size(), 2u * 3u * 24u);
    std::vector<qzvector3d> points(6);
    std::memcpy(points.data(), records[0].payload.data(), records[0].payload.size());
    flexbody_ExpectNear(points[0], {0, 0.05, 10}, 1e-15);
    // The A edge comes whole before the B edge, so with three elements B[j] is at index 3 + j.
    flexbody_ExpectNear(points[3], {0, -0.05, 10}, 1e-15);
    for (int32_t j = 1; j < 3; ++j)
    {
        flexbody_ExpectNear(points[j], rig.strip.GetPointA(j), 0.0);
        flexbody_ExpectNear(points[3 + j], rig.strip.GetPointB(j), 0.0);
    }
}

TEST(ribbon, NumElementsBelowTwoIsRefusedWithTwoUsed)
{
    for (const char* text : {"1", "0", "-7"})
    {
        SCOPED_TRACE(text);
        // The capture has to be in place before the rig is built, because the warning is raised
        // during the rig's construction.
        qztest_logcapture log;
        ribbon_rig rig(ribbon_properties{{"NumElements", text}});
        EXPECT_EQ(rig.strip.GetCount(), 2);
        EXPECT_EQ(rig.strip.GetContinuousStateCount(), 24);
        EXPECT_TRUE(log.Contains("WARNING: ribbon 'Strip' has NumElements " + std::string(text))) << log.GetText();
        rig.Run(0.05);
        EXPECT_TRUE(std::isfinite(rig.strip.GetPointB(1).z));
    }
}

TEST(ribbon, ListsAreSizedOnceStepsAllocateNothingAndEachInitialiseLaysTheStripOutAgain)
{
    ribbon_rig rig;
    // Taken after Initialise has sized the lists. The same address at the end shows that the
    // storage was neither replaced nor grown.
    const qzvector3d* positions = rig.strip.GetPositions().data;
    const qzvector3d laidOut = rig.strip.GetPointA(9);
    const int64_t allocations = qzmemory_GetAllocationCount();
    rig.Run(0.01);
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    rig.Run(0.1);
    // Proves that the strip has moved, without which the return to the first layout below would
    // show nothing.
    EXPECT_NE(rig.strip.GetPointA(9).z, laidOut.z);
    // The count is fixed by the first Initialise: asking for 40 afterwards still gives 10
    // elements, while the points go back to their starting places.
    flexbody_SetText(rig.strip, "NumElements", "40");
    rig.strip.Initialise();
    EXPECT_EQ(rig.strip.GetCount(), 10);
    EXPECT_EQ(rig.strip.GetPositions().data, positions);
    flexbody_ExpectNear(rig.strip.GetPointA(9), laidOut, 1e-15);
}

TEST(ribbon, PlaceMovesEveryPointWithoutTurningIt)
{
    ribbon_rig rig(ribbon_properties{{"NumElements", "2"}}, false);
    const qzvector3d a1 = rig.strip.GetPointA(1);
    // The matrix is a quarter turn about z, which would visibly exchange x and y if it were
    // applied. The expected points are merely shifted by (1, 2, 3), so (0, 0, 10) becomes (1, 2,
    // 13).
    rig.strip.Place({1, 2, 3}, qzmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1}});
    flexbody_ExpectNear(rig.strip.GetPointA(0), {1, 2, 13}, 1e-15);
    flexbody_ExpectNear(rig.strip.GetPointA(1), {a1.x + 1, a1.y + 2, a1.z + 3}, 1e-15);
}

TEST(ribbon, LoadsFromADefinitionWithItsBodyLinkedByName)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][2]>\n>\n"
                        "<[ribbon][][ribbon]\n<[string8][Name][Streamer]>\n<[string8][Body][Fuselage]>\n"
                        "<[int32][RibbonSuspensionMode][1]>\n<[qzvector3d][FixedPoint][-0.5 0 0]>\n>\n"
                        ">\n>\n",
                        true);
    ASSERT_TRUE(run.IsRead());
    // No warnings means that the property names were accepted and the body's name was resolved.
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    const rigidbody* fuselage = run.Find<rigidbody>("Fuselage");
    const ribbon* streamer = run.Find<ribbon>("Streamer");
    ASSERT_NE(fuselage, nullptr);
    ASSERT_NE(streamer, nullptr);
    EXPECT_EQ(streamer->GetBody(), fuselage);
    EXPECT_NE(streamer->GetPositionsMessageID(), 0);
    flexbody_ExpectNear(streamer->GetAttachmentA(), {-0.5, 0.05, 0}, 1e-15);
    // Unlike in the rig, the body falls here too: 200 steps of 0.001 s give about 9.81 * 0.04 / 2
    // = 0.196 m, well past the 0.1 m asked for.
    run.Step(0.001, 200);
    EXPECT_LT(fuselage->GetPosition().z, -0.1);
    EXPECT_TRUE(std::isfinite(streamer->GetPointB(9).z));
}
