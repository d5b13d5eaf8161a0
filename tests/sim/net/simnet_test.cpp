// The simulator's session code with pilot 1 in its slot and no GUI: the join wait runs on a clock the test
// advances at each pause, the message window and the menu refresh are recorded. Sessions that must really answer
// run a session server object on 127.0.0.1; every wait there is only a bound for a lost datagram.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcclient.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/simnet.h"
#include "sim/net/simnet_texts.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_programframehost.h"
#include "sim/qzsim_shellsimulator.h"
#include "sim/qzsim_testswitch.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_logcapture.h"
#include "world/qzsceneryconditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kSimnetTestLoopback = 0x7F000001;

// Keeps the low byte of each UTF-16 unit, so the result is right for ASCII text, which is what the
// tests compare. A unit above 0xFF would lose its upper half without notice.
std::string SimnetTestText(const qzstring& text)
{
    std::string out;
    for (const char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// Opening on port 0 lets the system pick an unused port, whose number is then read back while the
// probe still exists. Returns 0 when the socket can't be opened.
int32_t SimnetTestFreePort()
{
    qzsysnet_udpsocket probe;
    return probe.Open(kSimnetTestLoopback, 0, false) ? probe.GetLocalPort() : 0;
}

// The arguments of one server start, as the replaced start_server received them. The password
// isn't recorded here; tests read it from the settings or the join record.
struct simnet_startcall
{
    std::string session_name;
    int32_t port = 0;
    int32_t players = 0;
    bool voice = false;
    int32_t voice_port = 0;
};

class simnet_fixture : public ::testing::Test
{
protected:
    // The order matters: the settings are copied before anything changes them, and the services
    // are reset before some are replaced, so whatever isn't replaced here holds its default and
    // nothing from an earlier test.
    void SetUp() override
    {
        qzsystimer_Start(); // the network objects' clock
        m_SavedSettings.Assign(qzsim::GetSettings());
        qzsim::GetSettings().network_central_server_host = qzstring();
        qzsim::SetPlayer(0, &pilot);
        qzsim::SetActivePlayerCount(1);
        simnet_ResetServices();
        simnet_services& services = simnet_GetServices();
        // Time moves by 0.1 s per pause and in no other way: 30 pauses make 3 s, 100 make 10 s. A
        // wait that polled this clock without pausing would never reach its limit.
        services.clock = [this] { return double(rounds) * 0.1; };
        // The requested duration is ignored; each pause counts as one round. The count goes up
        // before on_round runs, so the hook sees the number of the round that is ending, and what
        // it queues is there when the wait looks again.
        services.sleep = [this](double)
        {
            ++rounds;
            if (on_round)
            {
                on_round();
            }
        };
        // No client thread: what the join queues stays in the object for the test to read.
        services.start_client_thread = [](qzsysnet&) {};
        // No server is started. The error text is filled in whatever the result is, so
        // start_result alone decides between success (0) and failure (-1).
        services.start_server = [this](qzsysnet&, const qzstring& sessionName, int32_t port, int32_t players,
                                       bool voice, int32_t voicePort, const qzstring&, qzstring&, qzstring& errorText)
        {
            starts.push_back(simnet_startcall{SimnetTestText(sessionName), port, players, voice, voicePort});
            errorText = qzstring("port taken");
            return start_result;
        };
        // Title and text are joined with a bar, so one string comparison checks both.
        services.show_message = [this](const qzstring& title, const qzstring& text)
        { messages.push_back(SimnetTestText(title) + "|" + SimnetTestText(text)); };
        services.refresh_menus = [this] { ++refreshes; };
    }

    // Undoes the global state while the fixture still exists. The hooks are cleared after each
    // test, whether or not it called simnet_Install, because they are shared by the whole program
    // and would carry over into the next test.
    void TearDown() override
    {
        // Comes first, while the pilot is still in slot 0 and the recording services are still in
        // place, since leaving a session also refreshes the menus.
        simnet_DisconnectAll();
        // What simnet_Install put in.
        qzsim_shellsimulator::SetSessionEnd(nullptr);
        qzsim_commandhost::SetMultiplayerHandler(nullptr);
        qzsimplayer::SetNetworkSlotSource(nullptr);
        qzsimgui::GetMenuBarHooks().leave_multiplayer = {};
        qzsimgui::GetMenuBarHooks().look_at_player = {};
        qzsimgui::GetMenuRefreshHooks().read_session = {};
        qzsimgui::GetMenuRefreshHooks().refresh_multiplayer_info = {};
        qzsim_programframehost::SetMasterTimeSource(nullptr);
        qzsimview::GetRefreshHooks().multiplayer_player_id = nullptr;
        // The replaced services capture this fixture, so they must be gone before it is destroyed.
        // The same goes for the slot below, which points to the pilot member.
        simnet_ResetServices();
        qzsim::SetPlayer(0, nullptr);
        qzsim::GetSettings().Assign(m_SavedSettings);
    }

    // Real network threads and clock for a session on 127.0.0.1.
    void UseRealNetwork()
    {
        // Call this before hosting or joining. The two recorders are copied out first because the
        // reset drops them with the rest; afterwards messages and refreshes still fill, while
        // starts and rounds no longer do.
        simnet_services& services = simnet_GetServices();
        const auto show = services.show_message;
        const auto refresh = services.refresh_menus;
        simnet_ResetServices();
        services.show_message = show;
        services.refresh_menus = refresh;
    }

    // The first queued event of a type in the client object; false when none.
    static bool HasQueuedEvent(qzsysnet& client, qzsysnet_type type)
    {
        // The client's mutex guards its queues, which a network thread may be filling at the same
        // time. The caller must not hold it already, since a std::mutex can't be locked twice by
        // one thread.
        std::lock_guard<std::mutex> lock(client.GetMutex());
        for (uint64_t i = 0; i < client.GetEventQueue().GetCount(); ++i)
        {
            if (client.GetEventQueue()[i].GetType() == uint8_t(type))
            {
                return true;
            }
        }
        return false;
    }

    // Returns a copy of the record in the queued join message, which stays in the queue. With
    // several join messages the last one counts; with none the result is a default record. It
    // locks the client's mutex, so the caller must not hold it.
    static qzsysnet_playerinfo QueuedJoinRecord(qzsysnet& client)
    {
        std::lock_guard<std::mutex> lock(client.GetMutex());
        qzsysnet_playerinfo record;
        for (uint64_t i = 0; i < client.GetOutgoingQueue().GetCount(); ++i)
        {
            if (client.GetOutgoingQueue()[i].GetType() == uint8_t(qzsysnet_type::kJoin))
            {
                client.GetOutgoingQueue()[i].ReadPlayerInfo(0, record);
            }
        }
        return record;
    }

    qzsimplayer pilot{0, nullptr};
    // Pauses since the start of the test. It isn't reset between the cases of a loop, so a test
    // that measures one wait has to subtract the value it started from.
    int64_t rounds = 0;
    // Runs within each pause when set. A hook that captures locals by reference must be cleared
    // before those locals go out of scope.
    qzfunction<void()> on_round;
    std::vector<simnet_startcall> starts;
    // What the replaced server start returns: 0 lets hosting go on to the join, -1 makes it fail.
    int32_t start_result = 0;
    std::vector<std::string> messages;
    int32_t refreshes = 0;

private:
    qzsettings_simulator m_SavedSettings;
};

using simnet = simnet_fixture;
} // namespace

TEST_F(simnet, HostingLimitsThePlayersAndFillsEmptyNames)
{
    struct hostcase
    {
        int32_t asked;
        int32_t started;
    };

    // The count is held between 2 and 15: 1 and -3 become 2, 16 and 20 become 15, and 2, 8 and 15
    // pass unchanged, which covers both limits and a value on each side of them.
    const hostcase cases[] = {{1, 2}, {-3, 2}, {2, 2}, {8, 8}, {15, 15}, {16, 15}, {20, 15}};
    for (const hostcase& c : cases)
    {
        starts.clear();
        // Leaves the session of the previous case, so the client and the join record checked below
        // come from this case.
        simnet_DisconnectAll();
        simnet_sessionparams params;
        params.max_players = c.asked;
        params.port = 7100;
        simnet_HostSession(params);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].players, c.started) << c.asked;
        // The setting holds the limited count, not the one asked for.
        EXPECT_EQ(qzsim::GetSettings().network_myserver_max_players, uint32_t(c.started));
        EXPECT_EQ(starts[0].session_name, "rcsim Multiplayer Session");
        // Nobody answers the join here, so the wait runs out on the test clock. The client object
        // outlives that, which is why its queue can still be read.
        qzsysnet* client = simnet_GetClient(&pilot);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(SimnetTestText(QueuedJoinRecord(*client).GetName()), "Pilotino");
        EXPECT_EQ(SimnetTestText(pilot.GetConfig().network_name), "Pilotino");
    }
}

