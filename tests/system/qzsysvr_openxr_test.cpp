/*
 * Runs a headset back end against a scripted platform, so the test sets poses, controller states,
 * events and failures itself and needs no headset. Typically it changes the script, starts the
 * back end, calls BeginFrame, and then reads poses, eye windows or device records made from that
 * frame; what reached the platform shows in the script's call list, and failures show in the log.
 * Other tests call static conversion functions directly. Tests that set the current renderer or an
 * environment variable put it back at the end, because that state belongs to the whole process.
 */
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "support/qztest_xrplatform.h"
#include "system/qzsysvr_openxr.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// A back end over a scripted platform, started, with a session running after its first BeginFrame.
struct xrrig
{
    // Pass false to change the script before Start runs, as the tests of failing starts do, or to
    // keep a back end that was not started.
    explicit xrrig(bool start = true)
    {
        if (start)
        {
            started = backend.Start();
        }
    }

    // Declared before backend, whose initialiser uses it. The platform shares it, so a change made
    // through the rig after Start is seen by the back end's later calls.
    std::shared_ptr<qztest_xrscript> script = std::make_shared<qztest_xrscript>();
    qzsysvr_openxr backend{0, std::make_unique<qztest_xrplatform>(script)};
    bool started = false;
};

// A rotation about the runtime's vertical (y) axis as a quaternion (x, y, z, w).
void XrYaw(double angle, double (&quaternion)[4])
{
    // A quaternion holds half the angle: 30° gives (0, 0.2588, 0, 0.9659). Positive angles turn to
    // the left, since the runtime's y points up.
    quaternion[0] = 0.0;
    quaternion[1] = std::sin(angle / 2.0);
    quaternion[2] = 0.0;
    quaternion[3] = std::cos(angle / 2.0);
}

// Gives +1 for a proper rotation and -1 for a mirrored one, which the products of the rows alone
// can't tell apart.
double XrDeterminant(const double (&m)[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

TEST(qzsysvr_openxr, RuntimeOrientationsMapToProperRotations)
{
    std::mt19937 random(306);
    std::normal_distribution<double> normal;
    for (int32_t i = 0; i < 200; ++i)
    {
        // Four random values don't make a unit quaternion, so the checks below hold only if
        // MapOrientation takes the length out. The fixed seed repeats the same 200 inputs on each
        // run.
        const double quaternion[4] = {normal(random), normal(random), normal(random), normal(random)};
        double rows[3][3];
        qzsysvr_openxr::MapOrientation(quaternion, rows);
        for (int32_t a = 0; a < 3; ++a)
        {
            for (int32_t b = 0; b < 3; ++b)
            {
                const double dot = rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2];
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12);
            }
        }
        EXPECT_NEAR(XrDeterminant(rows), 1.0, 1e-12);
    }
    // The runtime's identity looks along its −z, which is the system's forward.
    double rows[3][3];
    qzsysvr_openxr::MapOrientation({0.0, 0.0, 0.0, 1.0}, rows);
    EXPECT_EQ(rows[0][0], 1.0);
    EXPECT_EQ(rows[1][1], 1.0);
    EXPECT_EQ(rows[2][2], 1.0);
    // Not a rotation at all: the identity.
    qzsysvr_openxr::MapOrientation({std::nan(""), 0.0, 0.0, 0.0}, rows);
    EXPECT_EQ(rows[0][0], 1.0);
    // The runtime has x right, y up and -z forward; the system has x forward, y left and z up. So
    // (x, y, z) becomes (-z, -x, y), and (1, 2, 3) becomes (-3, -1, 2).
    double system[3];
    qzsysvr_openxr::MapPosition({1.0, 2.0, 3.0}, system);
    EXPECT_EQ(system[0], -3.0);
    EXPECT_EQ(system[1], -1.0);
    EXPECT_EQ(system[2], 2.0);
}

