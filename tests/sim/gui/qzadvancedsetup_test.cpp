/*
 * Drives the advanced channel setup window headlessly and checks both what its widgets show and
 * what ends up in the controller behind them. Fixture tests register a test device, rebuild the
 * controller registry, give the resulting controller to player 0 and then open the window. Edits
 * go through widget events, and the results are read back from the lists and bars and from the
 * controller's slots. Saving and cancelling reach the test as actions on the shared notifier,
 * where they are counted. The last test takes a virtual joystick instead of the fixture, so axis
 * input travels the real device path.
 */
#include "core/memory/qzmemory.h"
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiaction.h"
#include "gui/base/qzguitext.h"
#include "gui/base/qzguiwindowbutton.h"
#include "gui/dialogs/qzguiokcancelframe.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguibuttonicon.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidownframe.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiframebox.h"
#include "gui/widgets/qzguikeyselecticon.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguinodebox.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguitree.h"
#include "gui/widgets/qzguivalue.h"
#include "gui/widgets/qzguivaluebar.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "gui/widgets/qzguiwhitebox.h"
#include "input/qzconfiginfo_rc.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "sim/gui/qzadvancedsetup.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasychannelmodeframe.h"
#include "sim/gui/qzeasynameenterframe.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasysetup_testwindows.h"
#include "sim/gui/qzeasysetup_texts.h"
#include "sim/gui/qzguieasysetupline.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"
#include "support/qztest_virtualstick.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string AdvancedText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

// The result is an index shared by the function table and the controller's slots, so tests pass it
// to both without converting it.
int32_t AdvancedFunction(const char* name)
{
    return qzfunctioninfo_FindByName(qzstring::ConstructFromChars(64, name));
}

// The RC-off info is shown, or waits in the exclusive queue behind another exclusive window.
bool RcOffInfoRequested()
{
    if (qzeasysetup_rcoffinfo->IsShown())
    {
        return true;
    }
    for (qzguiitem* item : qzgui_ExclusiveWindows)
    {
        if (item == qzeasysetup_rcoffinfo)
        {
            return true;
        }
    }
    return false;
}

// Both signs must agree: the child list is hidden and the box shows the collapsed state. A null
// node counts as not collapsed.
bool Collapsed(const qzguinode* node)
{
    return node != nullptr && !node->GetChildList()->IsShown() &&
           node->GetNodeBox()->GetBoxState() == qzguinodebox::kCollapsed;
}

// Walks the parent chain starting at the item itself, so an item is inside itself. A null item or
// a null frame gives false, because the loop ends before null is compared.
bool Inside(const qzguiobject* item, const qzguiobject* frame)
{
    for (const qzguiobject* at = item; at != nullptr; at = at->GetParent())
    {
        if (at == frame)
        {
            return true;
        }
    }
    return false;
}

// Device units -1..1 over the whole travel.
void Calibrate(qzcontroller_rc& controller)
{
    // The loop runs over the controller's full channel range rather than the device's axis count,
    // so it needs no knowledge of how many axes were registered.
    for (int32_t c = 0; c < qzcontroller_rc::kChannels; ++c)
    {
        controller.SetCalibration(c, {-65536, 65536, 0, 0});
    }
    // Without this flag the player entry point opens the calibration wizard instead of this
    // window.
    controller.SetIsCalibrated(1);
}

// Fixture for tests that need the windows, a registered device and a controller owned by the
// registry. A test calls Make() before Open(), since opening for a player without a controller
// shows nothing.
class qzadvancedsetup_window : public qzeasysetup_testwindows
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, because the window and the notifier used below are
        // taken from what exists after it. The assertion on the window ends the setup early, and
        // gtest then skips the test body.
        qzeasysetup_testwindows::SetUp();
        setup = qzeasysetup_GetAdvancedSetup();
        ASSERT_NE(setup, nullptr);
        // What the simulator GUI binds: "done" saves every controller.
        auto* save = new qzguiaction(46, nullptr, 0, nullptr);
        save->SetCallbackC(
            [this](qzguiaction*, void*)
            {
                // Counting as well as saving lets a test tell a missing save from a doubled one.
                ++saves;
                qzcontrollers_save_all();
            });
        qzeasysetup_notifier->AddAction(save);
        auto* cancel = new qzguiaction(47, nullptr, 0, nullptr);
        // Counts cancels without touching a controller, so putting the values back is left
        // entirely to the window.
        cancel->SetCallbackC([this](qzguiaction*, void*) { ++cancels; });
        qzeasysetup_notifier->AddAction(cancel);
    }

    // The registry's calibrated controller of a fresh device, given to player 0, its sticks in mode 2.
    qzcontroller_rc* Make(int32_t kind, int axes, int buttons, int32_t layout)
    {
        // The id is raised before use, which gives a second Make() in the same test a device that
        // differs from the first.
        m_Device = qztest_inputdevice::Register(kind, ++m_NextId, "Radio");
        for (int i = 0; i < axes; ++i)
        {
            m_Device->AddAxis("Axis " + std::to_string(i), 0.0);
        }
        for (int i = 0; i < buttons; ++i)
        {
            m_Device->AddButton("Button " + std::to_string(i));
        }
        // Axes and buttons are added before this point so that the rebuild sees the complete
        // device. Destroying the registry's controllers invalidates pointers returned by an
        // earlier Make(), so a test must not keep using them.
        qzcontrollers_destroy_all();
        qzcontrollers_rebuild();
        qzcontroller_rc* controller = nullptr;
        for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
        {
            // Matching by id rather than by position keeps the lookup independent of how many
            // other controllers the registry lists and in which order.
            if (qzcontrollers_GetAt(i)->GetDevice().id == m_NextId)
            {
                controller = qzcontrollers_GetAt(i);
            }
        }
        if (controller == nullptr)
        {
            ADD_FAILURE() << "the rebuild lists the device";
            return nullptr;
        }
        controller->SetDeviceType(layout);
        // Functions are reset after the layout is set and before the stick modes are applied.
        // Resetting later would put the mode 2 assignments at risk, and tests start from those.
        controller->ResetFunctions();
        Calibrate(*controller);
        // The first argument is the mode and the second the model kind: 1 for airplanes, 2 for
        // helicopters. Both kinds start in mode 2, so a change to one can be told from the other.
        controller->SetStickMode(2, 1);
        controller->SetStickMode(2, 2);
        controller->Update();
        m_Host->m_Pilots[0].SetController(controller, qzstring());
        return controller;
    }

