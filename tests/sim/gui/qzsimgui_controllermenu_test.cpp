/*
 * Checks the Controller pull-down of the simulator's menu bar against controllers registered by
 * the tests. The fixture installs hooks, builds the GUI with the bar and gives the controller
 * registry a host of its own. A test then registers devices, gives a pilot an aircraft and a
 * controller, refreshes the menu state and reads back which entries are shown, enabled or
 * selected. Hooks, registry, host and active player count are global, so teardown has to undo them
 * in a fixed order. Choices that open a prompt or start a scan go through the command queue and
 * take effect when the test runs it.
 */
#include "gui/base/qzgui_state.h"
#include "gui/base/qzguiframe.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "input/qzcontroller_rc.h"
#include "physics/model/modelinformation.h"
#include "sim/gui/qzadvancedsetup.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasycalibration.h"
#include "sim/gui/qzeasyconfigselector.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_controllermenu.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_controllershost.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controller_compare.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_simgui.h"
#include "support/qztest_virtualstick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::string MenuText(const qzstring& text)
{
    return qztest_controller_compare::Text(text);
}

// The text of a shown entry: its first text item.
std::string ControllerEntryText(qzguiitem* entry)
{
    // An item that is no frame, or a frame without a text child, gives an empty string. The stick
    // mode test relies on this to tell separators from entries.
    if (auto* frame = dynamic_cast<qzguiframe*>(entry))
    {
        for (qzguiitem* child : frame->GetAllChildren())
        {
            if (auto* text = dynamic_cast<qzguitext*>(child))
            {
                return MenuText(text->GetText());
            }
        }
    }
    return {};
}

// The program's controller host on a clock of its own, so that a rescan's wait for slow devices passes at once.
class qzsimgui_scanhost final : public qzsim_controllershost
{
public:
    using qzsim_controllershost::qzsim_controllershost;

    double GetSeconds() override { return m_Now; }

    void Sleep(double seconds) override { m_Now += seconds; }

private:
    // Moves through Sleep alone, so time stands still between two calls of GetSeconds unless the
    // code under test waits.
    double m_Now = 0.0; // s
};

