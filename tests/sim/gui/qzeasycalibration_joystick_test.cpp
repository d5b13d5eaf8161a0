#include "core/memory/qzmemory.h"
#include "core/strings/qzstringhash.h"
#include "gui/base/qzguiaction.h"
#include "gui/dialogs/qzguiprevnextcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguitab.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/qzmodel.h"
#include "physics/signal/receiver.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasystep3.h"
#include "sim/gui/qzeasystep_typeselect.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_virtualstick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kStickAxes = 6;
constexpr int32_t kButtons = 4;
// The device layer lists a plain stick's axes as X, Y, Rx, Ry, Z, Rz: the stick's axis behind each channel.
constexpr int32_t kStickAxisOf[kStickAxes] = {0, 1, 3, 4, 2, 5};

int32_t JoystickFunctionIndex(const char* name)
{
    return qzfunctioninfo_FindByName(qzstring::ConstructFromChars(std::strlen(name), name));
}

// The stick's reading v in the device layer's -1..1 units for a wanted raw value: the inverse of the plain
// joystick axis mapping, rounded to the nearest position the stick can report.
int16_t PositionFor(int32_t raw)
{
    const double units = double(raw) / 65536.0;
    const double v = std::round((units + 1.0) * 65535.0 / 2.0 - 32768.0);
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

// A whole set-up of an SDL2 joystick through the wizard as the simulator runs it: the GUI steps in 0.02 s
// ticks (0.021 s of clock, so the steps' timer fires once a step), the registry owns the controller, and
// the set-up's "done" saves all controllers into a temporary user folder.
class qzeasycalibration_joystick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stick = std::make_unique<qztest_virtualstick>(
            qztest_virtualstick::Describe("Wizard Test Stick", kStickAxes, kButtons, 0));
        if (!stick->IsReady())
        {
            return;
        }
        qzsim::CreateUserFolders(qzstring::ConstructFromChars(1024, folder.File("user").c_str()));
        gui = std::make_unique<qztest_gui>();
        host = std::make_unique<qztest_controllerhost>();
        host->m_HasPilot[1] = false;
        qzeasysetup_CreateWindows();
        auto* save = new qzguiaction(46, nullptr, 0, nullptr);
        save->SetCallbackC(
            [this](qzguiaction*, void*)
            {
                ++saves;
                qzcontrollers_save_all();
            });
        qzeasysetup_notifier->AddAction(save);
    }

    void TearDown() override
    {
        if (host != nullptr)
        {
            host->m_Pilots[0].m_Model = nullptr;
        }
        host.reset();
        qzeasysetup_ClearWindows();
        gui.reset();
        qzeasysetup_Release();
        stick.reset();
    }

    qzcontroller_rc* StickController() const
    {
        for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
        {
            if (qzcontrollers_GetAt(i)->GetDevice().id == stick->GetBareInfo().id)
            {
                return qzcontrollers_GetAt(i);
            }
        }
        return nullptr;
    }

    // One GUI tick, keeping each axis's raw extremes as the device layer delivered them.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            gui->Advance(0.021);
            for (int32_t a = 0; a < kStickAxes; ++a)
            {
                const int32_t raw = controller->GetRawValue(a);
                low[a] = std::min(low[a], raw);
                high[a] = std::max(high[a], raw);
            }
        }
    }

    // The stick's axis behind channel to value.
    void Set(int32_t channel, int16_t value) { stick->GetStick().SetAxis(kStickAxisOf[channel], value); }

    // Centred for a tick, pushed to value for two, centred again.
    void Push(int32_t axis, int16_t value)
    {
        Set(axis, 0);
        Tick();
        Set(axis, value);
        Tick(2);
        Set(axis, 0);
        Tick();
    }

    void Next() { wizard->GetCurrentStep()->GetButtonFrame()->GetNextButton()->SendEvent(5, nullptr); }

    // Runs the set-up from the start up to the stick step's open; accept: how step 1 answers the warning.
    void RunToStickStep(bool accept);

    std::unique_ptr<qztest_virtualstick> stick;
    qztest_logsandbox sandbox;
    qztest_tempfolder folder{"qzeasycalibration_joystick"};
    std::unique_ptr<qztest_gui> gui;
    std::unique_ptr<qztest_controllerhost> host;
    qzeasycalibration* wizard = nullptr;
    qzcontroller_rc* controller = nullptr;
    int saves = 0;
    int32_t low[kStickAxes] = {};
    int32_t high[kStickAxes] = {};
};

