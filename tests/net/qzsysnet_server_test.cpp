// The session server loop, iteration by iteration with a clock of its own, on an in-memory socket: the players
// are scripted peers at 127.0.0.1, each on its own port, and everything the server sends is recorded.
#include "core/qzstring.h"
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

qzsysnet_playerinfo ServerRigRecord(const char* name, bool master, const char* scenery = "field")
{
    qzsysnet_gameconditions conditions;
    std::strncpy(reinterpret_cast<char*>(conditions.scenery_name), scenery, sizeof(conditions.scenery_name) - 1);
    conditions.time_of_day = 12.5f;
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name), master, 1, 0.05, qzstring(), conditions);
}

struct ServerRigSent
{
    std::unique_ptr<qzsysnet_message> message;
    int32_t port;
};

class ServerRig
{
public:
    ServerRig()
        : net(std::make_unique<qzsysnet>(2048, 2048, [this] { return now; }))
        , script(std::make_unique<qzsysnet>(64, 64, [this] { return now; }))
    {
        net->session_port = kServerRigPort;
        net->max_players = 15;
        loop = std::make_unique<qzsysnet_serverloop>(*net, &socket);
        loop->Begin();
    }

    // Player id on port 50000 + id.
    void AddPlayer(int32_t id, bool master)
    {
        const std::string name = "player" + std::to_string(id);
        ASSERT_EQ(net->AddPlayer(id, kServerRigLoopback, 50000 + id, ServerRigRecord(name.c_str(), master), master),
                  id);
    }

    // A message from the port arrives and the loop steps once.
    void Receive(int32_t port, uint8_t type, int32_t fromPlayer, const void* payload = nullptr, uint32_t length = 0,
                 bool reliable = false, int32_t toPlayer = 0)
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetTypeByte(type);
        message->SetFromPlayer(fromPlayer);
        message->SetToPlayer(toPlayer);
        message->AppendPayload(payload, length);
        qztest_netsocket wire;
        script->own_player_id = fromPlayer;
        script->SendMessage(*message, wire, kServerRigLoopback, kServerRigPort, reliable);
        // The script keeps no copies: only the server's side is under test.
        script->GetSendSlots().ReleaseAll();
        wire.DeliverTo(socket, kServerRigLoopback, port);
        loop->Step(true);
    }

    // What the server sent since the last call, acknowledgements left out.
    std::vector<ServerRigSent> Sent()
    {
        std::vector<ServerRigSent> out;
        for (const qztest_netsocket::Datagram& datagram : socket.sent)
        {
            auto message = std::make_unique<qzsysnet_message>();
            if (message->LoadDatagram(datagram.bytes.data(), datagram.bytes.size()) != qzsysnet_datagram::kValid ||
                message->GetType() == uint8_t(qzsysnet_type::kAcknowledgement))
            {
                continue;
            }
            if (message->GetRawSize() != 0)
            {
                script->Decompress(*message);
            }
            out.push_back({std::move(message), datagram.port});
        }
        socket.sent.clear();
        return out;
    }

    double now = 100.0;
    std::unique_ptr<qzsysnet> net;
    std::unique_ptr<qzsysnet> script;
    qztest_netsocket socket;
    std::unique_ptr<qzsysnet_serverloop> loop;
};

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
    EXPECT_EQ(ServerRigPlayer(*rig.net, 1)->last_heard, 103.0);
    EXPECT_EQ(log.Count("sending player is no longer in list (cmd=14) (senderid=1) (client_id=1) "
                        "(ip=127.0.0.1:50009)"),
              1);
}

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
        EXPECT_EQ(rig.net->GetSendSlots().GetInUse().GetCount(), reliable ? 2u : 0u);
    }
}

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
        rig.Receive(50001, entry.type, 1, payload, sizeof(payload), false, 9);
        EXPECT_TRUE(rig.Sent().empty()) << int(entry.type);
        EXPECT_EQ(log.Contains("(toplayer from player1 to 9)"), entry.line) << int(entry.type);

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
    rig.Receive(50005, 3, 0);
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_FALSE(log.Contains("server:  "));
}

