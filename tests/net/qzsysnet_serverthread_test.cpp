// A session server on its own thread, with a scripted player on 127.0.0.1. Waits are only bounds for a lost
// datagram; what the tests check does not depend on how the threads are scheduled.
#include "core/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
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
