// A session server on its own thread, with a scripted player on 127.0.0.1. Waits are only bounds for a lost
// datagram; what the tests check does not depend on how the threads are scheduled.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netclient.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kServerThreadLoopback = 0x7F000001;

// The next message of the type that reaches the socket; null when none came within waitMs.
std::unique_ptr<qzsysnet_message> ServerThreadAwait(qzsysnet_udpsocket& socket, uint8_t type, int waitMs = 20000)
{
    pollfd entry{socket.GetDescriptor(), POLLIN, 0};
    std::vector<uint8_t> buffer(qzsysnet_kReceiveLimit);
    while (::poll(&entry, 1, waitMs) == 1)
    {
        uint32_t address = 0;
        int32_t port = 0;
        const int64_t length = socket.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
        auto message = std::make_unique<qzsysnet_message>();
        if (length > 0 && message->LoadDatagram(buffer.data(), uint64_t(length)) == qzsysnet_datagram::kValid &&
            message->GetType() == type)
        {
            return message;
        }
    }
    return nullptr;
}

int32_t ServerThreadFreePort()
{
    qzsysnet_udpsocket probe;
    return probe.Open(kServerThreadLoopback, 0, false) ? probe.GetLocalPort() : 0;
}
} // namespace

TEST(qzsysnet, ServerLoopAnswersAndClosesOnItsThread)
{
    const int32_t port = ServerThreadFreePort();
    ASSERT_NE(port, 0);
    qzsysnet_udpsocket player;
    ASSERT_TRUE(player.Open(kServerThreadLoopback, 0, false));

    qztest_logcapture log;
    auto net = std::make_unique<qzsysnet>();
    qzstring keys;
    qzstring error;
    ASSERT_EQ(
        net->StartServer(qzstring("field"), port, 4, true, port + 1, false, qzstring(), 51000, qzstring(), keys, error),
        0); // the voice server's start, whatever its result, changes nothing
    EXPECT_EQ(net->own_name, qzstring("server"));
    EXPECT_TRUE(log.Contains("server is running (ip="));
    EXPECT_TRUE(log.Contains("port=" + std::to_string(port) + "  sessionname='field')"));
    ASSERT_EQ(net->AddPlayer(
                  2, kServerThreadLoopback, player.GetLocalPort(),
                  qzsysnet_playerinfo::Build(qzstring("pilot"), true, 1, 0.05, qzstring(), qzsysnet_gameconditions()),
                  true),
              2);

    // The server binds its port on its own thread: the player says it is alive until the server has heard it.
    qzsysnet script(64, 64);
    script.own_player_id = 2;
    std::unique_ptr<qzsysnet_message> reply;
    for (int attempt = 0; attempt < 100 && reply == nullptr; ++attempt)
    {
        auto alive = std::make_unique<qzsysnet_message>();
        alive->SetType(qzsysnet_type::kAlive);
        alive->SetFromPlayer(2);
        script.SendMessage(*alive, player, kServerThreadLoopback, port, false);
        reply = ServerThreadAwait(player, 8, 200);
    }
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetId() >> 16, qzsysnet_kServerSlot);

    net.reset(); // stops and joins the thread, which tells the player
    EXPECT_NE(ServerThreadAwait(player, 1), nullptr);
}

TEST(qzsysnet, StartServerClampsThePlayers)
{
    const std::pair<int32_t, int32_t> cases[] = {{-3, 2}, {1, 2}, {2, 2}, {15, 15}, {16, 15}, {40, 15}};
    for (const auto& [asked, kept] : cases)
    {
        qzsysnet net(16, 16);
        qzstring keys;
        qzstring error;
        ASSERT_EQ(
            net.StartServer(qzstring("field"), 0, asked, false, 0, false, qzstring(), 51000, qzstring(), keys, error),
            0);
        EXPECT_EQ(net.max_players, kept) << asked;
    }
}

TEST(qzsysnet, StartServerRefusesASecondStart)
{
    qzsysnet net(16, 16);
    qzstring keys;
    qzstring error;
    ASSERT_EQ(net.StartServer(qzstring("field"), 0, 4, false, 0, false, qzstring(), 51000, qzstring(), keys, error), 0);
    EXPECT_EQ(net.StartServer(qzstring("again"), 0, 4, false, 0, false, qzstring(), 51000, qzstring(), keys, error),
              -1);
    EXPECT_EQ(error, qzstring("The server is already running."));
    EXPECT_EQ(net.session_name, qzstring("field"));
}

namespace
{
// Waits until the condition holds; the bound is only for a failure.
bool ServerThreadUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

int32_t ServerThreadEvents(qzsysnet& client, uint8_t type)
{
    std::lock_guard<std::mutex> lock(client.GetMutex());
    int32_t count = 0;
    for (uint64_t i = 0; i < client.GetEventQueue().GetCount(); ++i)
    {
        count += client.GetEventQueue()[i].GetType() == type ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(qzsysnet, ServerLoopAdmitsFifteenClientsAndRefusesTheSixteenth)
{
    qzsystimer_Start(); // the program's clock: resends and time-outs run on it
    const int32_t port = ServerThreadFreePort();
    ASSERT_NE(port, 0);
    auto server = std::make_unique<qzsysnet>();
    server->max_players_per_address = 15; // every client is on 127.0.0.1
    qzstring keys;
    qzstring error;
    ASSERT_EQ(
        server->StartServer(qzstring("field"), port, 15, false, 0, false, qzstring(), 51000, qzstring(), keys, error),
        0);
    // The port is the server's once nobody else can bind it.
    ASSERT_TRUE(ServerThreadUntil(
        [port]
        {
            qzsysnet_udpsocket probe;
            return !probe.Open(kServerThreadLoopback, port, false);
        }));

    std::vector<std::unique_ptr<qzsysnet>> clients;
    for (int32_t i = 0; i < 16; ++i)
    {
        clients.push_back(std::make_unique<qzsysnet>(512, 512));
        qztest_StartNetClient(*clients.back());
        const std::string name = "pilot" + std::to_string(i + 1);
        ASSERT_TRUE(
            clients.back()->QueueJoin(qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name.c_str()), false,
                                                                 1, 0.05, qzstring(), qzsysnet_gameconditions()),
                                      qzstring("127.0.0.1"), port, false));
        // One after the other, so that the sixteenth is the one refused.
        qzsysnet& client = *clients.back();
        ASSERT_TRUE(
            ServerThreadUntil([&client] { return ServerThreadEvents(client, 4) + ServerThreadEvents(client, 5) > 0; }))
            << i;
    }
    for (int32_t i = 0; i < 15; ++i)
    {
        qzsysnet& client = *clients[size_t(i)];
        EXPECT_EQ(ServerThreadEvents(client, 4), 1) << i;
        EXPECT_TRUE(ServerThreadUntil([&client] { return ServerThreadEvents(client, 9) >= 14; })) << i;
        EXPECT_EQ(ServerThreadEvents(client, 9), 14) << i;
    }
    qzsysnet& last = *clients.back();
    ASSERT_EQ(ServerThreadEvents(last, 5), 1);
    {
        std::lock_guard<std::mutex> lock(last.GetMutex());
        for (uint64_t i = 0; i < last.GetEventQueue().GetCount(); ++i)
        {
            if (last.GetEventQueue()[i].GetType() == 5)
            {
                qzstring reason;
                last.GetEventQueue()[i].ReadText(0, qzsysnet_kRefusalBytes, reason);
                EXPECT_EQ(reason, qzstring("Maximum number of allowed players (15) already connected."));
            }
        }
    }
    clients.clear();
    server.reset();
}