public:
    // This section is public because one test's edit table reaches it through a reference to the
    // fixture class. Each test body lives in a class derived from the fixture, and C++ does not
    // allow protected access through a reference to the base.
    void Open() { qzeasysetup_AdvancedSetupForPlayer(0); }

    // Runs the window's periodic update directly, without advancing the GUI clock, so a test can
    // change the device or the hovered item and check the effect of a single update.
    void Tick() { setup->OnChildEvent(nullptr); }

    qzguieasysetupline& Line(const char* name)
    {
        qzguieasysetupline* line = setup->FindLine(AdvancedFunction(name));
        EXPECT_NE(line, nullptr) << name;
        return *line;
    }

    // The user picks a binding entry of a line's list.
    void ChooseChannel(const char* name, int32_t channel)
    {
        qzguieasysetupline& line = Line(name);
        // The channel is first translated into the line's own entry number, because the list is
        // addressed by entries and not by channels.
        qzeasychannelmodeframe_Choose(*line.GetChannelBox(), line.GetChannelEntry(channel));
    }

    // Reads the list's selection, not the controller's stored mode. The two can differ, and
    // several tests compare them separately.
    int32_t ShownMode(int32_t kind) const { return qzeasychannelmodeframe_GetChoice(*setup->GetModeList(kind)); }

    qzadvancedsetup* setup = nullptr;

protected:
    // Raised by the two notifier actions added in SetUp(), and starting at zero for each test
    // because gtest creates a new fixture object every time.
    int saves = 0;
    int cancels = 0;

private:
    // Raised before each use, so the first device gets 0x7101.
    uint64_t m_NextId = 0x7100;
};
} // namespace

// Checks the window before it has ever been opened. At that point it is bound to the placeholder
// controller rather than to null, and it holds no snapshot.
TEST_F(qzadvancedsetup_window, IsBuiltOnceAsAModalWindowOfTheRoot)
{
    EXPECT_EQ(setup->GetTypeName(), "qzadvancedsetup");
    EXPECT_EQ(setup->GetSetupTypeName(), "qzadvancedsetup");
    EXPECT_TRUE(setup->IsModal());
    EXPECT_FALSE(setup->IsShown());
    EXPECT_EQ(setup->GetParent(), qzgui_Root);
    EXPECT_EQ(setup->GetNaturalWidth(), 960);
    EXPECT_EQ(setup->GetNaturalHeight(), 782);
    EXPECT_EQ(setup->GetController(), qzeasysetup_placeholder);
    EXPECT_EQ(setup->GetSnapshot(), nullptr);
    EXPECT_EQ(AdvancedText(static_cast<qzguitext*>(setup->GetTitleItem())->GetText()), "Advanced Channel Setup");
    EXPECT_EQ(AdvancedText(setup->GetButtonRow()->GetOKButton()->GetLabel()->GetText()), "Save");
    EXPECT_NE(setup->GetCloseButton(), nullptr);

    const char* headings[] = {"Function",      "Channel", "Assigned To", "Keys/Buttons",
                              "Function Mode", "Inv",     "Expo",        "Rate"};
    // The captions stand in column order and are addressed by heading index, so the array needs
    // one entry per heading. A new column has to be added at the same position here.
    for (int32_t i = 0; i < qzadvancedsetup::kHeadings; ++i)
    {
        SCOPED_TRACE(headings[i]);
        qzguiitem* caption = setup->GetHeading(i)->FindTextItem();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(AdvancedText(static_cast<qzguitext*>(caption)->GetText()), headings[i]);
    }
    for (int32_t kind : {1, 2})
    {
        const qzguilistbox* list = setup->GetModeList(kind);
        // Nine entries are choice 0, which is "Custom", and the modes 1 to 8.
        ASSERT_EQ(list->GetList()->GetGroup()->GetMembers().GetCount(), 9u);
        EXPECT_TRUE(Inside(list, setup->GetStickModeBox()));
    }
    EXPECT_EQ(AdvancedText(static_cast<qzguitext*>(setup->GetStickModeBox()->GetHeader())->GetText()), "Choose Mode");
    for (int32_t i = 0; i < qzadvancedsetup::kMonitorChannels; ++i)
    {
        ASSERT_NE(setup->GetMonitorBar(i), nullptr);
        EXPECT_EQ(setup->GetMonitorBar(i)->GetOrientation(), 1);
        EXPECT_EQ(setup->GetMonitorBar(i)->GetParent(), setup->GetMonitorCell(i));
    }
}

