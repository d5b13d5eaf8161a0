// The session server loop, iteration by iteration with a clock of its own, on an in-memory socket: the players
// are scripted peers at 127.0.0.1, each on its own port, and everything the server sends is recorded.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kServerRigLoopback = 0x7F000001;
constexpr int32_t kServerRigPort = 7100;

// Builds the record a peer would send about itself. strncpy gets one byte less than the field
// holds, so a scenery name that is too long is cut and the last byte stays as the constructor left
// it. The fixed time of day, 12.5, is what the game info test later looks for in the log.
qzsysnet_playerinfo ServerRigRecord(const char* name, bool master, const char* scenery = "field")
{
    qzsysnet_gameconditions conditions;
    std::strncpy(reinterpret_cast<char*>(conditions.scenery_name), scenery, sizeof(conditions.scenery_name) - 1);
    conditions.time_of_day = 12.5f;
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name), master, 1, 0.05, qzstring(), conditions);
}

// One decoded datagram with the port it was addressed to. The port is how the tests tell the
// receivers apart, since all the peers share one address.
struct ServerRigSent
{
    std::unique_ptr<qzsysnet_message> message;
    int32_t port;
};

// Holds two engines on one clock: net is the server under test, and script encodes the messages of
// whichever peer is speaking and unpacks what comes back. Both clocks are lambdas that capture
// this, so a rig has to stay where it was built; a moved one would leave them reading the old
// object. Time stands still until a test sets now.
class ServerRig
{
public:
    ServerRig()
        : net(std::make_unique<qzsysnet>(2048, 2048, [this] { return now; }))
        , script(std::make_unique<qzsysnet>(64, 64, [this] { return now; }))
    {
        net->session_port = kServerRigPort;
        net->max_players = 15;
        // The loop is made after the port and the player limit are set and begun at once, so a
        // test that wants Begin to see another setting has to change it and call Begin again, as
        // the central server test does.
        loop = std::make_unique<qzsysnet_serverloop>(*net, &socket);
        loop->Begin();
    }

    // Player id on port 50000 + id.
    void AddPlayer(int32_t id, bool master)
    {
        // The player goes straight into the engine's list, past the join message and its checks,
        // with the current clock as the time it starts from. ASSERT_EQ leaves only this helper
        // when it fails, not the calling test.
        const std::string name = "player" + std::to_string(id);
        ASSERT_EQ(net->AddPlayer(id, kServerRigLoopback, 50000 + id, ServerRigRecord(name.c_str(), master), master),
                  id);
    }

    // A message from the port arrives and the loop steps once.
    void Receive(int32_t port, uint8_t type, int32_t fromPlayer, const void* payload = nullptr, uint32_t length = 0,
                 bool reliable = false, int32_t toPlayer = 0)
    {
        // The message is really encoded by the script engine into a throwaway socket, then its
        // datagrams are moved to the server's socket with the wanted source port. The server
        // therefore reads genuine wire bytes, fragments included, and the source port can be made
        // to disagree with the player id.
        auto message = std::make_unique<qzsysnet_message>();
        message->SetTypeByte(type);
        message->SetFromPlayer(fromPlayer);
        message->SetToPlayer(toPlayer);
        message->AppendPayload(payload, length);
        qztest_netsocket wire;
        // One engine speaks for every peer, so its own id has to follow the sender of each
        // message.
        script->own_player_id = fromPlayer;
        script->SendMessage(*message, wire, kServerRigLoopback, kServerRigPort, reliable);
        // The script keeps no copies: only the server's side is under test.
        script->GetSendSlots().ReleaseAll();
        wire.DeliverTo(socket, kServerRigLoopback, port);
        // Step gets true where datagrams have just been delivered and false where a test has only
        // moved the clock.
        loop->Step(true);
    }

    // What the server sent since the last call, acknowledgements left out.
    std::vector<ServerRigSent> Sent()
    {
        // Reading empties the record, so a bare call before the action under test throws away the
        // traffic of the setup. Datagrams are decoded one by one and not reassembled: a message in
        // fragments would appear as several entries.
        std::vector<ServerRigSent> out;
        for (const qztest_netsocket::Datagram& datagram : socket.sent)
        {
            auto message = std::make_unique<qzsysnet_message>();
            // A datagram that fails to decode is skipped without a word, so a malformed one shows
            // up in a test as a missing message, not as an error of its own.
            if (message->LoadDatagram(datagram.bytes.data(), datagram.bytes.size()) != qzsysnet_datagram::kValid ||
                message->GetType() == uint8_t(qzsysnet_type::kAcknowledgement))
            {
                continue;
            }
            // A raw size other than zero marks a compressed payload. Unpacking it here lets the
            // tests compare sizes and bytes with what was put in.
            if (message->GetRawSize() != 0)
            {
                script->Decompress(*message);
            }
            out.push_back({std::move(message), datagram.port});
        }
        socket.sent.clear();
        return out;
    }