TEST_F(simnet, HostingOnAPortAsksForVoiceBesideItAndJoinsItselfAsMaster)
{
    simnet_sessionparams params;
    params.session_name = qzstring("evening field");
    params.player_name = qzstring("ada");
    params.max_players = 4;
    params.port = 7100;
    params.voice_chat = true;
    params.lan = true;
    params.password = qzstring("secret");
    simnet_HostSession(params);

    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].session_name, "evening field");
    EXPECT_EQ(starts[0].port, 7100);
    EXPECT_TRUE(starts[0].voice);
    // The voice port is the session port plus one: 7100 gives 7101.
    EXPECT_EQ(starts[0].voice_port, 7101);
    qzsettings_simulator& settings = qzsim::GetSettings();
    EXPECT_EQ(settings.network_myserver_ip_port, 7100u);
    EXPECT_TRUE(settings.network_myserver_vc_enabled);
    EXPECT_EQ(SimnetTestText(settings.network_myserver_password), "secret");
    EXPECT_DOUBLE_EQ(settings.network_mp_delta_time, 0.05);
    // The address is stored part by part in written order, so index 0 holds 127 and index 3 holds
    // 1.
    EXPECT_EQ(settings.network_server_ip_address[0], 127u);
    EXPECT_EQ(settings.network_server_ip_address[3], 1u);
    EXPECT_EQ(settings.network_server_ip_port, 7100u);

    qzsysnet* client = simnet_GetClient(&pilot);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->session_address, kSimnetTestLoopback);
    EXPECT_EQ(client->session_port, 7100);
    EXPECT_TRUE(client->voice);
    // Has to be read before the lock below is taken, because QueuedJoinRecord locks the same
    // mutex. This copy is the one meant for the server, so unlike the own record it does carry the
    // password.
    const qzsysnet_playerinfo sent = QueuedJoinRecord(*client);
    EXPECT_EQ(sent.master, 1);
    EXPECT_EQ(SimnetTestText(qzsysnet_GetText(sent.password, sizeof(sent.password))), "secret");
    // The own record goes out again as game info: it keeps no password.
    std::lock_guard<std::mutex> lock(client->GetMutex());
    EXPECT_EQ(client->own_record.master, 1);
    EXPECT_EQ(qzsysnet_GetText(client->own_record.password, sizeof(client->own_record.password)).GetLength(), 0u);
}

