/*
 * Tests the window that lists an aircraft's functions with their assigned controls and a bar for
 * each value. The fixture's tests write function keys and values into the aircraft's input table,
 * call Refresh to choose the visible rows and texts, and call DrawContents to move the bars. The
 * last two tests use the base harness instead and build the program's whole window set, to check
 * that the window is made there and that its button leads to the controller set-up.
 */
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzguiviewwindow_modelfunctions.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_records.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace
{
// Returns the table's own entry, skipping empty places, or null if the type does not occur.
// Several tests dereference the result directly and so rely on the table holding types 1 and 2.
const qzfunctioninfo* FirstFunctionOfType(int32_t type)
{
    for (const qzfunctioninfo* info : qzfunctioninfo_table)
    {
        if (info != nullptr && info->function_type == type)
        {
            return info;
        }
    }
    return nullptr;
}

// Pilot 0 in the GUI harness with an aircraft in the current scene, the default (keyboard) controller and the
// window; the aircraft's input table is the test's to fill.
class qzguiviewwindow_modelfunctions_window : public qztest_simgui
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the pilots and the configuration used below are its
        // members.
        qztest_simgui::SetUp();
        qzsimgui::CreateWindows(false, config.get(), nullptr);
        aircraft = new qzscenemodel(&scene, qzstring_u8("trainer"));
        scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->display_name = qzstring("Trainer 40");
        pilots[0]->SetAircraftId(aircraft->id);
        controller.reset(qzcontroller_rc::ConstructDefault());
        pilots[0]->SetController(controller.get());
        window = new qzguiviewwindow_modelfunctions(pilots[0].get());
        qztest_gui::Root().AddFreeChild(window, 0, {});
    }

    void TearDown() override
    {
        // The pilot lets go of the controller here, before the controller is freed.
        pilots[0]->SetController(nullptr);
        scene.RemoveSceneModel(aircraft);
        qztest_simgui::TearDown();
        // Freed last, so the controller outlives the base harness's teardown.
        controller.reset();
    }

    // Fills one place of the input table. The function is identified by the name hash stored
    // there, not by the index, so tests may use any free place.
    void Put(int32_t index, const qzfunctioninfo& info, float value)
    {
        aircraft->state.input_keys[index] = info.name_hash;
        // The integer table holds the float's bit pattern: 0.25f is stored as 0x3E800000, where an
        // ordinary conversion would store 0.
        aircraft->state.input_values[index] = std::bit_cast<int32_t>(value);
    }

    // The names of the visible rows in the window's row order, so one comparison checks both the
    // choice and the order.
    std::vector<std::string> ShownRows() const
    {
        std::vector<std::string> shown;
        for (const qzmodelfunctionrow& row : window->GetRows())
        {
            if (row.row->IsShown())
            {
                shown.push_back(qztest_Narrow(row.name));
            }
        }
        return shown;
    }

    const qzmodelfunctionrow* RowOf(const qzfunctioninfo& info) const
    {
        for (const qzmodelfunctionrow& row : window->GetRows())
        {
            // Compares addresses, so the argument must be the table's entry itself; a copy with
            // equal contents finds nothing and gives null.
            if (row.function == &info)
            {
                return &row;
            }
        }
        return nullptr;
    }

    qzscene scene{nullptr};
    qzscenemodel* aircraft = nullptr; // the scene's
    qztest_controller_ptr controller;
    qzguiviewwindow_modelfunctions* window = nullptr; // the GUI root's
};
} // namespace

// The window holds a row for every function of types 2, 3 and 5 from the start, whatever the
// aircraft uses; a refresh only shows or hides them.
TEST_F(qzguiviewwindow_modelfunctions_window, RowsAreTheProportionalSwitchAndDualRateFunctionsInTableOrder)
{
    std::vector<const qzfunctioninfo*> expected;
    for (const qzfunctioninfo* info : qzfunctioninfo_table)
    {
        if (info != nullptr && (info->function_type == 2 || info->function_type == 3 || info->function_type == 5))
        {
            expected.push_back(info);
        }
    }
    // A fatal check, because the loop below indexes the rows by the expected count.
    ASSERT_EQ(window->GetRows().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(window->GetRows()[i].function, expected[i]);
        EXPECT_FALSE(window->GetRows()[i].row->IsShown()); // hidden until a refresh
    }
}