    // The order of these members matters. The clock value comes first, so it is set before the
    // engines that read it are built; the loop comes last, so it is destroyed before the engine
    // and the socket it refers to.
    double now = 100.0;
    std::unique_ptr<qzsysnet> net;
    std::unique_ptr<qzsysnet> script;
    qztest_netsocket socket;
    std::unique_ptr<qzsysnet_serverloop> loop;
};

// The result points into the vector passed in and is good only as long as that vector is neither
// destroyed nor assigned again. When no message has the type, the result is null and port keeps
// its old value, so callers check the pointer before they trust the port.
const qzsysnet_message* ServerRigFirst(const std::vector<ServerRigSent>& sent, uint8_t type, int32_t& port)
{
    for (const ServerRigSent& entry : sent)
    {
        if (entry.message->GetType() == type)
        {
            port = entry.port;
            return entry.message.get();
        }
    }
    return nullptr;
}

// Gives null for an id that is not listed. Most tests use the result directly, so they must ask
// only for players they know to be there, and must ask again after a step that may remove someone.
const qzsysnet_player* ServerRigPlayer(qzsysnet& net, int32_t id)
{
    for (const qzsysnet_player* player : net.GetPlayers())
    {
        if (player->id == id)
        {
            return player;
        }
    }
    return nullptr;
}
} // namespace

// A player is recognised by id, address and port together. The answer (type 8) is empty and
// unreliable, and last_heard moves from the 100.0 of the setup to 103.0.
TEST(qzsysnet_serverloop, AliveFromAListedPlayerIsAnswered)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.Sent();
    rig.now = 103.0;
    rig.Receive(50001, 14, 1);
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message->GetType(), 8);
    EXPECT_EQ(sent[0].message->GetSize(), 0u);
    EXPECT_EQ(sent[0].message->GetReliable(), 0);
    EXPECT_EQ(sent[0].port, 50001);
    EXPECT_EQ(ServerRigPlayer(*rig.net, 1)->last_heard, 103.0);

    // The right id and address from another port is someone else.
    qztest_logcapture log;
    rig.now = 104.0;
    rig.Receive(50009, 14, 1);
    EXPECT_TRUE(rig.Sent().empty());
    // Staying at 103.0 although the clock says 104.0 shows that a message from the wrong port does
    // not keep the player alive.
    EXPECT_EQ(ServerRigPlayer(*rig.net, 1)->last_heard, 103.0);
    EXPECT_EQ(log.Count("sending player is no longer in list (cmd=14) (senderid=1) (client_id=1) "
                        "(ip=127.0.0.1:50009)"),
              1);
}

// The relayed copies keep the type, the sender's id, the payload and the reliable flag; the sender
// at port 50002 gets none back. The copies go out in list order, so the ports can be compared as a
// sequence.
TEST(qzsysnet_serverloop, BroadcastIsRelayedToEveryOtherPlayerAsItCame)
{
    for (const bool reliable : {true, false})
    {
        ServerRig rig;
        rig.AddPlayer(1, true);
        rig.AddPlayer(2, false);
        rig.AddPlayer(3, false);
        rig.Sent();
        const uint8_t state[40] = {7, 7, 7};
        rig.Receive(50002, 12, 2, state, sizeof(state), reliable);
        auto sent = rig.Sent();
        ASSERT_EQ(sent.size(), 2u) << reliable;
        std::vector<int32_t> ports;
        for (const ServerRigSent& copy : sent)
        {
            ports.push_back(copy.port);
            EXPECT_EQ(copy.message->GetType(), 12);
            EXPECT_EQ(copy.message->GetFromPlayer(), 2);
            EXPECT_EQ(copy.message->GetReliable(), reliable ? 1 : 0);
            EXPECT_EQ(copy.message->GetSize(), sizeof(state));
            EXPECT_EQ(std::memcmp(copy.message->GetPayload(), state, sizeof(state)), 0);
        }
        EXPECT_EQ(ports, (std::vector<int32_t>{50001, 50003}));
        // A reliable copy occupies a send slot until it is acknowledged, and nobody acknowledges
        // in this rig: two receivers leave two slots in use. Unreliable copies leave none.
        EXPECT_EQ(rig.net->GetSendSlots().GetInUse().GetCount(), reliable ? 2u : 0u);
    }
}

// All three types are forwarded to the one player named in the message, and dropped when that
// player is unknown, but only type 11 also writes a line about it.
TEST(qzsysnet_serverloop, ForwardingToAnUnlistedPlayerGoesNowhere)
{
    struct Case
    {
        uint8_t type;
        bool line;
    };

    const Case cases[] = {{11, true}, {15, false}, {16, false}};
    for (const Case& entry : cases)
    {
        ServerRig rig;
        rig.AddPlayer(1, true);
        rig.AddPlayer(2, false);
        rig.Sent();
        qztest_logcapture log;
        const uint8_t payload[12] = {};
        // Player 9 was never added, so nothing may leave the server.
        rig.Receive(50001, entry.type, 1, payload, sizeof(payload), false, 9);
        EXPECT_TRUE(rig.Sent().empty()) << int(entry.type);
        EXPECT_EQ(log.Contains("(toplayer from player1 to 9)"), entry.line) << int(entry.type);

        // The same message to a listed player is the counterpart: without it, a server that
        // forwarded nothing at all would pass the check above.
        rig.Receive(50001, entry.type, 1, payload, sizeof(payload), false, 2);
        auto sent = rig.Sent();
        ASSERT_EQ(sent.size(), 1u) << int(entry.type);
        EXPECT_EQ(sent[0].port, 50002);
        EXPECT_EQ(sent[0].message->GetFromPlayer(), 1);
        EXPECT_EQ(sent[0].message->GetToPlayer(), 2);
        EXPECT_EQ(sent[0].message->GetReliable(), 0);
    }
}

