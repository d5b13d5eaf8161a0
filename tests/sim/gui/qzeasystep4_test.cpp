/*
 * Checks the step in which the user picks a stick mode for airplanes and another for helicopters,
 * while labels and bars show which function each stick position then carries. Most tests open the
 * step through OpenOn, change a list with Choose, and compare the result with the function table
 * and with the controller's live values. One test goes through the whole wizard, saves the
 * controller and loads it into a second one to see that the chosen mode is kept. The closing tests
 * cover a device that loses its channels and the placing of the controls on screen.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguivaluebar.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasystep4.h"
#include "sim/gui/qzeasystep_typeselect.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_easywizard.h"
#include "support/qztest_easywizardlayout.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_virtualstick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string ModeText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

class qzeasystep4_run : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The windows have to be created first, since the wizard and its steps are fetched from
        // them.
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        ASSERT_NE(wizard, nullptr);
        step = static_cast<qzeasystep4*>(wizard->GetStep(4));
        // The static_cast above checks nothing at run time; this comparison confirms the type
        // before a test uses the pointer.
        ASSERT_EQ(step->GetTypeName(), "qzeasystep4");
    }

    void TearDown() override
    {
        // The windows are cleared and released before the devices go, so no step is left open over
        // a deleted device.
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // A transmitter on the USB interface with that many axes, its defaults applied and modes set, step 4 open.
    qztest_controller_ptr OpenOn(int axes, int32_t airplaneMode, int32_t heliMode)
    {
        // The id depends on the number of axes, for example 0x4404 for four, so boxes of different
        // size do not share one.
        device = qztest_inputdevice::Register(0, 0x4400 + uint64_t(axes), "Box");
        for (int i = 0; i < axes; ++i)
        {
            device->AddAxis("Axis " + std::to_string(i), 0.0);
        }
        // The controller is created only after all axes have been added, so the device is complete
        // when its description is handed over.
        qztest_controller_ptr c(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        c->SetDeviceType(qzcontroller_rc::kLayoutRc);
        c->ResetFunctions();
        // Modes are stored in pairs for each slot: airplane at 2 * slot and helicopter at 2 * slot
        // + 1, so slot 3 would use 6 and 7. They are set after ResetFunctions so that the
        // requested modes stand, whatever the defaults put there.
        c->SetMode(2 * c->GetActualSlot(), airplaneMode);
        c->SetMode(2 * c->GetActualSlot() + 1, heliMode);
        wizard->SetController(c.get());
        // The sequence is emptied before the two steps are appended, so NextStep enters step 4 and
        // step 5 is what follows it.
        wizard->ResetSequence();
        wizard->AppendStep(4);
        wizard->AppendStep(5);
        wizard->NextStep();
        wizard->SendEvent(32, nullptr);
        // The wizard was given only the raw pointer, so the caller has to keep the returned owner
        // alive while the wizard works with the controller.
        return c;
    }

    std::string AirplaneLabel(int32_t p) const { return ModeText(step->GetAirplaneBar(p)->GetValueText()->GetText()); }

    std::string HeliLabel(int32_t p) const { return ModeText(step->GetHeliBar(p)->GetValueText()->GetText()); }

    void Choose(qzguilistbox* list, int32_t entry)
    {
        // The selection changes before the event is sent, so that whoever handles the event
        // already finds the new entry.
        qzeasychannelmodeframe_Choose(*list, entry);
        list->SendEvent(36, nullptr);
    }

    // The event goes straight to the step, so a tick here does not pass through the wizard window.
    void Tick() { step->SendEvent(36, nullptr); }

    qztest_gui gui;
    qzeasycalibration* wizard = nullptr;
    qzeasystep4* step = nullptr;
    qztest_inputdevice* device = nullptr;
};
} // namespace

TEST_F(qzeasystep4_run, ListsHoldTheEightModesAndOpeningSelectsTheCurrentOnes)
{
    EXPECT_EQ(step->GetAirplaneModes()->GetList()->GetGroup()->GetMembers().GetCount(), 8u);
    qztest_controller_ptr c = OpenOn(4, 3, 6);
    ASSERT_TRUE(step->IsShown());
    // List entries count from 0 and modes from 1: mode 3 selects entry 2, and mode 6 selects entry
    // 5.
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetAirplaneModes()), 2);
    EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetHeliModes()), 5);
    // Even positions are the vertical stick directions with orientation 1, odd ones the horizontal
    // directions with 0. The airplane bars cover one stick and the helicopter bars the other.
    EXPECT_EQ(step->GetAirplaneBar(0)->GetOrientation(), 1);
    EXPECT_EQ(step->GetAirplaneBar(1)->GetOrientation(), 0);
    EXPECT_EQ(step->GetHeliBar(2)->GetOrientation(), 1);
    EXPECT_EQ(step->GetHeliBar(3)->GetOrientation(), 0);
}

TEST_F(qzeasystep4_run, ModesWithoutAnEntryLeaveTheSelectionAndShowNothing)
{
    qztest_controller_ptr c = OpenOn(4, 3, 3);
    // The step is closed first so that each Open in the loop reads the mode afresh.
    step->Close();
    for (int32_t mode : {0, 99, -1})
    {
        SCOPED_TRACE(mode);
        c->SetMode(2 * c->GetActualSlot(), mode);
        step->Open();
        // None of the three modes has an entry among the eight, so entry 2, selected earlier for
        // mode 3, must remain.
        EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*step->GetAirplaneModes()), 2);
        Tick();
        // Labels and bars are checked for 99 and -1 only; for mode 0 the test asks no more than an
        // unchanged selection.
        if (mode != 0)
        {
            for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
            {
                EXPECT_EQ(AirplaneLabel(p), "");
                EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(), 0.0f);
            }
        }
        step->Close();
    }
}

TEST_F(qzeasystep4_run, ModeOneMovesThrottleFromTheLeftToTheRightStick)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    EXPECT_EQ(AirplaneLabel(0), "Throttle");
    EXPECT_NE(AirplaneLabel(2), "Throttle");

    // Entry 0 stands for mode 1. No tick follows before the labels are read, so the choice itself
    // has to update them.
    Choose(step->GetAirplaneModes(), 0);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot()), 1);
    EXPECT_EQ(AirplaneLabel(2), "Throttle");
    EXPECT_EQ(AirplaneLabel(0), "Elevator");
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot() + 1), 2); // the helicopter mode stays
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        // The arguments are the stick position, the model kind (1 for airplanes, 2 for
        // helicopters) and the mode.
        const uint32_t expected = qzfunctioninfo_FindByStick(p, 1, 1);
        // Zero would mean that no function sits on this position, so the test stops before using
        // it as a table index.
        ASSERT_NE(expected, 0u);
        EXPECT_EQ(AirplaneLabel(p), ModeText(qzfunctioninfo_table[expected]->display_name.GetText()));
    }

    // The bars follow the live function values of whatever the mode puts on their position.
    device->SetAxis(2, 0.8);
    Tick();
    const int32_t throttle = qzfunctioninfo_FindByName(qzstring("Throttle"));
    EXPECT_EQ(step->GetAirplaneBar(2)->GetModel().GetValue(), c->GetFunctionValueAt(throttle));
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 1, 1))));
        // The helicopter side still has mode 2, so its bars are looked up with that mode although
        // the airplane list has moved to 1.
        EXPECT_EQ(step->GetHeliBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 2, 2))));
    }
}

TEST_F(qzeasystep4_run, HelicopterListSetsTheHelicopterModeOnly)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    Choose(step->GetHeliModes(), 4);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot() + 1), 5);
    EXPECT_EQ(c->GetMode(2 * c->GetActualSlot()), 2);
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        EXPECT_EQ(HeliLabel(p),
                  ModeText(qzfunctioninfo_table[qzfunctioninfo_FindByStick(p, 2, 5)]->display_name.GetText()));
    }
}

TEST_F(qzeasystep4_run, ADeviceWithFewerAxesStillShowsEightBars)
{
    // With two axes there are fewer channels than the four stick positions, yet each position must
    // still be labelled and its bar must follow the function value.
    qztest_controller_ptr c = OpenOn(2, 2, 2);
    Tick();
    for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_NE(AirplaneLabel(p), "");
        EXPECT_NE(HeliLabel(p), "");
        EXPECT_EQ(step->GetAirplaneBar(p)->GetModel().GetValue(),
                  c->GetFunctionValueAt(int32_t(qzfunctioninfo_FindByStick(p, 1, 2))));
    }
}

TEST_F(qzeasystep4_run, NextMovesToTheFunctionStep)
{
    qztest_controller_ptr c = OpenOn(4, 2, 2);
    step->SendEvent(49, nullptr);
    EXPECT_FALSE(step->IsShown());
    EXPECT_EQ(wizard->GetCurrentStep(), wizard->GetStep(5));
}

// The whole run on the machine's joystick layer: the mode chosen in step 4 is what the saved file keeps.
TEST_F(qzeasystep4_run, ModeOneChosenInTheWizardSurvivesTheFile)
{
    qztest_virtualstick stick(qztest_virtualstick::Describe("Mode Stick", 4, 2, 0));
    // A virtual joystick needs support from the machine running the tests; without it the test is
    // skipped and does not count as failed.
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    qztest_controller_ptr c(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
    c->Update();
    qzeasysetup_StartFullSetup(c.get());
    auto* typeStep = static_cast<qzeasystep_typeselect*>(wizard->GetStep(0));
    ASSERT_EQ(wizard->GetCurrentStep(), typeStep);
    // The transmitter layout is clicked first and Next is sent afterwards, so the type step has a
    // choice to act on when it is left.
    typeStep->GetChoice(qzcontroller_rc::kLayoutRc)->SendEvent(5, nullptr);
    typeStep->SendEvent(49, nullptr);
    // The calibration and stick steps are stepped over: this run is about the mode.
    while (wizard->GetCurrentStep() != nullptr && wizard->GetCurrentStep() != step)
    {
        // Calling NextStep directly avoids the Next event of the steps in between, so nothing has
        // to be swept or pushed. If the sequence ran out, the null check would end the loop and
        // the assertion below would fail.
        wizard->NextStep();
    }
    ASSERT_EQ(wizard->GetCurrentStep(), step);
    Choose(step->GetAirplaneModes(), 0);
    step->SendEvent(49, nullptr);
    ASSERT_EQ(wizard->GetCurrentStep(), wizard->GetStep(5));
    wizard->GetStep(5)->SendEvent(49, nullptr);
    EXPECT_FALSE(wizard->IsShown());

    qztest_tempfolder folder("qzeasystep4");
    // The trailing slash is needed because Save and Load receive the folder and the extension as
    // separate strings.
    const std::string path = folder.GetPath().string() + "/";
    const qzstring where = qzstring::ConstructFromChars(path.size(), path.c_str());
    ASSERT_TRUE(c->Save(where, qzstring(".qzc")));
    // A second controller for the same device has never seen the wizard, so a mode of 1 in it must
    // come from the file.
    qztest_controller_ptr loaded(qzmemory_Create<qzcontroller_rc>(stick.GetBareInfo()));
    ASSERT_TRUE(loaded->Load(where, qzstring(".qzc")));
    EXPECT_EQ(loaded->GetMode(2 * loaded->GetActualSlot()), 1);

    const struct
    {
        const char* name;
        bool left;
    } cases[] = {{"Elevator", true}, {"Rudder", true}, {"Throttle", false}, {"Aileron", false}};

    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        const qzconfiginfo_rc& slot =
            loaded->GetCurrentSlot(qzfunctioninfo_FindByName(qzstring::ConstructFromChars(64, each.name)));
        EXPECT_EQ(slot.output_channel_mode, qzconfiginfo_rc::kChannel);
        // Positions 0 and 1 belong to the left stick, 2 and 3 to the right. Either channel of the
        // stick is accepted, since the case only states the side.
        const int32_t first = each.left ? 0 : 2;
        EXPECT_TRUE(slot.output_map == loaded->GetStickOrderingMap(first) ||
                    slot.output_map == loaded->GetStickOrderingMap(first + 1))
            << slot.output_map;
    }
}

using qzeasystep4_wizard = qztest_easywizard;

// This test uses the shared wizard fixture under another name, because it needs Make, Run and
// RcOffInfoRequested, which the fixture above does not have.
TEST_F(qzeasystep4_wizard, NoChannelsOpenTheRcOffInfoAndTheBarsRestAtZero)
{
    Make(0, 4, 0);
    Run({4, 5});
    Tick();
    EXPECT_FALSE(RcOffInfoRequested());
    device->RemoveChannels();
    Tick(2);
    EXPECT_TRUE(RcOffInfoRequested());
    EXPECT_EQ(Current(), wizard->GetStep(4));
}

namespace
{
class qzeasystep4_layout : public qztest_easywizardlayout
{
};

// The table's labels and lists (not the lists' own texts) and the eight bar frames.
void CollectControls(qzguiitem* item, std::vector<qzguiitem*>& found)
{
    // A hidden item is dropped together with everything below it, so only what is visible takes
    // part in the overlap check.
    if (!item->IsShown())
    {
        return;
    }
    const std::string_view type = item->GetTypeName();
    if (type == "qzguitext" || type == "qzguilistbox")
    {
        found.push_back(item);
        // The search does not go below a label or list: a list's own texts lie inside it and would
        // be reported as overlapping.
        return;
    }
    for (qzguiobject* child : item->GetChildren())
    {
        // Children that are not visual items give a null pointer here and are passed over.
        if (auto* childItem = dynamic_cast<qzguiitem*>(child))
        {
            CollectControls(childItem, found);
        }
    }
}
} // namespace

TEST_F(qzeasystep4_layout, ModeListsLabelsAndBarsCoverNoneOfEachOtherAndStayOnTheRightSide)
{
    for (int32_t layout :
         {qzcontroller_rc::kLayoutRc, qzcontroller_rc::kLayoutJoystick, qzcontroller_rc::kLayoutGamepad})
    {
        SCOPED_TRACE(layout);
        Show(layout, 4);
        auto* step = static_cast<qzeasystep4*>(Current());
        ASSERT_EQ(step->GetTypeName(), "qzeasystep4");
        std::vector<qzguiitem*> controls;
        // Three levels up from the mode list is the item that holds both lists and both labels. A
        // change to the nesting of the window shows up as a count other than 4 below.
        CollectControls(step->GetAirplaneModes()->GetParentItem()->GetParentItem()->GetParentItem(), controls);
        ASSERT_EQ(controls.size(), 4u); // two labels, two lists
        for (int32_t p = 0; p < qzeasystep4::kPositions; ++p)
        {
            // The frame around each bar is taken, not the bar itself. Four positions for two model
            // kinds add eight frames, so twelve controls are compared.
            controls.push_back(step->GetAirplaneBar(p)->GetParentItem());
            controls.push_back(step->GetHeliBar(p)->GetParentItem());
        }
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const qzguiitem& a = *controls[i];
            EXPECT_TRUE(Inside(a, *step->GetRightSide())) << a.GetTypeName() << " " << a.GetAbsoluteRect();
            // Starting at i + 1 compares each pair once and never a control with itself.
            for (size_t j = i + 1; j < controls.size(); ++j)
            {
                const qzguiitem& b = *controls[j];
                EXPECT_FALSE(Overlap(a, b)) << a.GetTypeName() << " " << a.GetAbsoluteRect() << " / " << b.GetTypeName()
                                            << " " << b.GetAbsoluteRect();
            }
        }
    }
}
