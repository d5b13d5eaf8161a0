/*
 * Checks the airflow vector that a yawstring computes at its point on a body and publishes as a
 * message. RigYawString sets up a string, Compute refreshes its direction in world axes, and
 * Publish writes it to a pump and reads back the vector, which is in body axes. The tests follow
 * that path at rest, in sideslip, in wind, between two frames and without a body. The last ones
 * cover scaling, loading from a definition and the registered properties.
 */
#include "physics/aero/aircraft.h"
#include "physics/aero/qzaeroflow_testing.h"
#include "physics/aero/yawstring.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmessagepump_interpolate.h"
#include "physics/model/qzmodel_run_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr double kYawStringPi = std::numbers::pi;

void ExpectYawStringVector(const qzvector3d& v, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// The one record a yaw string writes: its header checked, its vector returned.
qzvector3d ReadDirection(const qzmessagepump& pump, uint32_t id)
{
    // A value no test expects, so a pump without a record cannot pass for one that holds a zero
    // flow.
    qzvector3d v = {-99.0, -99.0, -99.0};
    int records = 0;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            ++records;
            EXPECT_EQ(record.GetID(), id);
            EXPECT_EQ(record.GetType(), static_cast<uint32_t>(qzmessagepump::ValueType::Vector3));
            EXPECT_TRUE(record.IsInterpolated());
            EXPECT_FALSE(record.IsLocalOnly());
            // Three doubles of 8 bytes, which is what the memcpy below relies on to fill v
            // exactly.
            EXPECT_EQ(record.size, 24u);
            std::memcpy(&v, pump.GetData() + record.GetPayloadOffset(), sizeof(v));
        });
    EXPECT_EQ(records, 1);
    return v;
}

qzvector3d Publish(yawstring& string)
{
    // A new pump for each call keeps the record count in ReadDirection at one.
    qzmessagepump pump;
    string.WriteMessages(pump);
    return ReadDirection(pump, string.GetMessageID());
}

void RigYawString(yawstring& string, rigidbody& body, const qzvector3d& r0)
{
    string.SetName(qzstring::ConstructFromChars(3, "Yaw"));
    string.SetBody(&body);
    string.SetR0(r0);
    string.Initialise();
    // Registration gives the string its message ID, and ReadDirection compares the record's ID
    // with it. The name is set earlier because the message is named after it, as in
    // "Yaw.Direction".
    body_messagenames names;
    string.RegisterMessageNames(names);
}
} // namespace

TEST(yawstring, PointsAlongTheBodyUntilItsFirstCompute)
{
    const qzmatrix3d turned = qzmatrix3d::FromAxisAngle(0.7, {0.6, 0.0, 0.8});
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 10.0}, {}, {}, turned);
    yawstring string;
    RigYawString(string, body, {0.0, 0.0, 10.0});
    ExpectYawStringVector(string.GetDirection(), body.GetAxisX(), 0.0);
    // The same direction as above, now in body axes: the body's own x axis reads (1, 0, 0) however
    // the body is turned.
    ExpectYawStringVector(Publish(string), {1.0, 0.0, 0.0}, 1e-15);
    // At rest in still air there is no flow at all.
    string.Compute(0.0);
    ExpectYawStringVector(string.GetDirection(), {}, 0.0);
    ExpectYawStringVector(Publish(string), {}, 0.0);
}

TEST(yawstring, ShowsTheSideslipOfAYawedBody)
{
    const double yaw = 10.0 * kYawStringPi / 180.0;
    rigidbody body;
    aero_PlaceBody(body, {}, {25.0, 0.0, 0.0}, {}, qzmatrix3d::FromAxisAngle(yaw, {0.0, 0.0, 1.0}));
    yawstring string;
    RigYawString(string, body, {});
    string.Compute(0.0);
    const qzvector3d d = Publish(string);
    // The body is turned by +10° while it still moves along world x, so in its own axes the flow
    // lies at −10°: 25 · (cos 10°, −sin 10°, 0) ≈ (24.62, −4.34, 0).
    EXPECT_NEAR(std::atan2(d.y, d.x), -yaw, 1e-9);
    EXPECT_NEAR(d.z, 0.0, 1e-12);
    EXPECT_NEAR(std::sqrt(qzbodymath_Dot(d, d)), 25.0, 1e-12); // not normalised
}