TEST(qzsysnet_serverloop, PingGetsNeitherAnswerNorLine)
{
    ServerRig rig;
    rig.Sent();
    qztest_logcapture log;
    // The sender has id 0 and a port no player uses, so this also shows that a ping is not treated
    // as a message from an unlisted player.
    rig.Receive(50005, 3, 0);
    EXPECT_TRUE(rig.Sent().empty());
    // Searching for the bare prefix catches any line the server starts that way, whatever its
    // text.
    EXPECT_FALSE(log.Contains("server:  "));
}

TEST(qzsysnet_serverloop, GameInfoOfThePlayersAndOfTheMaster)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    // The master's game info is set by hand to a known scenery, so that the later checks can tell
    // an update from no change.
    rig.net->master_game_info = ServerRigRecord("player1", true, "field");
    rig.Sent();
    qztest_logcapture log;

    // A player who is not the master claims the flag: it is cleared, kept and passed on so.
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    ServerRigRecord("player2", true, "valley").Write(bytes);
    rig.Receive(50002, 13, 2, bytes, sizeof(bytes), true);
    EXPECT_EQ(ServerRigPlayer(*rig.net, 2)->record.master, 0);
    EXPECT_EQ(qzsysnet_GetText(ServerRigPlayer(*rig.net, 2)->record.conditions.scenery_name, 32), qzstring("valley"));
    // Player 2's own record moved to valley, yet the session's game info still says field: only
    // the master's messages reach it.
    EXPECT_EQ(qzsysnet_GetText(rig.net->master_game_info.conditions.scenery_name, 32), qzstring("field"));
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 50001);
    qzsysnet_playerinfo relayed;
    ASSERT_TRUE(sent[0].message->ReadPlayerInfo(0, relayed));
    EXPECT_EQ(relayed.master, 0);
    EXPECT_FALSE(log.Contains("updating mastergameinfo"));

    ServerRigRecord("player1", true, "mountain").Write(bytes);
    // The same kind of message from the master does change the session's game info and is logged.
    // The 12.5 in the line is the time of day every record of this rig carries.
    rig.Receive(50001, 13, 1, bytes, sizeof(bytes), true);
    EXPECT_EQ(qzsysnet_GetText(rig.net->master_game_info.conditions.scenery_name, 32), qzstring("mountain"));
    EXPECT_TRUE(log.Contains("server:  updating mastergameinfo=(scenery=mountain)  (timeofday=12.5"));
}

// The removal is spread out: at most one player goes in a step, even when several are overdue.
// With the players added at 100.0, players 1 and 2 have both been silent for 10.5 s at the first
// step, but only player 1 goes; player 2 follows at 111.0. Player 3, heard at 105.0, has been
// silent for just 6.0 s by then and stays.
TEST(qzsysnet_serverloop, SilentPlayersAreTimedOutOneAnIteration)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    rig.AddPlayer(3, false);
    rig.now = 105.0;
    rig.Receive(50003, 14, 3); // player 3 keeps talking
    rig.Sent();
    qztest_logcapture log;
    rig.now = 110.5;
    rig.loop->Step(false);
    auto sent = rig.Sent();
    ASSERT_EQ(rig.net->GetPlayers().GetCount(), 2u);
    int32_t port = 0;
    const qzsysnet_message* notice = ServerRigFirst(sent, 6, port);
    ASSERT_NE(notice, nullptr);
    // The notice goes to the removed player's own port and carries that player's id as its sender,
    // so the peer learns that it was dropped itself.
    EXPECT_EQ(notice->GetFromPlayer(), 1);
    EXPECT_EQ(notice->GetSize(), 0u);
    EXPECT_EQ(port, 50001);
    EXPECT_TRUE(log.Contains("server:  player timeout (1,'player1) =  last_active=100.00s  time_current=110.50s"));

    rig.now = 111.0;
    rig.loop->Step(false);
    sent = rig.Sent();
    ASSERT_EQ(rig.net->GetPlayers().GetCount(), 1u);
    EXPECT_EQ(rig.net->GetPlayers()[0]->id, 3);
    // The master flag has been handed on as its holders left, and ends with the last player
    // listed.
    EXPECT_TRUE(rig.net->GetPlayers()[0]->IsMaster());
    // The vector was assigned again above, which freed the first notice, so the pointer has to be
    // looked up anew.
    notice = ServerRigFirst(sent, 6, port);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetFromPlayer(), 2);
    EXPECT_EQ(port, 50002);
}