TEST(qzsysnet_serverloop, GameInfoOfThePlayersAndOfTheMaster)
{
    ServerRig rig;
    rig.AddPlayer(1, true);
    rig.AddPlayer(2, false);
    rig.net->master_game_info = ServerRigRecord("player1", true, "field");
    rig.Sent();
    qztest_logcapture log;

    // A player who is not the master claims the flag: it is cleared, kept and passed on so.
    uint8_t bytes[qzsysnet_playerinfo::kBytes];
    ServerRigRecord("player2", true, "valley").Write(bytes);
    rig.Receive(50002, 13, 2, bytes, sizeof(bytes), true);
    EXPECT_EQ(ServerRigPlayer(*rig.net, 2)->record.master, 0);
    EXPECT_EQ(qzsysnet_GetText(ServerRigPlayer(*rig.net, 2)->record.conditions.scenery_name, 32), qzstring("valley"));
    EXPECT_EQ(qzsysnet_GetText(rig.net->master_game_info.conditions.scenery_name, 32), qzstring("field"));
    auto sent = rig.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 50001);
    qzsysnet_playerinfo relayed;
    ASSERT_TRUE(sent[0].message->ReadPlayerInfo(0, relayed));
    EXPECT_EQ(relayed.master, 0);
    EXPECT_FALSE(log.Contains("updating mastergameinfo"));

    ServerRigRecord("player1", true, "mountain").Write(bytes);
    rig.Receive(50001, 13, 1, bytes, sizeof(bytes), true);
    EXPECT_EQ(qzsysnet_GetText(rig.net->master_game_info.conditions.scenery_name, 32), qzstring("mountain"));
    EXPECT_TRUE(log.Contains("server:  updating mastergameinfo=(scenery=mountain)  (timeofday=12.5"));
}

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
    EXPECT_EQ(notice->GetFromPlayer(), 1);
    EXPECT_EQ(notice->GetSize(), 0u);
    EXPECT_EQ(port, 50001);
    EXPECT_TRUE(log.Contains("server:  player timeout (1,'player1) =  last_active=100.00s  time_current=110.50s"));

    rig.now = 111.0;
    rig.loop->Step(false);
    sent = rig.Sent();
    ASSERT_EQ(rig.net->GetPlayers().GetCount(), 1u);
    EXPECT_EQ(rig.net->GetPlayers()[0]->id, 3);
    EXPECT_TRUE(rig.net->GetPlayers()[0]->IsMaster());
    notice = ServerRigFirst(sent, 6, port);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetFromPlayer(), 2);
    EXPECT_EQ(port, 50002);
}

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
    qzsysnet_Shutdown();
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, 51000), 1);
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));
    ServerRig rig;
    rig.net->session_name = qzstring("field");
    rig.loop->Begin();
    std::vector<double> registered;
    const auto stepTo = [&](double time)
    {
        rig.now = time;
        rig.loop->Step(false);
        for (const ServerRigSent& sent : rig.Sent())
        {
            if (sent.message->GetType() == 2 && sent.port == 51000)
            {
                registered.push_back(time);
            }
        }
    };
    for (int i = 0; i <= 22; ++i)
    {
        stepTo(100.0 + 0.5 * i);
    }
    rig.net->master_game_info = ServerRigRecord("player1", true, "valley");
    stepTo(111.5);
    stepTo(112.0);
    EXPECT_EQ(registered, (std::vector<double>{100.0, 105.5, 111.0, 111.5}));
    EXPECT_EQ(rig.loop->GetOwnRecord().GetName(), qzstring("field"));
    qzsysnet_Shutdown();

    // Without a known central server nothing is ever sent.
    registered.clear();
    for (int i = 1; i <= 30; ++i)
    {
        stepTo(112.0 + 0.5 * i);
    }
    EXPECT_TRUE(registered.empty());
}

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
    game.now = central.now = 100.7;
    game.loop->Step(false);
    central.loop->Step(false);
    EXPECT_EQ(game.Sent().size(), 1u);
    EXPECT_EQ(central.Sent().size(), 1u);
}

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
