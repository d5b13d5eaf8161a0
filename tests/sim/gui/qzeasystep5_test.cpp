/*
 * Checks the wizard's last step, which lists one line per assignable function and lets the user
 * bind each to a channel, key or button. Which lines show depends on the controller's layout, the
 * selected tab, the aircraft of player 0 and, in the function-only start, the inputs that aircraft
 * uses. The tests therefore place a model first, then build a controller with Make and open the
 * step through OpenFull or a start function. Further tests follow device changes, the reset
 * button, the hints and the fit of the page on screen.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguivalue.h"
#include "input/qzcontroller_rc.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzeasystep5.h"
#include "sim/gui/qzguieasysetupline.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_easywizard.h"
#include "support/qztest_easywizardlayout.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
std::string LineText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

class qzeasystep5_run : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qzeasysetup_CreateWindows();
        wizard = qzeasysetup_GetWizard();
        ASSERT_NE(wizard, nullptr);
        step = static_cast<qzeasystep5*>(wizard->GetStep(5));
        ASSERT_EQ(step->GetTypeName(), "qzeasystep5");
        // The step takes the aircraft from player 0, so the fixture's own pilot is put there for
        // all tests.
        qzsim::SetPlayer(0, &pilot);
    }

    void TearDown() override
    {
        // Player 0 points at a member of this fixture and has to be taken out before that member
        // is destroyed.
        qzsim::SetPlayer(0, nullptr);
        qzeasysetup_ClearWindows();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // The pilot's aircraft in the scene, using the functions named (space separated).
    void PlaceModel(const char* used = "")
    {
        // The aircraft id and the index into the scene's models must agree, otherwise the pilot
        // would refer to a different model from the one prepared here.
        pilot.SetAircraftId(7);
        scene.models[7].model.GetInformation().m_UsedInputChannels = qzstring::ConstructFromChars(256, used);
    }

    qztest_controller_ptr Make(int32_t kind, int axes, int buttons, int32_t layout)
    {
        // Counting the id up first gives each device in a test its own, starting with 0x5501, so a
        // loop can register several.
        device = qztest_inputdevice::Register(kind, ++m_NextId, "Box");
        for (int i = 0; i < axes; ++i)
        {
            device->AddAxis("Axis " + std::to_string(i), 0.0);
        }
        for (int i = 0; i < buttons; ++i)
        {
            device->AddButton("Button " + std::to_string(i));
        }
        qztest_controller_ptr c(qzmemory_Create<qzcontroller_rc>(device->GetBareInfo()));
        c->SetDeviceType(layout);
        // The defaults depend on the layout: a joystick has its rudder on the keyboard, a
        // transmitter on an axis. The layout therefore has to be set before they are applied.
        c->ResetFunctions();
        c->Update();
        return c;
    }

    // Step 5 opened as the last step of a full run.
    void OpenFull(qzcontroller_rc* c)
    {
        wizard->SetController(c);
        wizard->ResetSequence();
        wizard->AppendStep(4);
        wizard->AppendStep(5);
        // The first NextStep enters step 4 and the second reaches step 5, so the step opens as
        // part of a longer run.
        wizard->NextStep();
        wizard->NextStep();
        wizard->SendEvent(32, nullptr);
        // A failed assertion in a helper only leaves the helper, so the test that called it goes
        // on from there.
        ASSERT_TRUE(step->IsShown());
    }

    // Names of the shown lines' functions.
    std::set<std::string> Shown() const
    {
        // A set makes the checks independent of the order of the lines and lets a test ask for a
        // function by name.
        std::set<std::string> out;
        for (int32_t i = 0; i < step->GetLineCount(); ++i)
        {
            if (step->GetLine(i)->IsShown())
            {
                out.insert(LineText(qzfunctioninfo_table[step->GetLine(i)->GetFunction()]->name));
            }
        }
        return out;
    }

    void Tick() { step->SendEvent(36, nullptr); }

    void SelectTab(uint64_t index) { step->GetTabs()->GetTabs()[index]->SendEvent(5, nullptr); }

    // Members are destroyed in reverse order, so the GUI declared here outlives the scene and the
    // pilot below it.
    qztest_gui gui;
    qzsim_fakescene scene;
    qzsimplayer pilot{0, nullptr};
    qzeasycalibration* wizard = nullptr;
    qzeasystep5* step = nullptr;
    qztest_inputdevice* device = nullptr;

private:
    uint64_t m_NextId = 0x5500;
};
} // namespace

TEST_F(qzeasystep5_run, OneLinePerAssignableFunctionThatIsNoSubFunction)
{
    int32_t expected = 0;
    // The table ends at the first null entry or at its full size, whichever comes first.
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        // Only types 1 to 3 can be assigned, and a sub-function gets no line of its own.
        if (info.function_type >= 1 && info.function_type <= 3 && !info.is_sub_function)
        {
            ASSERT_NE(step->FindLine(i), nullptr) << i;
            ++expected;
        }
        else
        {
            EXPECT_EQ(step->FindLine(i), nullptr) << i;
        }
    }
    // Equal counts rule out surplus lines, which looking up each function by itself would not
    // notice.
    EXPECT_EQ(step->GetLineCount(), expected);
    // Flap-Left is a sub-function, so looking for its line must give null.
    EXPECT_EQ(step->FindLine(qzfunctioninfo_FindByName(qzstring("Flap-Left"))), nullptr);
}

TEST_F(qzeasystep5_run, LayoutsAndTabsFilterTheLines)
{
    PlaceModel();

    struct layout_case
    {
        int32_t layout;
        bool sticks;
    };

    // Of these layouts only 1 and 3 list the stick functions such as Aileron; 0, 2 and 7 leave
    // them out.
    for (const layout_case& each : {layout_case{0, false}, layout_case{1, true}, layout_case{2, false},
                                    layout_case{3, true}, layout_case{7, false}})
    {
        SCOPED_TRACE(each.layout);
        qztest_controller_ptr c = Make(2, 4, 4, each.layout);
        OpenFull(c.get());
        EXPECT_TRUE(step->GetTabs()->GetTabRow()->IsShown());
        EXPECT_EQ(step->GetTabMask(), qzeasystep5::kTabAirplanes);
        const std::set<std::string> shown = Shown();
        EXPECT_TRUE(shown.count("Flaps"));
        EXPECT_EQ(shown.count("Aileron") == 1, each.sticks);
        EXPECT_FALSE(shown.count("Collective"));
        for (int32_t i = 0; i < step->GetLineCount(); ++i)
        {
            const qzfunctioninfo& info = *qzfunctioninfo_table[step->GetLine(i)->GetFunction()];
            if (step->GetLine(i)->IsShown())
            {
                // Type 3 functions may show in each of these layouts, type 1 only where the sticks
                // are listed, and type 2 not at all, although it does have lines.
                EXPECT_TRUE(info.function_type == 3 || (each.sticks && info.function_type == 1));
                // Model kind 2 is for helicopters only and kind 1 for airplanes only; functions of
                // another kind may appear on both tabs.
                EXPECT_NE(info.model_kind, 2);
            }
        }

        SelectTab(1);
        EXPECT_EQ(step->GetTabMask(), qzeasystep5::kTabHelis);
        for (int32_t i = 0; i < step->GetLineCount(); ++i)
        {
            if (step->GetLine(i)->IsShown())
            {
                EXPECT_NE(qzfunctioninfo_table[step->GetLine(i)->GetFunction()]->model_kind, 1);
            }
        }
        EXPECT_FALSE(Shown().count("Flaps"));
        // Opening again starts on the Airplanes tab.
        step->Close();
        // The helicopter tab was the last one selected, so index 0 afterwards shows that Open
        // resets the tab and filters the lines again.
        step->Open();
        EXPECT_EQ(step->GetTabs()->GetCurrentIndex(), 0);
        EXPECT_TRUE(Shown().count("Flaps"));
        // The controller is destroyed at the end of each round while the wizard lives on, so the
        // wizard has to let go of it first.
        wizard->ForgetController();
    }
}

TEST_F(qzeasystep5_run, NoLinesWithoutAPlacedModel)
{
    qztest_controller_ptr c = Make(2, 4, 4, 1);
    OpenFull(c.get());
    EXPECT_TRUE(Shown().empty());
    // The second half removes the player altogether. FilterLines is called directly because the
    // step is already open and would not filter again by itself here.
    qzsim::SetPlayer(0, nullptr);
    step->FilterLines();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(qzeasystep5_run, FunctionOnlyStartListsWhatTheModelUses)
{
    // The model names Flap-Left but not Flaps, so the test covers a parent line that must show
    // because one of its sub-functions is used.
    PlaceModel(" Flap-Left Aileron Retractable-Gear Smoke ");
    for (int32_t layout : {0, 1})
    {
        SCOPED_TRACE(layout);
        qztest_controller_ptr c = Make(2, 4, 4, layout);
        c->SetIsCalibrated(1);
        qzeasysetup_StartFunctionSetup(c.get(), 0);
        ASSERT_TRUE(step->IsShown());
        const std::set<std::string> shown = Shown();
        EXPECT_TRUE(shown.count("Flaps"));
        EXPECT_TRUE(shown.count("Retractable-Gear"));
        // The model uses Aileron in both rounds, yet with layout 0 it stays hidden like the other
        // stick functions.
        EXPECT_EQ(shown.count("Aileron") == 1, layout == 1);
        EXPECT_FALSE(shown.count("Throttle"));
        // The model's own list decides what is shown, so there is no choice between airplanes and
        // helicopters to offer.
        EXPECT_FALSE(step->GetTabs()->GetTabRow()->IsShown());
        wizard->Close();
        wizard->ForgetController();
    }
}

TEST_F(qzeasystep5_run, ChannelColumnsFollowTheLayoutAndDevice)
{
    PlaceModel();
    {
        qztest_controller_ptr c = Make(2, 6, 2, 0); // transmitter: the four stick channels hidden
        OpenFull(c.get());
        // The hidden columns come from the stick ordering map and not from fixed numbers, so the
        // check holds for whatever order the defaults give.
        std::set<int32_t> sticks;
        for (int32_t p = 0; p < 4; ++p)
        {
            sticks.insert(c->GetStickOrderingMap(p));
        }
        for (int32_t ch = 0; ch < c->GetChannelCount(); ++ch)
        {
            EXPECT_EQ(step->GetChannelColumn(ch)->IsShown(), sticks.count(ch) == 0) << ch;
        }
        EXPECT_TRUE(step->GetChannelBox()->IsShown());
        EXPECT_FALSE(step->GetSensitivityBox()->IsShown());
        wizard->ForgetController();
    }
    {
        // Six axes and six buttons make twelve channels, so the limit cuts off columns 7 to 11 and
        // leaves the axes and the first button.
        qztest_controller_ptr c = Make(1, 6, 6, 1); // USB game controller: channels 0 to 6 only
        OpenFull(c.get());
        for (int32_t ch = 0; ch < c->GetChannelCount(); ++ch)
        {
            EXPECT_EQ(step->GetChannelColumn(ch)->IsShown(), ch <= 6) << ch;
        }
        wizard->ForgetController();
    }
}

TEST_F(qzeasystep5_run, KeyboardLayoutOffersTheMouseSensitivity)
{
    PlaceModel();
    qztest_controller_ptr c = Make(2, 2, 2, 3);
    // The value is set before the step opens: the slider must take it over, and opening must not
    // write something else back.
    c->SetSensitivity(1.7f);
    OpenFull(c.get());
    EXPECT_FALSE(step->GetChannelBox()->IsShown());
    EXPECT_TRUE(step->GetSensitivityBox()->IsShown());
    EXPECT_FLOAT_EQ(step->GetSensitivitySlider()->GetValueEditor()->GetValue(), 1.7f);
    EXPECT_FLOAT_EQ(c->GetSensitivity(), 1.7f);

    step->GetSensitivitySlider()->GetValueEditor()->SetValue(2.5f);
    // Changing the editor's value is followed by the event with the slider as its sender, which is
    // how the step learns which control to copy to the controller.
    step->SendEvent(36, step->GetSensitivitySlider());
    EXPECT_FLOAT_EQ(c->GetSensitivity(), 2.5f);
}

TEST_F(qzeasystep5_run, RudderHintShowsExactlyWhenTheRudderHasNoAxis)
{
    PlaceModel();
    qztest_controller_ptr c = Make(2, 4, 2, 0);
    OpenFull(c.get());
    Tick();
    // The hint is compared with the controller's own answer first; the next line fixes that answer
    // to false, so the pair cannot agree on the wrong state.
    EXPECT_EQ(step->GetRudderHint()->IsShown(), c->LacksAnalogRudder());
    EXPECT_FALSE(c->LacksAnalogRudder());

    // Moving the rudder to keys takes its axis away without touching the step, so the hint can
    // only appear through the following tick.
    c->GetCurrentSlotForEdit(qzfunctioninfo_FindByName(qzstring("Rudder")))->output_channel_mode =
        qzconfiginfo_rc::kKeys;
    Tick();
    EXPECT_TRUE(c->LacksAnalogRudder());
    EXPECT_TRUE(step->GetRudderHint()->IsShown());
    // Seven characters cover the leading line break and the word with its colon and space.
    EXPECT_EQ(LineText(step->GetRudderHint()->GetText()).substr(0, 7), "\nNote: ");
}

TEST_F(qzeasystep5_run, ResetToDefaultRestoresTheLayoutDefaultsAndTheLines)
{
    PlaceModel();
    qztest_controller_ptr c = Make(2, 4, 4, 1);
    OpenFull(c.get());
    EXPECT_TRUE(step->GetResetButton()->IsShown());
    const int32_t flaps = qzfunctioninfo_FindByName(qzstring("Flaps"));
    // This has to be a copy, because the reset button writes to the same slot.
    const qzconfiginfo_rc before = c->GetCurrentSlot(flaps);
    const std::string shownBefore = LineText(step->FindLine(flaps)->GetChannelBox()->GetText());

    c->GetCurrentSlotForEdit(flaps)->output_channel_mode = qzconfiginfo_rc::kUnassigned;
    // The slot was changed behind the line's back, so the line is told to read it again.
    step->FindLine(flaps)->Refresh();
    // Makes sure that the text really differs now; otherwise the last check would pass even if the
    // reset did nothing to the line.
    ASSERT_NE(LineText(step->FindLine(flaps)->GetChannelBox()->GetText()), shownBefore);

    step->GetResetButton()->SendEvent(5, nullptr);
    EXPECT_EQ(c->GetCurrentSlot(flaps).output_channel_mode, before.output_channel_mode);
    EXPECT_EQ(LineText(step->FindLine(flaps)->GetChannelBox()->GetText()), shownBefore);
}

TEST_F(qzeasystep5_run, AChannelCountChangeRebuildsTheLines)
{
    PlaceModel();
    qztest_controller_ptr c = Make(2, 2, 0, 1);
    OpenFull(c.get());
    EXPECT_EQ(step->GetLastChannelCount(), 2);
    // The pointer is kept across the change of channels, so the rebuild must renew the line's
    // entries and not replace the line itself.
    qzguieasysetupline* line = step->FindLine(qzfunctioninfo_FindByName(qzstring("Flaps")));
    // An entry of -1 means that the line does not offer this channel; with two axes only channels
    // 0 and 1 exist.
    EXPECT_EQ(line->GetChannelEntry(3), -1);

    // Two more axes make channels 0 to 3, and the next tick has to notice that the count went from
    // 2 to 4.
    device->AddAxis("Axis 2").AddAxis("Axis 3");
    Tick();
    EXPECT_EQ(step->GetLastChannelCount(), 4);
    EXPECT_NE(line->GetChannelEntry(3), -1);
    EXPECT_TRUE(step->GetChannelColumn(3)->IsShown());
}

TEST_F(qzeasystep5_run, HoverHintsFollowTheItemType)
{
    const struct
    {
        const char* type;
        bool horizontal;
        const char* hint;
    } cases[] = {{"qzguikeyselecticon", false, "Click to assign a key"},
                 {"qzguibuttonicon", false, "Click to assign a button"},
                 {"qzguivaluebar", true, "Click to assign a channel/switch/key/button to this function"},
                 {"qzguivaluebar", false, ""},
                 {"qzguinodebox", false, "Click here to show/hide sub-functions"},
                 {"qzguibutton", false, ""},
                 {"", false, ""}};

    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.type);
        // In these cases the direction decides only for a value bar: the horizontal one can be
        // clicked to assign, the vertical one has no hint. Types without a hint give an empty
        // text.
        EXPECT_EQ(LineText(qzeasystep5::HintFor(each.type, each.horizontal)), each.hint);
    }
}

TEST_F(qzeasystep5_run, NextFinishesTheWizardWhateverTheSequence)
{
    PlaceModel();
    qztest_controller_ptr c = Make(2, 4, 4, 1);
    wizard->SetController(c.get());
    wizard->ResetSequence();
    // Step 5 comes first and step 4 after it, so a step that merely moved on would open step 4
    // instead of closing the wizard.
    wizard->AppendStep(5);
    wizard->AppendStep(4); // an entry after it is never reached
    wizard->NextStep();
    wizard->SendEvent(32, nullptr);
    ASSERT_TRUE(step->IsShown());
    step->SendEvent(49, nullptr);
    EXPECT_FALSE(step->IsShown());
    EXPECT_FALSE(wizard->GetStep(4)->IsShown());
    EXPECT_FALSE(wizard->IsShown());
}

using qzeasystep5_wizard = qztest_easywizard;

TEST_F(qzeasystep5_wizard, LosingEveryChannelOpensTheRcOffInfoAndKeepsTheLines)
{
    Make(0, 6, 0);
    Run({4, 5});
    Next();
    auto* step = static_cast<qzeasystep5*>(wizard->GetStep(5));
    ASSERT_EQ(Current(), step);
    Tick();
    EXPECT_FALSE(RcOffInfoRequested());
    EXPECT_EQ(step->GetLastChannelCount(), 6);
    const qzguieasysetupline* flaps = step->FindLine(qzfunctioninfo_FindByName(qzstring("Flaps")));
    // Entries exist up to the last channel, 5, and no further.
    EXPECT_NE(flaps->GetChannelEntry(5), -1);
    EXPECT_EQ(flaps->GetChannelEntry(6), -1);
    device->RemoveChannels();
    Tick(2);
    EXPECT_TRUE(RcOffInfoRequested());
    // The count has to fall to 0 here, so that the returning device is seen as a change and the
    // lines are built again.
    EXPECT_EQ(step->GetLastChannelCount(), 0);
    EXPECT_EQ(Current(), step);
    // The device came back with one axis more: the lines offer it.
    for (int a = 0; a < 7; ++a)
    {
        device->AddAxis("Axis " + std::to_string(a));
    }
    Tick();
    EXPECT_EQ(step->GetLastChannelCount(), 7);
    // The line found before the loss is asked again: it must still be the same object and now
    // offer channel 6.
    EXPECT_NE(flaps->GetChannelEntry(6), -1);
}

namespace
{
class qzeasystep5_layout : public qztest_easywizardlayout
{
};
} // namespace

TEST_F(qzeasystep5_layout, ListPageHoldsTheHeaderAndSeveralLinesAndTheNotesFitTheDescription)
{
    constexpr int kLineSpan = 30; // a line of 28 and its margins
    Show(qzcontroller_rc::kLayoutJoystick, 5);
    auto* step = static_cast<qzeasystep5*>(Current());
    ASSERT_EQ(step->GetTypeName(), "qzeasystep5");
    // Both tabs share a single page, so measuring this one covers the whole list.
    ASSERT_EQ(step->GetTabs()->GetPages().count, 1u);
    const qzguiitem& page = *step->GetTabs()->GetPages()[0];
    ASSERT_TRUE(page.IsShown());
    // Room for six lines means at least 6 * 30 = 180 units of height.
    EXPECT_GE(page.GetHeight(), 6 * kLineSpan) << page.GetAbsoluteRect();
    EXPECT_TRUE(Inside(page, *step->GetRightSide())) << page.GetAbsoluteRect();
    EXPECT_TRUE(Inside(*wizard->GetHeaderRow(), page)) << wizard->GetHeaderRow()->GetAbsoluteRect();
    for (int i = 0; i < 4; ++i)
    {
        qzguiitem& cell = *wizard->GetHeaderCell(i);
        const qzguiitem* title = cell.FindTextItem();
        // The test stops here if a header cell has no text, as the next line uses the pointer.
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(Inside(*title, cell)) << i << ": " << title->GetAbsoluteRect() << " in " << cell.GetAbsoluteRect();
    }
    EXPECT_FALSE(Overlap(*step->GetTabs(), *step->GetChannelBox()));

    // A joystick's default rudder is on the keyboard: the red note shows, between the description and the button.
    qzguiitem* notes[] = {step->GetDescription(), step->GetRudderHint(), step->GetResetButton()};
    for (qzguiitem* note : notes)
    {
        ASSERT_TRUE(note->IsShown());
        EXPECT_TRUE(Inside(*note, *step->GetDescriptionBox()))
            << note->GetAbsoluteRect() << " in " << step->GetDescriptionBox()->GetAbsoluteRect();
    }
    // Only neighbours are compared: the description with the hint, and the hint with the reset
    // button.
    EXPECT_FALSE(Overlap(*notes[0], *notes[1]));
    EXPECT_FALSE(Overlap(*notes[1], *notes[2])) << notes[1]->GetAbsoluteRect() << " / " << notes[2]->GetAbsoluteRect();
}