// When the master leaves, the next player in the list becomes master in the same step. The two who
// remain are told reliably, because a lost notice would leave them with a player who is gone.
TEST(qzsysnet_serverloop, DisconnectRemovesThePlayerAndTellsTheOthers)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    rig.AddPlayer(3, false);
    rig.Sent();
    qztest_logcapture log;
    rig.Receive(50001, 10, 1);
    ASSERT_EQ(rig.net->GetPlayers().GetCount(), 2u);
    EXPECT_TRUE(ServerRigPlayer(*rig.net, 2)->IsMaster());
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const ServerRigSent& notice : sent)
    {
        EXPECT_EQ(notice.message->GetType(), 7);
        EXPECT_EQ(notice.message->GetReliable(), 1);
    }
    EXPECT_TRUE(log.Contains("server:  (recv=32) (id=1) (disconnect player1)"));
}

TEST(qzsysnet_serverloop, RegistersWithTheCentralServer)
{
    // The central server's address is state of the whole process, not of a rig, so it is cleared
    // before the test and again at its end, or other tests would see it.
    qzsysnet_Shutdown();
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, 51000), 1);
    // The address must be known before the loop runs, or the first registration at 100.0 would not
    // happen.
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));
    ServerRig rig;
    rig.net->session_name = qzstring("field");
    // Begin runs a second time because the rig's constructor called it before the session had a
    // name; the loop's own record is later expected to carry that name.
    rig.loop->Begin();
    std::vector<double> registered;
    const auto stepTo = [&](double time)
    {
        rig.now = time;
        rig.loop->Step(false);
        for (const ServerRigSent& sent : rig.Sent())
        {
            // Only messages of type 2 to the central server's port count as registrations; the
            // time noted is the step that sent them.
            if (sent.message->GetType() == 2 && sent.port == 51000)
            {
                registered.push_back(time);
            }
        }
    };
    for (int i = 0; i <= 22; ++i)
    {
        // Half seconds are exact in binary, so the recorded times can be compared with == and no
        // tolerance.
        stepTo(100.0 + 0.5 * i);
    }
    // A change of the master's game info brings the next registration forward.
    rig.net->master_game_info = ServerRigRecord("player1", true, "valley");
    stepTo(111.5);
    stepTo(112.0);
    // The regular ones are 5.5 s apart: at 105.0 exactly 5.0 s have passed and nothing goes out
    // yet, at 105.5 it does. The change brings one at 111.5, half a second after the last, and
    // 112.0 adds none because nothing has changed since.
    EXPECT_EQ(registered, (std::vector<double>{100.0, 105.5, 111.0, 111.5}));
    EXPECT_EQ(rig.loop->GetOwnRecord().GetName(), qzstring("field"));
    qzsysnet_Shutdown();

    // Without a known central server nothing is ever sent.
    registered.clear();
    // Fifteen more seconds, enough for at least two regular registrations if the address were
    // still known.
    for (int i = 1; i <= 30; ++i)
    {
        stepTo(112.0 + 0.5 * i);
    }
    EXPECT_TRUE(registered.empty());
}

// The closing message is sent once and unreliably: the loop is ending, so nothing would be left to
// resend it.
TEST(qzsysnet_serverloop, ShutdownTellsEachPlayerOnce)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    rig.Sent();
    rig.loop->End();
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].port, 50001);
    EXPECT_EQ(sent[1].port, 50002);
    for (const ServerRigSent& closing : sent)
    {
        EXPECT_EQ(closing.message->GetType(), 1);
        EXPECT_EQ(closing.message->GetReliable(), 0);
    }
}

TEST(qzsysnet_serverloop, EachLoopResendsOnItsOwnTimer)
{
    // Two rigs differ only in the central server flag, and each keeps one reliable copy to player
    // 2 that is never acknowledged.
    ServerRig game;
    ServerRig central;
    central.net->is_central_server = true;
    for (ServerRig* rig : {&game, &central})
    {
        rig->AddPlayer(1, true);
        rig->AddPlayer(2, false);
        const uint8_t state[4] = {};
        rig->Receive(50001, 12, 1, state, sizeof(state), true);
        rig->Sent();
    }
    // At 0.7 s after the first sending, both loops must have repeated their copy exactly once.
    game.now = central.now = 100.7;
    game.loop->Step(false);
    central.loop->Step(false);
    EXPECT_EQ(game.Sent().size(), 1u);
    EXPECT_EQ(central.Sent().size(), 1u);
}

// The limit is on the slots that one sender's relays may hold, not on the relaying: 200 broadcasts
// to two other players make 400 copies. The clock never moves, so no resend can swell that number.
TEST(qzsysnet_serverloop, OnePlayersReliableRelaysAreLimited)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    rig.AddPlayer(3, false);
    const uint8_t state[4] = {};
    for (int i = 0; i < 200; ++i)
    {
        rig.Receive(50001, 12, 1, state, sizeof(state), true);
    }
    EXPECT_EQ(rig.net->GetSendSlots().GetInUse().GetCount(), qzsysnet_serverloop::kMaxRelayedPerPlayer);
    EXPECT_EQ(rig.Sent().size(), 400u); // every copy still goes out, past the limit unreliably
}

