/*
 * Checks the conversion of an address to text and the process-wide start-up that looks up the
 * central server's name. The fixture shuts the start-up down around each of its tests; a test then
 * starts it with a name and asks for the address or tries an internet search. A resolver that
 * fails on every call stands in for the network where the name must stay unknown.
 */
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_startup.h"
#include "support/qztest_logcapture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>
#include <string>

namespace
{
std::string StartupNarrow(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text.GetData()[i]));
    }
    return out;
}

std::atomic<int> g_StartupFailedLookups = 0;
std::promise<void>* g_StartupFirstLookup = nullptr;

bool StartupNeverResolves(const char*, uint32_t&)
{
    // Lookups are retried, so this can run many times. Only the call that finds the counter at 0
    // fulfils the promise; a second set_value would throw.
    if (g_StartupFailedLookups++ == 0 && g_StartupFirstLookup != nullptr)
    {
        g_StartupFirstLookup->set_value();
    }
    return false;
}

// Every test begins and ends without a start-up: the state is the process's.
class qzsysnet_startup : public ::testing::Test
{
protected:
    void SetUp() override { qzsysnet_Shutdown(); }

    void TearDown() override
    {
        // Shut down first, so that no retry is still using the resolver when it is replaced.
        qzsysnet_Shutdown();
        qzsysnet_SetResolver(nullptr);
    }
};
} // namespace

TEST(qzsysnet_IpToText, WritesTheMostSignificantByteFirst)
{
    EXPECT_EQ(StartupNarrow(qzsysnet_IpToText(0x7F000001)), "127.0.0.1");
    EXPECT_EQ(StartupNarrow(qzsysnet_IpToText(0)), "0.0.0.0");
    EXPECT_EQ(StartupNarrow(qzsysnet_IpToText(0xFFFFFFFF)), "255.255.255.255");
    // The fixed seed gives the same 1000 addresses on every run, so a failure can be repeated.
    std::mt19937 random(318);
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t address = uint32_t(random());
        in_addr value{};
        // inet_ntop reads network byte order, while the function under test takes a plain number
        // whose top byte is printed first.
        value.s_addr = htonl(address);
        char expected[INET_ADDRSTRLEN] = {};
        ASSERT_NE(inet_ntop(AF_INET, &value, expected, sizeof(expected)), nullptr);
        ASSERT_EQ(StartupNarrow(qzsysnet_IpToText(address)), expected) << address;
    }
}

TEST_F(qzsysnet_startup, ResolvesTheCentralServerAndKeepsTheFirstName)
{
    for (const char* host : {"127.0.0.1", "localhost"})
    {
        SCOPED_TRACE(host);
        // Needed for the second host: a start-up that is still running would keep the first one's
        // name.
        qzsysnet_Shutdown();
        qztest_logcapture log;
        qzstring error;
        ASSERT_EQ(qzsysnet_Startup(qzstring::ConstructFromChars(64, host), error), 1);
        ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));
        uint32_t address = 0;
        int32_t port = 0;
        qzstring text;
        EXPECT_TRUE(qzsysnet_GetCentralServer(address, port, &text));
        EXPECT_EQ(address, 0x7F000001u);
        EXPECT_EQ(port, 51000);
        EXPECT_EQ(StartupNarrow(text), "127.0.0.1");
        EXPECT_TRUE(log.Contains(std::string("central root server ip address (") + host + " -> 127.0.0.1)"));

        // A repeated start still reports 1, but the new name is ignored and the address stays
        // 127.0.0.1.
        EXPECT_EQ(qzsysnet_Startup(qzstring("127.0.0.2"), error), 1);
        qzsysnet_GetCentralServer(address, port, &text);
        EXPECT_EQ(address, 0x7F000001u);
    }
}

TEST_F(qzsysnet_startup, NameThatNeverResolvesLeavesInternetSearchesFalse)
{
    std::promise<void> firstLookup;
    g_StartupFirstLookup = &firstLookup;
    g_StartupFailedLookups = 0;
    qzsysnet_SetResolver(StartupNeverResolves);
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("central.invalid"), error), 1);
    // Waits for a lookup to have failed, so the searches below are not merely ahead of the first
    // attempt.
    firstLookup.get_future().wait();
    qzsysnet net(4, 4, [] { return 0.0; });
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(net.SendDiscovery(false, 7100));
    }
    EXPECT_EQ(net.GetOutgoingQueue().GetCount(), 0u);
    // Starts at 1 so that the 0 expected below proves the failing call writes the address.
    uint32_t address = 1;
    int32_t port = 0;
    EXPECT_FALSE(qzsysnet_GetCentralServer(address, port));
    EXPECT_EQ(address, 0u);
    // The retry wait ends at the stop, not after its second: the join returns.
    qzsysnet_Shutdown();
    EXPECT_GE(g_StartupFailedLookups.load(), 1);
    // Cleared only after the shutdown, because the resolver uses the pointer to this test's local
    // promise.
    g_StartupFirstLookup = nullptr;
}

TEST_F(qzsysnet_startup, EmptyNameMeansNoCentralServer)
{
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring(""), error), 1);
    qzsysnet net(4, 4, [] { return 0.0; });
    EXPECT_FALSE(net.SendDiscovery(false, 7100));
    EXPECT_FALSE(qzsysnet_WaitForCentralServer(0.0));
}