// Checks the tree from two sides: the nodes at its top level, and the flat line list in which
// parents of sub-functions are recognized by having a node of their own.
TEST_F(qzadvancedsetup_window, TreeGroupsTheFunctionsUnderHeadingsAndCollapsesSubFunctions)
{
    // The top-level entries of the tree are the headings' nodes.
    std::vector<std::string> headings;
    std::vector<bool> collapsed;
    for (qzguiitem* child : setup->GetFunctionList()->GetAllChildren())
    {
        auto* node = dynamic_cast<qzguinode*>(child);
        ASSERT_NE(node, nullptr);
        headings.push_back(AdvancedText(static_cast<qzguitext*>(node->GetItem())->GetText()));
        collapsed.push_back(Collapsed(node));
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Airplane", "Helicopter", "Glider", "General Functions", "AUX"}));
    // Four headings start open so their functions are visible at once, while AUX starts closed.
    EXPECT_EQ(collapsed, (std::vector<bool>{false, false, false, false, true}));

    std::vector<std::string> groups;
    for (int32_t i = 0; i < setup->GetLineCount(); ++i)
    {
        qzguieasysetupline* line = setup->GetLine(i);
        // Lines without a node are skipped, so the collected names are the functions that group
        // sub-functions, in line order.
        if (qzguinode* node = qzadvancedsetup::NodeOf(line))
        {
            EXPECT_TRUE(Collapsed(node)) << i;
            groups.push_back(AdvancedText(qzfunctioninfo_table[line->GetFunction()]->name));
        }
    }
    EXPECT_EQ(groups,
              (std::vector<std::string>{"Throttle", "Elevator", "Rudder", "Aileron", "Flaps", "Pitch", "Heli-Engine"}));
    // Every function with a shown name and a type has its line, in table order.
    int32_t expected = 0;
    // The walk ends at the first null entry or at the table's end. Entries with an empty shown
    // name or with type 0 or 4 are passed over without raising the expected index, which keeps it
    // in step with the window's lines.
    for (int32_t i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
    {
        const qzfunctioninfo& info = *qzfunctioninfo_table[i];
        if (info.display_name.GetText().GetLength() > 0 && info.function_type != 0 && info.function_type != 4)
        {
            // Fatal on purpose in effect: one missing line would shift all later ones, so the
            // first mismatch says where the two orders part.
            ASSERT_EQ(setup->GetLine(expected)->GetFunction(), i);
            EXPECT_TRUE(setup->GetLine(expected)->IsAdvanced());
            ++expected;
        }
    }
    // The loop alone would miss surplus lines at the end; comparing the counts catches them.
    EXPECT_EQ(setup->GetLineCount(), expected);
}

// The line object stays hidden while its widgets are placed in a separate box. The checks
// therefore follow the widgets' parents and not the line's own position.
TEST_F(qzadvancedsetup_window, DualRateSwitchLivesInItsOwnBox)
{
    qzguieasysetupline* line = setup->GetDualRateLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(AdvancedText(qzfunctioninfo_table[line->GetFunction()]->name), "Dual-Rate");
    EXPECT_FALSE(line->IsShown());
    qzguiframebox* box = setup->GetDualRateBox();
    EXPECT_EQ(AdvancedText(static_cast<qzguitext*>(box->GetHeader())->GetText()), "Dual Rate Switch");
    EXPECT_TRUE(Inside(line->GetFunctionBox(), box));
    EXPECT_TRUE(Inside(line->GetChannelBox(), box));
    EXPECT_TRUE(Inside(line->GetModeFrame()->GetSecondKeyIcon(), box));
    // Just the second key icon was moved into the box; the first must stay outside it.
    EXPECT_FALSE(Inside(line->GetModeFrame()->GetFirstKeyIcon(), box));
    EXPECT_EQ(line->GetFunctionBox()->GetWidth(), 46);
    EXPECT_EQ(AdvancedText(line->GetFunctionBar()->GetValueText()->GetText()), "D-R");
}

// The device has eight axes and four buttons, and the buttons must not add bars.
TEST_F(qzadvancedsetup_window, MonitorShowsOneLabelledBarPerAxisAndTheChannelHeadingFollowsIt)
{
    qzcontroller_rc* controller = Make(0, 8, 4, qzcontroller_rc::kLayoutRc);
    Open();
    ASSERT_TRUE(setup->IsShown());
    m_Gui->Advance(0.021);
    // The layout pass of the frame that draws the GUI.
    qztest_gui::Root().Update();
    for (int32_t i = 0; i < qzadvancedsetup::kMonitorChannels; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(setup->GetMonitorCell(i)->IsShown(), i < 8);
        if (i < 8)
        {
            EXPECT_EQ(AdvancedText(setup->GetMonitorBar(i)->GetValueText()->GetText()),
                      AdvancedText(controller->GetChannelName(i)));
            EXPECT_EQ(setup->GetMonitorBar(i)->GetFillMode(), qzguivaluebar::kFromReference);
        }
    }
    // The bounds are 224 and 252: wider than eight columns of 28, yet without room for a ninth.
    // The slack allows for the frame around the bars.
    EXPECT_GT(setup->GetMonitor()->GetWidth(), 8 * 28);
    EXPECT_LT(setup->GetMonitor()->GetWidth(), 9 * 28);
    // The heading's skin overlaps its neighbours by its base margin; with it, the column is the monitor's width.
    const qzguimargin& margin = setup->GetHeading(1)->GetLayoutMargin();
    EXPECT_EQ(setup->GetHeading(1)->GetWidth() + margin.left + margin.right, setup->GetMonitor()->GetWidth());
    EXPECT_EQ(setup->GetHeading(1)->GetOuterSize(0), setup->GetMonitor()->GetWidth());

    // A moved axis moves its bar at the next tick.
    m_Device->SetAxis(3, 0.5);
    Tick();
    EXPECT_NEAR(setup->GetMonitorBar(3)->GetModel().GetValue(), controller->GetChannelValue(3), 1e-6);
    // The comparison above would also hold if bar and channel had both stayed at rest. This bound
    // proves that the axis value of 0.5 really arrived.
    EXPECT_GT(setup->GetMonitorBar(3)->GetModel().GetValue(), 0.3f);
}

// Walks through a chain of edits, each acting on the state left by the one before, and checks
// after every step which mode the assignments add up to.
TEST_F(qzadvancedsetup_window, RecognizesTheModeThatTheStickAssignmentsForm)
{
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    Open();
    ASSERT_EQ(ShownMode(1), 2);
    const int32_t slot = controller->GetActualSlot();
    // The mode table gives a stick position for the rudder in mode 2, and the ordering map turns
    // that position into this device's channel. It is read before the edits so the end state can
    // be compared with it.
    const int32_t rudderStick = controller->GetStickOrderingMap(stick_mode_axis[2][2]);

    struct edit_case
    {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything. They work
        // through the fixture argument, which is why the rudder channel is looked up again there
        // instead of using the local above.
        void (*edit)(qzadvancedsetup_window&);
        int32_t mode;
    };

    const edit_case cases[] = {
        {"Throttle inverted",
         [](qzadvancedsetup_window& t) { t.Line("Throttle").GetInvertBox()->SendEvent(38, nullptr); }, 6},
        {"Rudder off the sticks", [](qzadvancedsetup_window& t) { t.ChooseChannel("Rudder", 5); }, 0},
        {"Rudder back",
         [](qzadvancedsetup_window& t)
         { t.ChooseChannel("Rudder", t.setup->GetController()->GetStickOrderingMap(stick_mode_axis[2][2])); },
         6},
        {"Throttle upright",
         [](qzadvancedsetup_window& t) { t.Line("Throttle").GetInvertBox()->SendEvent(39, nullptr); }, 2},
    };
    // Starting from mode 2, inverting the throttle gives 6. Moving the rudder to channel 5 matches
    // nothing and gives 0. Putting it back gives 6 again, as the throttle is still inverted, and
    // turning the throttle upright returns to 2. Reordering the cases changes the expected modes.
    for (const edit_case& each : cases)
    {
        SCOPED_TRACE(each.what);
        each.edit(*this);
        EXPECT_EQ(ShownMode(1), each.mode);
        // Modes are stored in pairs per configuration, airplane first and helicopter second.
        // Configuration 0 uses entries 0 and 1, configuration 1 uses entries 2 and 3.
        EXPECT_EQ(controller->GetMode(2 * slot), each.mode);
        EXPECT_EQ(controller->GetMode(2 * slot + 1), 2) << "helicopters keep theirs";
        if (each.mode == 0)
        {
            // The assignments that made "Custom" were kept as the user's own first.
            const int32_t backup = qzcontroller_rc::kSlots / 2 + qzcontroller_rc::kFunctions * slot;
            // Backups fill the second half of the slot array, one block of kFunctions entries per
            // configuration, so configuration 1 begins at kSlots / 2 + kFunctions. The copy must
            // already contain channel 5 and the inverted throttle, which shows it was taken after
            // the edit.
            EXPECT_EQ(controller->GetSlot(backup + AdvancedFunction("Rudder")).output_map, 5);
            EXPECT_EQ(controller->GetSlot(backup + AdvancedFunction("Throttle")).output_sign, -1.0f);
            EXPECT_EQ(controller->GetCurrentSlot(AdvancedFunction("Rudder")).output_map, 5);
        }
    }
    EXPECT_EQ(controller->GetCurrentSlot(AdvancedFunction("Rudder")).output_map, rudderStick);
    // The throttle's sub-functions followed it through the links.
    const qzfunctioninfo& throttle = *qzfunctioninfo_table[AdvancedFunction("Throttle")];
    // With an empty link list the loop below would pass without checking anything.
    ASSERT_FALSE(throttle.links.IsEmpty());
    for (int32_t sub : throttle.links)
    {
        EXPECT_EQ(controller->GetCurrentSlot(sub).output_sign, 1.0f) << sub;
    }
}

// Brings an ambiguous stick ordering in through a saved file, then shows that opening keeps the
// stored mode while recognition settles on the lowest match.
TEST_F(qzadvancedsetup_window, RepeatedStickChannelFromAFileMatchesTwoModesAndTheLowerWins)
{
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    qztest_tempfolder folder("qzadvancedsetup_repeat");
    // The trailing slash matters because the file name is built by appending the stem directly to
    // this string.
    const std::string path = folder.GetPath().string() + "/";
    const qzstring where = qzstring::ConstructFromChars(path.size(), path.c_str());
    ASSERT_TRUE(controller->Save(where, qzstring(".qzc")));
    const std::string file = path + qztest_Narrow(controller->GetFileStem()) + ".qzc";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string content = text.str();
    const std::string key = "[StickOrderingMap][";
    const size_t at = content.find(key);
    ASSERT_NE(at, std::string::npos);
    // Marks the bracket that closes the value, so that only the text between the brackets is
    // replaced and the rest of the saved file stays as written.
    const size_t end = content.find(']', at + key.size());
    // Positions 0 and 2 both on channel 0: modes 1 and 2 then place throttle and elevator alike.
    content.replace(at + key.size(), end - at - key.size(), "0 1 0 3 ");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load() reads the file.
    std::ofstream(file, std::ios::trunc) << content;
    ASSERT_TRUE(controller->Load(where, qzstring(".qzc")));
    ASSERT_EQ(controller->GetStickOrderingMap(2), 0);
    controller->SetStickMode(2, 1);

    Open();
    // The mode stored by SetStickMode() is still shown. The explicit recognition that follows is
    // what changes it to 1.
    EXPECT_EQ(ShownMode(1), 2);
    setup->RecognizeStickModes();
    EXPECT_EQ(ShownMode(1), 1);
    EXPECT_EQ(controller->GetMode(2 * controller->GetActualSlot()), 1);
}

// Applies a mode from the list, the opposite direction to recognizing one. The copy taken
// beforehand covers every function slot, so the helicopter functions can be shown to be unchanged.
TEST_F(qzadvancedsetup_window, ChoosingModeOnePutsElevatorAndRudderOnTheLeftStick)
{
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    Open();
    std::vector<qzconfiginfo_rc> heli;
    for (int32_t i = 0; i < qzcontroller_rc::kFunctions; ++i)
    {
        heli.push_back(controller->GetCurrentSlot(i));
    }
    qzeasychannelmodeframe_Choose(*setup->GetModeList(1), 1);
    EXPECT_EQ(controller->GetMode(2 * controller->GetActualSlot()), 1);
    for (const char* name : {"Elevator", "Rudder"})
    {
        SCOPED_TRACE(name);
        const int32_t channel = controller->GetCurrentSlot(AdvancedFunction(name)).output_map;
        // Ordering positions 0 and 1 are the two axes of the left stick. Either is accepted, since
        // the test is about the stick and not about which axis serves which function.
        EXPECT_TRUE(channel == controller->GetStickOrderingMap(0) || channel == controller->GetStickOrderingMap(1));
        // The line shows it: its radio button and its list entry.
        EXPECT_EQ(Line(name).GetChannelButtons()->GetSelectedIndex(), channel);
        EXPECT_EQ(qzeasychannelmodeframe_GetChoice(*Line(name).GetChannelBox()), Line(name).GetChannelEntry(channel));
    }
    for (int32_t i = 0; i < qzcontroller_rc::kFunctions; ++i)
    {
        // The slot range and the function table have separate sizes, so the index is checked
        // against the table before it is used, and unused entries are null.
        const qzfunctioninfo* info = i < qzfunctioninfo::kTableSize ? qzfunctioninfo_table[i] : nullptr;
        if (info != nullptr && info->model_kind == 2)
        {
            EXPECT_EQ(qztest_controller_compare::SlotDifference(controller->GetCurrentSlot(i), heli[size_t(i)]), "")
                << i;
        }
    }
}

TEST_F(qzadvancedsetup_window, CancelAndTheCloseButtonPutTheControllerBackAndSaveNothing)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzadvancedsetup_cancel");
    // Points the user folders into the temporary folder, so the check at the end for a missing
    // file looks at a place no earlier run has filled.
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(1024, folder.File("user").c_str()));
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    controller->SetConfigurationName(0, qzstring("My Radio"));

    for (const bool closeButton : {false, true})
    {
        SCOPED_TRACE(closeButton);
        // An independent copy, taken anew for each pass before opening. Comparing with the
        // window's own snapshot would not notice a snapshot that was itself wrong.
        qztest_controller_ptr before(qzcontroller_rc::ConstructCopy(*controller));
        Open();
        ASSERT_TRUE(setup->IsShown());
        ChooseChannel("Rudder", 6);
        qzguivalueupdownbox<int32_t>* expo = Line("Elevator").GetExpoBox();
        // Picks a value that differs from the current one, 41 if it is already 40 and 40
        // otherwise, so the edit is a real change.
        expo->GetEditor()->SetValue(expo->GetEditor()->GetValue() == 40 ? 41 : 40);
        // Switching configuration after the edits means that cancelling has to restore both the
        // edited slots and the selected configuration.
        setup->GetConfigurationBox()->GetSlotButtons()->SetSelection(1);
        EXPECT_EQ(controller->GetActualSlot(), 1);
        m_Device->SetAxis(0, 0.7);
        // Lets the open window run through two frames with a moved axis, so cancelling is tested
        // after live updates and not straight after the edits.
        m_Gui->Advance(0.021);
        m_Gui->Advance(0.021);
        if (closeButton)
        {
            setup->GetCloseButton()->SendEvent(5, nullptr);
        }
        else
        {
            setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
        }
        EXPECT_FALSE(setup->IsShown());
        EXPECT_TRUE(qztest_ControllersEqual(*controller, *before));
        // Returns the axis to rest so the second pass starts from the same input.
        m_Device->SetAxis(0, 0.0);
    }
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(std::filesystem::exists(qztest_Narrow(qzsim::GetUserConfigFolder()) +
                                         qztest_Narrow(controller->GetFileStem()) + ".qzc"));
}