namespace
{
// Plays a newcomer: the sender's id is 0 because the server has not given one yet, and the record
// never claims to be master, since that is for the server to decide. The password travels inside
// the record and is written after it is built.
void ServerRigJoin(ServerRig& rig, int32_t port, const char* name, const char* password, const char* scenery = "field")
{
    qzsysnet_playerinfo record = ServerRigRecord(name, false, scenery);
    qzsysnet_PutText(record.password, sizeof(record.password), 8, qzstring::ConstructFromChars(64, password), 32);
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    record.Write(bytes);
    rig.Receive(port, 9, 0, bytes, sizeof(bytes), true);
}

// Returns the text of the first refusal (type 5), or an empty string when there is none, so a test
// can state "admitted" and "refused with this text" in one comparison. The characters are copied
// one by one because gtest then prints them readably beside the expected text.
std::string ServerRigRefusal(const std::vector<ServerRigSent>& sent)
{
    for (const ServerRigSent& entry : sent)
    {
        if (entry.message->GetType() == 5)
        {
            qzstring text;
            entry.message->ReadText(0, qzsysnet_kRefusalBytes, text);
            std::string out;
            for (uint64_t i = 0; i < text.GetLength(); ++i)
            {
                out.push_back(char(text.GetData()[i]));
            }
            return out;
        }
    }
    return std::string();
}
} // namespace

// The checks run in the order player limit, password, name, and the first that fails supplies the
// refusal. In the case with a limit of 2, the newcomer fails all three and is told only about the
// limit.
TEST(qzsysnet_serverloop, JoinChecksDecideInTheirOrder)
{
    struct Case
    {
        const char* what;
        int32_t maxPlayers;
        const char* sessionPassword;
        std::vector<const char*> listed;
        const char* name;
        const char* password;
        const char* refusal; // "" when admitted
    };

    // Further rules shown here: without a session password whatever is sent is accepted, names are
    // compared with their case, and all eight characters of a password count, so that abcdefg does
    // not open abcdefgh.
    const Case cases[] = {
        {"no session password admits any", 15, "", {"a"}, "b", "anything", ""},
        {"no session password admits none", 15, "", {}, "b", "", ""},
        {"limit first, even for a taken name and a wrong password",
         2,
         "secret",
         {"a", "b"},
         "a",
         "wrong",
         "Maximum number of allowed players (2) already connected."},
        {"wrong password and taken name", 15, "secret", {"a"}, "a", "wrong", "Wrong password. Please try again."},
        {"taken name", 15, "secret", {"a"}, "a", "secret", "Player with name 'a' already exists."},
        {"names differ in case", 15, "", {"Alice"}, "alice", "", ""},
        {"all eight characters", 15, "abcdefgh", {}, "b", "abcdefgh", ""},
        {"eighth character differs", 15, "abcdefgh", {}, "b", "abcdefgX", "Wrong password. Please try again."},
        {"only the first seven", 15, "abcdefgh", {}, "b", "abcdefg", "Wrong password. Please try again."},
    };
    for (const Case& entry : cases)
    {
        ServerRig rig;
        rig.net->max_players = entry.maxPlayers;
        rig.net->session_password = qzstring::ConstructFromChars(64, entry.sessionPassword);
        int32_t port = 50001;
        for (const char* name : entry.listed)
        {
            // The listed players join through the same door, with the right password and a port of
            // their own, because a port may hold only one player.
            ServerRigJoin(rig, port++, name, entry.sessionPassword);
        }
        ASSERT_EQ(rig.net->GetPlayers().GetCount(), entry.listed.size()) << entry.what;
        rig.Sent();
        ServerRigJoin(rig, 50020, entry.name, entry.password);
        const auto sent = rig.Sent();
        EXPECT_EQ(ServerRigRefusal(sent), entry.refusal) << entry.what;
        // An empty refusal means admitted, and then the list must have grown by exactly one;
        // otherwise it must be unchanged.
        EXPECT_EQ(rig.net->GetPlayers().GetCount(), entry.listed.size() + (entry.refusal[0] == 0 ? 1 : 0))
            << entry.what;
    }
}

