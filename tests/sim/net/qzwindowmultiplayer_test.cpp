// The multiplayer host and join windows as the simulator GUI builds them, with pilot 1 in its slot. What they post
// runs on the session code with its network start-up faked: no client thread and a clock the test advances, so a
// join is queued in the client object for the test to read and its wait ends at once.
#include "core/strings/qzstring.h"
#include "core/threads/qzcommandqueue.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguimessagebox.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguieditbox.h"
#include "gui/widgets/qzguienteripbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"
#include "gui/widgets/qzguivaluebox.h"
#include "gui/widgets/qzguivalueupdownbox.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_startup.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimview.h"
#include "sim/net/qzwindowmultiplayerhost.h"
#include "sim/net/qzwindowmultiplayerjoin.h"
#include "sim/net/simnet.h"
#include "sim/qzsim_commands.h"
#include "sim/settings/config_player.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_simgui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each UTF-16 unit is cut to one char so that expectations can be plain literals. Keep the
// compared texts within ASCII: a unit such as 0x0141 would become 0x41 and compare equal to 'A'.
std::string MultiplayerWindowText(const qzstring& text)
{
    std::string out;
    for (const char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// Seconds, read by the join window through MultiplayerWindowClock. It sits outside the fixture
// because SetClock is handed the address of a free function, which cannot capture a test object.
// SetUp puts it back to 100.0, so a test can add to it without caring about the one before.
double s_MultiplayerWindowNow = 0.0;

double MultiplayerWindowClock()
{
    return s_MultiplayerWindowNow;
}

// The address is a number with the first part of the dotted form in its highest byte: 0x7F000001
// is shown as 127.0.0.1. Password, voice and latency keep their defaults here; a test that needs
// them sets them on the returned record.
qzsysnet_serverinfo MultiplayerWindowSession(const char* name, const char* scenery, int32_t players, int32_t maxPlayers,
                                             uint32_t address, int32_t port)
{
    qzsysnet_serverinfo session;
    session.SetName(qzstring::ConstructFromChars(64, name));
    // The scenery name is stored as bytes in a fixed array of the master's record, not as a
    // qzstring, so it is written with the size of that array as its bound.
    qzsysnet_PutText(session.master.conditions.scenery_name, sizeof(session.master.conditions.scenery_name), 31,
                     qzstring::ConstructFromChars(64, scenery), 1);
    session.player_count = players;
    session.max_players = maxPlayers;
    session.address = address;
    session.port = port;
    return session;
}

class qzwindowmultiplayer : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        // The tests write straight into the global settings. This copy is taken before a test body
        // runs and assigned back as the last step of TearDown, so ports, names and addresses do
        // not leak into the next test.
        m_Saved.Assign(qzsim::GetSettings());
        simnet_ResetServices();
        simnet_services& services = simnet_GetServices();
        // Time passes only by sleeping: each call of the sleep service counts one round, whatever
        // duration was asked for, and the clock reads 0.1 s per round. A loop that sleeps until
        // one second is over therefore ends after ten calls without real waiting.
        services.clock = [this] { return m_Rounds * 0.1; };
        services.sleep = [this](double) { m_Rounds += 1.0; };
        services.start_client_thread = [](qzsysnet&) {};
        // Instead of starting a server, the fake notes the name, port and player count it was
        // asked for. Returning 0 lets the hosting code go on to join its own session, which the
        // first test checks through QueuedJoin.
        services.start_server = [this](qzsysnet&, const qzstring& sessionName, int32_t port, int32_t players, bool,
                                       int32_t, const qzstring&, qzstring&, qzstring&)
        {
            hosted.push_back(MultiplayerWindowText(sessionName) + " port=" + std::to_string(port) +
                             " players=" + std::to_string(players));
            return 0;
        };
        services.refresh_menus = [] {};
        qzwindowmultiplayerjoin::SetClock(&MultiplayerWindowClock);
        // The clock and the memory of the automatic search are reached through static functions
        // and outlast a window. Without this reset, whether the first poll of a test searches
        // could depend on the test before it.
        qzwindowmultiplayerjoin::ForgetAutomaticSearch();
        s_MultiplayerWindowNow = 100.0;
        // The hooks have to be in place before Build(): the windows they create are what the slots
        // are expected to hold right after it.
        qzsimgui::GetHooks().create_multiplayer_host_window = &qzwindowmultiplayerhost::Create;
        qzsimgui::GetHooks().create_multiplayer_join_window = &qzwindowmultiplayerjoin::Create;
        // The pilots' plain info windows, the multiplayer info and chat windows among them.
        qzsimgui::GetHooks().create_info_windows = [](void*) { qzsimview::CreateWindows(nullptr); };
        qzsimgui::GetHooks().forget_info_windows = &qzsimview::ForgetWindows;
        Build();
        // The cast yields null for an empty slot and also for a window of another type, so the two
        // asserts below cover both cases. A fatal failure in SetUp makes gtest skip the test body,
        // which may thus use host and join unchecked.
        host = dynamic_cast<qzwindowmultiplayerhost*>(qzsimgui::GetSlots().multiplayer_host_window);
        join = dynamic_cast<qzwindowmultiplayerjoin*>(qzsimgui::GetSlots().multiplayer_join_window);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(join, nullptr);
    }

    void TearDown() override
    {
        // Disconnecting comes first, while the faked services are still installed and the fixture
        // members they capture are alive. Resetting the services before it would let the
        // disconnect run on the real ones.
        simnet_DisconnectAll();
        simnet_ResetServices();
        qzwindowmultiplayerjoin::SetClock(nullptr);
        qzwindowmultiplayerjoin::ForgetAutomaticSearch();
        qztest_simgui::TearDown();
        qzsim::GetSettings().Assign(m_Saved);
    }

    // The join the session code queued in the client object: "name address:port".
    static std::string QueuedJoin()
    {
        qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
        if (client == nullptr)
        {
            // The word "none" covers two cases, a missing client object and a queue without a
            // join. A test that must tell them apart asks simnet_GetClient itself.
            return "none";
        }
        std::lock_guard<std::mutex> lock(client->GetMutex());
        // The scan stops at the first join in the queue. Nothing drains the queue here, so after
        // two joins in one test this would still report the earlier one.
        for (uint64_t i = 0; i < client->GetOutgoingQueue().GetCount(); ++i)
        {
            const qzsysnet_message& message = client->GetOutgoingQueue()[i];
            if (message.GetType() == uint8_t(qzsysnet_type::kJoin))
            {
                qzsysnet_playerinfo record;
                message.ReadPlayerInfo(0, record);
                // Only the name comes from the message. The address and port are fields of the
                // client object, so the result also shows where the session code pointed the
                // client.
                return MultiplayerWindowText(record.GetName()) + " " +
                       MultiplayerWindowText(qzsysnet_IpToText(client->session_address)) + ":" +
                       std::to_string(client->session_port);
            }
        }
        return "none";
    }

    // The searches the session code queued in the client object, as "lan <port>" or "internet".
    static std::vector<std::string> QueuedSearches()
    {
        std::vector<std::string> searches;
        qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
        if (client == nullptr)
        {
            return searches;
        }
        std::lock_guard<std::mutex> lock(client->GetMutex());
        for (uint64_t i = 0; i < client->GetOutgoingQueue().GetCount(); ++i)
        {
            const qzsysnet_message& message = client->GetOutgoingQueue()[i];
            if (message.GetType() == uint8_t(qzsysnet_type::kLanDiscovery))
            {
                // The port is taken from the message, not from the settings, so the expectation
                // proves that the search is addressed to the configured port.
                searches.push_back("lan " + std::to_string(message.destination_port));
            }
            else if (message.GetType() == uint8_t(qzsysnet_type::kInternetDiscovery))
            {
                searches.push_back("internet");
            }
        }
        return searches;
    }

    // The rows as the list shows them, a row's cells joined with '|'.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        qzguitable* table = join->GetSessionList()->GetTable();
        for (int row = 0; row < int(table->GetRowCount()); ++row)
        {
            std::string line;
            for (int column = 0; column < qzwindowmultiplayerjoin::kColumns; ++column)
            {
                qzguiitem* cell = table->GetCellItem(column, row);
                qzguiitem* text = cell != nullptr ? cell->FindTextItem() : nullptr;
                // A missing cell or a cell without a text item adds an empty string but keeps its
                // bar. The later columns therefore stay in place, and a gap shows up as "||" in a
                // failed comparison.
                line += (column > 0 ? "|" : "") + (text != nullptr ? MultiplayerWindowText(text->GetText()) : "");
            }
            rows.push_back(line);
        }
        return rows;
    }

    // Stands in for the network thread delivering a search result: the found list is replaced, the
    // change flag raised, and the window polled. The client object must exist, which opening the
    // join window sees to. The inner block releases the mutex before Poll(), since std::mutex is
    // not recursive and a poll that takes it would hang.
    void ShowSessions(const qzlist<qzsysnet_serverinfo>& sessions)
    {
        qzsysnet* client = simnet_GetClient(qzsim::GetPlayer(0));
        ASSERT_NE(client, nullptr);
        {
            std::lock_guard<std::mutex> lock(client->GetMutex());
            client->GetFoundSessions().Assign(sessions);
            client->found_sessions_changed = true;
        }
        join->Poll();
    }

    // As a press on the row selects it.
    void SelectRow(int row)
    {
        qzguitable* table = join->GetSessionList()->GetTable();
        ASSERT_LT(row, int(table->GetRowCount()));
        qzguiselectorframe* frame = nullptr;
        // The cell's item lies somewhere inside the row's selector frame, so the walk goes up
        // through the parents until the first item that is such a frame. If none is found the walk
        // ends on null, and the assert below reports it.
        for (qzguiitem* item = table->GetCellItem(0, row); item != nullptr && frame == nullptr;
             item = item->GetParentItem())
        {
            frame = dynamic_cast<qzguiselectorframe*>(item);
        }
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->GetGroup(), nullptr);
        frame->GetGroup()->Select(frame);
    }

    qzwindowmultiplayerhost* host = nullptr;
    qzwindowmultiplayerjoin* join = nullptr;
    std::vector<std::string> hosted;

