#include "extras/qz_autopilot.h"
#include "extras/qz_autopilot_trainersource.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/modelinformation.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qztransmittersticks.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_simgui.h"
#include "system/qzsysasm_stickmover.h"

#include <gtest/gtest.h>

namespace qz_autopilot_trainersource_testing
{
// Pilot 0 flies an airplane of the scene with an RC transmitter; block 0 is attached to its controller and blends
// the four airplane sticks half and half with targets of its own; the transmitter window is on the screen and a
// stick mover that was never opened takes the positions.
class qz_autopilot_trainersource_window : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        qzsimgui::GetHooks().refresh_menu_state = nullptr;
        qzsimgui::CreateWindows(false, config.get(), nullptr);
        aircraft = new qzscenemodel(&scene3d, qzstring_u8("trainer"));
        scene3d.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->model_flags = int32_t(modelinformation::kAirplane);
        pilots[0]->SetAircraftId(aircraft->id);
        controller.reset(qzcontroller_rc::ConstructDefault());
        controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        pilots[0]->SetController(controller.get());
        window = new qzguiviewwindow_transmitter(pilots[0].get());
        qztest_gui::Root().AddFreeChild(window, 0, {});
        qzsim::SetStickMover(&mover);
        qz_autopilot_trainersource::Install();

        block = qz_autopilot::GetBlock(0);
        *block = qz_autopilot();
        block->AttachModel(controller.get());
        const char* sticks[] = {"Throttle", "Elevator", "Rudder", "Aileron"};
        const float pilot[] = {0.4f, -0.2f, 0.6f, -0.8f};
        const double targets[] = {-0.6, 0.8, 0.2, 0.3};
        for (int32_t i = 0; i < 4; ++i)
        {
            const qzstring name = qzstring::ConstructFromChars(32, sticks[i]);
            controller->SetFunctionValue(uint32_t(qzfunctioninfo_FindByName(name)), pilot[i]);
            block->DriveChannelByName(name);
            const int32_t channel = qz_autopilot::FindControlIndex(name);
            block->GetChannel(channel).level = 0.5;
            block->GetChannel(channel).target = targets[i];
        }
    }

    void TearDown() override
    {
        *block = qz_autopilot();
        qzguiviewwindow_transmitter::SetTrainerSource(nullptr);
        qzsim::SetStickMover(nullptr);
        pilots[0]->SetController(nullptr);
        scene3d.RemoveSceneModel(aircraft);
        qztest_simgui::TearDown();
        controller.reset();
    }

    // The block's channel of the function a display axis shows for the airplane in a mode.
    static int32_t ChannelOfAxis(int32_t axis, int32_t mode)
    {
        const uint32_t function = qztransmittersticks::FunctionOfAxis(axis, 1, mode);
        return function < 128u ? qz_autopilot::FindControlIndex(qzfunctioninfo_table[function]->name) : -1;
    }

    qzscene scene3d{nullptr};
    qzscenemodel* aircraft = nullptr; // the scene's
    qztest_controller_ptr controller;
    qzguiviewwindow_transmitter* window = nullptr; // the GUI root's
    qzsysasm_stickmover mover;
    qzsim_programframehost host{nullptr, &scene3d};
    qz_autopilot* block = nullptr;
};
} // namespace qz_autopilot_trainersource_testing

using namespace qz_autopilot_trainersource_testing;

TEST_F(qz_autopilot_trainersource_window, SetsAreTheAppliedCommandsAndPilotValuesWhileEnabled)
{
    double a[4];
    double b[4];
    bool trainer = true;
    ASSERT_TRUE(window->ReadInputSets(a, b, trainer));
    EXPECT_FALSE(trainer) << "the block is not enabled";

    block->SetEnabled(true);
    block->Step();
    EXPECT_DOUBLE_EQ(block->GetChannel(qz_autopilot::kThrottle).applied, 0.5 * 0.4f + 0.5 * -0.6);
    for (const int32_t mode : {1, 2, 5})
    {
        SCOPED_TRACE(mode);
        window->ShowStickMode(mode);
        ASSERT_TRUE(window->ReadInputSets(a, b, trainer));
        EXPECT_TRUE(trainer);
        for (int32_t axis = 0; axis < 4; ++axis)
        {
            const int32_t channel = ChannelOfAxis(axis, mode);
            ASSERT_GE(channel, 0) << axis;
            EXPECT_EQ(a[axis], block->GetChannel(channel).applied) << axis;
            EXPECT_EQ(b[axis], block->GetChannel(channel).pilot_value) << axis;
        }
    }

    // The stick mover: by stick code (throttle, elevator, rudder, aileron), whatever the window shows.
    double values[4];
    int32_t mode = -1;
    ASSERT_TRUE(host.GetStickValues(values, mode));
    const int32_t channels[] = {qz_autopilot::kThrottle, qz_autopilot::kElevator, qz_autopilot::kRudder,
                                qz_autopilot::kAileron};
    for (int32_t code = 0; code < 4; ++code)
    {
        EXPECT_EQ(values[code], block->GetChannel(channels[code]).applied) << code;
    }

    // Off again: the controller's own values.
    block->SetEnabled(false);
    ASSERT_TRUE(host.GetStickValues(values, mode));
    EXPECT_EQ(values[0], double(controller->GetFunctionValue(qz_autopilot::GetBindingHash(qz_autopilot::kThrottle))));
    ASSERT_TRUE(window->ReadInputSets(a, b, trainer));
    EXPECT_FALSE(trainer);
}

// A stick function the block does not blend shows what the pilot holds in both sets; a detached block shows nothing.
TEST_F(qz_autopilot_trainersource_window, UnblendedFunctionsShowThePilotAndADetachedBlockIsOff)
{
    block->GetChannel(qz_autopilot::kRudder).assisted = 0;
    block->SetEnabled(true);
    block->Step();
    double a[4];
    double b[4];
    ASSERT_TRUE(qz_autopilot_trainersource::ReadSets(*pilots[0], 1, 2, a, b));
    const int32_t rudderAxis = qztransmittersticks::AxisOfCode(2, 3);
    EXPECT_EQ(a[rudderAxis], double(0.6f));
    EXPECT_EQ(b[rudderAxis], double(0.6f));

    block->AttachModel(nullptr);
    EXPECT_FALSE(qz_autopilot_trainersource::ReadSets(*pilots[0], 1, 2, a, b));
    EXPECT_EQ(a[0], 0.0);
}