// The first player to join becomes master and gives the session its game info. An accept message
// carries the new player's id as its sender, which is where the tests learn the ids.
TEST(qzsysnet_serverloop, AcceptRepliesCarryTheMastersGameInfo)
{
    ServerRig rig;
    qztest_logcapture log;
    ServerRigJoin(rig, 50001, "first", "", "valley");
    auto sent = rig.Sent();
    int32_t port = 0;
    const qzsysnet_message* accept = ServerRigFirst(sent, 4, port);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(port, 50001);
    // One record of 368 bytes: the first player's own, now with the master flag set by the server.
    EXPECT_EQ(accept->GetSize(), 368u);
    EXPECT_EQ(accept->GetReliable(), 1);
    const int32_t firstId = accept->GetFromPlayer();
    qzsysnet_playerinfo record;
    ASSERT_TRUE(accept->ReadPlayerInfo(0, record));
    EXPECT_EQ(record.master, 1);
    EXPECT_EQ(qzsysnet_GetText(rig.net->master_game_info.conditions.scenery_name, 32), qzstring("valley"));
    EXPECT_TRUE(log.Contains("server:  setting mastergameinfo=(scenery=valley)"));

    ServerRigJoin(rig, 50002, "second", "", "mountain");
    sent = rig.Sent();
    accept = ServerRigFirst(sent, 4, port);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(port, 50002);
    // Two records of 368 bytes: the newcomer's own at 0 and the master's game info at 368. The
    // second scenery is still valley, although the newcomer asked for mountain.
    ASSERT_EQ(accept->GetSize(), 736u);
    const int32_t secondId = accept->GetFromPlayer();
    EXPECT_NE(secondId, firstId);
    ASSERT_TRUE(accept->ReadPlayerInfo(0, record));
    EXPECT_EQ(record.master, 0);
    ASSERT_TRUE(accept->ReadPlayerInfo(368, record));
    EXPECT_EQ(qzsysnet_GetText(record.conditions.scenery_name, 32), qzstring("valley"));
    EXPECT_EQ(ServerRigPlayer(*rig.net, secondId)->record.master, 0);

    // Introductions both ways, reliable: the new player to the first, the first to the new one.
    int introductions = 0;
    for (const ServerRigSent& entry : sent)
    {
        // Type 9 is the join message when it comes in and the introduction when it goes out.
        if (entry.message->GetType() != 9)
        {
            continue;
        }
        ++introductions;
        EXPECT_EQ(entry.message->GetReliable(), 1);
        // Each side is told about the other: port 50001 hears of the second player, port 50002 of
        // the first.
        EXPECT_EQ(entry.message->GetFromPlayer(), entry.port == 50001 ? secondId : firstId);
    }
    EXPECT_EQ(introductions, 2);
    EXPECT_TRUE(log.Contains("server:    player 2 of 2: id=" + std::to_string(secondId) + "  modelid=-1  'second'"));
}

TEST(qzsysnet_serverloop, NoPasswordByteLeavesTheServer)
{
    ServerRig rig;
    rig.net->session_password = qzstring("pass4567");
    ServerRigJoin(rig, 50001, "first", "pass4567");
    ServerRigJoin(rig, 50002, "second", "pass4567");
    ServerRigJoin(rig, 50003, "third", "pass4567");
    ASSERT_EQ(rig.net->GetPlayers().GetCount(), 3u);
    // Game info that carries a password is stripped too.
    qzsysnet_playerinfo info = ServerRigRecord("first", true);
    qzsysnet_PutText(info.password, sizeof(info.password), 8, qzstring("pass4567"), 32);
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    info.Write(bytes);
    rig.Receive(50001, 13, rig.net->GetPlayers()[0]->id, bytes, sizeof(bytes), true);
    size_t datagrams = 0;
    // Nothing was read before this, so the loop covers every message since the first join, already
    // unpacked; a password could not go unnoticed inside a compressed payload.
    for (const ServerRigSent& entry : rig.Sent())
    {
        ++datagrams;
        const uint8_t* payload = entry.message->GetPayload();
        // Building the string from a range keeps the zero bytes, so the search goes on past the
        // first terminator in a record.
        const std::string text(payload, payload + entry.message->GetPayloadLength());
        EXPECT_EQ(text.find("pass4567"), std::string::npos) << int(entry.message->GetType());
    }
    EXPECT_GE(datagrams, 10u); // accepts, introductions, relayed game info
    for (const qzsysnet_player* player : rig.net->GetPlayers())
    {
        // The stored records are cleared as well, since they are what later introductions and
        // accepts are built from.
        EXPECT_EQ(player->record.password[0], 0);
    }
    EXPECT_EQ(rig.net->master_game_info.password[0], 0);
}