TEST_F(simnet, TheJoinWaitEndsAtTheRoundAfterTheAnswerOrAfterTenSeconds)
{
    struct waitcase
    {
        // Counted from the start of the case, as end_round is.
        int64_t answer_round; // -1: no answer
        qzsysnet_type answer;
        int64_t end_round;
    };

    // A refusal ends the wait as promptly as an acceptance. Without an answer it lasts the full
    // limit, 100 rounds of 0.1 s, which is 10 s.
    const waitcase cases[] = {
        {30, qzsysnet_type::kJoinAccepted, 30},
        {30, qzsysnet_type::kJoinRefused, 30},
        {-1, qzsysnet_type::kJoinAccepted, 100},
    };
    for (const waitcase& c : cases)
    {
        simnet_DisconnectAll();
        // Created ahead of the join so that the hook below can hold its pointer. simnet_SendJoin
        // goes on with this object, otherwise the answer pushed into it would never end the wait.
        simnet_InitClient(&pilot);
        qzsysnet* client = simnet_GetClient(&pilot);
        ASSERT_NE(client, nullptr);
        const int64_t first = rounds;
        // Stands in for the network thread but runs on the test's own thread, inside the pause.
        // Since it locks the client's mutex, the join wait must not hold that mutex while it
        // pauses.
        on_round = [&, client]
        {
            if (rounds - first == c.answer_round)
            {
                auto event = std::make_unique<qzsysnet_message>();
                event->SetType(c.answer);
                std::lock_guard<std::mutex> lock(client->GetMutex());
                qzsysnet::PushEvent(client->GetEventQueue(), *event);
            }
        };
        const int32_t before = refreshes;
        simnet_SendJoin(&pilot, qzstring("bo"), qzstring("127.0.0.1"), 7100, qzstring(), false, false);
        // The hook refers to this case's locals and client, which the next pass of the loop
        // replaces.
        on_round = nullptr;
        EXPECT_EQ(rounds - first, c.end_round);
        // One menu refresh per join, whether it was accepted, refused or left unanswered.
        EXPECT_EQ(refreshes, before + 1);
        // The answer stays queued for the session step.
        if (c.answer_round >= 0)
        {
            EXPECT_TRUE(HasQueuedEvent(*client, c.answer));
        }
    }
}

