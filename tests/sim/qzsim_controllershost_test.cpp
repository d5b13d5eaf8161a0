/*
 * Tests the controllers host: the load screen it shows during a device search, and the set-up
 * window it opens for a player's controller. Opening takes two steps, a command posted to the
 * simulator's queue and a window shown when that queue runs, so the tests run the queue before
 * they look. setup_harness provides GUI, windows, players and registry, and Devices fills the
 * registry from fake input devices. Much of this is global state, so one harness has to be gone
 * before the next is made.
 */
#include "core/threads/qzcommandqueue.h"
#include "gui/widgets/qzguibutton.h"
#include "input/qzcontroller_rc.h"
#include "shell/loadscreen.h"
#include "sim/gui/qzeasycalibrateprompt.h"
#include "sim/gui/qzeasyrcoffinfo.h"
#include "sim/gui/qzeasyrcoffwarning.h"
#include "sim/gui/qzeasysetup.h"
#include "sim/qzcontrollers.h"
#include "sim/qzsim_commands.h"
#include "sim/qzsim_controllershost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"
#include "support/qztest_controllerhost.h"
#include "support/qztest_gui.h"
#include "support/qztest_inputdevice.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "system/qzsysinputdevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A started GUI with the controller set-up's real windows, two seated players and the program's controllers
// host; taken down in the order the simulator does.
struct setup_harness
{
    setup_harness()
    {
        // Devices and commands are global, so leftovers of an earlier test are removed before
        // anything is built on them.
        qzsysinputdevice::DeleteDevices();
        qzsim::GetCommandQueue().Clear();
        gui = std::make_unique<qztest_gui>();
        registryHost = std::make_unique<qztest_controllerhost>();
        // Made after the GUI and, in the destructor, cleared before it.
        qzeasysetup_CreateWindows();
        qzsim::SetPlayer(0, &players[0]);
        qzsim::SetPlayer(1, &players[1]);
    }

    ~setup_harness()
    {
        // Pending commands go first, so that none can run against players or windows that are
        // being taken down. The players are members of the harness, so their global slots are
        // emptied as well before they are destroyed.
        qzsim::GetCommandQueue().Clear();
        qzsim::SetPlayer(0, nullptr);
        qzsim::SetPlayer(1, nullptr);
        // The count is global and would otherwise carry over into the next test.
        qzsim::SetActivePlayerCount(1);
        // The players let go of their controllers ahead of the registry host and the devices.
        players[0].SetController(nullptr);
        players[1].SetController(nullptr);
        registryHost.reset();
        qzeasysetup_ClearWindows();
        gui.reset();
        qzeasysetup_Release();
        qzsysinputdevice::DeleteDevices();
    }

    // Registers the devices ("channels" tells which report an axis), rebuilds the registry and returns the
    // controllers in device order.
    std::vector<qzcontroller_rc*> Devices(const std::vector<bool>& channels)
    {
        for (size_t i = 0; i < channels.size(); ++i)
        {
            // The index keeps ids and names apart: the second device gets 0x1001 and the name
            // Stick 1.
            qztest_inputdevice* device =
                qztest_inputdevice::Register(2, 0x1000 + i, ("Stick " + std::to_string(i)).c_str());
            if (channels[i])
            {
                device->AddAxis("X");
            }
        }
        // Destroying and rebuilding makes the controllers match the devices just registered.
        // Pointers returned by an earlier call must not be used after this.
        qzcontrollers_destroy_all();
        qzcontrollers_rebuild();
        std::vector<qzcontroller_rc*> controllers;
        for (size_t i = 0; i < channels.size(); ++i)
        {
            // Relies on the registry listing the controllers in the order in which the devices
            // were registered.
            controllers.push_back(qzcontrollers_GetAt(static_cast<int32_t>(i)));
        }
        return controllers;
    }

    // Which set-up window the posted commands opened, after the simulator's next command run.
    std::string Shown()
    {
        // The windows are opened by the posted commands, so without this run there would be
        // nothing to see yet.
        qzsim::GetCommandQueue().Execute();
        std::string shown;
        const std::pair<qzguiwindow*, const char*> windows[] = {{qzeasysetup_calibrateprompt[0], "prompt 1"},
                                                                {qzeasysetup_calibrateprompt[1], "prompt 2"},
                                                                {qzeasysetup_rcoffwarning, "rc off warning"},
                                                                {qzeasysetup_rcoffinfo, "rc off info"}};
        for (const auto& [window, name] : windows)
        {
            if (window->IsShown())
            {
                // Names are joined with a plus, so an unwanted second window makes the comparison
                // fail with a text such as "prompt 1 + rc off info".
                shown += shown.empty() ? name : std::string(" + ") + name;
                // Closed, so that a later call does not report the same window again.
                window->Close();
            }
        }
        return shown.empty() ? "nothing" : shown;
    }