TEST(qzsysnet_serverloop, WrongPasswordsAreLimitedPerPortAndName)
{
    ServerRig rig;
    rig.net->session_password = qzstring("secret");
    qztest_logcapture log;
    // Five wrong passwords within five seconds use up the allowance. Each of them is still
    // answered as a wrong password; the waiting begins with the sixth join.
    for (int i = 0; i < 5; ++i)
    {
        rig.now += 1.0;
        ServerRigJoin(rig, 50001, "guess", "wrong");
    }
    // Each refusal has its line with the sender's address.
    EXPECT_EQ(log.Count("server:  WARNING:  wrong password from 'guess'"), 5);
    EXPECT_EQ(log.Count("(ip=127.0.0.1:50001)"), 5);
    rig.Sent();

    struct Case
    {
        const char* what;
        int32_t port;
        const char* name;
        const char* refusal; // "" when admitted
    };

    // The guessing port and the guessed name wait; a right password is never called wrong.
    const Case cases[] = {
        {"same port, same name", 50001, "guess", "Too many wrong passwords. Please wait a minute."},
        {"same port, another name", 50001, "other", "Too many wrong passwords. Please wait a minute."},
        {"another port, same name", 50002, "guess", "Too many wrong passwords. Please wait a minute."},
        {"another port, another name", 50003, "honest", ""},
    };
    for (const Case& entry : cases)
    {
        rig.now += 1.0;
        // Every join here has the right password, so a refusal can only come from the count kept
        // for the port or for the name.
        ServerRigJoin(rig, entry.port, entry.name, "secret");
        EXPECT_EQ(ServerRigRefusal(rig.Sent()), entry.refusal) << entry.what;
    }
    EXPECT_EQ(log.Count("server:  WARNING:  join of 'guess' refused: too many wrong passwords (ip=127.0.0.1:50001)"),
              1);
    EXPECT_EQ(rig.net->GetPlayers().GetCount(), 1u);
    // A minute on, the port and the name may try again.
    rig.now += 61.0;
    ServerRigJoin(rig, 50001, "guess", "secret");
    const auto sent = rig.Sent();
    int32_t port = 0;
    EXPECT_NE(ServerRigFirst(sent, 4, port), nullptr);
    EXPECT_EQ(port, 50001);
}

// One player a port, and the setting's number an address.
TEST(qzsysnet_serverloop, JoinsAreLimitedPerPortAndPerAddress)
{
    ServerRig rig;
    rig.net->max_players_per_address = 3;
    qztest_logcapture log;
    // Each join has a new name, so a taken name cannot be the reason for a refusal. All fifteen
    // arrive within 1.5 s, close enough together to run into the newcomer's limit.
    for (int i = 0; i < 15; ++i)
    {
        rig.now += 0.1;
        ServerRigJoin(rig, 50001, ("same" + std::to_string(i)).c_str(), "");
    }
    EXPECT_EQ(rig.net->GetPlayers().GetCount(), 1u);
    // Past the newcomer's few entries the joins are not even looked at.
    EXPECT_EQ(log.Count("a player has joined from this port already (ip=127.0.0.1:50001)"),
              int(qzsysnet::kNewcomerPerSource) - 1);
    rig.Sent();
    // All the peers share one address, so these two bring it to the limit of 3 and the fourth is
    // refused, although its port and its name are new.
    ServerRigJoin(rig, 50002, "second", "");
    ServerRigJoin(rig, 50003, "third", "");
    EXPECT_EQ(rig.net->GetPlayers().GetCount(), 3u);
    rig.Sent();
    ServerRigJoin(rig, 50004, "fourth", "");
    EXPECT_EQ(ServerRigRefusal(rig.Sent()), "Too many players from your address (3) already connected.");
    EXPECT_EQ(rig.net->GetPlayers().GetCount(), 3u);
    EXPECT_EQ(log.Count("join of 'fourth' refused: 3 players from this address already (ip=127.0.0.1:50004)"), 1);
}

TEST(qzsysnet_serverloop, ShortJoinIsDroppedWithOneLine)
{
    ServerRig rig;
    qztest_logcapture log;
    // One byte less than a whole record of 368. The message is dropped without a refusal to the
    // sender.
    const std::vector<uint8_t> bytes(367, 'a');
    rig.Receive(50001, 9, 0, bytes.data(), uint32_t(bytes.size()), true);
    EXPECT_TRUE(rig.net->GetPlayers().IsEmpty());
    EXPECT_EQ(ServerRigRefusal(rig.Sent()), "");
    EXPECT_EQ(log.Count("ERROR:  server:  join message too short (367 bytes)"), 1);
}

TEST(qzsysnet_serverloop, LargeBroadcastArrivesWholeAtEveryPlayer)
{
    ServerRig rig;
    for (int32_t id = 1; id <= 4; ++id)
    {
        rig.AddPlayer(id, id == 1);
    }
    rig.Sent();
    std::vector<uint8_t> state(2500);
    for (size_t i = 0; i < state.size(); ++i)
    {
        // Runs of 40 equal bytes, with values from 0 to 62.
        state[i] = uint8_t(i / 40); // compressible, and past one fragment before compression
    }
    rig.Receive(50001, 12, 1, state.data(), uint32_t(state.size()), true);
    // Each player's engine takes its copy: checksums, ids and the compressed payload all hold.
    std::vector<uint32_t> ids;
    for (int32_t id = 2; id <= 4; ++id)
    {
        qzsysnet receiver(64, 64, [] { return 0.0; });
        qztest_netsocket inbox;
        // The raw datagrams are read here instead of through Sent, because reassembly by a real
        // receiving engine is the point; the port picks out one player's share.
        for (const qztest_netsocket::Datagram& datagram : rig.socket.sent)
        {
            if (datagram.port == 50000 + id)
            {
                inbox.Inject(datagram.bytes, kServerRigLoopback, kServerRigPort);
            }
        }
        auto out = std::make_unique<qzsysnet_message>();
        int32_t delivered = 0;
        while (!inbox.inbound.empty())
        {
            const int32_t result = receiver.ReceiveMessage(inbox, *out);
            // A result above zero stands for a complete message, so a copy in several pieces still
            // counts once and a duplicate would make it two.
            delivered += result > 0 ? 1 : 0;
            if (result > 0)
            {
                EXPECT_EQ(out->GetSize(), state.size()) << id;
                EXPECT_EQ(std::memcmp(out->GetPayload(), state.data(), state.size()), 0) << id;
                EXPECT_EQ(out->GetReliable(), 1) << id;
                ids.push_back(out->GetId());
            }
        }
        EXPECT_EQ(delivered, 1) << id;
    }
    ASSERT_EQ(ids.size(), 3u);
    // Each copy has a message id of its own, and with it a slot of its own: three slots for three
    // receivers.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(rig.net->GetSendSlots().GetInUse().GetCount(), 3u);
}