TEST(qzsysvr_openxr, HeadIsTheEyesMeanAndEyeWindowsAreTheViewTangents)
{
    xrrig rig;
    ASSERT_TRUE(rig.started);
    // A head 1.6 m up, turned 30° to the left, its eyes 64 mm apart along its own right axis.
    const double yaw = 0.5235987755982988;
    const double head[3] = {0.1, 1.6, -0.2};
    const double right[3] = {std::cos(yaw), 0.0, -std::sin(yaw)};
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        qzplatform_xr_view& view = rig.script->views[eye];
        const double side = eye == 0 ? -0.032 : 0.032;
        for (int32_t k = 0; k < 3; ++k)
        {
            view.position[k] = head[k] + side * right[k];
        }
        XrYaw(yaw, view.orientation);
        view.angle_left = eye == 0 ? -0.9 : -0.7;
        view.angle_right = eye == 0 ? 0.7 : 0.9;
        view.angle_up = 0.8;
        view.angle_down = -0.85;
    }
    rig.backend.BeginFrame(1.0, 0.011);
    qzsysvr_pose pose;
    rig.backend.GetHeadPose(pose);
    // The two eye offsets cancel in the mean, which leaves the head (0.1, 1.6, -0.2), carried over
    // to (0.2, -0.1, 1.6).
    EXPECT_NEAR(pose.position[0], 0.2, 1e-12);
    EXPECT_NEAR(pose.position[1], -0.1, 1e-12);
    EXPECT_NEAR(pose.position[2], 1.6, 1e-12);
    // Row 0 of the rotation is the forward axis, here (cos yaw, sin yaw, 0), so atan2 gives the
    // yaw back.
    EXPECT_NEAR(std::atan2(pose.rotation[0][1], pose.rotation[0][0]), yaw, 1e-12);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        rig.backend.GetEyePose(eye, pose);
        EXPECT_NEAR(pose.position[0], 0.0, 1e-12);
        // Eye poses are relative to the head. The left eye's offset in the system's axes is
        // (-0.016, 0.0277, 0); turning it back by the 30° yaw leaves (0, 0.032, 0), positive
        // because y points left.
        EXPECT_NEAR(pose.position[1], eye == 0 ? 0.032 : -0.032, 1e-12);
        EXPECT_NEAR(pose.position[2], 0.0, 1e-12);
        double left = 0.0;
        double rightTangent = 0.0;
        double bottom = 0.0;
        double top = 0.0;
        rig.backend.GetEyeWindow(eye, left, rightTangent, bottom, top);
        const qzplatform_xr_view& view = rig.script->views[eye];
        EXPECT_DOUBLE_EQ(left, std::tan(view.angle_left));
        EXPECT_DOUBLE_EQ(rightTangent, std::tan(view.angle_right));
        EXPECT_DOUBLE_EQ(bottom, std::tan(view.angle_down));
        EXPECT_DOUBLE_EQ(top, std::tan(view.angle_up));
        // A projection made from them gives them back.
        const double nearDistance = 0.1;
        // glm indexes columns first. For tangents L and R, p[0][0] is 2 / (R - L) and p[2][0] is
        // (R + L) / (R - L), as the near distance cancels out. So (p[2][0] - 1) / p[0][0] gives L,
        // and with + 1 it gives R; the vertical pair works the same way.
        const glm::dmat4 p = glm::frustum(left * nearDistance, rightTangent * nearDistance, bottom * nearDistance,
                                          top * nearDistance, nearDistance, 1000.0);
        EXPECT_NEAR((p[2][0] - 1.0) / p[0][0], left, 1e-12);
        EXPECT_NEAR((p[2][0] + 1.0) / p[0][0], rightTangent, 1e-12);
        EXPECT_NEAR((p[2][1] - 1.0) / p[1][1], bottom, 1e-12);
        EXPECT_NEAR((p[2][1] + 1.0) / p[1][1], top, 1e-12);
    }
}

TEST(qzsysvr_openxr, StartLogsTheSystemAndTargetsFollowTheScale)
{
    qztest_nullrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    // Created before the rig, because the lines looked for are written inside Start, which the
    // rig's constructor calls.
    const qztest_logcapture log;
    xrrig rig;
    ASSERT_TRUE(rig.started);
    EXPECT_NE(log.GetText().find("trying to initialize OpenXR..."), std::string::npos);
    EXPECT_NE(log.GetText().find("openxr:  name='scripted headset'  serial=''  recommendedrendertargetsize=1852x2056"),
              std::string::npos);
    qzsysvr_eyetargetlist targets;
    EXPECT_TRUE(rig.backend.CreateEyeTargets(nullptr, 1.4, 0, targets));
    ASSERT_EQ(targets.size(), 2u);
    for (const std::unique_ptr<qzsysvr_eyetarget>& target : targets)
    {
        // Sizes are cut, not rounded: 1852 * 1.4 = 2592.8 gives 2592, and 2056 * 1.4 = 2878.4
        // gives 2878.
        EXPECT_EQ(target->width, 2592);
        EXPECT_EQ(target->height, 2878);
    }
    EXPECT_EQ(targets[0]->id, 0);
    EXPECT_EQ(targets[1]->id, 1);
    qzrenderer::SetCurrent(nullptr);
}