TEST_F(qzguiviewwindow_modelfunctions_window, SticksOnlyShowTheNoFunctionsPanel)
{
    // A type 1 function is in the input table but has no row, so the aircraft counts as having
    // nothing to list.
    Put(0, *FirstFunctionOfType(1), 0.5f);
    window->Refresh();
    EXPECT_TRUE(ShownRows().empty());
    EXPECT_TRUE(window->GetNoFunctionsPanel()->IsShown());
    EXPECT_FALSE(window->GetAssignButton()->IsShown());
    EXPECT_EQ(qztest_Narrow(window->GetTitleItem()->GetText()), "Trainer 40 Functions");
}

TEST_F(qzguiviewwindow_modelfunctions_window, AListedFunctionShowsItsRowAndTheButton)
{
    const qzfunctioninfo& proportional = *FirstFunctionOfType(2);
    Put(5, proportional, 0.25f);
    window->Refresh();
    EXPECT_EQ(ShownRows(), std::vector<std::string>{qztest_Narrow(proportional.name)});
    EXPECT_TRUE(window->GetAssignButton()->IsShown());
    EXPECT_FALSE(window->GetNoFunctionsPanel()->IsShown());
    const qzmodelfunctionrow& row = *RowOf(proportional);
    const int32_t function = controller->FindFunction(proportional.name);
    EXPECT_EQ(row.assignment->GetText(), controller->GetAssignmentText(function, true));

    // Bars follow the table every frame; a missing key shows −1.
    window->DrawContents();
    EXPECT_EQ(row.bar->GetModel().GetValue(), 0.25f);
    // No Refresh follows, which shows that drawing alone reads the new value.
    Put(5, proportional, -0.5f);
    window->DrawContents();
    EXPECT_EQ(row.bar->GetModel().GetValue(), -0.5f);
    // Only the key is cleared and the stored value is still -0.5, so the -1 below comes from the
    // missing key and not from the table.
    aircraft->state.input_keys[5] = 0;
    window->DrawContents();
    EXPECT_EQ(row.bar->GetModel().GetValue(), -1.0f);
}

TEST_F(qzguiviewwindow_modelfunctions_window, ADualRateFunctionWithoutAUsableAssignmentHasNoRow)
{
    const qzfunctioninfo* dualRate = FirstFunctionOfType(5);
    ASSERT_NE(dualRate, nullptr);
    Put(9, *dualRate, 1.0f);
    const int32_t function = controller->FindFunction(dualRate->name);
    ASSERT_GE(function, 0);
    qzconfiginfo_rc unusable(qzconfiginfo_rc::kKeys); // both keys unset
    // Slots are numbered in blocks of 128 functions: actual slot 2 and function 9 would be 2 * 128
    // + 9 = 265.
    controller->SetSlot(controller->GetActualSlot() * 128 + function, unusable);
    // Confirms that the slot just written is the one the controller currently uses; otherwise the
    // empty list below would prove nothing.
    ASSERT_EQ(controller->GetCurrentSlot(function).key1, -1);
    window->Refresh();
    EXPECT_TRUE(ShownRows().empty());
    qzconfiginfo_rc keyed(qzconfiginfo_rc::kKeys);
    // The first key stays unset: one key of the pair is enough to make the assignment usable and
    // bring the row back.
    keyed.key2 = 'E';
    controller->SetSlot(controller->GetActualSlot() * 128 + function, keyed);
    window->Refresh();
    EXPECT_EQ(ShownRows(), std::vector<std::string>{qztest_Narrow(dualRate->name)});
}

TEST_F(qzguiviewwindow_modelfunctions_window, WithoutControllerOrAircraftNothingShows)
{
    Put(5, *FirstFunctionOfType(2), 0.25f);
    pilots[0]->SetController(nullptr);
    window->Refresh();
    EXPECT_TRUE(ShownRows().empty());
    // Without a controller the panel stays hidden too, unlike the case of an aircraft that has
    // only stick functions.
    EXPECT_FALSE(window->GetNoFunctionsPanel()->IsShown());
    EXPECT_FALSE(window->GetAssignButton()->IsShown());
    // The controller is put back first, so the second half tests the missing aircraft alone.
    pilots[0]->SetController(controller.get());
    pilots[0]->SetAircraftId(-1);
    window->Refresh();
    EXPECT_TRUE(ShownRows().empty());
}