// Follows a save from the button through the notifier to the file, and reads the file back.
TEST_F(qzadvancedsetup_window, SaveKeepsTheEditsAndTheNotifierWritesTheFile)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzadvancedsetup_save");
    qzsim::CreateUserFolders(qzstring::ConstructFromChars(1024, folder.File("user").c_str()));
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    controller->SetConfigurationName(0, qzstring("My Radio"));
    Open();
    // The configuration is chosen before the edit, so the new flaps channel belongs to
    // configuration 1. Its name checked below shows that it was filled as a copy of configuration
    // 0.
    setup->GetConfigurationBox()->GetSlotButtons()->SetSelection(1);
    ChooseChannel("Flaps", 6);
    setup->GetButtonRow()->GetOKButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(setup->IsShown());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(controller->GetActualSlot(), 1);
    EXPECT_EQ(AdvancedText(controller->GetConfigurationName(1)), "Copy of My Radio");

    // A second controller built from the same device information loads the file, so these checks
    // see what was written and not what is still in memory.
    qztest_controller_ptr loaded(qzmemory_Create<qzcontroller_rc>(m_Device->GetBareInfo()));
    ASSERT_TRUE(loaded->Load(qzsim::GetUserConfigFolder(), qzstring(".qzc")));
    EXPECT_EQ(loaded->GetActualSlot(), 1);
    EXPECT_EQ(loaded->GetCurrentSlot(AdvancedFunction("Flaps")).output_map, 6);
}