TEST(qzsysvr_openxr, StartFailuresAreLoggedByCause)
{
    struct xrstartcase
    {
        int32_t instance;
        int32_t system;
        const char* line;
    };

    // The first two cases fail at the instance and the third at the system, after the instance has
    // succeeded. A runtime that isn't installed has its own line; the other failures show the
    // result code.
    const xrstartcase cases[] = {
        {qzplatform_xr::kRuntimeUnavailable, 0, "vr runtime not installed."},
        {qzplatform_xr::kRuntimeFailure, 0, "unable to init VR runtime: XR_RESULT_-2"},
        {0, -35, "unable to init VR runtime: XR_RESULT_-35"},
    };
    for (const xrstartcase& c : cases)
    {
        SCOPED_TRACE(c.line);
        const qztest_logcapture log;
        xrrig rig(false);
        rig.script->instance_result = c.instance;
        rig.script->system_result = c.system;
        EXPECT_FALSE(rig.backend.Start());
        EXPECT_NE(log.GetText().find(c.line), std::string::npos) << log.GetText();
    }
}

TEST(qzsysvr_openxr, ControllerStatesBecomeHandRecords)
{
    struct xrhandcase
    {
        const char* what;
        int32_t hand;
        qzplatform_xr_hand left;
        qzplatform_xr_hand right;
        uint32_t buttons;
    };

    const auto held = [](auto change)
    {
        qzplatform_xr_hand hand;
        hand.profile = qzstring_u8("/interaction_profiles/khr/simple_controller");
        hand.grip_valid = true;
        change(hand);
        return hand;
    };
    const qzplatform_xr_hand idle = held([](qzplatform_xr_hand&) {});
    // Hand 0 is the left record and hand 1 the right. Some buttons cross over: the right A shows
    // up in the left record and the left X in the right one, while the left menu button stays in
    // the left. Stick and trigger have to go past 0.8 and 0.5; exactly at the limit sets no bit.
    const xrhandcase cases[] = {
        {"right A reaches both", 0, idle, held([](qzplatform_xr_hand& h) { h.button_a = true; }), 0x100},
        {"right B", 1, idle, held([](qzplatform_xr_hand& h) { h.button_b = true; }), 0x200},
        {"left X is menu", 1, held([](qzplatform_xr_hand& h) { h.button_a = true; }), idle, 0x80},
        {"left Y", 0, held([](qzplatform_xr_hand& h) { h.button_b = true; }), idle, 0x4000},
        {"left menu on the left only", 1, held([](qzplatform_xr_hand& h) { h.menu = true; }), idle, 0},
        {"left menu", 0, held([](qzplatform_xr_hand& h) { h.menu = true; }), idle, 0x80},
        {"stick clicks", 0, held([](qzplatform_xr_hand& h) { h.stick_click = true; }),
         held([](qzplatform_xr_hand& h) { h.stick_click = true; }), 0x60},
        {"left squeeze click", 0, held([](qzplatform_xr_hand& h) { h.squeeze_click = true; }), idle, 0x8},
        {"right squeeze click", 1, idle, held([](qzplatform_xr_hand& h) { h.squeeze_click = true; }), 0x10},
        {"trackpad touched", 1, idle, held([](qzplatform_xr_hand& h) { h.trackpad_touched = true; }), 0x80000},
        {"stick left and up", 0, held([](qzplatform_xr_hand& h) { h.stick_x = -0.81, h.stick_y = 0.81; }), idle,
         0x400 | 0x1000},
        {"stick right and down", 1, idle, held([](qzplatform_xr_hand& h) { h.stick_x = 0.81, h.stick_y = -0.81; }),
         0x800 | 0x2000},
        {"stick at the threshold", 0, held([](qzplatform_xr_hand& h) { h.stick_x = 0.8, h.stick_y = -0.8; }), idle, 0},
        {"left trigger", 0, held([](qzplatform_xr_hand& h) { h.trigger = 0.51; }), idle, 0x2},
        {"right trigger", 1, idle, held([](qzplatform_xr_hand& h) { h.trigger = 0.51; }), 0x4},
        {"trigger at half", 1, idle, held([](qzplatform_xr_hand& h) { h.trigger = 0.5; }), 0},
    };
    for (const xrhandcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qzplatform_xr_hand hands[2] = {c.left, c.right};
        qzsysvr_device record;
        qzsysvr_openxr::FillHand(c.hand, hands, 0.011, record);
        // Comparing the whole mask also catches a bit that is set without being asked for.
        EXPECT_EQ(record.buttons, c.buttons);
        EXPECT_EQ(record.id, 1000u + uint32_t(c.hand));
        EXPECT_EQ(record.left_hand, c.hand == 0 ? 1 : 0);
    }
}