    std::unique_ptr<qztest_gui> gui;
    std::unique_ptr<qztest_controllerhost> registryHost;
    qzsimplayer players[2] = {qzsimplayer(0, nullptr), qzsimplayer(1, nullptr)};
    qzsim_controllershost host{nullptr};
};
} // namespace

TEST(qzsim_controllershost, DeviceSearchBeginsAndEndsTheFrontEndsLoadScreen)
{
    qztest_logcapture quiet; // the load screen's pictures are not in the test folder
    loadscreen screen(nullptr, nullptr, "texture/menu_background_acft", {});
    int asked = 0;
    qzsim_controllershost host(nullptr);
    host.SetLoadScreen(
        [&]
        {
            // Counts how often the host asks for the screen. The test expects one request, at the
            // start of the search; drawing and ending then use the screen already obtained.
            ++asked;
            return &screen;
        });
    host.BeginLoadScreen("searching for input devices, please wait...");
    EXPECT_TRUE(screen.IsActive());
    EXPECT_EQ(qztest_Narrow(screen.GetText()), "searching for input devices, please wait...");
    host.DrawLoadScreen();
    host.EndLoadScreen();
    EXPECT_FALSE(screen.IsActive());
    // The count is back to 0, and the unmatched end below must not take it to -1.
    EXPECT_EQ(screen.GetCount(), 0);
    host.EndLoadScreen(); // unmatched: the screen is left alone
    EXPECT_EQ(screen.GetCount(), 0);
    EXPECT_EQ(asked, 1);
}

TEST(qzsim_controllershost, WithoutALoadScreenTheSearchShowsNothing)
{
    // Has no expectations and passes if the calls return: first with no source for a load screen,
    // then with a source that gives null.
    qzsim_controllershost host(nullptr);
    host.BeginLoadScreen("x");
    host.DrawLoadScreen();
    host.EndLoadScreen();
    host.SetLoadScreen([] { return static_cast<loadscreen*>(nullptr); });
    host.BeginLoadScreen("x");
    host.DrawLoadScreen();
    host.EndLoadScreen();
}

TEST(qzsim_controllershost, OpeningTheSetUpPostsTheWindowTheControllerNeeds)
{
    struct scenario
    {
        const char* name;
        std::vector<bool> channels; // one entry a device: whether it reports an axis
        // Slot of the player whose set-up is opened; slot 0 leads to prompt 1 and slot 1 to prompt
        // 2.
        int32_t player;
        int32_t activePlayers;
        int32_t layout; // -1: as made
        bool calibrated;
        const char* expected;
    };

    // A device that reports an axis gets the prompt until it is calibrated, then nothing. A silent
    // one gives the warning if the first player flies alone and another device is attached, even
    // when calibrated; with two pilots, for the second player or with no other device it gives the
    // info. Layout 3 escapes the check for silence, so there calibration alone decides.
    const scenario scenarios[] = {
        {"uncalibrated, first player", {true}, 0, 1, -1, false, "prompt 1"},
        {"uncalibrated, second player", {true}, 1, 2, -1, false, "prompt 2"},
        {"uncalibrated, second player alone", {true}, 1, 1, -1, false, "prompt 2"},
        {"calibrated", {true}, 0, 1, -1, true, "nothing"},
        {"calibrated, second player", {true}, 1, 2, -1, true, "nothing"},
        {"silent, the only device", {false}, 0, 1, -1, false, "rc off info"},
        {"silent, another device attached", {false, true}, 0, 1, -1, false, "rc off warning"},
        {"silent and calibrated, another device attached", {false, true}, 0, 1, -1, true, "rc off warning"},
        {"silent, two pilots flying", {false, true}, 0, 2, -1, false, "rc off info"},
        {"silent, second player alone skips the warning", {false, true}, 1, 1, -1, false, "rc off info"},
        {"silent keyboard layout counts as present", {false, true}, 0, 1, 3, false, "prompt 1"},
        {"silent keyboard layout, calibrated", {false, true}, 0, 1, 3, true, "nothing"},
        {"silent, unknown layout taken for a transmitter", {false, true}, 0, 1, 7, false, "rc off warning"},
        {"silent, layout 4 taken for a transmitter", {false, true}, 0, 1, 4, false, "rc off warning"},
        {"silent, layout 4, the only device", {false}, 0, 1, 4, false, "rc off info"},
        {"unknown layout with channels kept", {true}, 0, 1, 7, false, "prompt 1"},
    };
    for (const scenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        // Built anew for each row, since layout, calibration and player count of one row would
        // otherwise reach the next.
        setup_harness harness;
        const std::vector<qzcontroller_rc*> controllers = harness.Devices(s.channels);
        // The player gets the controller of the first device. A second entry in channels stands
        // for the other device attached.
        qzcontroller_rc* controller = controllers[0];
        ASSERT_NE(controller, nullptr);
        if (s.layout >= 0)
        {
            controller->SetDeviceType(s.layout);
        }
        // Set explicitly in both directions, so the row does not depend on how a new controller
        // starts out.
        controller->SetIsCalibrated(s.calibrated ? 1 : 0);
        harness.players[s.player].SetController(controller);
        qzsim::SetActivePlayerCount(s.activePlayers);
        harness.host.OpenControllerSetupForPlayer(s.player);
        EXPECT_EQ(harness.Shown(), s.expected);
        // An unknown layout is taken for a transmitter only once the device is found silent.
        if (s.layout > qzcontroller_rc::kLayoutKeyboard)
        {
            // Layout 7 stays 7 on a device with an axis, but becomes kLayoutRc on a silent one.
            EXPECT_EQ(controller->GetDeviceType(), s.channels[0] ? s.layout : qzcontroller_rc::kLayoutRc);
        }
    }
}