void qzeasycalibration_joystick::RunToStickStep(bool accept)
{
    qzcontrollers_rebuild();
    controller = StickController();
    ASSERT_NE(controller, nullptr) << "the rebuild finds the virtual stick";
    wizard = qzeasysetup_GetWizard();
    qzeasysetup_StartFullSetup(controller);
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(0)); // a plain joystick: the layout question first
    auto* type = static_cast<qzeasystep_typeselect*>(wizard->GetStep(0));
    type->GetChoice(qzcontroller_rc::kLayoutRc)->SendEvent(5, nullptr);
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
    EXPECT_EQ(controller->GetDeviceType(), qzcontroller_rc::kLayoutRc);

    // Step 1: channels 0-4 swept over their whole travel for 100 ticks, channel 5 never moved; about ±200 raw of
    // jitter on it (±100 stick positions) is no movement.
    for (int32_t a = 0; a < kStickAxes; ++a)
    {
        low[a] = INT32_MAX;
        high[a] = INT32_MIN;
    }
    for (int t = 0; t < 100; ++t)
    {
        const double phase = 2.0 * 3.14159265358979 * t / 25.0;
        for (int32_t a = 0; a < 5; ++a)
        {
            Set(a, int16_t(std::lround(32767.0 * std::sin(phase + a))));
        }
        Set(0, t == 50 ? int16_t(-32768) : int16_t(std::lround(32767.0 * std::sin(phase))));
        Set(5, int16_t(t % 2 == 0 ? 100 : -100));
        Tick();
    }
    for (int32_t a = 0; a < 5; ++a)
    {
        const qzcontroller_rc::calibration c = controller->GetCalibration(a);
        EXPECT_EQ(c.raw_min, low[a]) << a;
        EXPECT_EQ(c.raw_max, high[a]) << a;
        EXPECT_EQ(c.raw_center, int32_t((int64_t(low[a]) + high[a]) / 2)) << a;
        EXPECT_EQ(c.uncalibrated, 0) << a;
    }
    EXPECT_EQ(controller->GetCalibration(5).uncalibrated, 1);
    Set(5, 0);
    Tick();

    Next();
    ASSERT_TRUE(qzeasysetup_uncalibratedwarning->IsShown());
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
    EXPECT_EQ(controller->GetCalibration(5).uncalibrated, 2);
    if (accept)
    {
        qzeasysetup_uncalibratedwarning->SendEvent(46, nullptr);
        const qzcontroller_rc::calibration c5 = controller->GetCalibration(5);
        EXPECT_EQ(c5.raw_min, low[0]); // channel 0's range
        EXPECT_EQ(c5.raw_max, high[0]);
        EXPECT_EQ(c5.uncalibrated, 2);
    }
    else
    {
        qzeasysetup_uncalibratedwarning->SendEvent(47, nullptr);
        EXPECT_FALSE(qzeasysetup_uncalibratedwarning->IsShown());
        EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(1));
        EXPECT_EQ(controller->GetCalibration(5).uncalibrated, 1);
        low[5] = INT32_MAX;
        high[5] = INT32_MIN;
        for (int16_t v : {int16_t(-32768), int16_t(32767), int16_t(0)})
        {
            Set(5, v);
            Tick();
        }
        EXPECT_EQ(controller->GetCalibration(5).raw_min, low[5]);
        EXPECT_EQ(controller->GetCalibration(5).uncalibrated, 0);
        Next();
        EXPECT_FALSE(qzeasysetup_uncalibratedwarning->IsShown());
    }
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(2));
    EXPECT_EQ(controller->GetIsCalibrated(), 1);

    // Step 2: the sticks rest a little off centre, the throttle (channel 2) pulled right back, channel 4 held
    // at its upper end.
    const int16_t rest[kStickAxes] = {300, -250, -32768, 120, PositionFor(controller->GetCalibration(4).raw_max), 0};
    for (int32_t a = 0; a < kStickAxes; ++a)
    {
        Set(a, rest[a]);
    }
    Tick(2);
    int32_t restRaw[kStickAxes] = {};
    for (int32_t a = 0; a < kStickAxes; ++a)
    {
        restRaw[a] = controller->GetRawValue(a);
    }
    const qzcontroller_rc::calibration throttle = controller->GetCalibration(2);
    const qzcontroller_rc::calibration held = controller->GetCalibration(4);
    Next();
    for (int32_t a : {0, 1, 3})
    {
        EXPECT_EQ(controller->GetCalibration(a).raw_center, restRaw[a]) << a;
    }
    EXPECT_EQ(controller->GetCalibration(2).raw_center, int32_t((int64_t(throttle.raw_min) + throttle.raw_max) / 2));
    EXPECT_EQ(controller->GetCalibration(4).raw_center, int32_t((int64_t(held.raw_min) + held.raw_max) / 2));
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(3));
    for (int32_t a = 0; a < kStickAxes; ++a)
    {
        if (a != 4)
        {
            Set(a, 0);
        }
    }
}
} // namespace