// A joystick has no stick modes to choose, so the box is hidden and even an explicit recognition
// after a changed assignment must leave the stored mode alone.
TEST_F(qzadvancedsetup_window, JoystickHidesTheModeBoxAndRecognitionLeavesItsModes)
{
    qzcontroller_rc* controller = Make(2, 4, 4, qzcontroller_rc::kLayoutJoystick);
    const int32_t stored = controller->GetMode(2 * controller->GetActualSlot());
    Open();
    EXPECT_FALSE(setup->GetStickModeBox()->IsShown());
    ChooseChannel("Rudder", 3);
    setup->RecognizeStickModes();
    EXPECT_EQ(controller->GetMode(2 * controller->GetActualSlot()), stored);
    setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);

    // Replaces the joystick's controller, which ends the life of the pointer held above. The same
    // window must show the box again, so hiding it may not outlast the controller it was meant
    // for.
    Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    Open();
    EXPECT_TRUE(setup->GetStickModeBox()->IsShown());
}

TEST_F(qzadvancedsetup_window, HintLineExplainsTheItemUnderThePointer)
{
    Make(2, 4, 4, qzcontroller_rc::kLayoutJoystick);
    Open();
    qzguieasysetupline& flaps = Line("Flaps");
    qzguinode* aux = nullptr;
    // Keeps the last child, which is the AUX heading because it closes the tree's top level.
    for (qzguiitem* child : setup->GetFunctionList()->GetAllChildren())
    {
        aux = static_cast<qzguinode*>(child);
    }

    struct hint_case
    {
        qzguiobject* item;
        std::string text;
    };

    // The cases with an empty text come after those with a hint, so they also prove that an
    // earlier hint is cleared and does not linger.
    const hint_case cases[] = {
        {setup->GetDualRateLine()->GetModeFrame()->GetSecondKeyIcon(), "Click to assign a key"},
        {flaps.GetModeFrame()->GetFirstButtonIcon(), "Click to assign a button"},
        {flaps.GetFunctionBar(), "Click to assign a channel/switch/key/button to this function"},
        {aux->GetNodeBox(), "Click here to show/hide sub-functions"},
        {setup->GetMonitorBar(0), ""},
        {flaps.GetChannelBox(), ""},
        {qzgui_Root, ""},
        {nullptr, ""},
    };
    // The hovered item is global state that the loop overwrites, so the old value is kept here and
    // put back after the last case.
    qzguiobject* const kept = qzgui_Hover;
    for (const hint_case& each : cases)
    {
        SCOPED_TRACE(each.text + (each.item != nullptr ? std::string(each.item->GetTypeName()) : "none"));
        qzgui_Hover = each.item;
        Tick();
        EXPECT_EQ(AdvancedText(setup->GetHint()->GetText()), each.text);
    }
    qzgui_Hover = kept;
}