private:
    // Counts the faked sleeps. gtest builds a new fixture object for each test, so the clock
    // starts at zero again without a reset.
    double m_Rounds = 0.0;
    qzsettings_simulator m_Saved;
};
} // namespace

// The two names are emptied to bring out the window's defaults, while 6 and 7100 must come from
// the settings. After hosting, the same machine joins its own server, hence the loopback address
// in the queued join.
TEST_F(qzwindowmultiplayer, TheHostWindowStartsWithDefaultNamesAndHostsWhatItShows)
{
    qzsettings_simulator& settings = qzsim::GetSettings();
    settings.network_myserver_session_name = qzstring();
    settings.network_myserver_max_players = 6;
    settings.network_server_ip_port = 7100;
    pilots[0]->GetConfig().network_name = qzstring();
    host->Open();
    EXPECT_TRUE(host->IsShown());
    EXPECT_EQ(MultiplayerWindowText(host->GetPlayerNameField()->GetText()), "Pilotino");
    EXPECT_EQ(MultiplayerWindowText(host->GetSessionNameField()->GetText()), "rcsim Multiplayer Session");
    EXPECT_EQ(host->GetPlayersField()->GetEditor()->GetValue(), 6);
    EXPECT_EQ(host->GetPortField()->GetEditor()->GetValue(), 7100);
    EXPECT_EQ(qzwindowmultiplayer_GetChoice(*host->GetSpeedList()), 1); // Internet

    host->GetPlayerNameField()->SetText(qzstring("gil"));
    // The window closes at once, but hosting is only posted to the command queue. That is why
    // nothing is hosted until RunQueue(), and why both states are checked.
    host->SendEvent(46, nullptr);
    EXPECT_FALSE(host->IsShown());
    EXPECT_TRUE(hosted.empty()); // a deferred command
    RunQueue();
    EXPECT_EQ(hosted, std::vector<std::string>{"rcsim Multiplayer Session port=7100 players=6"});
    EXPECT_EQ(QueuedJoin(), "gil 127.0.0.1:7100");
}