class qzsimgui_controllermenu : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        // The menu refresh reads the program's configuration.
        qzsim::Prepare(config.get(), false, qzstring());
        // The hooks in place are copied before they are emptied, so that TearDown can put them
        // back. The bar and refresh hooks then start empty, and the install call below adds the
        // Controller menu's.
        m_SavedMenuBarHooks = qzsimgui::GetMenuBarHooks();
        qzsimgui::GetMenuBarHooks() = qzsimgui::menubar_hooks();
        qzsimgui::hooks& hooks = qzsimgui::GetHooks();
        // These have to be set before Build, because the bar is made through create_menu_bar while
        // the GUI is being built.
        hooks.create_menu_bar = &qzsimgui::CreateMenuBarForGui;
        hooks.forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
        hooks.refresh_menu_state = &qzsimgui::RefreshMenuBarState;
        m_SavedRefreshHooks = qzsimgui::GetMenuRefreshHooks();
        qzsimgui::GetMenuRefreshHooks() = qzsimgui::menurefresh_hooks();
        // Installed before Build as well: a bar built without a Controller menu builder gets a
        // Controller title with no entries and no stick mode groups, and the assertion on the menu
        // below would fail.
        qzsimgui::InstallControllerMenuHooks();
        Build();
        bar = qzsimgui::GetMenuBarSlots().bar;
        ASSERT_NE(Menu().menu, nullptr);
        // The registry keeps a plain pointer to this host. The fixture owns it and TearDown
        // detaches it before the member is destroyed.
        host = std::make_unique<qzsimgui_scanhost>(config.get());
        qzcontrollers_SetHost(host.get());
        qzsimgui::controllermenu_hooks& menuHooks = qzsimgui::GetControllerMenuHooks();
        // The four hooks capture the fixture and record into its members, so they must not outlive
        // it.
        menuHooks.enable_quick_launch_transmitter = [this](bool enabled) { quickLaunchTransmitter = enabled; };
        menuHooks.transmitter_entry = [this](int32_t slot) -> qzguiitem* { return &transmitterEntry[slot]; };
        menuHooks.transmitter_window_shown = [this](int32_t slot) { return transmitterShown[slot]; };
        menuHooks.toggle_transmitter_window = [this](qzsimplayer* player)
        {
            // Flips the flag as the real window would be opened or closed and counts the call. A
            // test can then tell a window closed once from one that was never touched.
            transmitterShown[player->GetSlot()] = !transmitterShown[player->GetSlot()];
            ++toggles;
        };
        for (qzguiitem& entry : transmitterEntry)
        {
            // Both entries start enabled, so a disabled state seen later must come from a refresh.
            entry.Enable();
        }
    }

    void TearDown() override
    {
        // Dropped first, since these hooks point into the fixture and the steps below still take
        // the GUI apart.
        qzsimgui::GetControllerMenuHooks() = qzsimgui::controllermenu_hooks();
        for (auto& pilot : pilots)
        {
            if (pilot != nullptr)
            {
                // The pilots let go of their controllers before the registry destroys them;
                // otherwise they would hold pointers to deleted controllers while the GUI is torn
                // down.
                pilot->SetController(nullptr);
            }
        }
        qzcontrollers_destroy_all();
        // Detached after the controllers are gone, so the host is still there while they are
        // destroyed.
        qzcontrollers_SetHost(nullptr);
        qzsim::SetActivePlayerCount(1);
        qztest_simgui::TearDown();
        qzsim::ReleaseGroundHeightProvider();
        qzsim::Prepare(nullptr, false, qzstring());
        qzsim::ReleaseGroundHeightProvider();
        EXPECT_EQ(Menu().menu, nullptr) << "forgotten with the GUI";
        // Put back last, once the GUI built with the test's hooks has been taken down.
        qzsimgui::GetMenuBarHooks() = m_SavedMenuBarHooks;
        qzsimgui::GetMenuRefreshHooks() = m_SavedRefreshHooks;
    }

    // Devices of these layouts, in registry order, and the registry rebuilt; the keyboard/mouse controller follows.
    void Connect(const std::vector<int32_t>& layouts, bool calibrated = true)
    {
        for (int32_t layout : layouts)
        {
            const int32_t kind = layout == qzcontroller_rc::kLayoutJoystick ? 2 : 0;
            // Ids run on across calls, so a second Connect in one test never repeats one. The
            // first device gets 0x9901, whose low byte gives the name "Device 1"; the ninth gets
            // "Device 9".
            const uint64_t id = ++m_NextId;
            qztest_inputdevice* device =
                qztest_inputdevice::Register(kind, id, ("Device " + std::to_string(id & 0xff)).c_str());
            for (int a = 0; a < 4; ++a)
            {
                device->AddAxis("Axis " + std::to_string(a));
            }
        }
        // The registry is built afresh from the registered devices, so controller pointers fetched
        // before this call are no longer valid.
        qzcontrollers_destroy_all();
        qzcontrollers_rebuild();
        for (int32_t i = 0; i < int32_t(layouts.size()); ++i)
        {
            // Layout and calibration belong to the controller, not the device, and can be set only
            // after the rebuild. Index i is the device of layouts[i]; the keyboard/mouse
            // controller at index layouts.size() is left as it is.
            qzcontroller_rc* c = qzcontrollers_GetAt(i);
            c->SetDeviceType(layouts[size_t(i)]);
            c->SetIsCalibrated(calibrated ? 1 : 0);
        }
    }

    // Pilot slot's aircraft in the scene, of these kind flags.
    void Place(int32_t slot, int32_t flags = int32_t(modelinformation::kAirplane))
    {
        // Pilot 0 gets aircraft 10 and pilot 1 aircraft 11, so the two never share a model in the
        // scene.
        pilots[slot]->SetAircraftId(10 + slot);
        scene.models[10 + slot].flags = flags;
    }

    // The shown entries of the Controller pull-down, top to bottom.
    std::vector<std::string> Dump() const
    {
        std::vector<std::string> out;
        for (qzguiitem* item : qzsimgui::GetControllerMenuSlots().menu->GetLayoutChildren())
        {
            // Hidden entries and separators are passed over. The walk stays on the pull-down's own
            // children, so the entries of the stick mode sub-menu don't appear either.
            if (item->IsShown() && item->GetTypeName() == "qzguipulldownselector")
            {
                out.push_back(ControllerEntryText(item));
            }
        }
        return out;
    }

    const qzsimgui::controllermenu_slots& Menu() const { return qzsimgui::GetControllerMenuSlots(); }

    qzguimenubar* bar = nullptr; // the program's bar, built with the GUI
    std::unique_ptr<qzsimgui_scanhost> host;
    bool quickLaunchTransmitter = true;
    qzguiitem transmitterEntry[2];
    bool transmitterShown[2] = {false, false};
    // Calls of the toggle hook since the fixture was set up; tests compare differences.
    int toggles = 0;