TEST(qzsysvr_openxr, TrackedWhileTheGripIsValidAndAnInvalidGripKeepsTheRecord)
{
    xrrig rig;
    ASSERT_TRUE(rig.started);
    const qztest_logcapture log;
    qzplatform_xr_hand& left = rig.script->hands[0];
    left.profile = qzstring_u8("/interaction_profiles/khr/simple_controller");
    left.grip_valid = true;
    left.position[1] = 1.0;
    std::vector<qzsysvr_device> devices;
    rig.backend.BeginFrame(1.0, 0.011);
    ASSERT_TRUE(rig.backend.UpdateDevices(devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, 1000u);
    EXPECT_NE(log.GetText().find("device 1000 attached.  name='/interaction_profiles/khr/simple_controller'  "
                                 "sname='/user/hand/left'"),
              std::string::npos);
    // The runtime's y is the system's height, z. It is raised from 1 to 2 while the grip is
    // invalid, so an equal height shows that the old pose was kept.
    const double height = devices[0].pose.position[2];
    left.grip_valid = false;
    left.position[1] = 2.0;
    rig.backend.BeginFrame(1.1, 0.011);
    ASSERT_TRUE(rig.backend.UpdateDevices(devices));
    EXPECT_EQ(devices[0].pose.position[2], height);
    // An empty profile, not an invalid grip, is what detaches the device; with no hand left
    // UpdateDevices returns false.
    left.profile = qzstring_u8();
    rig.backend.BeginFrame(1.2, 0.011);
    EXPECT_FALSE(rig.backend.UpdateDevices(devices));
    EXPECT_NE(log.GetText().find("device 1000 detached"), std::string::npos);
}

TEST(qzsysvr_openxr, FingerValuesStayWithinTheirRangeOnLongFrames)
{
    qzplatform_xr_hand hands[2];
    qzsysvr_device record;
    record.index_curl = 0.3;
    record.thumb_down = 0.7;
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        // The record carries the finger values from one call to the next, starting partway. These
        // two patterns go through all four touched and untouched pairs within six frames, so a
        // step that isn't held inside 0..1 has many chances to show.
        hands[0].trigger_touched = frame % 2 == 0;
        hands[0].thumb_touched = frame % 3 == 0;
        qzsysvr_openxr::FillHand(0, hands, 0.05, record);
        EXPECT_GE(record.index_curl, 0.0);
        EXPECT_LE(record.index_curl, 1.0);
        EXPECT_GE(record.thumb_down, 0.0);
        EXPECT_LE(record.thumb_down, 1.0);
    }
}

TEST(qzsysvr_openxr, VibrationBecomesAPulseAboveOnePercent)
{
    // Above 0.01 the length is vibration * 2500, cut to a whole number: 0.4 gives 1000, and 0.011
    // gives 27.5, cut to 27. Exactly 0.01 gives no pulse.
    const std::pair<double, int32_t> cases[] = {{0.4, 1000}, {0.01, 0}, {0.011, 27}, {1.0, 2500}, {0.0, 0}};
    for (const auto& [vibration, microseconds] : cases)
    {
        EXPECT_EQ(qzsysvr_openxr::GetVibrationMicroseconds(vibration), microseconds) << vibration;
    }
    xrrig rig;
    // One device should pulse: 1000 is the left hand at 0.4, 1001 sits exactly at the limit, and 7
    // is not a hand's id, however strong its vibration.
    std::vector<qzsysvr_device> devices(3);
    devices[0].id = 1000;
    devices[0].vibration = 0.4;
    devices[1].id = 1001;
    devices[1].vibration = 0.01;
    devices[2].id = 7;
    devices[2].vibration = 1.0;
    rig.backend.Vibrate(devices);
    const std::vector<std::string>& calls = rig.script->calls;
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("ApplyHaptics", 0) == 0; }),
              1);
    // The call names hand 0, then 1000 microseconds as 1000000 nanoseconds, then the strength.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ApplyHaptics 0 1000000 0.400000"), calls.end());
}