// Three sessions cover the formatting rules. Latency is held in seconds and shown in milliseconds
// with one decimal, so 0.0123 becomes 12.3ms. A session with no players shows a placeholder
// instead of its scenery name, and the last two columns tell password and voice.
TEST_F(qzwindowmultiplayer, TheJoinWindowShowsEachSessionsRow)
{
    qzsim::GetSettings().network_server_ip_port = 7100;
    join->Open();
    ASSERT_NE(simnet_GetClient(qzsim::GetPlayer(0)), nullptr); // opening made the client object
    qzlist<qzsysnet_serverinfo> sessions;
    qzsysnet_serverinfo evening = MultiplayerWindowSession("evening", "default-field", 3, 8, 0x7F000001, 7100);
    evening.latency = 0.0;
    evening.voice = 1;
    sessions.PushBack(evening);
    qzsysnet_serverinfo empty = MultiplayerWindowSession("empty", "ignored", 0, 4, 0x0A000002, 7200);
    empty.latency = 0.0123;
    empty.SetPassword(qzstring("pw"));
    sessions.PushBack(empty);
    // Names arrive from other machines, and '#' starts a formatting code in the GUI's texts, so it
    // is replaced by '?' just as the control byte is. The escape \x01 ends before the 'n' because
    // that is no hex digit; a letter from a to f there would be swallowed into it.
    sessions.PushBack(MultiplayerWindowSession("bad\x01name#r", "x#gy", 1, 2, 0x0A000003, 7300));
    ShowSessions(sessions);
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "evening|default-field|127.0.0.1|7100|0.0ms|3 of 8|no|yes",
                          "empty|<no player yet>|10.0.0.2|7200|12.3ms|0 of 4|yes|no",
                          "bad?name?r|x?gy|10.0.0.3|7300|0.0ms|1 of 2|no|no",
                      }));
}