// Simulates a transmitter being switched off and on by removing the device's channels and adding
// new ones while the window stays open.
TEST_F(qzadvancedsetup_window, ChannelsDroppingToZeroOpenTheRcOffInfoAndComingBackRefillTheLines)
{
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    Open();
    Tick();
    EXPECT_FALSE(RcOffInfoRequested());
    // Taken with eight channels present and used as the reference for both later counts.
    const int32_t entries = int32_t(Line("Flaps").GetChannelBox()->GetList()->GetGroup()->GetMembers().GetCount());

    m_Device->RemoveChannels();
    Tick();
    EXPECT_TRUE(RcOffInfoRequested());
    EXPECT_EQ(qzeasysetup_rcoffinfo->GetController(), controller);
    EXPECT_TRUE(setup->IsShown());
    EXPECT_EQ(setup->GetLastChannelCount(), 0);
    EXPECT_EQ(int32_t(Line("Flaps").GetChannelBox()->GetList()->GetGroup()->GetMembers().GetCount()), entries)
        << "the lines keep their lists";

    // Six axes return instead of eight, so lists that were really refilled are two entries
    // shorter, while lists left alone would keep the old count.
    for (int i = 0; i < 6; ++i)
    {
        m_Device->AddAxis("Back " + std::to_string(i), 0.0);
    }
    Tick();
    EXPECT_EQ(setup->GetLastChannelCount(), 6);
    EXPECT_EQ(int32_t(Line("Flaps").GetChannelBox()->GetList()->GetGroup()->GetMembers().GetCount()), entries - 2);
    for (int32_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(setup->GetMonitorCell(i)->IsShown(), i < 6) << i;
    }
    EXPECT_EQ(AdvancedText(setup->GetMonitorBar(5)->GetValueText()->GetText()),
              AdvancedText(controller->GetChannelName(5)));
}