TEST(qzsysvr_openxr, ExtensionListsSplitAtEverySpace)
{
    {
        const qztest_logcapture log;
        qzlist<qzstring_u8> names;
        qzsysvr_openxr::SplitExtensions("openxr required instance extensions:", "a b  c", names);
        // Two spaces in a row give an empty name between them, so four names come back and not
        // three.
        ASSERT_EQ(names.GetCount(), 4u);
        EXPECT_TRUE(names[0] == qzstring_u8("a"));
        EXPECT_TRUE(names[1] == qzstring_u8("b"));
        EXPECT_EQ(names[2].GetLength(), 0u);
        EXPECT_TRUE(names[3] == qzstring_u8("c"));
        EXPECT_NE(log.GetText().find("openxr required instance extensions:  'a'  'b'  ''  'c'\n"), std::string::npos)
            << log.GetText();
    }
    {
        const qztest_logcapture log;
        xrrig unstarted(false);
        EXPECT_EQ(unstarted.backend.GetVulkanInstanceExtensions().GetCount(), 0u);
        EXPECT_EQ(unstarted.backend.GetVulkanDeviceExtensions().GetCount(), 0u);
        EXPECT_EQ(log.GetText().find("openxr"), std::string::npos);
    }
    xrrig rig;
    EXPECT_EQ(rig.backend.GetVulkanInstanceExtensions().GetCount(), 2u);
    EXPECT_EQ(rig.backend.GetVulkanDeviceExtensions().GetCount(), 1u);
}

TEST(qzsysvr_openxr, TheRenderersExtensionSourceAsksTheBackEndStartedLastWhileItLives)
{
    qzlist<qzstring_u8> names;
    {
        xrrig first;
        xrrig unstarted(false);
        xrrig failed(false);
        failed.script->system_result = qzplatform_xr::kRuntimeFailure;
        EXPECT_FALSE(failed.backend.Start());
        // Set after Start and still returned, so the list is fetched when asked for and not stored
        // at start. The rig named failed called Start later than first, but without success, so it
        // doesn't take over.
        first.script->instance_extensions = "VK_KHR_first";
        qzsysvr_openxr::GetStartedVulkanInstanceExtensions(names);
        ASSERT_EQ(names.GetCount(), 1u);
        EXPECT_TRUE(names[0] == qzstring_u8("VK_KHR_first"));
        {
            xrrig second;
            second.script->device_extensions = "VK_KHR_x VK_KHR_y";
            qzsysvr_openxr::GetStartedVulkanDeviceExtensions(names);
            EXPECT_EQ(names.GetCount(), 2u);
        }
        // The one started last is gone: nothing, not the one before it.
        qzsysvr_openxr::GetStartedVulkanDeviceExtensions(names);
        EXPECT_EQ(names.GetCount(), 0u);
    }
    // The list has to be emptied even when no back end is alive, or the caller would go on using
    // old names.
    names.PushBack(qzstring_u8("stale"));
    qzsysvr_openxr::GetStartedVulkanInstanceExtensions(names);
    EXPECT_EQ(names.GetCount(), 0u);
}