TEST_F(qzguiviewwindow_modelfunctions_window, AModelPlayedFromElsewhereReadsRecorded)
{
    const qzfunctioninfo& proportional = *FirstFunctionOfType(2);
    Put(5, proportional, 0.25f);
    // The remote mark alone reads as "recorded"; together with a network slot on the pilot the
    // same row reads as "network".
    aircraft->remote = 1;
    window->Refresh();
    EXPECT_EQ(qztest_Narrow(RowOf(proportional)->assignment->GetText()), "recorded");
    pilots[0]->SetNetworkSlot(3); // the pilot is in a session: the model is flown over the network
    window->Refresh();
    EXPECT_EQ(qztest_Narrow(RowOf(proportional)->assignment->GetText()), "network");
    // Takes the pilot out of the session again before the teardown.
    pilots[0]->SetNetworkSlot(-1);
}

TEST_F(qzguiviewwindow_modelfunctions_window, AssignControlsRaisesOkOnTheWindow)
{
    Put(5, *FirstFunctionOfType(2), 0.25f);
    window->Refresh();
    int raised = 0;
    // Listens for event 46, the one that the program's window set binds to the set-up.
    auto* action = new qzguiaction(46, nullptr, 0, nullptr);
    action->SetCallbackD([&](void*) { ++raised; });
    window->AddAction(action);
    window->GetAssignButton()->SendEvent(5, nullptr);
    // Exactly one, so a click that raised the event twice would fail as well.
    EXPECT_EQ(raised, 1);
}

// In the program's info-window set the factory makes this window, whose OK the set binds to the controller
// set-up's function assignment, and the frame's rebuild reaches it.
TEST_F(qztest_simgui, ModelFunctionsWindowIsTheSetsAndTheFramesRebuildReachesIt)
{
    // Installed before Build, so the factory is in place when the windows are made.
    qzsimgui::InstallProgramHooks();
    Build();
    auto* window = dynamic_cast<qzguiviewwindow_modelfunctions*>(qzsimview::GetWindow(0, qzsimview::kModelFunctions));
    ASSERT_NE(window, nullptr);
    bool boundToSetUp = false;
    for (const qzguiaction* binding : window->GetBindings())
    {
        // Looks only for a binding to event 46; where that binding leads is checked by the next
        // test.
        boundToSetUp = boundToSetUp || binding->GetSourceEvent() == 46;
    }
    EXPECT_TRUE(boundToSetUp);
    qzguiviewwindow_modelfunctions::RefreshPilot(*pilots[0]); // no aircraft: everything hidden, nothing breaks
    EXPECT_FALSE(window->GetAssignButton()->IsShown());
}

// A click on "Assign Controls" in pilot 2's window opens the set-up's function assignment for pilot 2's controller.
TEST_F(qztest_simgui, AssignControlsOpensTheFunctionAssignmentForThePilotsSlot)
{
    qzsimgui::InstallProgramHooks();
    // The second pilot must exist before Build for a window at index 1 to be made.
    AddSecondPilot();
    Build();
    ASSERT_NE(qzeasysetup_GetWizard(), nullptr);
    GiveMouseController(1);
    qzcontroller_rc* controller = pilots[1]->GetController();
    ASSERT_NE(controller, nullptr);
    // Marked as calibrated before the click, so the set-up meets a controller that is ready for
    // function assignment.
    controller->SetIsCalibrated(1);
    qztest_controllerhost host; // the set-up finds the pilot's controller through the registry's host
    // Index 1 is pilot 2, matching the window fetched below; the host has to know the controller
    // before the button is pressed.
    host.m_Pilots[1].m_Controller = controller;
    auto* window = dynamic_cast<qzguiviewwindow_modelfunctions*>(qzsimview::GetWindow(1, qzsimview::kModelFunctions));
    ASSERT_NE(window, nullptr);
    window->GetAssignButton()->SendEvent(5, nullptr);
    EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    EXPECT_EQ(qzeasysetup_wizard->GetController(), controller);
    // The controller and the player index are checked separately, so a set-up opened for the first
    // pilot would be noticed.
    EXPECT_EQ(qzeasysetup_wizard->GetModelPlayer(), 1);
    qzeasysetup_wizard->SendEvent(47, nullptr);
}
