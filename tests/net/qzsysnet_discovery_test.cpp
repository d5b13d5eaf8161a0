// Session searches of qzsysnet and the server records that answer them.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_startup.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr uint32_t kDiscoveryTestBroadcast = 0x7FFFFFFF; // 127.255.255.255: tests stay on loopback

// Builds an answer as if a socket had already received it: the record is written to its wire form,
// and the source fields are set by hand because no receive step fills them. The model id is ten
// times the player count, so a test can tell from a second field that the whole record was
// replaced, not just the count.
std::unique_ptr<qzsysnet_message> DiscoveryAnswer(uint32_t recordAddress, int32_t port, int32_t players,
                                                  const char* name, uint32_t source, int32_t sourcePort)
{
    qzsysnet_serverinfo info;
    info.player_count = players;
    info.max_players = 8;
    info.address = recordAddress;
    info.port = port;
    info.SetName(qzstring::ConstructFromChars(64, name));
    info.master.model_id = players * 10;
    uint8_t bytes[qzsysnet_serverinfo::kBytes];
    info.Write(bytes);
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(qzsysnet_type::kServerInformation);
    message->AppendPayload(bytes, sizeof(bytes));
    message->source_address = source;
    message->source_port = sourcePort;
    return message;
}
} // namespace

TEST(qzsysnet, LanSearchEmptiesTheListAndQueuesABroadcast)
{
    qzsysnet net(4, 4, [] { return 0.0; });
    net.lan_broadcast_address = kDiscoveryTestBroadcast;
    // A stale entry and a raised flag are planted first, so the checks below show that the search
    // clears the list but does not touch the flag.
    net.GetFoundSessions().PushBack(qzsysnet_serverinfo());
    net.found_sessions_changed = true;
    qztest_logcapture log;
    ASSERT_TRUE(net.SendDiscovery(true, 7100));
    EXPECT_TRUE(net.GetFoundSessions().IsEmpty());
    EXPECT_TRUE(net.found_sessions_changed); // left as it was
    ASSERT_EQ(net.GetOutgoingQueue().GetCount(), 1u);
    // SendDiscovery gets no socket, so the finished message is looked for in the outgoing queue.
    // It must already be fully stamped there, with the destination both in the header and in the
    // message's own destination fields.
    const qzsysnet_message& queued = net.GetOutgoingQueue()[0];
    EXPECT_EQ(queued.GetType(), 17);
    EXPECT_EQ(queued.GetSize(), 0u);
    EXPECT_EQ(queued.GetDestIp(), kDiscoveryTestBroadcast);
    EXPECT_EQ(queued.GetDestPort(), 7100);
    EXPECT_EQ(queued.destination_address, kDiscoveryTestBroadcast);
    EXPECT_EQ(queued.destination_port, 7100);
    EXPECT_EQ(queued.GetFragCount(), 1);
    EXPECT_EQ(queued.GetMarker(), 12);
    EXPECT_EQ(queued.GetId(), 1u);
    EXPECT_EQ(queued.GetCrc(), queued.ComputeCrc());
    EXPECT_TRUE(log.Contains("sending broadcat message to port=7100"));
}

TEST(qzsysnet, InternetSearchAsksTheCentralServer)
{
    // The startup state is shared by the whole process, so this test begins from a stopped state
    // and stops it again at its end.
    qzsysnet_Shutdown();
    qzstring error;
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, 51000), 1);
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));
    qzsysnet net(4, 4, [] { return 0.0; });
    net.own_player_id = 2;
    ASSERT_TRUE(net.SendDiscovery(false, 7100));
    ASSERT_EQ(net.GetOutgoingQueue().GetCount(), 1u);
    const qzsysnet_message& queued = net.GetOutgoingQueue()[0];
    EXPECT_EQ(queued.GetType(), 18);
    // The request goes to the address and port given to qzsysnet_Startup; the 7100 passed to
    // SendDiscovery does not become the destination port.
    EXPECT_EQ(queued.destination_address, 0x7F000001u);
    EXPECT_EQ(queued.destination_port, 51000);
    // The player id fills the upper half of the id and the sequence number the lower: player 2
    // with its first message gives 0x00020001.
    EXPECT_EQ(queued.GetId(), 0x00020001u);
    EXPECT_EQ(queued.reliable_request, 0);
    EXPECT_EQ(queued.to_server, 0);
    qzsysnet_Shutdown();
}