private:
    uint64_t m_NextId = 0x9900;
    qzsimgui::menubar_hooks m_SavedMenuBarHooks;
    qzsimgui::menurefresh_hooks m_SavedRefreshHooks;
};
} // namespace

TEST_F(qzsimgui_controllermenu, TheBarBuildsItAfterTheViewMenuWithTheBarsStickModeGroups)
{
    ASSERT_GE(bar->GetMenus().count, 5u);
    // The fifth title, after Simulation, Aircraft, Scenery and View.
    EXPECT_EQ(bar->GetMenus()[4], Menu().menu);
    auto* title = static_cast<qzguiframe*>(Menu().menu->GetParent());
    EXPECT_EQ(MenuText(title->FindTextItem()->GetText()), "Controller");
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // Both slot structures must hold the same group object, or the bar's refresh would set the
        // selection of a group the menu doesn't show.
        EXPECT_EQ(Menu().stick_modes[slot], qzsimgui::GetMenuBarSlots().stick_modes[slot]);
        ASSERT_NE(Menu().stick_modes[slot], nullptr);
        EXPECT_EQ(Menu().stick_modes[slot]->GetButtonCount(), qzsimgui::kStickModes);
        EXPECT_EQ(qzsimgui::GetSlots().calibrated_only[slot].count, 3u);
    }
    // The mode sub-menu: modes 1-4, the inverted ones, then "Custom".
    std::vector<std::string> modes;
    for (qzguiitem* part : Menu().mode[0]->GetAllChildren())
    {
        // The sub-menu is one of the children of the mode entry, beside its columns. Its
        // separators have no text and are listed as "---".
        if (auto* submenu = dynamic_cast<qzguipulldown*>(part))
        {
            for (qzguiitem* entry : submenu->GetAllChildren())
            {
                const std::string text = ControllerEntryText(entry);
                modes.push_back(text.empty() ? "---" : text);
            }
        }
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"Mode 1", "Mode 2", "Mode 3", "Mode 4", "---", "Mode 1 INV",
                                               "Mode 2 INV", "Mode 3 INV", "Mode 4 INV", "---", "Custom"}));
}

TEST_F(qzsimgui_controllermenu, DumpShowsTheEntriesThatFitTheLayout)
{
    // The order fixes the indices used in the cases: 0 transmitter, 1 joystick, 2 gamepad, and 3
    // for the keyboard/mouse controller that follows the devices.
    Connect({qzcontroller_rc::kLayoutRc, qzcontroller_rc::kLayoutJoystick, qzcontroller_rc::kLayoutGamepad});
    Place(0);
    const int32_t count = qzcontrollers_GetCount();
    ASSERT_EQ(count, 4);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < count; ++i)
    {
        qzcontroller_rc* c = qzcontrollers_GetAt(i);
        // The keyboard/mouse controller is listed under a fixed label; the others show their
        // device name.
        listed.push_back(c->GetDeviceType() == qzcontroller_rc::kLayoutKeyboard
                             ? "Mouse"
                             : MenuText(qzstring::ConstructFromBytes(c->GetDevice().name)));
    }

    struct layout_case
    {
        int32_t controller;
        std::vector<std::string> entries; // after the header and the listed controllers
    };

    const layout_case cases[] = {
        {0, {"Controller Mode", "Assign Controls", "Assign Controls (Advanced)", "Re-calibrate", "Re-configure"}},
        {1, {"Assign Controls", "Assign Controls (Advanced)", "Re-calibrate", "Re-configure"}},
        {2, {"Controller Mode", "Assign Controls", "Assign Controls (Advanced)", "Re-calibrate", "Re-configure"}},
        {3, {"Assign Controls"}},
    };
    for (const layout_case& each : cases)
    {
        SCOPED_TRACE(each.controller);
        pilots[0]->SetController(qzcontrollers_GetAt(each.controller));
        qzsimgui::RefreshMenuState();
        // Case 0 gives one header, four controllers, five entries, the second pilot's header and
        // the scan entry, 12 lines in all. Case 3 has a single entry and gives 8.
        std::vector<std::string> expected = {"Player 1 Controller"};
        expected.insert(expected.end(), listed.begin(), listed.end());
        expected.insert(expected.end(), each.entries.begin(), each.entries.end());
        expected.push_back("Player 2 Controller");
        expected.push_back("Scan for new Controllers");
        EXPECT_EQ(Dump(), expected);
        // The group's index is the registry index, because the controllers are listed in registry
        // order.
        EXPECT_EQ(Menu().controller_group[0]->GetSelectedIndex(), each.controller);
    }
    EXPECT_EQ(listed.back(), "Mouse");
}

