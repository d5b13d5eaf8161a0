// A client object on its own network thread, joined to a scripted server on 127.0.0.1. Waits are only bounds for
// a lost datagram; what the test checks does not depend on how the threads are scheduled.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_netclient.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kClientThreadLoopback = 0x7F000001;

// The next message of the type that reaches the socket, read without an acknowledgement; null when none came.
std::unique_ptr<qzsysnet_message> ClientThreadAwait(qzsysnet_udpsocket& socket, qzsysnet& engine, uint8_t type,
                                                    uint32_t& address, int32_t& port)
{
    pollfd entry{socket.GetDescriptor(), POLLIN, 0};
    std::vector<uint8_t> buffer(qzsysnet_kReceiveLimit);
    while (::poll(&entry, 1, 20000) == 1)
    {
        const int64_t length = socket.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
        auto message = std::make_unique<qzsysnet_message>();
        if (length > 0 && message->LoadDatagram(buffer.data(), uint64_t(length)) == qzsysnet_datagram::kValid &&
            message->GetType() == type)
        {
            if (message->GetRawSize() != 0)
            {
                engine.Decompress(*message);
            }
            return message;
        }
    }
    return nullptr;
}
} // namespace

TEST(qzsysnet, ClientLoopJoinsAndSaysGoodbye)
{
    qzsysnet_udpsocket server;
    ASSERT_TRUE(server.Open(kClientThreadLoopback, 0, false));
    qzsysnet script(16, 16);
    script.is_server = true;

    auto net = std::make_unique<qzsysnet>(64, 64);
    qztest_StartNetClient(*net);
    const qzsysnet_playerinfo record =
        qzsysnet_playerinfo::Build(qzstring("pilot"), false, 1, 0.05, qzstring(), qzsysnet_gameconditions());
    ASSERT_TRUE(net->QueueJoin(record, qzstring("127.0.0.1"), server.GetLocalPort(), false));

    uint32_t address = 0;
    int32_t port = 0;
    const auto join = ClientThreadAwait(server, script, 9, address, port);
    ASSERT_NE(join, nullptr);
    qzsysnet_playerinfo received;
    ASSERT_TRUE(join->ReadPlayerInfo(0, received));
    EXPECT_EQ(received.GetName(), qzstring("pilot"));

    auto accept = std::make_unique<qzsysnet_message>();
    accept->AppendRecords(qzsysnet_type::kJoinAccepted, record, nullptr, 4);
    script.SendMessage(*accept, server, address, port, false);

    // The accept reaches the simulator's side as an event.
    bool accepted = false;
    for (int i = 0; i < 2000 && !accepted; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(net->GetMutex());
            accepted = net->GetEventQueue().GetCount() > 0;
        }
        if (!accepted)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(accepted);
    EXPECT_EQ(net->own_player_id.load(), 4);
    {
        std::lock_guard<std::mutex> lock(net->GetMutex());
        EXPECT_EQ(net->GetEventQueue()[0].GetType(), 4);
    }

    net.reset(); // stops and joins the thread, which says goodbye
    const auto goodbye = ClientThreadAwait(server, script, 10, address, port);
    ASSERT_NE(goodbye, nullptr);
    EXPECT_EQ(goodbye->GetFromPlayer(), 4);
}
