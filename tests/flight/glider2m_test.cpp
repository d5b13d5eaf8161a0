/*
 * Flies the glider model in a flight harness and compares its glide ratio with a drag-polar
 * estimate, once from a free start and once after a throw by the launcher's hand. Both flights
 * settle first, then take position and speed at the two ends of a fixed window. The hand tests
 * build a hand_launch, whose loading, lookups and link must have succeeded before anything is
 * flown. The generator tests run a tool into a temporary folder and compare its output with the
 * files in the data tree.
 */
#include "flight/qzflight_harness.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/hook.h"
#include "physics/bodies/jointhand.h"
#include "physics/bodies/rigidbody.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
const std::string kGlider2mFolder = std::string(QZ_SOURCE_DIR) + "/data/aircraft/glider2m";
const std::string kLauncherFolder = std::string(QZ_SOURCE_DIR) + "/data/objects/launcher";
constexpr double kGliderG = rigidbody::kGravity;

// The generator's figures the polar estimate uses (tools/make_trainer).
constexpr double kGliderMass = 1.0;
constexpr double kGliderWingArea = 0.36;
// Span squared over wing area: 4 / 0.36 is about 11.1.
constexpr double kGliderAspectRatio = 2.0 * 2.0 / 0.36;
constexpr double kGliderCD0 = 0.0183;
constexpr double kGliderSpanEfficiency = 0.95;

// Flown before the measuring window opens, so that the disturbance of the start or the throw has
// time to fade.
constexpr double kGliderSettle = 6.0;  // s
constexpr double kGliderWindow = 14.0; // s

const char* const kGlider2mFiles[] = {"glider2m.qzd", "glider2m.qzc", "glider2m.qzb"};

// The vertical part counts too, because the glide tests turn this speed into kinetic energy.
double GliderSpeed(const rigidbody& body)
{
    const qzvector3d& v = body.GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double Distance(const qzvector3d& a, const qzvector3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The glider in the launcher's hand as the hand-launch aid attaches it: the hand high above the ground (so that the
// glide after the throw has room), the glider placed level with its launch hook on the hand's joint point, the
// joint's hook linked across the models, the launch speed set and the launch not started.
struct hand_launch
{
    // Gives up at the first part that is missing and leaves linked false, so a test must assert
    // loaded, joint and linked before it uses the rest.
    hand_launch()
    {
        loaded = flight.Load(kGlider2mFolder, "glider2m");
        launcher = flight.AddModel(kLauncherFolder, "launcher");
        if (!loaded || launcher == nullptr)
        {
            return;
        }
        joint = qzuniverse_As<jointhand>(launcher->FindComponent(qzstring("HoldModelJoint")));
        launchHook = flight.Find<hook>("LaunchHook");
        if (joint == nullptr || launchHook == nullptr)
        {
            return;
        }
        // The launcher is put at the hand position first; the glider's place below is worked out
        // from that same point.
        launcher->Reset(kHand, {});
        const qzvector3d& hookPoint = launchHook->GetR0();
        const qzvector3d& jointPoint = joint->GetR0();
        // Origin plus hook point must equal hand plus joint point, so the origin is hand + joint -
        // hook. With a joint point 1.5 m up and a hook 0.05 m below the glider's origin, the
        // origin goes to 100 + 1.5 + 0.05 = 101.55 m. The offsets are added unrotated, which holds
        // only while both models stand unturned.
        flight.Place({kHand.x + jointPoint.x - hookPoint.x, kHand.y + jointPoint.y - hookPoint.y,
                      kHand.z + jointPoint.z - hookPoint.z},
                     0.0, 0.0);
        linked = launcher->LinkObjectProperty(qzstring("HoldModelJoint.Hook1"), flight.model, qzstring("LaunchHook"));
        launcher->SetValue(qzstring("HoldModelJoint.SetLaunchSpeed"), kLaunchSpeed);
        launcher->SetValue(qzstring("HoldModelJoint.SetLaunchStarted"), 0.0);
    }

    static constexpr qzvector3d kHand = {0.0, 0.0, 100.0};
    static constexpr double kLaunchSpeed = 10.0;   // m/s
    static constexpr double kLaunchDuration = 0.3; // s, the launcher generator's

    qzflight_harness flight;
    qzmodel* launcher = nullptr;
    jointhand* joint = nullptr;
    hook* launchHook = nullptr;
    bool loaded = false;
    bool linked = false;
};
} // namespace

TEST(glider2m, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("glider2m_generate");
    std::string errors;
    // The quotes keep a path with spaces together as one argument.
    const std::string arguments = "'" + folder.GetPath().string() + "' '" + QZ_SOURCE_DIR + "/data/aircraft' glider2m";
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_TRAINER_PATH, arguments, errors), 0) << errors;
    for (const char* name : kGlider2mFiles)
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(kGlider2mFolder + "/" + name))
            << name;
    }
}