TEST_F(simnet, TheOwnRecordCarriesTheAircraftSceneryAndConditions)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.model_settings0.model = qzstring("a_model_name_of_forty_characters_long_xx");
    settings.scenery = qzstring("default-field");
    settings.time_of_day = 0.4;
    settings.conditions.wind_speed = 5.3;
    settings.conditions.wind_direction = 270.0;
    settings.conditions.visibility = 0.7;
    settings.conditions.clouds.cirrus_height = 0.65;
    settings.network_mp_delta_time = 0.25;
    pilot.SetAircraftId(3);
    simnet_SendJoin(&pilot, qzstring("cy"), qzstring("127.0.0.1"), 7100, qzstring(), false, false);

    qzsysnet* client = simnet_GetClient(&pilot);
    ASSERT_NE(client, nullptr);
    const qzsysnet_playerinfo sent = QueuedJoinRecord(*client);
    EXPECT_EQ(sent.master, 0);
    EXPECT_EQ(sent.model_id, 3);
    EXPECT_DOUBLE_EQ(sent.interval, 0.25);
    const std::string model =
        SimnetTestText(qzsysnet_GetText(sent.conditions.model_name, sizeof(sent.conditions.model_name)));
    // The name has 40 characters and the record keeps the first 31, ending in "forty_character".
    EXPECT_EQ(model, std::string("a_model_name_of_forty_characters_long_xx").substr(0, 31));
    EXPECT_EQ(SimnetTestText(qzsysnet_GetText(sent.conditions.scenery_name, sizeof(sent.conditions.scenery_name))),
              "default-field");
    EXPECT_FLOAT_EQ(sent.conditions.time_of_day, 0.4f);
    const qzsceneryconditions back = simnet_ConditionsFromWire(sent.conditions);
    // The conditions travel as floats, so 5.3 comes back as the nearest float widened to double.
    // 270.0 fits a float exactly and returns unchanged. The exact comparisons would show any
    // further rounding on the way.
    EXPECT_EQ(back.wind_speed, 5.300000190734863);
    EXPECT_EQ(back.wind_direction, 270.0);
    EXPECT_EQ(back.visibility, double(0.7f));
    EXPECT_EQ(back.clouds.cirrus_height, double(0.65f));
    // Not carried: the thermals' height keeps its default.
    EXPECT_EQ(back.wind_thermal_max_height, qzsceneryconditions().wind_thermal_max_height);
}

TEST_F(simnet, AFailedHostStartShowsTheErrorAndJoinsNothing)
{
    start_result = -1;
    simnet_sessionparams params;
    params.port = 7100;
    simnet_HostSession(params);
    ASSERT_EQ(messages.size(), 1u);
    // The text is two fixed parts followed by the error text from the server start, here "port
    // taken".
    EXPECT_EQ(messages[0], SimnetTestText(simnet_TextFailure.GetText()) + "|" +
                               SimnetTestText(simnet_TextFailure2.GetText()) + "port taken");
    EXPECT_EQ(simnet_GetClient(&pilot), nullptr);
    EXPECT_NE(simnet_GetHostedServer(), nullptr); // kept until the session is left
}

