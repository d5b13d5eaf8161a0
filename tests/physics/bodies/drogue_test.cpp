/*
 * Checks the drogue component, a chain of elements whose first one or two ride on a towing body
 * while the rest move freely on springs. drogue_rig builds it: the body stands still 10 m up,
 * properties go in as text, then Initialise and Prepare run. Tests place elements through the
 * state vector, evaluate once or step for seconds, and compare forces, the pull on the body, the
 * angle and the drawing frames with worked values. After moving elements they call UpdateFrames
 * before reading the angle.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "physics/bodies/drogue.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using drogue_properties = std::vector<std::pair<const char*, const char*>>;

constexpr double kDegree = std::numbers::pi / 180.0;

// A drogue towed by a body held still 10 m up with its axes turned by b0; the body is not stepped, so only the
// drogue moves. Properties as definition text before Initialise.
struct drogue_rig
{
    // b0 lists the body's x, y and z axes in world coordinates one after another. With withBody
    // false the body still exists but is not linked, and the rest of the set-up is the same.
    explicit drogue_rig(drogue_properties properties = {},
                        const qzmatrix3d& b0 = qzmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, bool withBody = true)
    {
        body.SetR0({0, 0, 10});
        body.SetB0(b0);
        body.Initialise();
        chute.SetName(qzstring("Chute"));
        // The held point at the body's centre unless the test says otherwise.
        flexbody_SetText(chute, "FixedPoint", "0 0 10");
        // Runs after the default above so that a test's own FixedPoint replaces it, and before
        // Initialise, which takes the properties over.
        for (const auto& [key, text] : properties)
        {
            flexbody_SetText(chute, key, text);
        }
        if (withBody)
        {
            chute.SetBody(&body);
        }
        chute.Initialise();
        stepper.Add(&chute);
        stepper.Prepare();
    }

    void Run(double seconds)
    {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i)
        {
            stepper.Step(kStep);
        }
    }

    // The drogue's pull on the body where everything stands.
    qzvector3d Pull()
    {
        // Emptied first, so the force returned belongs to this one evaluation. The evaluation also
        // puts the held elements back at their place on the body.
        body.ClearAccumulators();
        chute.Compute(0.0);
        return body.GetForce();
    }

    // The states with element i moved to p with velocity v.
    void Put(int32_t i, const qzvector3d& p, const qzvector3d& v)
    {
        // Reading everything first keeps the other elements' states; element i owns the six values
        // from 6 * i on.
        std::vector<double> y(static_cast<size_t>(chute.GetContinuousStateCount()));
        chute.GetStates(y.data());
        const double values[6] = {p.x, p.y, p.z, v.x, v.y, v.z};
        std::memcpy(y.data() + 6 * i, values, sizeof(values));
        chute.SetStates(0.0, y.data());
    }

    static constexpr double kStep = 1.0 / 1000.0; // s, well inside the stiffest segment's period

    // Declared before the drogue and so destroyed after it, since the drogue is given a pointer to
    // this body.
    rigidbody body;
    drogue chute;
    body_stepper stepper;
};

// Counts the held elements too, because their weight also hangs on the body.
double TotalMass(const drogue& chute)
{
    double sum = 0.0;
    for (double m : chute.GetMasses())
    {
        sum += m;
    }
    return sum;
}
} // namespace

TEST(drogue, RegistersItsPropertiesInOrderAndIsCreatedByName)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("drogue", 6);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    const qztype& type = component->GetObjectType();
    EXPECT_EQ(&type, &drogue::GetType());
    EXPECT_EQ(flexbody_Keys(type),
              (std::vector<std::string>{"NumElements", "TotalLength", "TotalMass", "FrontRadius", "EndRadius",
                                        "FixedLength", "FixedRadius", "FixedPoint", "Body"}));
    EXPECT_EQ(flexbody_TypeName(type, "NumElements"), "int32");
    EXPECT_EQ(flexbody_TypeName(type, "TotalLength"), "float64");
    EXPECT_EQ(flexbody_TypeName(type, "FixedPoint"), "vector3_float64");
    EXPECT_EQ(flexbody_TypeName(type, "Body"), "pointer");
    // Nothing is sized before Initialise.
    EXPECT_EQ(component->GetContinuousStateCount(), 0);
}

// Nine segments share 5 m. The radius falls by 0.1 / 9 = 0.01111 m per element counted from
// element 1, so the last is 0.3 - 8 × 0.01111 = 0.2111 and stays above 0.2. The mass falls in
// proportion, by 0.01 × 0.01111 / 0.3 = 0.00037037 kg, but counted from element 0: at element 1
// the mass has already dropped while the radius has not.
TEST(drogue, DefaultsGiveTheTaperMassesAndConstants)
{
    drogue_rig rig;
    const drogue& chute = rig.chute;
    ASSERT_EQ(chute.GetCount(), 10);
    EXPECT_EQ(chute.GetFixedCount(), 1);
    EXPECT_EQ(chute.GetContinuousStateCount(), 60);
    // Entry i is the segment between elements i - 1 and i, so element 0 has none.
    EXPECT_EQ(chute.GetSegmentLengths()[0], 0.0);
    for (int32_t i = 1; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(chute.GetSegmentLengths()[i], 0.5556, 5e-5);
        // Δr = −0.01111 m from FrontRadius at element 1; each mass 0.00037037 kg below the one before.
        EXPECT_NEAR(chute.GetRadii()[i], 0.3 - (i - 1) * 0.011111, 1e-5);
        EXPECT_NEAR(chute.GetMasses()[i], 0.01 - i * 0.00037037, 1e-8);
    }
    EXPECT_NEAR(chute.GetRadii()[0], 0.3, 1e-12);
    EXPECT_NEAR(chute.GetMasses()[0], 0.01, 1e-12);
    EXPECT_NEAR(chute.GetMasses()[9], 0.0066667, 1e-7);
    EXPECT_NEAR(chute.GetRadii()[9], 0.21111, 1e-5);
    EXPECT_NEAR(chute.GetSpringConstant(), -50.0, 1e-12);
    EXPECT_NEAR(chute.GetDampingConstant(), -1.0, 1e-12);
    // Laid out from the held point along x, at rest.
    for (int32_t i = 0; i < 10; ++i)
    {
        flexbody_ExpectNear(chute.GetPositions()[i], {i * 5.0 / 9.0, 0, 10}, 1e-12);
        flexbody_ExpectNear(chute.GetVelocities()[i], {0, 0, 0}, 0.0);
    }
    std::vector<int32_t> kinds(60);
    rig.chute.DescribeStates(kinds.data());
    for (size_t k = 0; k < kinds.size(); ++k)
    {
        EXPECT_EQ(kinds[k], k % 6 < 3 ? 0x30003 : 0x40000) << k;
    }
}

// A FixedLength of 0.5 m puts a second element on the body and leaves 4.5 m to eight free segments
// of 0.5625 m. The taper then starts from FixedRadius at element 1, giving 0.25 - 0.05 / 8 =
// 0.24375 at element 2 and 0.2 at element 9. With FixedLength 0 the free elements ignore
// FixedRadius and start at 0.3.
TEST(drogue, FixedLengthHoldsASecondElementAlongTheBodyX)
{
    // The body's x axis points along world y.
    const qzmatrix3d turned = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};

    const struct
    {
        const char* fixedLength;
        int32_t fixed;
        double firstFree;  // rest length of the free segments, m
        double taperStart; // radius of the first free element, m
    } cases[] = {
        {"0", 1, 5.0 / 9.0, 0.3},
        {"0.5", 2, 4.5 / 8.0, 0.25 + (0.2 - 0.25) / 8.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixedLength);
        drogue_rig rig(
            drogue_properties{{"FixedLength", c.fixedLength}, {"FixedRadius", "0.25"}, {"FixedPoint", "1 0 10"}},
            turned);
        const drogue& chute = rig.chute;
        EXPECT_EQ(chute.GetFixedCount(), c.fixed);
        EXPECT_NEAR(chute.GetSegmentLengths()[c.fixed], c.firstFree, 1e-12);
        EXPECT_NEAR(chute.GetSegmentLengths()[9], c.firstFree, 1e-12);
        EXPECT_NEAR(chute.GetRadii()[c.fixed], c.taperStart, 1e-12);
        EXPECT_NEAR(chute.GetRadii()[9], 0.2 + (c.fixed == 1 ? 0.2 / 18.0 : 0.0), 1e-12);
        // FixedPoint (1, 0, 10) in model coordinates is 1 m along world x from the body: its y axis backwards.
        flexbody_ExpectNear(chute.GetFixedPointBody(), {0, -1, 0}, 1e-12);
        rig.Run(0.1);
        // After stepping, one more evaluation puts the held elements at their exact place on the
        // body before they are compared.
        rig.Pull();
        flexbody_ExpectNear(chute.GetPositions()[0], {1, 0, 10}, 1e-12);
        if (c.fixed == 2)
        {
            EXPECT_NEAR(chute.GetRadii()[1], 0.25, 1e-12);
            // The mass changes in the same ratio as the radius: 0.01 × (1 - 0.00625 / 0.25) =
            // 0.00975 kg.
            EXPECT_NEAR(chute.GetMasses()[2], 0.01 + 0.01 * (-0.05 / 8.0) / 0.25, 1e-12);
            flexbody_ExpectNear(chute.GetPositions()[1], {1, 0.5, 10}, 1e-12);
        }
    }
}

// Two is the least that gives a segment: one held element and one free, with 2 × 6 = 12 states.
TEST(drogue, NumElementsBelowTwoIsRefusedWithTwoUsed)
{
    for (const char* text : {"1", "0", "-4"})
    {
        SCOPED_TRACE(text);
        qztest_logcapture log;
        drogue_rig rig(drogue_properties{{"NumElements", text}});
        EXPECT_EQ(rig.chute.GetCount(), 2);
        EXPECT_EQ(rig.chute.GetContinuousStateCount(), 12);
        EXPECT_TRUE(log.Contains("WARNING: drogue 'Chute' has NumElements " + std::string(text))) << log.GetText();
        rig.Run(0.05);
        EXPECT_TRUE(std::isfinite(rig.chute.GetPositions()[1].z));
    }
}

TEST(drogue, ListsAreSizedOnceStepsAllocateNothingAndNoLaterNumElementsIsFollowed)
{
    drogue_rig rig;
    const qzvector3d* positions = rig.chute.GetPositions().data;
    const int64_t allocations = qzmemory_GetAllocationCount();
    rig.Run(0.01);
    rig.chute.UpdateFrames();
    EXPECT_EQ(qzmemory_GetAllocationCount(), allocations);
    flexbody_SetText(rig.chute, "NumElements", "30");
    // The second Initialise must ignore the new value: the element count stays at 10 and the
    // position list keeps its address.
    rig.chute.Initialise();
    rig.Run(0.01);
    EXPECT_EQ(rig.chute.GetCount(), 10);
    EXPECT_EQ(rig.chute.GetPositions().data, positions);
    EXPECT_EQ(rig.chute.GetContinuousStateCount(), 60);
}

TEST(drogue, ASlackSegmentActsWithATenthOfItsSpringAndDamping)
{
    // Two elements: the held one at the body and one 5 m behind, moved along the segment.
    const struct
    {
        const char* name;
        double stretch; // m
        double speed;   // m/s, along the segment
        double share;
    } cases[] = {
        {"taut", 0.1, 0.0, 1.0},
        {"slack", -0.1, 0.0, 0.1},
        {"taut and opening", 0.1, 2.0, 1.0},
        {"slack and closing", -0.1, -2.0, 0.1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        drogue_rig rig(drogue_properties{{"NumElements", "2"}});
        const double l = 5.0;
        const qzvector3d d = {l + c.stretch, 0, 0};
        rig.Put(1, {d.x, 0, 10}, {c.speed, 0, 0});
        const qzvector3d pull = rig.Pull();
        const drogue& chute = rig.chute;
        // The stretch is taken from squared lengths, without a root: taut gives (26.01 - 25) / 10
        // = 0.101 and slack (24.01 - 25) / 10 = -0.099, close to the true ±0.1.
        const double s = ((l + c.stretch) * (l + c.stretch) - l * l) * 0.5 / l;
        const double damping = chute.GetDampingConstant();
        // Damping and spring terms are summed before the share applies, so a slack segment weakens
        // both. e is a factor on the vector d: taut and at rest it is 0.101 × -50 / 25 = -0.202, a
        // pull of 1.03 N towards the body, while slack gives 0.0198, a push of 0.097 N away from
        // it.
        const double e = (d.x * c.speed * damping + s * -50.0) * c.share / (l * l);
        // Besides its weight the moving element meets the air head-on: skin friction, and the drag across its
        // axis u = d / (s + l), which is not quite of unit length.
        const double q = l * 0.66 * chute.GetRadii()[1];
        const double air = -c.speed;
        const double u = d.x / (s + l);
        const double drag = air * (1.0 - u * u) * (std::fabs(air) + 1.0) * q + 0.005 * q * air;
        const double m1 = chute.GetMasses()[1];
        flexbody_ExpectNear(chute.GetForces()[1], {e * d.x + drag, 0, -9.81 * m1}, 1e-12);
        // The held element hands its share to the body and starts the next evaluation empty.
        flexbody_ExpectNear(pull, {-e * d.x, 0, -9.81 * chute.GetMasses()[0]}, 1e-12);
        flexbody_ExpectNear(chute.GetForces()[0], {0, 0, 0}, 0.0);
    }
}

// The 30 m/s case must reproduce the forces at 16, while those at 10 must differ, which shows that
// the wind still counts below the limit. The forces are copied out because each rig ends with its
// iteration.
TEST(drogue, WindAbove16MetresASecondActsAs16)
{
    const double speeds[] = {10.0, 16.0, 30.0};
    std::vector<std::vector<qzvector3d>> forces;
    for (double speed : speeds)
    {
        SCOPED_TRACE(speed);
        drogue_rig rig;
        flexbody_wind wind({0, speed, 0});
        // Elements hanging somewhat below the line, so that every term sees the wind.
        for (int32_t i = 1; i < 10; ++i)
        {
            rig.Put(i, {i * 0.5, 0.1 * i, 10 - 0.2 * i}, {0.1, 0, -0.2});
        }
        rig.Pull();
        EXPECT_EQ(wind.m_Flags, 4u);
        EXPECT_EQ(wind.m_ObjectID, rig.chute.GetObjectID());
        EXPECT_EQ(wind.m_TimeTolerance, 0.01);
        flexbody_ExpectNear(wind.m_Position, {0, 0, 10}, 0.0);
        forces.emplace_back(rig.chute.GetForces().begin(), rig.chute.GetForces().end());
    }
    // Element 0 is skipped because its force is emptied once it has been handed to the body.
    for (int32_t i = 1; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        flexbody_ExpectNear(forces[2][i], forces[1][i], 1e-12);
        EXPECT_GT(flexbody_Length(flexbody_Subtract(forces[1][i], forces[0][i])), 1e-3);
    }
}

// The angle comes from the horizontal spread between the first and last element and is kept while
// that is tiny: on 5 m the cases are 0.025 and 0.0495 m, which keep it, and 0.1 m, which does not.
// It has the opposite sign to the bearing, so elements at 30° give -30° and at -120° give 120°.
TEST(drogue, AngleIsKeptWhileTheDrogueHangsAlmostStraightDown)
{
    const struct
    {
        const char* name;
        double spread; // horizontal distance of the last element from the first, share of TotalLength
        bool kept;
    } cases[] = {
        {"half a percent", 0.005, true},
        {"just under a percent", 0.0099, true},
        {"two percent", 0.02, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        drogue_rig rig;
        // Streamed out at 30° first.
        for (int32_t i = 1; i < 10; ++i)
        {
            const double r = i * 5.0 / 9.0;
            rig.Put(i, {r * std::cos(30 * kDegree), r * std::sin(30 * kDegree), 10}, {});
        }
        // A known angle has to be in place first, or nothing could show that the old one was kept.
        rig.chute.UpdateFrames();
        EXPECT_NEAR(rig.chute.GetAngle(), -30 * kDegree, 1e-12);
        // Then hanging, the last element's spread pointing at −120°.
        for (int32_t i = 1; i < 10; ++i)
        {
            const double h = 5.0 * c.spread * i / 9.0;
            rig.Put(i, {h * std::cos(-120 * kDegree), h * std::sin(-120 * kDegree), 10 - i * 5.0 / 9.0}, {});
        }
        rig.chute.UpdateFrames();
        EXPECT_NEAR(rig.chute.GetAngle(), c.kept ? -30 * kDegree : 120 * kDegree, 1e-9);
    }
}

TEST(drogue, HangsStraightDownAndTheBodyCarriesItsWholeWeight)
{
    // Laid out level, it swings down and creeps to rest, overdamped by the air.
    drogue_rig rig;
    rig.Run(45.0);
    const qzvector3d pull = rig.Pull();
    const drogue& chute = rig.chute;
    const qzvector3d top = chute.GetPositions()[0];
    for (int32_t i = 1; i < chute.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        const qzvector3d p = chute.GetPositions()[i];
        EXPECT_LT(std::hypot(p.x - top.x, p.y - top.y), 1e-3);
        EXPECT_LT(p.z, chute.GetPositions()[i - 1].z);
        EXPECT_LT(flexbody_Length(chute.GetVelocities()[i]), 1e-3);
    }
    // The ten default masses add up to 0.1 - 45 × 0.00037037 = 0.08333 kg, so the body should
    // carry about 0.8175 N, give or take one per cent.
    const double weight = 9.81 * TotalMass(chute);
    EXPECT_NEAR(pull.z, -weight, 0.01 * weight);
    EXPECT_LT(std::hypot(pull.x, pull.y), 0.01 * weight);
}

TEST(drogue, StreamsDownwindInASteadyWind)
{
    const qzvector3d winds[] = {{10, 0, 0}, {6, 8, 0}, {-8, -6, 0}, {0, -10, 0}};
    for (const qzvector3d& w : winds)
    {
        SCOPED_TRACE(std::to_string(w.x) + " " + std::to_string(w.y));
        drogue_rig rig;
        flexbody_wind wind(w);
        rig.Run(20.0);
        const drogue& chute = rig.chute;
        const qzvector3d spread = flexbody_Subtract(chute.GetPositions()[9], chute.GetPositions()[0]);
        EXPECT_GT(spread.x * w.x + spread.y * w.y, 0.0);
        rig.chute.UpdateFrames();
        const double expected = -std::atan2(w.y, w.x);
        // The difference is wrapped to within half a turn, so angles a full turn apart count as
        // equal. Wind (-8, -6) has a bearing of about -143.1°, and the expected angle is +143.1°.
        EXPECT_NEAR(std::remainder(rig.chute.GetAngle() - expected, 2 * std::numbers::pi), 0.0, 2 * kDegree);
    }
}

TEST(drogue, SendsItsAngleCentresAndFramesInOrder)
{
    drogue_rig rig(drogue_properties{{"NumElements", "3"}, {"TotalLength", "2"}});
    body_messagenames names;
    rig.chute.RegisterMessageNames(names);
    qzmessagepump pump;
    rig.chute.WriteMessages(pump);
    const std::vector<flexbody_record> records = flexbody_Records(pump);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(names.m_Names.GetCount(), 3u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Chute.Angle"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Chute.Centers"));
    EXPECT_TRUE(names.m_Names[2] == qzstring("Chute.Orientations"));
    EXPECT_EQ(records[0].id, static_cast<uint32_t>(rig.chute.GetAngleMessageID()) & 0xFFFFFFu);
    EXPECT_EQ(records[0].type, 2u);
    EXPECT_TRUE(records[0].interpolated);
    ASSERT_EQ(records[0].payload.size(), 8u);
    EXPECT_EQ(records[1].id, static_cast<uint32_t>(rig.chute.GetCentersMessageID()) & 0xFFFFFFu);
    EXPECT_EQ(records[1].type, 9u);
    ASSERT_EQ(records[1].payload.size(), 3u * 24u);
    EXPECT_EQ(records[2].id, static_cast<uint32_t>(rig.chute.GetOrientationsMessageID()) & 0xFFFFFFu);
    EXPECT_EQ(records[2].type, 9u);
    ASSERT_EQ(records[2].payload.size(), 3u * 72u);

    std::vector<double> centres(9);
    std::memcpy(centres.data(), records[1].payload.data(), records[1].payload.size());
    EXPECT_EQ(centres, (std::vector<double>{0, 0, 10, 1, 0, 10, 2, 0, 10}));
    // Straight along the body's x axis: the held element takes the body's axes, the free ones lean their cross axes
    // a tenth towards x; all scaled by the radius.
    std::vector<double> frames(27);
    std::memcpy(frames.data(), records[2].payload.data(), records[2].payload.size());
    const double r0 = 0.3;
    const double r1 = 0.3;
    const double r2 = 0.25; // the taper runs towards EndRadius from element 1 on
    // Nine values per element: the x axis, then the two cross axes. The x axis keeps length 1 and
    // only the cross axes carry the radius. With r2 = 0.3 - 0.1 / 2 = 0.25 the last element's
    // first cross axis is (0.025, 0.25, 0).
    const std::vector<double> expected = {1, 0, 0, 0,        r0, 0, 0,        0, r0, //
                                          1, 0, 0, 0.1 * r1, r1, 0, 0.1 * r1, 0, r1, //
                                          1, 0, 0, 0.1 * r2, r2, 0, 0.1 * r2, 0, r2};
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_NEAR(frames[k], expected[k], 1e-12) << k;
    }
    double angle = 0.0;
    std::memcpy(&angle, records[0].payload.data(), 8);
    EXPECT_EQ(angle, rig.chute.GetAngle());
}

TEST(drogue, WithoutABodyKeepsItsLayoutAndDrawsInWorldAxes)
{
    drogue_rig rig(drogue_properties{{"NumElements", "3"}, {"TotalLength", "2"}, {"FixedPoint", "1 2 3"}},
                   qzmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1}}, false);
    // With no body linked the drogue must not even fall: half a second of steps leaves the three
    // elements exactly where they were laid out.
    rig.Run(0.5);
    const drogue& chute = rig.chute;
    for (int32_t i = 0; i < 3; ++i)
    {
        flexbody_ExpectNear(chute.GetPositions()[i], {1.0 + i, 2, 3}, 0.0);
    }
    // The rig's body is turned a quarter, but it is not linked, so its axes must not show up in
    // the frames.
    rig.chute.UpdateFrames();
    flexbody_ExpectNear(chute.GetFrames()[0], {1, 0, 0}, 0.0);
    flexbody_ExpectNear(chute.GetFrames()[1], {0, 0.3, 0}, 1e-15);
    flexbody_ExpectNear(chute.GetFrames()[2], {0, 0, 0.3}, 1e-15);
    // Frames are stored as three vectors per element, so index 7 is the first cross axis of
    // element 2: radius 0.25 with its lean of a tenth.
    flexbody_ExpectNear(chute.GetFrames()[7], {0.025, 0.25, 0}, 1e-15);
    EXPECT_EQ(chute.GetAngle(), 0.0);
}

TEST(drogue, PlaceMovesEveryElementWithoutTurningIt)
{
    drogue_rig rig(drogue_properties{{"NumElements", "3"}});
    const qzmatrix3d quarter = {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    // The elements stay strung out along x, 2.5 m apart, starting from (0, 0, 10) plus the offset;
    // a turn applied by Place would have laid them along y.
    rig.chute.Place({1, 2, 3}, quarter);
    for (int32_t i = 0; i < 3; ++i)
    {
        flexbody_ExpectNear(rig.chute.GetPositions()[i], {1 + 2.5 * i, 2, 13}, 1e-12);
    }
}

TEST(drogue, LoadsFromADefinitionWithItsBodyLinkedByName)
{
    qztest_logcapture log;
    // FixedLength 0.2 is above zero, which is why two of the six elements are expected to be held.
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][2]>\n>\n"
                        "<[drogue][][drogue]\n<[string8][Name][Chute]>\n<[string8][Body][Fuselage]>\n"
                        "<[int32][NumElements][6]>\n<[float64][FixedLength][0.2]>\n"
                        "<[qzvector3d][FixedPoint][-0.5 0 0]>\n>\n"
                        ">\n>\n",
                        true);
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    const rigidbody* fuselage = run.Find<rigidbody>("Fuselage");
    const drogue* chute = run.Find<drogue>("Chute");
    ASSERT_NE(fuselage, nullptr);
    ASSERT_NE(chute, nullptr);
    EXPECT_EQ(chute->GetBody(), fuselage);
    EXPECT_EQ(chute->GetCount(), 6);
    EXPECT_EQ(chute->GetFixedCount(), 2);
    EXPECT_NE(chute->GetAngleMessageID(), 0);
    EXPECT_NE(chute->GetCentersMessageID(), chute->GetAngleMessageID());
    // Everything falls together; the held elements stay on the body.
    run.Step(0.001, 200);
    // Free fall over 0.2 s is about 0.196 m, so the bound of 0.1 m leaves room for the drogue's
    // drag.
    EXPECT_LT(fuselage->GetPosition().z, -0.1);
    EXPECT_TRUE(std::isfinite(chute->GetPositions()[5].z));
}