// The ratio flown is distance over height lost, corrected for speed; the ratio expected is lift
// over drag at the speed flown.
TEST(glider2m, GlideAgreesWithThePolarEstimate)
{
    qzflight_harness flight;
    ASSERT_TRUE(flight.Load(kGlider2mFolder, "glider2m"));
    EXPECT_NEAR(flight.model.GetInformation().m_Mass, kGliderMass, 1e-9);
    // Started near the trimmed glide; the window spans about two periods of the slow pitch oscillation.
    flight.Place({0.0, 0.0, 100.0}, -0.04, 10.7, -0.08);
    flight.Fly(kGliderSettle);
    // A copy, since the body moves on during the window.
    const qzvector3d p0 = flight.Body().GetPosition();
    const double v0 = GliderSpeed(flight.Body());
    flight.Fly(kGliderWindow);
    const qzvector3d p1 = flight.Body().GetPosition();
    const double horizontal = std::hypot(p1.x - p0.x, p1.y - p0.y) / kGliderWindow;
    const double v1 = GliderSpeed(flight.Body());
    // Height lost plus the change in kinetic energy expressed as height, so that speed traded for
    // height does not pass for a better or worse glide. Slowing from 11 to 10 m/s adds 21 / 19.62,
    // about 1.07 m, or 0.076 m/s over the 14 s.
    const double sink = ((p0.z - p1.z) + (v0 * v0 - v1 * v1) / (2.0 * kGliderG)) / kGliderWindow;
    // The sink is a divisor below, and a glider without thrust that gains energy would make the
    // ratio meaningless.
    ASSERT_GT(sink, 0.0);
    const double v = std::hypot(horizontal, sink);
    // Density at the mean height of the window.
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.5 * (p0.z + p1.z)});
    // Lift is taken equal to weight, which is close at a shallow glide angle. At 10 m/s and 1.2
    // kg/m³ cl is about 0.454, cd 0.0183 + 0.0062 = 0.0245, and the ratio about 18.5.
    const double cl = 2.0 * kGliderMass * kGliderG / (rho * v * v * kGliderWingArea);
    const double cd = kGliderCD0 + cl * cl / (3.14159265358979 * kGliderSpanEfficiency * kGliderAspectRatio);
    const double ratio = horizontal / sink;
    std::printf("glide: V %.3f m/s, ratio %.3f (polar %.3f), sink %.3f m/s\n", v, ratio, cl / cd, sink);
    EXPECT_NEAR(ratio, cl / cd, 0.1 * cl / cd);
}

TEST(glider2m, HeldInTheHandItsHookStaysAtTheHandPoint)
{
    hand_launch launch;
    ASSERT_TRUE(launch.loaded);
    ASSERT_NE(launch.joint, nullptr);
    ASSERT_TRUE(launch.linked);
    EXPECT_EQ(launch.joint->GetHook1(), launch.launchHook);
    double farthest = 0.0;
    // Five seconds, with the gap sampled after every frame, so a brief excursion counts as much as
    // a lasting one.
    for (int i = 0; i < 5 * 60; ++i)
    {
        launch.flight.Frame(1.0 / 60.0);
        farthest = std::max(farthest, Distance(launch.launchHook->GetPosition(), launch.joint->GetHeldPoint()));
    }
    std::printf("held: hook at most %.4f m from the hand point\n", farthest);
    EXPECT_LT(farthest, 0.01);
    EXPECT_EQ(launch.joint->GetHook1(), launch.launchHook);
}