// The registry deletes its controllers while the window still shows one. The window has to fall
// back to the placeholder and drop its snapshot, and later events must work on that state.
TEST_F(qzadvancedsetup_window, ARebuildWhileOpenLeavesNoPointerToTheDeletedController)
{
    Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    Open();
    ASSERT_NE(setup->GetSnapshot(), nullptr);
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    EXPECT_EQ(setup->GetController(), qzeasysetup_placeholder);
    EXPECT_EQ(setup->GetSnapshot(), nullptr);
    // The copy serves to show that the tick, the frame and the cancel below write nothing into the
    // shared placeholder.
    const qztest_controller_ptr placeholder(qzcontroller_rc::ConstructCopy(*qzeasysetup_placeholder));
    Tick();
    m_Gui->Advance(0.021);
    setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(setup->IsShown());
    EXPECT_EQ(qzeasysetup_placeholder->GetActualSlot(), placeholder->GetActualSlot());
    for (int32_t i = 0; i < qzcontroller_rc::kSlots; ++i)
    {
        ASSERT_EQ(
            qztest_controller_compare::SlotDifference(qzeasysetup_placeholder->GetSlot(i), placeholder->GetSlot(i)), "")
            << i;
    }
}

// Covers players who cannot open the window, a cancel without a snapshot, stored modes outside the
// list and a damaged slot. Each part closes the window again so the next starts from a closed one.
TEST_F(qzadvancedsetup_window, BadInputIsRepairedOrIgnored)
{
    // Players outside 0..1, and a player without a controller: nothing opens.
    m_Host->m_Pilots[0].SetController(nullptr, qzstring());
    for (int32_t player : {-1, 0, 2})
    {
        qzeasysetup_AdvancedSetupForPlayer(player);
        EXPECT_FALSE(setup->IsShown()) << player;
    }
    // Cancel before any snapshot only closes.
    setup->Open();
    setup->SendEvent(47, nullptr);
    EXPECT_FALSE(setup->IsShown());

    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    const int32_t slot = controller->GetActualSlot();
    Open();
    ASSERT_EQ(ShownMode(1), 2);
    setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
    // Stick modes a file cannot mean select no entry.
    for (const int32_t stored : {9, -1})
    {
        SCOPED_TRACE(stored);
        // The list offers 0 to 8, so 9 and -1 lie just outside at either end. The entry left from
        // the previous opening, mode 2, stays selected, and the stored number is not altered.
        controller->SetMode(2 * slot, stored);
        Open();
        EXPECT_EQ(ShownMode(1), 2) << "the shown entry stays";
        setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
        EXPECT_EQ(controller->GetMode(2 * slot), stored);
    }
    controller->SetMode(2 * slot, 2);
    // A stick function on its mode's channel with a damaged output mode: set to 0, matching no mode.
    Open();
    // Writes to the slot directly, because the damaged value is meant to bypass the window's own
    // widgets.
    qzconfiginfo_rc* elevator = controller->GetCurrentSlotForEdit(AdvancedFunction("Elevator"));
    elevator->output_channel_mode = 9;
    setup->RecognizeStickModes();
    EXPECT_EQ(controller->GetCurrentSlot(AdvancedFunction("Elevator")).output_channel_mode, 0);
    EXPECT_EQ(ShownMode(1), 0);
    setup->GetButtonRow()->GetCancelButton()->SendEvent(5, nullptr);
}