TEST_F(qzeasycalibration_joystick, CalibratesAssignsSavesAndFlies)
{
    if (!stick->IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    RunToStickStep(false);
    if (HasFatalFailure())
    {
        return;
    }
    auto* sticks = static_cast<qzeasystep3*>(wizard->GetStep(3));

    // Channel 4, held at its end since before the step opened, is not taken until it has been centred.
    Tick(3);
    EXPECT_EQ(sticks->GetFound(), 0);
    Set(4, 0);
    Tick();

    // Left up (the throttle), left right, right up (reads negative when pushed), right right.
    Push(2, 32000);
    Push(3, 32000);
    Push(2, 32000); // the left stick again while the right one is asked for: ignored
    EXPECT_EQ(sticks->GetFound(), 2);
    Push(1, -32000);
    EXPECT_EQ(sticks->GetFound(), 3);
    Push(0, 32000);
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(4)); // the fourth pressed Next
    const int32_t map[4] = {2, 3, 1, 0};
    for (int32_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(controller->GetStickOrderingMap(p), map[p]) << p;
    }
    EXPECT_EQ(controller->GetStickOrderingSign(1), -1.0f);
    EXPECT_EQ(controller->GetStickOrderingSign(0), 1.0f);
    EXPECT_EQ(controller->GetCurrentSlot(JoystickFunctionIndex("Throttle")).output_map, 2);
    EXPECT_EQ(controller->GetCurrentSlot(JoystickFunctionIndex("Rudder")).output_map, 3);
    EXPECT_EQ(controller->GetCurrentSlot(JoystickFunctionIndex("Elevator")).output_map, 1);
    EXPECT_EQ(controller->GetCurrentSlot(JoystickFunctionIndex("Aileron")).output_map, 0);

    // The later steps, then Finish: done reaches the notifier, which saves.
    Next();
    Next();
    EXPECT_FALSE(wizard->IsShown());
    EXPECT_EQ(saves, 1);
    const std::string config = qztest_Narrow(qzsim::GetUserConfigFolder());
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(config))
    {
        ++files;
    }
    EXPECT_EQ(files, 1);

    qzcontroller_rc::calibration saved[kStickAxes + kButtons];
    for (int32_t c = 0; c < kStickAxes + kButtons; ++c)
    {
        saved[c] = controller->GetCalibration(c);
    }
    float signs[kStickAxes];
    for (int32_t c = 0; c < kStickAxes; ++c)
    {
        signs[c] = controller->GetStickOrderingSign(c);
    }

    // A fresh registry loads the file; a model's receiver reads the elevator from the right stick.
    qzmodel model;
    auto* rx = qzmemory_Create<receiver>();
    model.GetComponents().PushBack(rx);
    rx->SetChannelInputName(0, qzstring("Elevator"));
    qztest_pilot& pilot = host->m_Pilots[0];
    pilot.m_Model = &model;
    pilot.m_Placed = true;
    qzcontrollers_destroy_all();
    controller = nullptr;
    qzcontrollers_rebuild();
    controller = StickController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetIsCalibrated(), 1);
    for (int32_t c = 0; c < kStickAxes + kButtons; ++c)
    {
        const qzcontroller_rc::calibration loaded = controller->GetCalibration(c);
        EXPECT_EQ(loaded.raw_min, saved[c].raw_min) << c;
        EXPECT_EQ(loaded.raw_max, saved[c].raw_max) << c;
        EXPECT_EQ(loaded.raw_center, saved[c].raw_center) << c;
        EXPECT_EQ(loaded.uncalibrated, saved[c].uncalibrated) << c;
    }
    for (int32_t p = 0; p < 4; ++p)
    {
        EXPECT_EQ(controller->GetStickOrderingMap(p), map[p]) << p;
    }
    for (int32_t c = 0; c < kStickAxes; ++c)
    {
        EXPECT_EQ(controller->GetStickOrderingSign(c), signs[c]) << c;
    }
    qzcontrollers_assign_players();
    ASSERT_EQ(rx->GetController(), controller);
    const int32_t elevator = JoystickFunctionIndex("Elevator");
    controller->SetCurrentExpo(0, elevator, 0.0f); // a straight curve, so the reading is the channel's
    controller->SetCurrentExpo(1, elevator, 0.0f);

    // Forward on the right stick lowers axis 1's reading: 92 % of the recorded travel is full scale.
    const qzcontroller_rc::calibration c1 = controller->GetCalibration(1);
    const int32_t at92 = c1.raw_center + int32_t(std::lround(0.92 * (double(c1.raw_min) - c1.raw_center)));

    const struct
    {
        int32_t raw;
        double expected;
    } forward[] = {{at92, 1.0}, {c1.raw_min, double(qzcontroller_rc::kFullScale)}};

    for (const auto& f : forward)
    {
        Set(1, PositionFor(f.raw));
        qzcontrollers_update(0.01, 0.0);
        rx->Refresh();
        EXPECT_NEAR(rx->GetChannel(0), f.expected, 2e-3) << f.raw;
    }
    EXPECT_GT(controller->GetFunctionValue(qzstringhash("Elevator").value), 0.0f);
    qzcontrollers_destroy_all();
}

TEST_F(qzeasycalibration_joystick, AcceptKeepsTheStandardRange)
{
    if (!stick->IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    RunToStickStep(true);
}
