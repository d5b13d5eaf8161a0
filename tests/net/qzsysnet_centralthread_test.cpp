// Session searches end to end on 127.0.0.1: a central server and game servers on their own threads, a client on
// its own, each with its sockets. Waits are only bounds for a lost datagram; what the tests check does not depend
// on how the threads are scheduled.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_netclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kCentralThreadLoopback = 0x7F000001;
constexpr uint32_t kCentralThreadBroadcast = 0x7FFFFFFF; // 127.255.255.255

int32_t CentralThreadFreePort()
{
    qzsysnet_udpsocket probe;
    return probe.Open(kCentralThreadLoopback, 0, false) ? probe.GetLocalPort() : 0;
}

// Waits until the condition holds; the bound is only for a failure. Every second the retry runs (a search whose
// datagram was lost is sent again, within the servers' limit of searches a second).
bool CentralThreadUntil(const std::function<bool()>& condition, const std::function<void()>& retry = nullptr)
{
    for (int i = 0; i < 3000; ++i)
    {
        if (condition())
        {
            return true;
        }
        if (retry && i % 100 == 99)
        {
            retry();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The server is on its port once nobody else can bind it.
bool CentralThreadBound(int32_t port)
{
    return CentralThreadUntil(
        [port]
        {
            qzsysnet_udpsocket probe;
            return !probe.Open(kCentralThreadLoopback, port, false);
        });
}

std::unique_ptr<qzsysnet> CentralThreadServer(const char* name, int32_t port, bool central, int32_t centralPort,
                                              const char* scenery, const char* password, qzstring& error)
{
    auto server = std::make_unique<qzsysnet>(512, 512);
    qzsysnet_gameconditions conditions;
    std::strncpy(reinterpret_cast<char*>(conditions.scenery_name), scenery, sizeof(conditions.scenery_name) - 1);
    // The master's game info as a joined master would have left it; set before the thread starts.
    server->master_game_info = qzsysnet_playerinfo::Build(qzstring("master"), true, 1, 0.05, qzstring(), conditions);
    qzstring keys;
    // Without a central server's port, no central server at all.
    const qzstring host = centralPort != 0 ? qzstring("127.0.0.1") : qzstring();
    if (server->StartServer(qzstring::ConstructFromChars(64, name), port, 8, false, 0, central, host, centralPort,
                            qzstring::ConstructFromChars(64, password), keys, error) != 0)
    {
        return nullptr;
    }
    return server;
}

uint64_t CentralThreadCount(qzsysnet& net)
{
    std::lock_guard<std::mutex> lock(net.GetMutex());
    return net.GetFoundSessions().GetCount();
}

std::string CentralThreadText(const uint8_t* field, uint32_t width)
{
    const qzstring text = qzsysnet_GetText(field, width);
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}
} // namespace

TEST(qzsysnet, InternetSearchListsEveryRegisteredGameServer)
{
    qzsystimer_Start(); // the program's clock: registrations and expiry run on it
    qzsysnet_Shutdown();
    const int32_t centralPort = CentralThreadFreePort();
    ASSERT_NE(centralPort, 0);
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, centralPort), 1);
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));

    auto central = CentralThreadServer("central", centralPort, true, centralPort, "hub", "", error);
    ASSERT_NE(central, nullptr);
    ASSERT_TRUE(CentralThreadBound(centralPort));

    struct Game
    {
        const char* name;
        const char* scenery;
        const char* password;
        int32_t port = 0;
        std::unique_ptr<qzsysnet> server;
    };

    Game games[] = {{"north", "north field", "", 0, nullptr},
                    {"south", "south lake", "secret12", 0, nullptr},
                    {"east", "east hill", "", 0, nullptr}};
    for (Game& game : games)
    {
        game.port = CentralThreadFreePort();
        ASSERT_NE(game.port, 0);
        game.server = CentralThreadServer(game.name, game.port, false, centralPort, game.scenery, game.password, error);
        ASSERT_NE(game.server, nullptr);
    }
    // Each is listed once it has registered and answered the central server's probe.
    ASSERT_TRUE(CentralThreadUntil([&central] { return CentralThreadCount(*central) == 3; }));

    auto client = std::make_unique<qzsysnet>(512, 512);
    qztest_StartNetClient(*client);
    ASSERT_TRUE(client->SendDiscovery(false, 0));
    ASSERT_TRUE(CentralThreadUntil([&client] { return CentralThreadCount(*client) == 4; },
                                   [&client] { client->SendDiscovery(false, 0); }));
    std::vector<qzsysnet_serverinfo> found;
    qzstring banner;
    {
        std::lock_guard<std::mutex> lock(client->GetMutex());
        for (const qzsysnet_serverinfo& entry : client->GetFoundSessions())
        {
            found.push_back(entry);
        }
        banner = client->server_info_text;
    }
    EXPECT_EQ(banner, qzstring("server is running rcsim version 0.1.0"));
    for (const Game& game : games)
    {
        const qzsysnet_serverinfo* entry = nullptr;
        for (const qzsysnet_serverinfo& candidate : found)
        {
            entry = candidate.port == game.port ? &candidate : entry;
        }
        ASSERT_NE(entry, nullptr) << game.name;
        EXPECT_EQ(entry->address, kCentralThreadLoopback) << game.name;
        EXPECT_EQ(entry->GetName(), qzstring::ConstructFromChars(64, game.name));
        EXPECT_EQ(CentralThreadText(entry->master.conditions.scenery_name, 32), game.scenery);
        // Whether a password is asked, never the password.
        EXPECT_EQ(entry->password[0], game.password[0] == 0 ? 0 : '*') << game.name;
        EXPECT_EQ(entry->password[1], 0) << game.name;
    }
    const qzsysnet_serverinfo& own = found.back();
    EXPECT_EQ(own.port, centralPort);
    EXPECT_EQ(own.GetName(), qzstring("central"));
    EXPECT_EQ(CentralThreadText(own.master.conditions.scenery_name, 32), "hub");

    // All asked to stop first, so that their last waits run side by side.
    client->GetThread().stop = true;
    central->GetThread().stop = true;
    for (Game& game : games)
    {
        game.server->GetThread().stop = true;
    }
    client.reset();
    for (Game& game : games)
    {
        game.server.reset();
    }
    central.reset();
    qzsysnet_Shutdown();
}

TEST(qzsysnet, LanSearchFindsAGameServer)
{
    qzsystimer_Start();
    const int32_t port = CentralThreadFreePort();
    ASSERT_NE(port, 0);
    qzstring error;
    auto server = CentralThreadServer("lan", port, false, 0, "meadow", "", error);
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(CentralThreadBound(port));

    auto client = std::make_unique<qzsysnet>(512, 512);
    client->lan_broadcast_address = kCentralThreadBroadcast;
    qztest_StartNetClient(*client);
    ASSERT_TRUE(client->SendDiscovery(true, port));
    ASSERT_TRUE(CentralThreadUntil([&client] { return CentralThreadCount(*client) == 1; },
                                   [&client, port] { client->SendDiscovery(true, port); }));
    std::lock_guard<std::mutex> lock(client->GetMutex());
    const qzsysnet_serverinfo& entry = client->GetFoundSessions()[0];
    EXPECT_EQ(entry.address, kCentralThreadLoopback); // where the answer came from
    EXPECT_EQ(entry.port, port);
    EXPECT_EQ(entry.GetName(), qzstring("lan"));
    EXPECT_EQ(CentralThreadText(entry.master.conditions.scenery_name, 32), "meadow");
}