TEST_F(qzsimgui_controllermenu, SecondPilotShowsItsHeaderOnlyUntilItFlies)
{
    Connect({qzcontroller_rc::kLayoutRc, qzcontroller_rc::kLayoutRc});
    Place(0);
    AddSecondPilot();
    pilots[0]->SetController(qzcontrollers_GetAt(0));
    pilots[1]->SetController(qzcontrollers_GetAt(1));
    qzsimgui::RefreshMenuState();
    const std::vector<std::string> one = Dump();
    // One header, three controllers and five transmitter entries make 9, then come the second
    // header and the scan entry: 11. The second header therefore stands at index 9.
    ASSERT_EQ(one.size(), 11u);
    EXPECT_EQ(one[9], "Player 2 Controller");
    EXPECT_EQ(one[10], "Scan for new Controllers");

    Place(1);
    qzsim::SetActivePlayerCount(2);
    qzsimgui::RefreshMenuState();
    const std::vector<std::string> two = Dump();
    // The second pilot's section is now as long as the first: 9 + 9 and the scan entry make 19.
    // Its header keeps index 9.
    ASSERT_EQ(two.size(), 19u);
    EXPECT_EQ(two[9], "Player 2 Controller");
    EXPECT_EQ(Menu().controller_group[1]->GetSelectedIndex(), 1);
    EXPECT_EQ(Menu().controller_group[0]->GetSelectedIndex(), 0);
}

