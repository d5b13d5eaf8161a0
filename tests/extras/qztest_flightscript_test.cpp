/*
 * Checks flight scripts against geometry worked out separately. Each test chains manoeuvres onto a
 * start point and a heading in degrees, then samples the script into frames or reads a single
 * frame or key. Positions, speeds, nose directions, yaw rates and the contact flag are compared
 * with closed-form values. Headings count clockwise from +y, so 0 looks along +y and 90 along +x,
 * which is why x goes with the sine and y with the cosine.
 */
#include "core/numerics/qzmatrix3d.h"
#include "support/qztest_flightscript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qztest_flightscript_testing
{
constexpr double kDegrees = std::numbers::pi / 180.0;

// The body's nose axis in the world.
qzvector3d Nose(const qzquaterniond& orientation)
{
    // Get takes row, then column: column 0 of the rotation matrix is the body's x axis expressed
    // in world coordinates.
    const qzmatrix3d m = qzmatrix3d::FromQuaternion(orientation);
    return {m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)};
}

double Speed(const qztest_flightframe& frame)
{
    return std::sqrt(frame.velocity.x * frame.velocity.x + frame.velocity.y * frame.velocity.y +
                     frame.velocity.z * frame.velocity.z);
}
} // namespace qztest_flightscript_testing

using namespace qztest_flightscript_testing;

TEST(qztest_flightscript, LineFollowsTheClosedFormAtItsSpeed)
{
    const double heading = 30.0;
    const qzvector3d start{5.0, -7.0, 50.0};
    const std::vector<qztest_flightframe> frames = qztest_flightscript(start, heading).Line(10.0, 5.0).Sample();
    // 5 s at 60 frames a second is 300 steps, and the frame at time 0 makes 301.
    ASSERT_EQ(frames.size(), 301u);
    for (const qztest_flightframe& frame : frames)
    {
        SCOPED_TRACE(frame.time);
        const double run = 10.0 * frame.time;
        EXPECT_NEAR(frame.position.x, start.x + run * std::sin(heading * kDegrees), 1e-9);
        EXPECT_NEAR(frame.position.y, start.y + run * std::cos(heading * kDegrees), 1e-9);
        EXPECT_NEAR(frame.position.z, start.z, 1e-9);
        EXPECT_NEAR(Speed(frame), 10.0, 1e-9);
        const qzvector3d nose = Nose(frame.orientation);
        EXPECT_NEAR(nose.x, std::sin(heading * kDegrees), 1e-12);
        EXPECT_NEAR(nose.y, std::cos(heading * kDegrees), 1e-12);
    }
}

TEST(qztest_flightscript, LandingTouchesDownExactlyAtThePoint)
{
    qztest_flightscript script({0.0, -300.0, 40.0}, 0.0);
    // The line covers 20 m/s x 2 s = 40 m along +y, so the landing starts from (0, -260, 40).
    script.Line(20.0, 2.0).Landing({10.0, 0.0, 2.0}, 10.0, 15.0);
    const double touchdown = script.GetEndTime();
    // Holds the script for a second past touchdown, so that sampling also yields frames standing
    // on the ground.
    script.Hover(1.0);
    // A frame exactly at touchdown, and frames on either side of it.
    for (const double frameTime : {touchdown / 1200.0, 1.0 / 60.0})
    {
        SCOPED_TRACE(frameTime);
        int contacts = 0;
        for (const qztest_flightframe& frame : script.Sample(frameTime))
        {
            const bool contact = (frame.flags & qztest_flightscript::kGroundContact) != 0;
            // The flag must change exactly at touchdown: a frame before it with contact fails just
            // as a frame after it without.
            EXPECT_EQ(contact, frame.time >= touchdown) << frame.time;
            if (contact)
            {
                ++contacts;
                EXPECT_NEAR(frame.position.z, 2.0, 1e-9);
            }
        }
        EXPECT_GT(contacts, 0);
    }
    const qztest_flightframe landed = script.Frame(touchdown);
    EXPECT_NEAR(landed.position.x, 10.0, 1e-9);
    EXPECT_NEAR(landed.position.y, 0.0, 1e-9);
    EXPECT_NEAR(Nose(landed.orientation).x, std::sin(10.0 * kDegrees), 1e-12);
}

TEST(qztest_flightscript, TurnKeepsItsRadiusAndEndsOnTheNewHeading)
{
    const struct
    {
        double radius, angle;
        qztest_flightscript::side side;
        // Left turns subtract from the starting heading of 90 and right turns add: 90 - 90 = 0, 90
        // + 90 = 180, 90 - 360 = -270 which is 90 again, and 90 + 270 = 360 which is 0.
        double endHeading;
    } cases[] = {
        {50.0, 90.0, qztest_flightscript::side::left, 0.0},
        {50.0, 90.0, qztest_flightscript::side::right, 180.0},
        {120.0, 360.0, qztest_flightscript::side::left, 90.0},
        {8.0, 270.0, qztest_flightscript::side::right, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radius);
        SCOPED_TRACE(c.angle);
        // Eastbound from the origin: the centre lies north for a left turn, south for a right one.
        const double north = c.side == qztest_flightscript::side::left ? c.radius : -c.radius;
        const qztest_flightscript script =
            qztest_flightscript({0.0, 0.0, 30.0}, 90.0).Turn(c.radius, c.angle, c.side, 15.0);
        // Arc length over speed: for 50 m and 90 degrees that is 78.54 m / 15 m/s = 5.236 s.
        EXPECT_NEAR(script.GetEndTime(), c.radius * c.angle * kDegrees / 15.0, 1e-9);
        for (const qztest_flightframe& frame : script.Sample())
        {
            // The distance to the centre may be off by about a tenth of a millimetre, far more
            // than the height, which a level turn leaves alone.
            EXPECT_NEAR(std::hypot(frame.position.x, frame.position.y - north), c.radius, 1.001e-4) << frame.time;
            EXPECT_NEAR(frame.position.z, 30.0, 1e-12);
            EXPECT_NEAR(Speed(frame), 15.0, 1e-2) << frame.time;
        }
        const qzvector3d nose = Nose(script.GetKeys().back().orientation);
        EXPECT_NEAR(nose.x, std::sin(c.endHeading * kDegrees), 1e-9);
        EXPECT_NEAR(nose.y, std::cos(c.endHeading * kDegrees), 1e-9);
    }
}

TEST(qztest_flightscript, PirouetteTurnsOnTheSpotAtTheYawRate)
{
    const qztest_flightscript script = qztest_flightscript({3.0, 4.0, 5.0}, 0.0).Pirouette(90.0, 8.0);
    for (const qztest_flightframe& frame : script.Sample())
    {
        SCOPED_TRACE(frame.time);
        EXPECT_EQ(Speed(frame), 0.0);
        // Clockwise seen from above is negative about z.
        EXPECT_NEAR(frame.angular_rate.z, -std::numbers::pi / 2.0, 1e-9);
        EXPECT_NEAR(frame.angular_rate.x, 0.0, 1e-12);
        EXPECT_NEAR(frame.angular_rate.y, 0.0, 1e-12);
    }
}