// Game info may rename its sender, but never to a name another player has: as at the join, names stay unique.
TEST(qzsysnet_serverloop, GameInfoCannotTakeAnotherPlayersName)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* kept;
        int lines;
    };

    // A refused name does not stop the message: it is still relayed, with the old name put back
    // in, so the other players never see two of the same name.
    const Case cases[] = {
        {"another player's name", "player2", "player1", 1},
        {"a free name", "ace", "ace", 0},
    };
    for (const Case& c : cases)
    {
        ServerRig rig;
        rig.AddPlayer(1, true);
        rig.AddPlayer(2, false);
        rig.Sent();
        qztest_logcapture log;
        const qzsysnet_playerinfo info = ServerRigRecord(c.name, true);
        uint8_t bytes[qzsysnet_playerinfo::kBytes];
        info.Write(bytes);
        rig.Receive(50001, 13, 1, bytes, sizeof(bytes), true);
        EXPECT_EQ(ServerRigPlayer(*rig.net, 1)->record.GetName(), qzstring::ConstructFromChars(32, c.kept)) << c.what;
        int32_t port = 0;
        // The list is kept in a variable because the relayed message found below points into it.
        const auto sent = rig.Sent();
        const qzsysnet_message* relayed = ServerRigFirst(sent, 13, port);
        ASSERT_NE(relayed, nullptr) << c.what;
        qzsysnet_playerinfo out;
        ASSERT_TRUE(relayed->ReadPlayerInfo(0, out));
        EXPECT_EQ(out.GetName(), qzstring::ConstructFromChars(32, c.kept)) << c.what;
        EXPECT_EQ(log.Count("names another player: its name is kept (ip=127.0.0.1:50001)"), c.lines) << c.what;
    }
}

TEST(qzsysnet_serverloop, OneStepRelaysEverythingWaiting)
{
    // States of three players, one of them in fragments, all waiting before the loop's one step.
    ServerRig rig;
    for (int32_t id = 1; id <= 3; ++id)
    {
        rig.AddPlayer(id, id == 1);
    }
    rig.Sent();
    std::vector<uint8_t> large(2700);
    uint32_t seed = 7;
    for (uint8_t& byte : large)
    {
        // Unsigned arithmetic wraps around by definition, so the fixed seed gives the same bytes
        // on every run and platform.
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 16); // hardly compressible: it goes as fragments
    }
    for (int32_t id = 1; id <= 3; ++id)
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        message->SetFromPlayer(id);
        const std::vector<uint8_t> small(40, uint8_t(id));
        const std::vector<uint8_t>& payload = id == 2 ? large : small;
        message->AppendPayload(payload.data(), uint32_t(payload.size()));
        qztest_netsocket wire;
        rig.script->own_player_id = id;
        // The messages are only queued on the server's socket, with no step in between. They are
        // unreliable, so the script engine holds no copies that would have to be released.
        rig.script->SendMessage(*message, wire, kServerRigLoopback, kServerRigPort, false);
        wire.DeliverTo(rig.socket, kServerRigLoopback, 50000 + id);
    }
    // More than one datagram per player proves that the large state really was split.
    ASSERT_GT(rig.socket.inbound.size(), 3u);
    // A single step has to empty the socket; a loop that took one datagram a step would leave the
    // rest waiting and fail the next check.
    rig.loop->Step(true);
    EXPECT_TRUE(rig.socket.inbound.empty());

    // Each state once to each other player; the fragments' pieces make one relayed message.
    int32_t copies[4][4] = {};
    for (const qztest_netsocket::Datagram& datagram : rig.socket.sent)
    {
        auto piece = std::make_unique<qzsysnet_message>();
        ASSERT_EQ(piece->LoadDatagram(datagram.bytes.data(), datagram.bytes.size()), qzsysnet_datagram::kValid);
        // Only the first piece of a message is counted, which makes a state in fragments count
        // once, like the small ones.
        if (piece->GetFragIndex() == 0)
        {
            ++copies[piece->GetFromPlayer()][datagram.port - 50000];
        }
    }
    for (int32_t from = 1; from <= 3; ++from)
    {
        for (int32_t to = 1; to <= 3; ++to)
        {
            // The zeros on the diagonal check that no player gets its own state back.
            EXPECT_EQ(copies[from][to], from == to ? 0 : 1) << from << " to " << to;
        }
    }
}