TEST_F(qzwindowmultiplayer, ASessionAtTheCentralServersAddressShowsItsHostName)
{
    qzsim::GetSettings().network_central_server_host = qzstring("central.example");
    qzstring texts[qzwindowmultiplayerjoin::kColumns];
    qzwindowmultiplayerjoin::FormatRow(MultiplayerWindowSession("c", "s", 1, 4, 0xC0A80001, 7100),
                                       qzstring("192.168.0.1"), texts);
    EXPECT_EQ(MultiplayerWindowText(texts[2]), "central.example");
    qzwindowmultiplayerjoin::FormatRow(MultiplayerWindowSession("c", "s", 1, 4, 0xC0A80002, 7100),
                                       qzstring("192.168.0.1"), texts);
    EXPECT_EQ(MultiplayerWindowText(texts[2]), "192.168.0.2");
}

TEST_F(qzwindowmultiplayer, JoiningUsesTheSelectedRowOrTheAddressFields)
{
    join->Open();
    qzlist<qzsysnet_serverinfo> sessions;
    sessions.PushBack(MultiplayerWindowSession("nobody", "not-installed", 0, 4, 0x7F000002, 7400));
    ShowSessions(sessions);
    // With the stored name emptied, the "hal" in the queued join can only have come from the
    // window's field.
    pilots[0]->GetConfig().network_name = qzstring();
    join->GetPlayerNameField()->SetText(qzstring("hal"));

    // A session without players is joined without a scenery check.
    SelectRow(0);
    EXPECT_EQ(join->GetSelectedSession().port, 7400);
    join->SendEvent(46, nullptr);
    RunQueue();
    EXPECT_EQ(QueuedJoin(), "hal 127.0.0.2:7400");
    EXPECT_FALSE(qzsimgui::GetSlots().message_window->IsShown());
}

TEST_F(qzwindowmultiplayer, AnUninstalledSceneryStopsTheJoinUntilTheListIsRefreshed)
{
    join->Open();
    qzlist<qzsysnet_serverinfo> sessions;
    sessions.PushBack(MultiplayerWindowSession("far", "not-installed", 2, 4, 0x7F000003, 7500));
    ShowSessions(sessions);
    qzsim::GetSettings().network_scenery_download_address = qzstring();
    SelectRow(0);
    join->OnJoin();
    // Run although no join is expected: a refused join must not have left a deferred command that
    // would go through later.
    RunQueue();
    EXPECT_EQ(QueuedJoin(), "none");
    qzguimessagebox* message = qzsimgui::GetSlots().message_window;
    ASSERT_TRUE(message->IsShown());
    EXPECT_EQ(MultiplayerWindowText(message->GetTitleItem()->GetText()), "Error joining session");
    EXPECT_EQ(MultiplayerWindowText(message->GetMessageText()->GetText()),
              "rcsim cannot join this session. Reason:\n\nThe scenery '#gnot-installed#!' does not exist in your "
              "rcsim installation.");
    message->Close();

    // With a download address the text names it.
    qzsim::GetSettings().network_scenery_download_address = qzstring("downloads.example");
    join->OnJoin();
    EXPECT_EQ(MultiplayerWindowText(message->GetMessageText()->GetText()),
              "rcsim cannot join this session. Reason:\n\nThe scenery '#gnot-installed#!' does not exist in your "
              "rcsim installation. Please visit downloads.example for updates and additional downloads.");
    message->Close();

    // A refresh forgets the selection's address: the join goes to the address fields as they stand.
    ShowSessions(sessions);
    join->OnJoin();
    RunQueue();
    EXPECT_FALSE(message->IsShown());
    // The test typed no address, so the fields must still hold what selecting the row put there:
    // 0x7F000003 and port 7500.
    EXPECT_EQ(QueuedJoin(), "Pilotino 127.0.0.3:7500");
}