TEST_F(qzsimgui_controllermenu, UncalibratedControllerIsMarkedAndItsCalibratedOnlyEntriesDisabled)
{
    Connect({qzcontroller_rc::kLayoutRc}, false);
    Place(0);
    qzcontroller_rc* c = qzcontrollers_GetAt(0);
    pilots[0]->SetController(c);
    qzsimgui::RefreshMenuState();
    const std::string name = MenuText(qzstring::ConstructFromBytes(c->GetDevice().name));
    EXPECT_EQ(ControllerEntryText(Menu().controller_entries[0][0]), name + " (Not configured)");
    for (qzguiitem* entry : {Menu().assign[0], Menu().advanced[0], Menu().calibrate[0], Menu().mode[0]})
    {
        // The entries are disabled but stay in the menu, so the list doesn't change its length
        // with the calibration.
        EXPECT_TRUE(entry->IsShown());
        EXPECT_EQ(entry->GetState(), qzguiitem::kDisabled) << ControllerEntryText(entry);
    }
    // Configure has to stay usable here, as it opens the wizard while the other set-up entries are
    // closed.
    EXPECT_NE(Menu().configure[0]->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(ControllerEntryText(Menu().configure[0]), "Configure");

    // Calibrating the same controller shows that one refresh undoes the mark, the disabled states
    // and the label.
    c->SetIsCalibrated(1);
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(ControllerEntryText(Menu().controller_entries[0][0]), name);
    EXPECT_NE(Menu().assign[0]->GetState(), qzguiitem::kDisabled);
    EXPECT_NE(Menu().mode[0]->GetState(), qzguiitem::kDisabled);
    EXPECT_EQ(ControllerEntryText(Menu().configure[0]), "Re-configure");
}

TEST_F(qzsimgui_controllermenu, OnlyTheFirstEightControllersAreListed)
{
    Connect(std::vector<int32_t>(9, qzcontroller_rc::kLayoutRc));
    ASSERT_EQ(qzcontrollers_GetCount(), 10);
    Place(0);
    // Index 8 is the ninth controller, one past the eight entries, so no entry can be selected for
    // it and the group reports -1.
    pilots[0]->SetController(qzcontrollers_GetAt(8));
    qzsimgui::RefreshMenuState();
    int shown = 0;
    for (qzguipulldownselector* entry : Menu().controller_entries[0])
    {
        shown += entry->IsShown() ? 1 : 0;
    }
    EXPECT_EQ(shown, 8);
    EXPECT_EQ(Menu().controller_group[0]->GetSelectedIndex(), -1);
    // A choice beyond the list's end is ignored.
    qzcontrollers_destroy_all();
    // Without this the nine devices would still be registered and the next rebuild would list them
    // again beside the new one.
    qzsysinputdevice::DeleteDevices();
    Connect({qzcontroller_rc::kLayoutRc});
    ASSERT_EQ(qzcontrollers_GetCount(), 2);
    pilots[0]->SetController(qzcontrollers_GetAt(0));
    // Two controllers are registered, 0 and 1, so index 5 belongs to an entry without a
    // controller.
    Menu().controller_group[0]->SetSelection(5);
    EXPECT_EQ(pilots[0]->GetController(), qzcontrollers_GetAt(0));
}

TEST_F(qzsimgui_controllermenu, ChoosingAControllerSetsItAndPromptsOnlyForANewOne)
{
    Connect({qzcontroller_rc::kLayoutRc, qzcontroller_rc::kLayoutRc});
    Place(0);
    pilots[0]->SetController(qzcontrollers_GetAt(0));
    qzsimgui::RefreshMenuState();
    // Changed after the refresh on purpose: the label can read "Configure" below only if choosing
    // the controller refreshes the menu itself.
    qzcontrollers_GetAt(1)->SetIsCalibrated(0);

    // The one in use: nothing changes, nothing is posted.
    Menu().controller_entries[0][0]->SendEvent(5, nullptr);
    EXPECT_EQ(pilots[0]->GetController(), qzcontrollers_GetAt(0));
    EXPECT_EQ(Pending(), 0u);

    Menu().controller_entries[0][1]->SendEvent(5, nullptr);
    EXPECT_EQ(pilots[0]->GetController(), qzcontrollers_GetAt(1));
    EXPECT_EQ(Menu().controller_group[0]->GetSelectedIndex(), 1);
    EXPECT_EQ(ControllerEntryText(Menu().configure[0]), "Configure") << "refreshed for the uncalibrated one";
    ASSERT_EQ(Pending(), 1u) << "the calibration prompt";
    // The choice only posts the prompt; the window appears when the command runs.
    RunQueue();
    EXPECT_TRUE(qzeasysetup_calibrateprompt[0]->IsShown());
}

TEST_F(qzsimgui_controllermenu, StickModeFollowsTheAircraftKind)
{
    Connect({qzcontroller_rc::kLayoutRc});
    qzcontroller_rc* c = qzcontrollers_GetAt(0);
    c->ResetFunctions();
    // The second argument picks the aircraft kind, 1 for airplanes and 2 for helicopters. The
    // controller starts with mode 1 for airplanes and mode 3 for helicopters, so the two can't be
    // confused.
    c->SetStickMode(1, 1);
    c->SetStickMode(3, 2);
    pilots[0]->SetController(c);
    // GetMode takes a pair of entries per controller slot: 2 * slot for airplanes and 2 * slot + 1
    // for helicopters. Slot 0 uses 0 and 1, slot 1 uses 2 and 3.
    const int32_t slot = c->GetActualSlot();

    struct kind_case
    {
        int32_t flags;
        int32_t shown; // the mode the group mirrors
        int32_t entry; // the mode entry "Mode 2" sets
        int32_t other; // the entry it leaves
    };

    const kind_case cases[] = {
        {int32_t(modelinformation::kHelicopter), 3, 2 * slot + 1, 2 * slot},
        {int32_t(modelinformation::kAirplane), 1, 2 * slot, 2 * slot + 1},
    };
    for (const kind_case& each : cases)
    {
        SCOPED_TRACE(each.flags);
        Place(0, each.flags);
        qzsimgui::RefreshMenuState();
        EXPECT_EQ(Menu().stick_modes[0]->GetSelectedIndex(), each.shown);
        const int32_t before = c->GetMode(each.other);
        // Selecting through the group has to write the mode of the current aircraft's kind and
        // leave the other kind's alone.
        Menu().stick_modes[0]->SetSelection(2);
        EXPECT_EQ(c->GetMode(each.entry), 2);
        EXPECT_EQ(c->GetMode(each.other), before);
        EXPECT_EQ(Menu().stick_modes[0]->GetSelectedIndex(), 2);
        // Sets the starting mode again, so the next case and the check after the loop find the
        // values they expect.
        c->SetStickMode(each.flags == int32_t(modelinformation::kHelicopter) ? 3 : 1,
                        each.flags == int32_t(modelinformation::kHelicopter) ? 2 : 1);
    }
    // No aircraft: nothing.
    pilots[0]->SetAircraftId(-1);
    qzsimgui::SetPlayerStickMode(0, 4);
    // The last case left the airplane mode at 1, so a 4 here would mean the call went through
    // without an aircraft.
    EXPECT_EQ(c->GetMode(2 * slot), 1);
}

TEST_F(qzsimgui_controllermenu, JoystickAndKeyboardCloseTheTransmitterChoices)
{
    Connect({qzcontroller_rc::kLayoutRc, qzcontroller_rc::kLayoutJoystick});
    Place(0);

    struct transmitter_case
    {
        int32_t controller;
        bool enabled;
    };

    // Index 2 is the keyboard/mouse controller. The transmitter comes back between the other two
    // to show that its choices open again.
    const transmitter_case cases[] = {{0, true}, {1, false}, {0, true}, {2, false}};
    for (const transmitter_case& each : cases)
    {
        SCOPED_TRACE(each.controller);
        transmitterShown[0] = true;
        const int before = toggles;
        pilots[0]->SetController(qzcontrollers_GetAt(each.controller));
        qzsimgui::RefreshMenuState();
        EXPECT_EQ(quickLaunchTransmitter, each.enabled);
        EXPECT_EQ(transmitterEntry[0].GetState() != qzguiitem::kDisabled, each.enabled);
        EXPECT_EQ(transmitterShown[0], each.enabled) << "an open transmitter window closes";
        // An open window is closed by exactly one toggle. A second one would open it again, and
        // one for the transmitter would close a window that should stay.
        EXPECT_EQ(toggles - before, each.enabled ? 0 : 1);
    }
}

TEST_F(qzsimgui_controllermenu, BadLayoutCountsAsATransmitter)
{
    Connect({qzcontroller_rc::kLayoutRc});
    Place(0);
    qzcontroller_rc* c = qzcontrollers_GetAt(0);
    // Layout 7 is none of those the menu knows; after the refresh the controller reads back as a
    // transmitter and gets its entries.
    c->SetDeviceType(7);
    pilots[0]->SetController(c);
    qzsimgui::RefreshMenuState();
    EXPECT_EQ(c->GetDeviceType(), qzcontroller_rc::kLayoutRc);
    EXPECT_TRUE(Menu().mode[0]->IsShown());
    EXPECT_TRUE(quickLaunchTransmitter);
}

TEST_F(qzsimgui_controllermenu, SetUpEntriesOpenTheirWindows)
{
    Connect({qzcontroller_rc::kLayoutRc});
    Place(0);
    pilots[0]->SetController(qzcontrollers_GetAt(0));
    qzsimgui::RefreshMenuState();
    Menu().advanced[0]->SendEvent(5, nullptr);
    EXPECT_TRUE(qzeasysetup_advancedsetup->IsShown());
    qzeasysetup_advancedsetup->SendEvent(47, nullptr);
    Menu().configure[0]->SendEvent(5, nullptr);
    EXPECT_TRUE(qzeasysetup_wizard->IsShown());
    qzeasysetup_wizard->SendEvent(47, nullptr);
}

TEST_F(qzsimgui_controllermenu, ScanPostsOneCommandThatListsANewVirtualStick)
{
    Connect({});
    const int32_t before = qzcontrollers_GetCount();
    qztest_virtualstick stick(qztest_virtualstick::Describe("Menu Scan Stick", 4, 2, 0));
    if (!stick.IsReady())
    {
        GTEST_SKIP() << "virtual joysticks are not available";
    }
    // Empties the device list once the stick exists, so it can be listed only if the scan finds
    // it.
    qzsysinputdevice::DeleteDevices();
    Menu().rescan->SendEvent(5, nullptr);
    // The click posts the scan and returns. The registry and the selector window change when the
    // queue runs.
    EXPECT_EQ(Pending(), 1u);
    EXPECT_FALSE(qzeasysetup_selector->IsShown());
    RunQueue();
    EXPECT_TRUE(qzeasysetup_selector->IsShown());
    EXPECT_EQ(qzcontrollers_GetCount(), before + 1);
    bool found = false;
    for (int32_t i = 0; i < qzcontrollers_GetCount(); ++i)
    {
        // Compared by id, since a name need not be unique among devices.
        found = found || qzcontrollers_GetAt(i)->GetDevice().id == stick.GetBareInfo().id;
    }
    EXPECT_TRUE(found);
    qzeasysetup_selector->Close();
}
