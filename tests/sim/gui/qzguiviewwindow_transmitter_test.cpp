#include "gui/qzguilistbox.h"
#include "gui/qzguiselectablegroup.h"
#include "gui/qzguiselectorlist.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/modelinformation.h"
#include "scene/qzscene.h"
#include "scene/qzscenemodel.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzguiviewwindow_transmitter.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
int s_MenuRefreshes = 0;

// Pilot 0 with an airplane in the current scene and an RC transmitter controller, the window on the screen.
class qzguiviewwindow_transmitter_window : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        qzsimgui::GetHooks().refresh_menu_state = [] { ++s_MenuRefreshes; };
        qzsimgui::CreateWindows(false, config.get(), nullptr);
        aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->model_flags = int32_t(modelinformation::kAirplane);
        pilots[0]->SetAircraftId(aircraft->id);
        controller.reset(qzcontroller_rc::ConstructDefault());
        controller->SetDeviceType(qzcontroller_rc::kLayoutRc);
        pilots[0]->SetController(controller.get());
        window = new qzguiviewwindow_transmitter(pilots[0].get());
        qztest_gui::Root().AddFreeChild(window, 0, {});
        s_MenuRefreshes = 0;
    }

    void TearDown() override
    {
        pilots[0]->SetController(nullptr);
        scene.RemoveSceneModel(aircraft);
        qztest_simgui::TearDown();
        controller.reset();
    }

    static int32_t Choice(const qzguilistbox& box) { return qzeasychannelmodeframe_GetChoice(box); }

    // The model's input table holds the stick function of an axis (mode 2, airplane) with a value.
    void PutAxis(int32_t index, int32_t axis, float value)
    {
        const uint32_t function = qztransmittersticks::FunctionOfAxis(axis, 1, 2);
        ASSERT_LT(function, 128u);
        aircraft->state.input_keys[index] = qzfunctioninfo_table[function]->name_hash;
        aircraft->state.input_values[index] = std::bit_cast<int32_t>(value);
    }

    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr; // the scene's
    qztest_controller_ptr controller;
    qzguiviewwindow_transmitter* window = nullptr; // the GUI root's
};
} // namespace

TEST_F(qzguiviewwindow_transmitter_window, ShowStickModeSelectsBothBoxesAndMinusOneClearsThem)
{
    for (int32_t mode = 0; mode <= 8; ++mode)
    {
        window->ShowStickMode(mode);
        EXPECT_EQ(Choice(*window->GetUseModeBox()), mode);
        EXPECT_EQ(Choice(*window->GetDisplayModeBox()), mode);
        EXPECT_EQ(window->GetDisplayMode(), mode);
    }
    window->ShowStickMode(-1);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), -1);
    EXPECT_EQ(Choice(*window->GetDisplayModeBox()), -1);
    EXPECT_TRUE(window->GetUseModeBox()->GetText().IsEmpty());
    EXPECT_TRUE(window->GetDisplayModeBox()->GetText().IsEmpty());
    window->ShowStickMode(9);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), -1);
}

TEST_F(qzguiviewwindow_transmitter_window, UseModeSetsTheControllerAndDisplayModeOnlyTheDrawing)
{
    const int32_t airplaneEntry = 2 * controller->GetActualSlot();
    controller->SetStickMode(1, 1);
    controller->SetStickMode(4, 2);
    ASSERT_EQ(controller->GetMode(airplaneEntry), 1);
    s_MenuRefreshes = 0;
    qzeasychannelmodeframe_Choose(*window->GetUseModeBox(), 2); // the pilot picks "Mode 2"
    EXPECT_EQ(controller->GetMode(airplaneEntry), 2);
    EXPECT_EQ(controller->GetMode(airplaneEntry + 1), 4); // the helicopter mode stays
    EXPECT_EQ(Choice(*window->GetDisplayModeBox()), 2);
    EXPECT_EQ(window->GetDisplayMode(), 2);
    EXPECT_GE(s_MenuRefreshes, 1);

    const int before = s_MenuRefreshes;
    qzeasychannelmodeframe_Choose(*window->GetDisplayModeBox(), 3);
    EXPECT_EQ(window->GetDisplayMode(), 3);
    EXPECT_EQ(controller->GetMode(airplaneEntry), 2);
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 2);
    EXPECT_EQ(s_MenuRefreshes, before + 1);
}

TEST_F(qzguiviewwindow_transmitter_window, OpeningShowsTheControllersModeForTheAircraftsKind)
{
    controller->SetStickMode(3, 1);
    controller->SetStickMode(4, 2);
    window->Open();
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 3);
    window->Close();
    aircraft->model_flags = int32_t(modelinformation::kHelicopter);
    window->Open();
    EXPECT_EQ(Choice(*window->GetUseModeBox()), 4);
}

TEST_F(qzguiviewwindow_transmitter_window, AnOtherModelsValuesComeFromItsInputTable)
{
    aircraft->remote = 1; // played back or flown by someone else
    window->ShowStickMode(2);
    PutAxis(0, 0, 1.0f);
    window->RenderOffscreen();
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[0], -30.0); // A[0] = 1: the left stick −30° about x
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[3], 0.0);   // a missing key gives 0
    PutAxis(1, 3, -1.0f);
    window->RenderOffscreen();
    EXPECT_DOUBLE_EQ(window->GetStickAngles()[3], -30.0); // A[3] = −1: the right stick −30° about y

    // Without an aircraft in the scene nothing is read.
    double values[4];
    pilots[0]->SetAircraftId(-1);
    EXPECT_FALSE(window->ReadAxisValues(values));
}

TEST_F(qzguiviewwindow_transmitter_window, WithoutControllerTheSticksRest)
{
    pilots[0]->SetController(nullptr);
    double values[4] = {1, 1, 1, 1};
    ASSERT_TRUE(window->ReadAxisValues(values));
    for (double v : values)
    {
        EXPECT_EQ(v, 0.0);
    }
}

// The program's set makes this window for the transmitter kind; the stick mover hears its display mode only while
// slot 0's window is shown.
TEST_F(qztest_simgui, TransmitterWindowIsTheSetsAndItsDisplayModeReachesTheStickMover)
{
    qzsimgui::InstallProgramHooks();
    qzsimgui::GetHooks().refresh_menu_state = nullptr; // the menu bar is not built here
    Build();
    auto* window = dynamic_cast<qzguiviewwindow_transmitter*>(qzsimview::GetWindow(0, qzsimview::kTransmitter));
    ASSERT_NE(window, nullptr);
    window->ShowStickMode(6);
    EXPECT_EQ(qzguiviewwindow_transmitter::GetShownDisplayMode(), 0); // closed
    window->Open();
    EXPECT_EQ(qzguiviewwindow_transmitter::GetShownDisplayMode(), 6);
    // The set's refresh hands the window the pilot's mode: −1 without controller clears both boxes.
    qzsimview::RefreshPlayerWindows();
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*window->GetUseModeBox()), -1);
}