TEST(qzsysnet, ServerInformationEntersTheFoundSessions)
{
    struct Answer
    {
        uint32_t recordAddress;
        int32_t port;
        int32_t players;
        uint32_t source;
        int32_t sourcePort;
        // Chooses where the session's address comes from: the record when true, the datagram's
        // source when false.
        bool useRecordAddress;
    };

    struct Case
    {
        const char* what;
        bool centralServer;
        std::vector<Answer> answers;
        uint32_t entries;
        uint32_t firstAddress;
        int32_t firstPlayers;
        size_t probes;
    };

    const uint32_t a = 0x7F000005;
    const uint32_t b = 0x7F000006;
    const Case cases[] = {
        {"same address and port: updated",
         false,
         {{0, 7100, 1, a, 7100, false}, {0, 7100, 3, a, 7100, false}},
         1,
         a,
         3,
         1},
        {"same address, other port: new",
         false,
         {{0, 7100, 1, a, 7100, false}, {0, 7101, 2, a, 7101, false}},
         2,
         a,
         1,
         2},
        {"address from the record", false, {{b, 7100, 1, a, 50000, true}}, 1, b, 1, 1},
        {"central server: no probe", true, {{0, 7100, 1, a, 7100, false}}, 1, a, 1, 0},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.what);
        qzsysnet net(4, 4, [] { return 0.0; });
        net.is_central_server = item.centralServer;
        qztest_netsocket socket;
        double now = 1.0;
        for (const Answer& answer : item.answers)
        {
            auto message = DiscoveryAnswer(answer.recordAddress, answer.port, answer.players, "s", answer.source,
                                           answer.sourcePort);
            // Cleared before each answer, so the check after the loop sees only what the last
            // answer did to the flag.
            net.found_sessions_changed = false;
            net.OnServerInformation(*message, socket, now, answer.useRecordAddress);
            now += 1.0;
        }
        ASSERT_EQ(net.GetFoundSessions().GetCount(), item.entries);
        const qzsysnet_serverinfo& first = net.GetFoundSessions()[0];
        EXPECT_EQ(first.address, item.firstAddress);
        EXPECT_EQ(first.player_count, item.firstPlayers);
        EXPECT_EQ(first.master.model_id, item.firstPlayers * 10);
        // An update leaves the flag alone; a new entry sets it.
        EXPECT_EQ(net.found_sessions_changed, item.answers.size() == 1 || item.entries == 2);
        ASSERT_EQ(socket.sent.size(), item.probes);
        for (size_t i = 0; i < socket.sent.size(); ++i)
        {
            // Byte 24 holds the message type. The probe goes to where the datagram came from, even
            // when the entry took its address from the record: in the third case that is port
            // 50000, not 7100.
            EXPECT_EQ(socket.sent[i].bytes[24], 3);
            EXPECT_EQ(socket.sent[i].address, item.answers[i].source);
            EXPECT_EQ(socket.sent[i].port, item.answers[i].sourcePort);
        }
        if (item.probes > 0)
        {
            // The clock reads 1.0 at the first answer and 2.0 at the second, so an update that
            // renewed the probe time would show here.
            EXPECT_EQ(first.probe_time, 1.0);
        }
    }
}

TEST(qzsysnet, ServerInformationRejectsShortRecordsAndCapsTheList)
{
    qzsysnet net(4, 4, [] { return 0.0; });
    qztest_netsocket socket;
    qztest_logcapture log;
    auto shortOne = DiscoveryAnswer(0, 7100, 1, "s", 0x7F000001, 7100);
    // Only the declared size shrinks; the record must be refused on that size alone, before any
    // entry is made.
    shortOne->SetSize(503);
    net.OnServerInformation(*shortOne, socket, 0.0, false);
    EXPECT_TRUE(net.GetFoundSessions().IsEmpty());
    EXPECT_EQ(log.Count("server information too short"), 1);

    // Each port makes a separate session, so all 300 answers ask for an entry. The clock stays at
    // 0.0, which is why the many refusals past the cap leave a single log line.
    for (int32_t port = 1; port <= 300; ++port)
    {
        auto message = DiscoveryAnswer(0, port, 1, "s", 0x7F000001, port);
        net.OnServerInformation(*message, socket, 0.0, false);
    }
    EXPECT_EQ(net.GetFoundSessions().GetCount(), qzsysnet::kMaxFoundSessions);
    EXPECT_EQ(log.Count("found-session list full"), 1);
}

TEST(qzsysnet, SessionNamesAreLoggedWithoutControlCharacters)
{
    qzsysnet net(4, 4, [] { return 0.0; });
    qztest_netsocket socket;
    qztest_logcapture log;
    auto message = DiscoveryAnswer(0, 7100, 1, "evil\nname\x1b[2J", 0x7F000001, 7100);
    net.OnServerInformation(*message, socket, 0.0, false);
    // The newline and the escape byte each become one question mark, while the printable rest of
    // the sequence stays. Without this a name from the network could break the log line in two.
    EXPECT_TRUE(log.Contains("(sessionname='evil?name?[2J')"));
}