TEST(glider2m, ThrownItLeavesTheHandAtTheLaunchSpeedAndGlides)
{
    hand_launch launch;
    ASSERT_TRUE(launch.loaded);
    ASSERT_NE(launch.joint, nullptr);
    ASSERT_TRUE(launch.linked);
    // Lets the glider come to rest in the hand, so that the travel is measured from a settled
    // hook.
    launch.flight.Fly(1.0);
    const qzvector3d start = launch.launchHook->GetPosition();
    launch.launcher->SetValue(qzstring("HoldModelJoint.SetLaunchStarted"), 1.0);
    // Millisecond frames, so the moment of release is seen to within a centimetre of flight.
    int releases = 0;
    qzvector3d releasePoint;
    qzvector3d releaseVelocity;
    for (int i = 0; i < 1000; ++i)
    {
        // Read before the frame is stepped: a release is the change from a hook to none across one
        // frame.
        const bool held = launch.joint->GetHook1() != nullptr;
        launch.flight.Frame(0.001);
        if (held && launch.joint->GetHook1() == nullptr)
        {
            ++releases;
            releasePoint = launch.launchHook->GetPosition();
            releaseVelocity = launch.flight.Body().GetVelocity();
        }
    }
    // Exactly one release also means that the point and velocity above were filled in, and that
    // the hand did not catch the glider and let go again.
    ASSERT_EQ(releases, 1);
    const double travel = releasePoint.x - start.x; // along the hand's x axis, level
    // Uniform acceleration from rest covers half of top speed times duration: 0.5 * 10 * 0.3 = 1.5
    // m, with 0.075 m allowed either way.
    const double expectedTravel = 0.5 * hand_launch::kLaunchSpeed * hand_launch::kLaunchDuration;
    std::printf("thrown: %.3f m/s after %.3f m\n", releaseVelocity.x, travel);
    EXPECT_NEAR(releaseVelocity.x, hand_launch::kLaunchSpeed, 0.05 * hand_launch::kLaunchSpeed);
    EXPECT_NEAR(travel, expectedTravel, 0.05 * expectedTravel);

    // Free, trimmed, it settles into its glide.
    qzflight_harness& flight = launch.flight;
    flight.Fly(kGliderSettle);
    const qzvector3d p0 = flight.Body().GetPosition();
    const double v0 = GliderSpeed(flight.Body());
    flight.Fly(kGliderWindow);
    const qzvector3d p1 = flight.Body().GetPosition();
    const double horizontal = std::hypot(p1.x - p0.x, p1.y - p0.y) / kGliderWindow;
    const double v1 = GliderSpeed(flight.Body());
    // Energy-corrected as in the free glide, which matters here because the glider leaves the hand
    // at a speed that need not be its trimmed one.
    const double sink = ((p0.z - p1.z) + (v0 * v0 - v1 * v1) / (2.0 * kGliderG)) / kGliderWindow;
    ASSERT_GT(sink, 0.0);
    const double v = std::hypot(horizontal, sink);
    const double rho = qzatmosphere_GetDensity({0.0, 0.0, 0.5 * (p0.z + p1.z)});
    const double cl = 2.0 * kGliderMass * kGliderG / (rho * v * v * kGliderWingArea);
    const double cd = kGliderCD0 + cl * cl / (3.14159265358979 * kGliderSpanEfficiency * kGliderAspectRatio);
    std::printf("glide after the throw: ratio %.3f (polar %.3f)\n", horizontal / sink, cl / cd);
    EXPECT_NEAR(horizontal / sink, cl / cd, 0.1 * cl / cd);
    // After the whole flight the hand must still be empty.
    EXPECT_EQ(launch.joint->GetHook1(), nullptr);
}

// The tool writes into subfolders laid out like data/objects, so one relative name finds both
// copies of a file.
TEST(launcher, GeneratorReproducesTheCommittedFiles)
{
    qztest_tempfolder folder("launcher_generate");
    std::string errors;
    ASSERT_EQ(folder.RunProgram(QZ_MAKE_LAUNCH_AIDS_PATH, "'" + folder.GetPath().string() + "'", errors), 0) << errors;
    const std::string objects = std::string(QZ_SOURCE_DIR) + "/data/objects/";
    for (const char* base :
         {"launcher/launcher", "rope/rope", "winch/winch", "winch_large/winch_large", "winch/pulley"})
    {
        // Five models with three files apiece, 15 comparisons; a mismatch is reported by name and
        // the loop goes on.
        for (const char* extension : {".qzd", ".qzc", ".qzb"})
        {
            const std::string name = std::string(base) + extension;
            EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(objects + name)) << name;
        }
    }
    // The rope texture beside each model that draws a rope, the block texture beside each that draws blocks.
    for (const char* name : {"rope/rope.bmp", "winch/rope.bmp", "winch_large/rope.bmp", "launcher/block.bmp",
                             "rope/block.bmp", "winch/block.bmp", "winch_large/block.bmp"})
    {
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read(objects + name)) << name;
    }
}