// Opens and saves twice with the same controller to check that the notifier bindings do not pile
// up.
TEST_F(qzadvancedsetup_window, MenuEntryOpensItWithASnapshotBoundToTheNotifier)
{
    qzcontroller_rc* controller = Make(0, 8, 0, qzcontroller_rc::kLayoutRc);
    for (int run = 0; run < 2; ++run)
    {
        Open();
        ASSERT_TRUE(setup->IsShown());
        EXPECT_EQ(setup->GetController(), controller);
        ASSERT_NE(setup->GetSnapshot(), nullptr);
        EXPECT_TRUE(qztest_ControllersEqual(*setup->GetSnapshot(), *controller));
        setup->GetButtonRow()->GetOKButton()->SendEvent(5, nullptr);
    }
    // Bound anew at each opening: one save per "Save".
    EXPECT_EQ(saves, 2);
    // An uncalibrated controller gets the wizard instead.
    controller->SetIsCalibrated(0);
    Open();
    EXPECT_FALSE(setup->IsShown());
    EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    // Closes the wizard so the test does not end with it open.
    qzeasysetup_wizard->SendEvent(47, nullptr);
}

// Runs without the fixture, so it creates the GUI, the host and the windows itself and also has to
// take them down at the end.
TEST(qzadvancedsetup, VirtualAxisMovesItsMonitorBarThroughTheDevicePath)
{
    // Clears the device list first, so that devices registered by earlier tests do not take part
    // in the rebuild.
    qzsysinputdevice::DeleteDevices();
    qztest_virtualstick stick(qztest_virtualstick::Describe("Advanced Test Stick", 4, 2, 0));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    qztest_gui gui;
    qztest_controllerhost host;
    qzeasysetup_CreateWindows();
    qzcontrollers_rebuild();
    qzcontroller_rc* controller = nullptr;
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        // Other joysticks may be connected to the machine, so the controller is found by the
        // virtual stick's id.
        if (qzcontrollers_GetAt(i)->GetDevice().id == stick.GetBareInfo().id)
        {
            controller = qzcontrollers_GetAt(i);
        }
    }
    ASSERT_NE(controller, nullptr);
    Calibrate(*controller);
    host.m_Pilots[0].SetController(controller, qzstring());
    qzeasysetup_AdvancedSetupForPlayer(0);
    qzadvancedsetup* setup = qzeasysetup_advancedsetup;
    ASSERT_TRUE(setup->IsShown());
    gui.Advance(0.021);
    EXPECT_TRUE(setup->GetMonitorCell(0)->IsShown());
    // The tolerance allows for a resting value that is not exactly zero after conversion.
    EXPECT_NEAR(setup->GetMonitorBar(0)->GetModel().GetValue(), 0.0f, 0.05f);
    // 32767 is the largest signed 16-bit value, a full deflection. With the calibrated range of -1
    // to 1 the bar should come close to 1, hence the bound of 0.9.
    stick.GetStick().SetAxis(0, 32767);
    gui.Advance(0.021);
    EXPECT_GT(setup->GetMonitorBar(0)->GetModel().GetValue(), 0.9f);
    // Closes the window before its controller is destroyed. The windows are then cleared and
    // released while the GUI, the host and the stick still exist, since those locals are destroyed
    // when the scope ends.
    setup->SendEvent(47, nullptr);
    qzcontrollers_destroy_all();
    qzeasysetup_ClearWindows();
    qzeasysetup_Release();
}