TEST(qzsysvr_openxr, WithoutARuntimeTheRealLoaderFindsNoHeadsetInOneQuietLineAndNothingOnTheTerminal)
{
    // The loader reads the runtime's manifest from here; a missing file is a machine without a runtime.
    const char* old = std::getenv("XR_RUNTIME_JSON");
    // Copied because setenv may make the pointer from getenv invalid; afterwards old just tells
    // whether the variable was set.
    const std::string kept = old != nullptr ? old : "";
    setenv("XR_RUNTIME_JSON", "/nonexistent/openxr_runtime.json", 1);
    for (const char* library : {qzsysvr_openxr::kLoaderLibrary, "libqz_no_such_loader.so.1"})
    {
        SCOPED_TRACE(library);
        const qztest_logcapture log;
        testing::internal::CaptureStderr();
        {
            // The inner scope destroys the platform before the capture ends, so text written while
            // it closes is counted too.
            const std::unique_ptr<qzplatform_xr> platform = qzplatform_xr::OpenLoader(library);
            EXPECT_FALSE(qzsysvr_openxr::DetectHeadset(*platform));
        }
        const std::string terminal = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.GetText().find("vr runtime not installed."), std::string::npos) << log.GetText();
        EXPECT_EQ(log.GetText().find("ERROR:"), std::string::npos) << log.GetText();
        EXPECT_EQ(terminal, "");
    }
    // An empty value isn't the same as an unset variable, so one that was unset is removed again.
    if (old != nullptr)
    {
        setenv("XR_RUNTIME_JSON", kept.c_str(), 1);
    }
    else
    {
        unsetenv("XR_RUNTIME_JSON");
    }
}

TEST(qzsysvr_openxr, FailingCallsAndBadInputAreLoggedWithoutHarm)
{
    qztest_nullrenderer renderer;
    qzrenderer::SetCurrent(&renderer);
    {
        // Every call after the system failing, an unknown event, a swap chain of no images, NaN poses.
        xrrig rig;
        ASSERT_TRUE(rig.started);
        // Eye 0 keeps its images, so this shows that one bad eye makes the whole call fail.
        rig.script->textures[1].clear();
        qzsysvr_eyetargetlist targets;
        const qztest_logcapture log;
        EXPECT_FALSE(rig.backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        EXPECT_NE(log.GetText().find("(swap chain of eye 1 has no images)"), std::string::npos);
        rig.script->events.push_back(static_cast<qzplatform_xr_event>(99));
        for (qzplatform_xr_view& view : rig.script->views)
        {
            view.position[0] = std::numeric_limits<double>::quiet_NaN();
            view.orientation[2] = std::numeric_limits<double>::infinity();
            view.angle_left = std::numeric_limits<double>::quiet_NaN();
        }
        rig.script->hands[0].profile = qzstring_u8("/interaction_profiles/khr/simple_controller");
        rig.script->hands[0].grip_valid = true;
        // The runtime's z becomes the system's -x, so this NaN would land in pose.position[0], the
        // value checked below.
        rig.script->hands[0].position[2] = std::numeric_limits<double>::quiet_NaN();
        // The finger values are carried from frame to frame, so a NaN frame length that got into
        // them would stay there.
        rig.backend.BeginFrame(1.0, std::numeric_limits<double>::quiet_NaN());
        qzsysvr_pose head;
        rig.backend.GetHeadPose(head);
        for (const double value : head.position)
        {
            EXPECT_TRUE(std::isfinite(value));
        }
        std::vector<qzsysvr_device> devices;
        rig.backend.UpdateDevices(devices);
        for (const qzsysvr_device& device : devices)
        {
            EXPECT_TRUE(std::isfinite(device.pose.position[0]));
            EXPECT_TRUE(std::isfinite(device.index_curl));
        }
        // A failed wait leaves no frame begun, so the Submit below has nothing to hand over.
        rig.script->wait_result = qzplatform_xr::kRuntimeFailure;
        rig.backend.BeginFrame(1.1, 0.011);
        EXPECT_NE(log.GetText().find("(xrWaitFrame failed.  res=XR_RESULT_-2)"), std::string::npos);
        rig.backend.Submit(nullptr, targets); // no frame begun: nothing
        rig.backend.Recenter();
        rig.backend.StopVibration();
    }
    {
        // A platform whose loader has no functions at all.
        const qztest_logcapture log;
        // OpenLoader still gives a platform object when the library can't be opened, and the
        // failure shows up in Start. The calls after it check a back end that has not started: no
        // targets, no extensions and no crash.
        qzsysvr_openxr backend(1, qzplatform_xr::OpenLoader("libqz_no_such_loader.so.1"));
        EXPECT_FALSE(backend.Start());
        backend.BeginFrame(1.0, 0.011);
        qzsysvr_eyetargetlist targets;
        EXPECT_FALSE(backend.CreateEyeTargets(nullptr, 1.0, 0, targets));
        backend.Submit(nullptr, targets);
        EXPECT_EQ(backend.GetVulkanInstanceExtensions().GetCount(), 0u);
    }
    qzrenderer::SetCurrent(nullptr);
}