TEST_F(simnet, AServerAddressThatIsNotDottedIpv4IsRefusedBeforeAnythingIsQueued)
{
    // In order: empty, a host name, three parts, five parts, a part above 255, a trailing space,
    // and IPv6.
    const char* const texts[] = {"", "localhost", "127.0.0", "127.0.0.1.5", "256.1.1.1", "1.2.3.4 ", "::1"};
    for (const char* text : texts)
    {
        messages.clear();
        simnet_SendJoin(&pilot, qzstring("di"), qzstring::ConstructFromChars(64, text), 7100, qzstring(), false, false);
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_EQ(messages[0], SimnetTestText(simnet_TextJoin1.GetText()) + "|" +
                                   SimnetTestText(simnet_TextJoin2.GetText()) + "Invalid server address.");
        EXPECT_EQ(simnet_GetClient(&pilot), nullptr) << text;
        // No pause was taken, so the refusal comes before the join wait. The count adds up over
        // the loop, so it has to stay 0 for all the texts.
        EXPECT_EQ(rounds, 0);
    }
}

TEST_F(simnet, AJoinWhileConnectedOnlyLogs)
{
    simnet_InitClient(&pilot);
    // A client counts as connected once it has its own player id, so setting one by hand does
    // without a server. The fresh client of the join wait test, which has none, may still join.
    simnet_GetClient(&pilot)->own_player_id = 2;
    qztest_logcapture log;
    simnet_SendJoin(&pilot, qzstring("ed"), qzstring("127.0.0.1"), 7100, qzstring(), false, false);
    EXPECT_TRUE(log.Contains("player 'ed' already connected.\n"));
    EXPECT_EQ(rounds, 0);
    std::lock_guard<std::mutex> lock(simnet_GetClient(&pilot)->GetMutex());
    EXPECT_EQ(simnet_GetClient(&pilot)->GetOutgoingQueue().GetCount(), 0u);
}

TEST_F(simnet, HostingOnLoopbackReportsHostingAndConnected)
{
    UseRealNetwork();
    simnet_Install();
    simnet_sessionparams params;
    params.player_name = qzstring("fay");
    // A port the system just reported as unused, so that the real server doesn't collide with a
    // fixed number already taken on the machine.
    params.port = SimnetTestFreePort();
    params.lan = true;
    simnet_HostSession(params);

    EXPECT_TRUE(simnet_IsConnected(&pilot));
    EXPECT_TRUE(simnet_IsHosting(&pilot));
    // The slot is read through the source that simnet_Install sets, so the install has to come
    // first.
    EXPECT_GE(pilot.GetNetworkSlot(), 0);
    qzsimgui::session_state session;
    ASSERT_TRUE(simnet_ReadSession(session));
    EXPECT_TRUE(session.connected);
    EXPECT_TRUE(session.hosting);
    EXPECT_TRUE(session.master);
    // The pilot is connected but isn't listed: the list leaves out the own player.
    EXPECT_TRUE(session.players.empty());
}

TEST_F(simnet, LeavingDeletesBothObjectsAndKeepsTheWindowFlags)
{
    simnet_sessionparams params;
    params.port = 7100;
    simnet_HostSession(params);
    ASSERT_NE(simnet_GetClient(&pilot), nullptr);
    ASSERT_NE(simnet_GetHostedServer(), nullptr);
    // Switched on by the test before leaving, so that a disconnect which reset them would show.
    pilot.GetConfig().show_chat = true;
    pilot.GetConfig().show_multiplayer_info = true;
    pilot.GetConfig().show_player_tags = true;

    qztest_logcapture log;
    const int32_t before = refreshes;
    // Discards a change still pending from hosting, so the true expected further down can only
    // come from the disconnect.
    simnet_TakeMultiplayerChanged();
    simnet_DisconnectAll();
    EXPECT_EQ(simnet_GetClient(&pilot), nullptr);
    EXPECT_EQ(simnet_GetHostedServer(), nullptr);
    EXPECT_TRUE(pilot.GetConfig().show_chat);
    EXPECT_TRUE(pilot.GetConfig().show_multiplayer_info);
    EXPECT_TRUE(pilot.GetConfig().show_player_tags);
    EXPECT_TRUE(simnet_TakeMultiplayerChanged());
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_TRUE(log.Contains("netmessage:  disconnect. deleting all network player\n"));
    EXPECT_EQ(log.Count("disconnect '"), 2); // the client and the server object

    qzsimgui::session_state session;
    EXPECT_FALSE(simnet_ReadSession(session));
}

TEST_F(simnet, LeavingTheFlightModuleLeavesTheSession)
{
    simnet_Install();
    simnet_InitClient(&pilot);
    ASSERT_NE(simnet_GetClient(&pilot), nullptr);
    qzsim_shellsimulator flight;
    // The shell simulator isn't told about the client. It reaches the session through the session
    // end that simnet_Install registered.
    flight.Deactivate();
    EXPECT_EQ(simnet_GetClient(&pilot), nullptr);
}