TEST_F(qzwindowmultiplayer, BothSearchButtonsEmptyTheListAndPostTheirSearch)
{
    qzsim::GetSettings().network_server_ip_port = 7600;
    join->Open();
    RunQueue(); // the first automatic internet search
    qzlist<qzsysnet_serverinfo> sessions;
    sessions.PushBack(MultiplayerWindowSession("one", "default-field", 1, 4, 0x7F000001, 7600));
    ShowSessions(sessions);
    ASSERT_EQ(Rows().size(), 1u);

    join->GetSearchLanButton()->SendEvent(5, nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(qzwindowmultiplayer_GetChoice(*join->GetSpeedList()), 0); // LAN
    RunQueue();
    // The list is filled again so that the second button has something to empty; otherwise its
    // check would pass without any effect of the press.
    ShowSessions(sessions);
    join->GetSearchInternetButton()->SendEvent(5, nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(qzwindowmultiplayer_GetChoice(*join->GetSpeedList()), 1); // Internet
    RunQueue();
    // No central server is known: the internet searches send nothing.
    EXPECT_EQ(QueuedSearches(), std::vector<std::string>{"lan 7600"});
}

TEST_F(qzwindowmultiplayer, TheJoinWindowAsksTheCentralServerEveryTenSecondsOrTwoWhileEmpty)
{
    join->Open();
    // Counts the whole command queue, not searches alone. RunQueue() after each step empties it,
    // so the number stands for what the latest poll posted.
    const auto searches = [] { return qzsim::GetCommandQueue().GetPendingCount(); };
    EXPECT_EQ(searches(), 1u); // the first poll searched
    RunQueue();

    const struct
    {
        double advance;
        // The first search ran at 100.0. At 101.5 two seconds have not passed, at 102.1 they have;
        // counted from there, 104.0 is 1.9 s later and too early, and 104.2 is 2.1 s later and
        // searches again.
        uint64_t posted;
    } steps[] = {{1.5, 0}, {0.6, 1}, {1.9, 0}, {0.2, 1}};

    for (const auto& step : steps)
    {
        s_MultiplayerWindowNow += step.advance;
        join->Poll();
        EXPECT_EQ(searches(), step.posted) << step.advance;
        RunQueue();
    }
    qzlist<qzsysnet_serverinfo> sessions;
    sessions.PushBack(MultiplayerWindowSession("one", "default-field", 1, 4, 0x7F000001, 7600));
    ShowSessions(sessions);
    RunQueue();
    // The last search was at 104.2. With a session listed, 9.0 s later is too early and 10.5 s
    // later is due.
    s_MultiplayerWindowNow += 9.0;
    join->Poll();
    EXPECT_EQ(searches(), 0u); // a listed session: every 10 s only
    s_MultiplayerWindowNow += 1.5;
    join->Poll();
    EXPECT_EQ(searches(), 1u);
}

TEST_F(qzwindowmultiplayer, LeavingClosesTheMultiplayerWindowsAndKeepsTheirFlags)
{
    qzguiviewwindow* info = qzsimview::GetWindow(0, qzsimview::kMultiplayerInfo);
    qzguiviewwindow* chat = qzsimview::GetWindow(0, qzsimview::kChat);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(chat, nullptr);
    simnet_InitClient(pilots[0].get());
    // No server answers in this test, so the player id is set by hand. With it the client counts
    // as being in a session, which opening the info and chat windows requires.
    simnet_GetClient(pilots[0].get())->own_player_id = 1;
    config_player& record = pilots[0]->GetConfig();
    record.show_multiplayer_info = false;
    record.show_chat = false;
    simnet_OnOpenInfoWindow();
    simnet_OnOpenChat();
    ASSERT_TRUE(record.show_multiplayer_info);
    ASSERT_TRUE(record.show_chat);
    EXPECT_TRUE(info->IsShown());
    EXPECT_TRUE(chat->IsShown());

    simnet_DisconnectAll();
    EXPECT_FALSE(info->IsShown());
    EXPECT_FALSE(chat->IsShown());
    // The flags record the pilot's choice, not whether a window is open at the moment. Closing the
    // windows on a disconnect must therefore leave them set.
    EXPECT_TRUE(record.show_multiplayer_info);
    EXPECT_TRUE(record.show_chat);
    // Without a session the keys open nothing.
    simnet_OnOpenChat();
    EXPECT_FALSE(chat->IsShown());
}