TEST(yawstring, TakesTheFlowAtItsPointThroughTheWind)
{
    rigidbody body;
    aero_PlaceBody(body, {0.0, 0.0, 100.0}, {10.0, 0.0, 0.0}, {0.0, 0.0, 2.0});
    aircraft air;
    yawstring string;
    // The wind query below carries the object ID of this aircraft.
    string.SetAirData(&air);
    RigYawString(string, body, {1.0, 0.0, 100.0}); // a metre ahead of the centre
    aero_wind wind({3.0, -1.0, 0.5});
    const aero_load load = aero_Compute(body, string, 4.0);
    // v + ω × r − w = (10, 0, 0) + (0, 2, 0) − (3, −1, 0.5)
    ExpectYawStringVector(string.GetDirection(), {7.0, 3.0, -0.5}, 1e-12);
    ExpectYawStringVector(load.force, {}, 0.0); // a string pushes nothing
    ExpectYawStringVector(load.torque, {}, 0.0);
    // One query, made at the string's own point and not at the body's centre.
    ASSERT_EQ(wind.m_Positions.size(), 1u);
    ExpectYawStringVector(wind.m_Positions[0], {1.0, 0.0, 100.0}, 1e-12);
    EXPECT_EQ(wind.m_Flags, 0u);
    EXPECT_EQ(wind.m_ObjectID, air.GetObjectID());
    EXPECT_EQ(wind.m_Tolerance, 0.001);
}

TEST(yawstring, ItsMessageIsBlendedBetweenTwoFrames)
{
    rigidbody body;
    aero_PlaceBody(body, {}, {10.0, 0.0, 0.0});
    yawstring string;
    RigYawString(string, body, {});
    string.Compute(0.0);
    qzmessagepump earlier;
    string.WriteMessages(earlier);
    // Changes the flow between the two frames. The body is not turned, so world and body axes
    // agree and the messages hold the velocities as given.
    body.SetVelocity({10.0, 4.0, -2.0}, {});
    string.Compute(0.01);
    qzmessagepump later;
    string.WriteMessages(later);
    // The result replaces the contents of later: earlier + 0.25 · (later − earlier) gives y = 0.25
    // · 4 = 1 and z = 0.25 · (−2) = −0.5.
    qzmessagepump_Interpolate(later, 0.25, earlier, 0.01);
    ExpectYawStringVector(ReadDirection(later, string.GetMessageID()), {10.0, 1.0, -0.5}, 1e-12);
}

TEST(yawstring, WithoutABodySendsNoFlowAndSaysSoOnce)
{
    yawstring string;
    string.SetName(qzstring::ConstructFromChars(3, "Yaw"));
    qztest_logcapture log;
    string.Initialise();
    string.Compute(0.0);
    body_messagenames names;
    string.RegisterMessageNames(names);
    // A record is still written without a body. It holds zeros, not the −99 that ReadDirection
    // starts from.
    ExpectYawStringVector(Publish(string), {}, 0.0);
    EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
    EXPECT_EQ(log.Count("WARNING: yawstring 'Yaw' has no Body; it shows no airflow\n"), 1) << log.GetText();
}

TEST(yawstring, ScalesItsPointByLength)
{
    yawstring string;
    string.SetR0({1.0, -2.0, 0.5});
    // R0 is a length, so it follows the first factor only; the 7.0 must not reach it.
    string.ApplyScale(2.0, 7.0);
    ExpectYawStringVector(string.GetR0(), {2.0, -4.0, 1.0}, 0.0);
}

TEST(yawstring, LoadsFromADefinitionAndNamesItsMessage)
{
    qztest_logcapture log;
    qzmodel_testrun run("<[file][][]\n<[section][dynamics][]\n"
                        "<[rigidbody][][rigidbody]\n<[string8][Name][Fuselage]>\n<[float64][Mass][1.5]>\n>\n"
                        "<[yawstring][][yawstring]\n<[string8][Name][Yaw]>\n<[string8][Body][Fuselage]>\n"
                        "<[qzvector3d][R0][0.4 0 0.1]>\n<[float64][Cdx][0.3]>\n>\n"
                        ">\n>\n",
                        true);
    ASSERT_TRUE(run.IsRead());
    EXPECT_EQ(log.Count("WARNING"), 0) << log.GetText();
    const yawstring* string = run.Find<yawstring>("Yaw");
    ASSERT_NE(string, nullptr);
    // The definition names the body by text, and loading must turn that into a pointer to the very
    // object in the model.
    EXPECT_EQ(string->GetBody(), run.Find<rigidbody>("Fuselage"));
    const uint32_t id = string->GetMessageID();
    EXPECT_EQ(id, static_cast<uint32_t>(run.model.GetMessageID(qzstring::ConstructFromChars(64, "Yaw.Direction"))));
    // The comparison above would also hold if both IDs were zero, so the number in the low 16 bits
    // is checked separately.
    EXPECT_NE(id & 0xFFFFu, 0u);
}

TEST(yawstring, RegistersItsPropertiesWithTheirFlags)
{
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"R0", 0x10}, {"X0", 0x0},  {"Y0", 0x0},  {"Z0", 0x0},  {"Body", 0x810000},
        {"Cdx", 0x7}, {"Cdy", 0x7}, {"Cdz", 0x7}, {"Cly", 0x7}, {"Clz", 0x7}};
    EXPECT_EQ(aero_Registration(qztype::Get<yawstring>()), expected);
    yawstring string;
    // The direction is worked out anew by Compute, so the string gives the integrator nothing to
    // carry.
    EXPECT_EQ(string.GetContinuousStateCount(), 0);
    EXPECT_EQ(string.GetDiscreteStateSize(), 0);
}