TEST_F(simnet, TheWindowCommandsNeedAConnectedPilot)
{
    simnet_Install();
    // Without a session the three commands change nothing.
    const bool tags = pilot.GetConfig().show_player_tags;
    qzsim::GetCommandHost().OpenMultiplayer(qzsim_commandhost::multiplayer::player_tags);
    EXPECT_EQ(pilot.GetConfig().show_player_tags, tags);
    // The look-at entries store the followed participant.
    simnet_OnSelectViewPlayer(2);
    EXPECT_EQ(pilot.GetFollowedParticipant(), 2);
}

TEST_F(simnet, UnderTheTestSwitchTheSessionIsLoggedOnceASecond)
{
    qztest_logcapture log;
    simnet_FrameStep(1000.0); // switch off: nothing
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::log);
    // Logs the first line, with no client and so connected=0. The step at 1001.5 comes half a
    // second later and is skipped; the one at 1002.0 is a full second on and logs the second line,
    // now with connected=1.
    simnet_FrameStep(1001.0);
    simnet_FrameStep(1001.5);
    simnet_InitClient(&pilot);
    simnet_GetClient(&pilot)->own_player_id = 1;
    simnet_FrameStep(1002.0);
    // The switch is shared by the whole program, so it is turned off again before later tests run.
    qzsim_testswitch::Get().SetMode(qzsim_testswitch::mode::off);
    EXPECT_EQ(log.Count("session connected="), 2);
    EXPECT_TRUE(log.Contains("session connected=0 hosting=0 players=0 voice=0\n"));
    EXPECT_TRUE(log.Contains("session connected=1 hosting=0 players=0 voice=0\n"));
}

TEST_F(simnet, TheVoiceControlsStoreTheirClampedSettingsOnlyWithAClientObject)
{
    simnet_OnPlaybackVolume(&pilot, 0.3); // no client object yet: nothing
    simnet_OnVoiceActivationLevel(&pilot, 12.0f);
    // Both values asked for lie within the limits shown below, so if they are missing here, the
    // absent client is the reason and not the clamping.
    const float playback = qzsim::GetSettings().network_vc_playback_volume_rel;
    const float activation = qzsim::GetSettings().network_vc_speaking_volume_rel;
    EXPECT_NE(playback, 0.3f);
    EXPECT_NE(activation, 12.0f);

    simnet_InitClient(&pilot);
    qzsysnet_vcclient& voice = simnet_GetClient(&pilot)->GetVoiceClient();
    // 1.5 is cut to 1.0 before it is stored, and the voice client gets the gain for 1.0, which is
    // +10 dB.
    simnet_OnPlaybackVolume(&pilot, 1.5);
    EXPECT_EQ(qzsim::GetSettings().network_vc_playback_volume_rel, 1.0f);
    EXPECT_NEAR(voice.GetPlaybackGainDb(), 10.0, 1e-9);
    // 45 is cut to 30. The setting keeps the positive number while the voice client takes it
    // negated, as a threshold of -30.
    simnet_OnVoiceActivationLevel(&pilot, 45.0f);
    EXPECT_EQ(qzsim::GetSettings().network_vc_speaking_volume_rel, 30.0f);
    EXPECT_EQ(voice.GetActivationThreshold(), -30.0f);
    simnet_OnPushToTalk(&pilot, 1);
    EXPECT_TRUE(voice.IsInputHeld());
    voice.AddClient(4, "Jo__01");
    simnet_OnClientVolume(&pilot, nullptr, 0.0); // no player: nothing
    EXPECT_EQ(voice.CopyClients()[0].gain_db, 0.0);
    qzsysnet_player player;
    player.record = qzsysnet_playerinfo::Build(qzstring("Jo"), false, 0, 0.05, qzstring(), qzsysnet_gameconditions());
    // A quarter of the range gives -20 dB. The gain was still 0.0 after the call without a player,
    // so the change comes from this one.
    simnet_OnClientVolume(&pilot, &player, 0.25);
    EXPECT_NEAR(voice.CopyClients()[0].gain_db, -20.0, 1e-9);
}