TEST(qzsim_controllershost, TheOpenedWindowHoldsThePlayersController)
{
    setup_harness harness;
    // The second device has no axis, so the second player needs the rc off info, while the first
    // player, not calibrated, needs the prompt. The third device goes to nobody.
    const std::vector<qzcontroller_rc*> controllers = harness.Devices({true, false, true});
    harness.players[0].SetController(controllers[0]);
    harness.players[1].SetController(controllers[1]);
    qzsim::SetActivePlayerCount(2);
    harness.host.OpenControllerSetupForPlayer(0);
    harness.host.OpenControllerSetupForPlayer(1);
    qzsim::GetCommandQueue().Execute();
    EXPECT_TRUE(qzeasysetup_calibrateprompt[0]->IsShown());
    EXPECT_EQ(qzeasysetup_calibrateprompt[0]->GetController(), controllers[0]);
    // The windows are exclusive: the second player's waits until the first player's prompt is closed.
    EXPECT_FALSE(qzeasysetup_rcoffinfo->IsShown());
    // The event closes the prompt, and the waiting window appears within this call, without
    // another run of the queue.
    qzeasysetup_calibrateprompt[0]->GetCancelButton()->SendEvent(5, nullptr);
    EXPECT_FALSE(qzeasysetup_calibrateprompt[0]->IsShown());
    EXPECT_TRUE(qzeasysetup_rcoffinfo->IsShown());
    EXPECT_EQ(qzeasysetup_rcoffinfo->GetController(), controllers[1]);
}

TEST(qzsim_controllershost, OpeningTheSetUpWithoutAPlayerOrAControllerPostsNothing)
{
    setup_harness harness;
    // Neither controller is given to a player, so a window here would mean that the host had
    // picked one by itself.
    harness.Devices({false, true});
    // Seated players without controllers, and slots that hold no player.
    for (int32_t player : {-1, 0, 1, 2})
    {
        harness.host.OpenControllerSetupForPlayer(player);
    }
    EXPECT_EQ(harness.Shown(), "nothing");
    qzsim::SetPlayer(0, nullptr);
    harness.host.OpenControllerSetupForPlayer(0);
    EXPECT_EQ(harness.Shown(), "nothing");
}

TEST(qzsim_controllershost, AControllerDeletedBeforeTheCommandRunsOpensNothing)
{
    setup_harness harness;
    qzcontroller_rc* controller = harness.Devices({true})[0];
    harness.players[0].SetController(controller);
    harness.host.OpenControllerSetupForPlayer(0);
    // The command is still pending at this point. The player lets go of the controller before it
    // is destroyed, and the rebuild then makes a new one for the same device, which the command
    // must not take up.
    harness.players[0].SetController(nullptr);
    qzcontrollers_destroy_all();
    qzcontrollers_rebuild();
    EXPECT_EQ(harness.Shown(), "nothing");
}
