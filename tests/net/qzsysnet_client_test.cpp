// The client loop, iteration by iteration with a clock of its own, against a scripted server: real UDP sockets
// on 127.0.0.1 that answer as each test says. The loop is stepped only after the awaited datagram is there, so
// no outcome depends on timing.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_client.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kClientRigLoopback = 0x7F000001;
constexpr double kClientRigStart = 100.0;

// A datagram is there to read: the bound is only for a lost one, the outcome never depends on it.
bool ClientRigReadable(const qzsysnet_udpsocket& socket)
{
    // poll gives 1 when the socket has something to report, 0 after the 10 s have passed and -1 on
    // an error, so both failures read as false.
    pollfd entry{socket.GetDescriptor(), POLLIN, 0};
    return ::poll(&entry, 1, 10000) == 1;
}

qzsysnet_playerinfo ClientRigRecord(const char* name, bool master)
{
    // Only the name and the master flag vary between records; the game conditions are
    // default-constructed, as no test here looks at them.
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(64, name), master, 1, 0.05, qzstring(),
                                      qzsysnet_gameconditions());
}

// A client object with its loop on loopback sockets, a scripted session server and a second socket for
// anything else (a LAN answer, a stranger).
class ClientRig
{
public:
    // Both objects read the same clock through a lambda that holds this, so one change of now
    // moves the client and its scripted peer together. The lambdas also tie the rig to its
    // address: a copied or moved rig would leave them reading the old one.
    ClientRig()
        : net(std::make_unique<qzsysnet>(64, 64, [this] { return now; }))
        , script(std::make_unique<qzsysnet>(64, 64, [this] { return now; }))
    {
        script->is_server = true;
        // Port 0 lets the system pick a free port for each socket, so rigs can live side by side
        // and the tests ask GetLocalPort for the number.
        EXPECT_TRUE(mainSocket.Open(kClientRigLoopback, 0, false));
        EXPECT_TRUE(broadcastSocket.Open(kClientRigLoopback, 0, true));
        EXPECT_TRUE(server.Open(kClientRigLoopback, 0, false));
        EXPECT_TRUE(other.Open(kClientRigLoopback, 0, false));
        loop = std::make_unique<qzsysnet_clientloop>(*net, mainSocket, broadcastSocket);
        loop->Begin();
    }

    // Queues a join to the scripted server and sends it.
    void Join()
    {
        // The control character in the name is what later shows up as 'pilot?' in the log. Reading
        // on to type 9 takes the join off the server's socket, so later reads there start with
        // what follows it.
        net->QueueJoin(ClientRigRecord("pilot\x01", false), qzstring("127.0.0.1"), server.GetLocalPort(), false);
        loop->Step(false, false);
        SkipTo(9);
    }

    // The scripted server (or another socket) sends a message to the client's main or broadcast socket.
    void Send(qzsysnet_udpsocket& from, uint8_t type, int32_t fromPlayer, const void* payload, uint32_t length,
              bool toBroadcast = false, int32_t toPlayer = 0)
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetTypeByte(type);
        message->SetFromPlayer(fromPlayer);
        message->SetToPlayer(toPlayer);
        message->AppendPayload(payload, length);
        // The client sees the port of the socket passed as from. Passing server or other is thus
        // what makes a message come from the session or from a stranger; the script object only
        // builds the datagrams.
        qzsysnet_udpsocket& target = toBroadcast ? broadcastSocket : mainSocket;
        script->SendMessage(*message, from, kClientRigLoopback, target.GetLocalPort(), false);
    }

    void SendRecord(uint8_t type, int32_t fromPlayer, const qzsysnet_playerinfo& record)
    {
        // The record does not hold the id: the player it describes travels as the message's
        // sender, so type 4 from player 3 means "you are player 3".
        uint8_t bytes[qzsysnet_playerinfo::kBytes];
        record.Write(bytes);
        Send(server, type, fromPlayer, bytes, sizeof(bytes));
    }

    // Steps once after a datagram has reached the main socket.
    void StepArrived()
    {
        // A failed assertion leaves only this helper, not the test that called it. Waiting first
        // matters because the step is told that the main socket is readable, not asked to wait for
        // it.
        ASSERT_TRUE(ClientRigReadable(mainSocket));
        loop->Step(true, false);
    }

    // What reached the scripted server, in order, read without acknowledging, until a message of the type.
    std::vector<std::unique_ptr<qzsysnet_message>> SkipTo(uint8_t type)
    {
        // Ends with the wanted message as the last element, or after 10 s of silence without it. A
        // caller that needs the message has to check the last element's type.
        std::vector<std::unique_ptr<qzsysnet_message>> seen;
        while (ClientRigReadable(server))
        {
            std::vector<uint8_t> buffer(qzsysnet_kReceiveLimit);
            uint32_t address = 0;
            int32_t port = 0;
            const int64_t length = server.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
            auto message = std::make_unique<qzsysnet_message>();
            if (length <= 0 || message->LoadDatagram(buffer.data(), uint64_t(length)) != qzsysnet_datagram::kValid)
            {
                // Anything that does not load as a valid message is passed over and not returned.
                continue;
            }
            // A raw size other than zero marks a compressed payload, which is unpacked here so
            // that the tests can read fields at their plain offsets.
            if (message->GetRawSize() != 0)
            {
                script->Decompress(*message);
            }
            // Compared before the move below, which leaves message empty.
            const bool last = message->GetType() == type;
            seen.push_back(std::move(message));
            if (last)
            {
                break;
            }
        }
        return seen;
    }

    // Everything the client sends until now: a marker broadcast goes out last.
    std::vector<std::unique_ptr<qzsysnet_message>> Sent()
    {
        // The marker's 99 is a subtype; the message itself arrives as type 12, which is where
        // SkipTo stops, and it is then taken off the result. A test that has the client send a
        // broadcast of its own would end the collection there. The extra step runs at the current
        // clock, so messages due at this moment are included.
        const uint8_t marker = 99;
        net->QueueBroadcast(marker, &marker, 1);
        loop->Step(false, false);
        std::vector<std::unique_ptr<qzsysnet_message>> seen = SkipTo(12);
        seen.pop_back();
        return seen;
    }

    std::vector<uint8_t> EventTypes()
    {
        // Reads the queue without emptying it, so the types add up over several steps until a test
        // clears the queue.
        std::vector<uint8_t> types;
        for (uint64_t i = 0; i < net->GetEventQueue().GetCount(); ++i)
        {
            types.push_back(net->GetEventQueue()[i].GetType());
        }
        return types;
    }

    // Joined as player 1 with the other players listed.
    void Joined(const std::vector<int32_t>& others)
    {
        // The clock stands still throughout, so the session's last received message is dated to
        // the moment the test starts from. Type 4 gives the client id 1, then one type 9 for each
        // other id puts that player on its list.
        Join();
        SendRecord(4, 1, ClientRigRecord("pilot", false));
        StepArrived();
        for (int32_t id : others)
        {
            const std::string name = "player" + std::to_string(id);
            SendRecord(9, id, ClientRigRecord(name.c_str(), false));
            StepArrived();
        }
        // The joins left events of their own; without this the tests' exact event lists would
        // begin with them.
        net->GetEventQueue().Clear();
    }

    // Declared first so that it has its value before net and script, whose clocks read it, are
    // constructed.
    double now = kClientRigStart;
    std::unique_ptr<qzsysnet> net;
    std::unique_ptr<qzsysnet> script; // the scripted server's message engine
    qzsysnet_udpsocket mainSocket;
    qzsysnet_udpsocket broadcastSocket;
    qzsysnet_udpsocket server;
    qzsysnet_udpsocket other;
    // Declared last and so destroyed first, while the objects and sockets it was built on still
    // exist.
    std::unique_ptr<qzsysnet_clientloop> loop;
};

int ClientRigCount(const std::vector<std::unique_ptr<qzsysnet_message>>& messages, uint8_t type)
{
    int count = 0;
    for (const auto& message : messages)
    {
        count += message->GetType() == type ? 1 : 0;
    }
    return count;
}

double ClientRigFloat64(const qzsysnet_message& message, uint32_t offset)
{
    // Clock messages hold an int32 ring index at offset 0 and a float64 time at offset 4; the
    // result event holds two float64 values, at 0 and 8.
    double value = 0.0;
    message.ReadFloat64(offset, value);
    return value;
}

// The scripted peer answers a clock request: its clock runs ahead by offset; the reply leaves after delay.
void ClientRigAnswerSync(ClientRig& rig, const qzsysnet_message& request, int32_t peer, double offset, double delay)
{
    // The ring index goes back unchanged, as it tells the client which of its requests is being
    // answered.
    int32_t ring = 0;
    request.ReadInt32(0, ring);
    uint8_t payload[12];
    qzsysnet_PutInt32(payload, ring);
    // The peer's clock at the moment of its reply: for a request sent at 101.0, a delay of 0.04
    // and an offset of 2.5 it reads 103.54. The way back is not in it; the test adds that by
    // moving the clock before it steps.
    qzsysnet_PutFloat64(payload + 4, ClientRigFloat64(request, 4) + delay + offset);
    rig.Send(rig.server, 16, peer, payload, sizeof(payload), false, 1);
}
} // namespace

TEST(qzsysnet_clientloop, AnsweredJoinSetsTheOwnIdAfterAnyTimeout)
{
    struct Case
    {
        double answerAfter;
        std::vector<uint8_t> events;
    };

    // An answer after 3 s is the only event. After 10.5 s the client has already reported a
    // timeout as type 5, yet the late answer is still taken and follows it.
    const Case cases[] = {
        {3.0, {4}},
        {10.5, {5, 4}},
    };
    for (const Case& entry : cases)
    {
        ClientRig rig;
        rig.Join();
        // Half-second steps let the timeout fall due on its way, as in a running loop: 10.5 s
        // takes 21 steps, from 100.5 to 110.5.
        while (rig.now < kClientRigStart + entry.answerAfter)
        {
            rig.now += 0.5;
            rig.loop->Step(false, false);
        }
        rig.SendRecord(4, 3, ClientRigRecord("pilot", false));
        rig.StepArrived();
        EXPECT_EQ(rig.net->own_player_id.load(), 3) << entry.answerAfter;
        EXPECT_EQ(rig.EventTypes(), entry.events) << entry.answerAfter;
        if (entry.events.size() == 2)
        {
            // The timeout looks like a refusal by the server: type 5 with the reason as text in
            // its payload, from player 0.
            qzstring reason;
            rig.net->GetEventQueue()[0].ReadText(0, qzsysnet_kRefusalBytes, reason);
            EXPECT_EQ(reason, qzstring("The server has not replied to my join request."));
            EXPECT_EQ(rig.net->GetEventQueue()[0].GetFromPlayer(), 0);
        }
    }
}

TEST(qzsysnet_clientloop, SilentServerGetsAliveMessagesThenTheLoopEnds)
{
    ClientRig rig;
    rig.Joined({});
    // The times below are computed from this moment, not added up. At exactly 5.0 s of silence
    // nothing is sent yet; at exactly 10.0 s the loop still runs.
    const double joined = rig.now;
    for (int i = 1; i <= 10; ++i)
    {
        rig.now = joined + 0.5 * i;
        ASSERT_TRUE(rig.loop->Step(false, false));
    }
    // Reading here also empties the server's socket, so the count after End covers only what was
    // sent from 5.5 s on.
    EXPECT_EQ(ClientRigCount(rig.Sent(), 14), 0);

    for (int i = 11; i <= 20; ++i)
    {
        rig.now = joined + 0.5 * i;
        ASSERT_TRUE(rig.loop->Step(false, false));
    }

    qztest_logcapture log;
    rig.now = joined + 10.5;
    // The step that finds the silence too long returns false, which tells the caller to stop
    // stepping. It also queues a type 6 from the client's own id, with no payload, so a lost
    // server reaches the program the same way as a request to disconnect.
    EXPECT_FALSE(rig.loop->Step(false, false));
    ASSERT_EQ(rig.EventTypes(), std::vector<uint8_t>{6});
    EXPECT_EQ(rig.net->GetEventQueue()[0].GetFromPlayer(), 1);
    EXPECT_EQ(rig.net->GetEventQueue()[0].GetSize(), 0u);
    EXPECT_TRUE(log.Contains("server not alive, disconnecting."));
    rig.loop->End();
    // End says goodbye with type 10; stopping there gathers the alive messages sent before it as
    // well.
    const auto sent = rig.SkipTo(10);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()->GetType(), 10);
    EXPECT_EQ(sent.back()->GetFromPlayer(), 1);
    EXPECT_EQ(ClientRigCount(sent, 14), 10); // one in each iteration from 5.5 s to 10 s
    EXPECT_TRUE(log.Contains("player thread exit"));
}

TEST(qzsysnet_clientloop, AliveReplyResetsTheSilenceQuietly)
{
    ClientRig rig;
    rig.Joined({});
    // Past the 5 s after which alive messages start and short of the 10 s that end the session.
    rig.now += 8.0;
    qztest_logcapture log;
    rig.Send(rig.server, 8, 0, nullptr, 0);
    rig.StepArrived();
    EXPECT_EQ(rig.loop->GetLastReceived(), rig.now);
    EXPECT_TRUE(rig.EventTypes().empty());
    EXPECT_FALSE(log.Contains("(t=8)"));
    rig.now += 4.0;
    EXPECT_TRUE(rig.loop->Step(false, false));
    // Now 12 s after the join but only 4 s after the reply, so the silence counts from the reply.
    // The count also covers the step at 8 s: it read the reply before it judged the silence, or a
    // type 14 would have gone out there.
    EXPECT_EQ(ClientRigCount(rig.Sent(), 14), 0);
}

TEST(qzsysnet_clientloop, ClockRequestsGoToEachPlayerAboutOnceASecond)
{
    ClientRig rig;
    rig.Joined({2, 3});
    const double joined = rig.now;
    // Thirteen steps a quarter of a second apart cover 0 to 3 s, so most of them must send no
    // request.
    for (int i = 0; i <= 12; ++i)
    {
        rig.now = joined + 0.25 * i;
        rig.loop->Step(false, false);
    }
    std::vector<int32_t> rings[2];
    for (const auto& message : rig.Sent())
    {
        if (message->GetType() == 15)
        {
            // These two bounds must hold before the id is used as an index: player 2 goes to
            // rings[0], player 3 to rings[1].
            ASSERT_GE(message->GetToPlayer(), 2);
            ASSERT_LE(message->GetToPlayer(), 3);
            EXPECT_EQ(message->GetFromPlayer(), 1);
            EXPECT_EQ(message->GetSize(), 12u);
            int32_t ring = -1;
            message->ReadInt32(0, ring);
            rings[message->GetToPlayer() - 2].push_back(ring);
        }
    }
    // The joins' own steps sent the first requests; one more each second of the three.
    const std::vector<int32_t> expected = {0, 1, 2, 3};
    // Each player has a ring count of its own; a shared one would have split the numbers between
    // the two.
    EXPECT_EQ(rings[0], expected);
    EXPECT_EQ(rings[1], expected);
}

TEST(qzsysnet_clientloop, ClockOffsetIsTheOnWireEstimate)
{
    // The estimate is the peer's time less the middle of the round trip, so the error is half of
    // outbound minus inbound: (0.04 - 0.0) / 2 = 0.02 turns 2.5 into 2.52, and the reverse gives
    // 2.48.
    struct Case
    {
        double outbound; // s of delay on the way to the peer
        double inbound;  // s back
        double offset;   // s the result should give
    };

    // A 40 ms asymmetry costs half of it: the estimate takes both directions as equal.
    const Case cases[] = {
        {0.0, 0.0, 2.5},
        {0.02, 0.02, 2.5},
        {0.04, 0.0, 2.52},
        {0.0, 0.04, 2.48},
    };
    for (const Case& entry : cases)
    {
        ClientRig rig;
        rig.Joined({2});
        // A second later the next request is due; the search below keeps the last one sent. The
        // pointer looks into sent, which has to stay alive while it is used.
        rig.now += 1.0;
        rig.loop->Step(false, false);
        const auto sent = rig.Sent();
        const qzsysnet_message* request = nullptr;
        for (const auto& message : sent)
        {
            request = message->GetType() == 15 ? message.get() : request;
        }
        ASSERT_NE(request, nullptr);
        ClientRigAnswerSync(rig, *request, 2, 2.5, entry.outbound);
        // Moved after the reply is sent but before it is read: the client dates the arrival by its
        // clock in the step, so this is the whole round trip.
        rig.now += entry.outbound + entry.inbound;
        rig.StepArrived();
        ASSERT_EQ(rig.EventTypes(), std::vector<uint8_t>{16});
        const qzsysnet_message& result = rig.net->GetEventQueue()[0];
        EXPECT_EQ(result.GetFromPlayer(), 2);
        // Two float64 values: the round trip at offset 0 and the clock offset at 8.
        ASSERT_EQ(result.GetSize(), 16u);
        // Only the one completed sample counts: the first request of the join's step is still outstanding.
        EXPECT_NEAR(ClientRigFloat64(result, 0), entry.outbound + entry.inbound, 1e-9);
        EXPECT_NEAR(ClientRigFloat64(result, 8), entry.offset, 0.001);
    }
}

TEST(qzsysnet_clientloop, ClockReplyChangesOnlyAnOutstandingRequest)
{
    struct Case
    {
        const char* what;
        int32_t ring;
        int32_t from;
        bool result;
    };

    // Thirty slots are numbered 0 to 29, so index 30 is the first outside the ring. The second
    // case has a usable index but a sender who is not on the list. Both must be dropped without an
    // event.
    const Case cases[] = {
        {"ring index 30", 30, 2, false},
        {"unlisted player", 0, 5, false},
        {"slot 0 of the latest request", 0, 2, true},
    };
    for (const Case& entry : cases)
    {
        ClientRig rig;
        rig.Joined({2});
        // Thirty-one requests: the last reuses slot 0 of the first. The server's alive replies keep the session.
        for (int i = 1; i <= 30; ++i)
        {
            rig.now += 1.0;
            // At most four seconds pass between replies, under the 5 s at which the client would
            // start its alive messages. The step that reads a reply sends the clock request due
            // then too, so both branches count as one request.
            if (i % 4 == 0)
            {
                rig.Send(rig.server, 8, 0, nullptr, 0);
                rig.StepArrived();
            }
            else
            {
                rig.loop->Step(false, false);
            }
        }
        // When the thirty-first request left, which is the send time slot 0 must now hold.
        const double latest = rig.now;
        uint8_t payload[12];
        qzsysnet_PutInt32(payload, entry.ring);
        qzsysnet_PutFloat64(payload + 4, 500.0);
        rig.now += 0.2;
        rig.Send(rig.server, 16, entry.from, payload, sizeof(payload), false, 1);
        rig.StepArrived();
        if (!entry.result)
        {
            EXPECT_TRUE(rig.EventTypes().empty()) << entry.what;
            continue;
        }
        ASSERT_EQ(rig.EventTypes(), std::vector<uint8_t>{16}) << entry.what;
        const qzsysnet_message& result = rig.net->GetEventQueue()[0];
        // A slot still holding the first request would give a round trip of 30.2 s instead of 0.2.
        // The middle of the trip is 0.1 s after the request, hence the offset.
        EXPECT_NEAR(ClientRigFloat64(result, 0), 0.2, 1e-9);
        EXPECT_NEAR(ClientRigFloat64(result, 8), 500.0 - (latest + 0.1), 1e-9);
    }
}

TEST(qzsysnet_clientloop, ClockRequestFromAListedPlayerIsAnswered)
{
    ClientRig rig;
    rig.Joined({2});
    // Takes the traffic of the join off the server's socket first.
    rig.Sent();
    uint8_t payload[12];
    qzsysnet_PutInt32(payload, 7);
    qzsysnet_PutFloat64(payload + 4, 3.0);
    rig.Send(rig.server, 15, 2, payload, sizeof(payload), false, 1);
    rig.StepArrived();
    // The same request from an id that was never listed; it is read, but the reply count at the
    // end stays at one.
    rig.Send(rig.server, 15, 4, payload, sizeof(payload), false, 1); // not listed
    rig.StepArrived();
    int replies = 0;
    for (const auto& message : rig.Sent())
    {
        if (message->GetType() == 16)
        {
            ++replies;
            int32_t ring = 0;
            message->ReadInt32(0, ring);
            EXPECT_EQ(ring, 7);
            EXPECT_EQ(message->GetToPlayer(), 2);
            // The reply carries the client's own clock, not the 3.0 of the request; the clock has
            // not moved since the request was read, so the two are equal.
            EXPECT_EQ(ClientRigFloat64(*message, 4), rig.now);
        }
    }
    EXPECT_EQ(replies, 1);
}

TEST(qzsysnet_clientloop, PlayersJoinAndLeave)
{
    ClientRig rig;
    rig.Joined({});
    qztest_logcapture log;
    // A control character straight from the wire, as no record we build would carry it.
    qzsysnet_playerinfo wingman = ClientRigRecord("wingxman", false);
    // Index 4 is the x, so the log must show 'wing?man'. The client's own name appears as 'pilot?'
    // because it keeps the name it joined with, although the type 4 record said plain 'pilot'.
    wingman.name[4] = 2;
    rig.SendRecord(9, 2, wingman);
    rig.StepArrived();
    EXPECT_EQ(rig.EventTypes(), std::vector<uint8_t>{9});
    ASSERT_EQ(rig.net->CopyPlayerList().GetCount(), 1u);
    EXPECT_TRUE(log.Contains("client 'pilot?':  playerlist:"));
    EXPECT_TRUE(log.Contains("client 'pilot?':    player 1 of 1: id=2  'wing?man'"));
    EXPECT_TRUE(log.Contains("(player 'wing?man' joined. id=2)"));

    // Listed already: only the line, no event.
    rig.SendRecord(9, 2, ClientRigRecord("again", false));
    // The events still hold the single 9 from before, while the log line is written for both
    // arrivals.
    rig.StepArrived();
    EXPECT_EQ(rig.EventTypes(), std::vector<uint8_t>{9});
    EXPECT_EQ(log.Count("(t=9)"), 2);

    // The first byte tells whether this client is the master once the sender has left. With zero
    // the own record stays as it was; with 1, when player 3 leaves, it becomes master.
    uint8_t notice[qzsysnet_kMasterNoticeBytes] = {};
    rig.Send(rig.server, 7, 2, notice, sizeof(notice));
    rig.StepArrived();
    EXPECT_TRUE(rig.net->CopyPlayerList().IsEmpty());
    EXPECT_EQ(rig.net->own_record.master, 0);
    notice[0] = 1;
    rig.SendRecord(9, 3, ClientRigRecord("third", false));
    rig.StepArrived();
    rig.Send(rig.server, 7, 3, notice, sizeof(notice));
    rig.StepArrived();
    EXPECT_EQ(rig.net->own_record.master, 1);
    EXPECT_EQ(rig.EventTypes(), (std::vector<uint8_t>{9, 7, 9, 7}));
}

TEST(qzsysnet_clientloop, SessionMessagesBecomeEvents)
{
    struct Case
    {
        uint8_t type;
        bool event;
        const char* line; // "" when no line is written
    };

    // Being logged and becoming an event are independent: 12 and 13 are events without a line, 10
    // and 14 are lines without an event.
    const Case cases[] = {
        {1, true, "(server is closing down)"},
        {5, true, "(t=5)"},
        {6, true, "(server wants me to disconnect)"},
        {11, true, "(t=11)"},
        {12, true, ""},
        {13, true, ""},
        {10, false, "(t=10)"},
        {14, false, "(t=14)"},
    };
    for (const Case& entry : cases)
    {
        ClientRig rig;
        rig.Joined({});
        qztest_logcapture log;
        const uint8_t payload[4] = {1, 2, 3, 4};
        rig.Send(rig.server, entry.type, 0, payload, sizeof(payload));
        rig.StepArrived();
        if (entry.event)
        {
            // The cast makes the failure message show a number, as a uint8_t would be printed as a
            // character.
            ASSERT_EQ(rig.EventTypes(), std::vector<uint8_t>{entry.type}) << int(entry.type);
            const qzsysnet_message& event = rig.net->GetEventQueue()[0];
            // The event keeps the port it came from and the clock at its reading.
            EXPECT_EQ(event.source_port, rig.server.GetLocalPort());
            EXPECT_EQ(event.receive_time, rig.now);
        }
        else
        {
            EXPECT_TRUE(rig.EventTypes().empty()) << int(entry.type);
        }
        // The closing bracket counts: without it, type 1 would also be found in "(t=10)".
        const std::string typeText = "(t=" + std::to_string(entry.type) + ")";
        EXPECT_EQ(log.Contains(typeText), entry.line[0] != 0) << int(entry.type);
        if (entry.line[0] != 0)
        {
            EXPECT_TRUE(log.Contains(entry.line)) << int(entry.type);
        }
    }
}

TEST(qzsysnet_clientloop, BannerIsKeptToFiveHundredElevenCharacters)
{
    ClientRig rig;
    rig.Joined({});
    qzstring error;
    // Who the central server is belongs to the whole process, not to the client object. The
    // scripted server is made the central one, as a banner from anyone else would be dropped, and
    // the wait makes sure its address is known before the banner is sent.
    qzsysnet_Shutdown();
    ASSERT_EQ(qzsysnet_Startup(qzstring("127.0.0.1"), error, rig.server.GetLocalPort()), 1);
    ASSERT_TRUE(qzsysnet_WaitForCentralServer(30.0));
    std::vector<uint8_t> banner(600, 'b');
    rig.Send(rig.server, 20, 0, banner.data(), uint32_t(banner.size()));
    rig.StepArrived();
    EXPECT_EQ(rig.net->server_info_text.GetLength(), 511u);
    const char hello[] = "welcome";
    // The terminating zero is sent too, eight bytes in all, but does not become part of the text.
    // A new banner replaces the old one whole.
    rig.Send(rig.server, 20, 0, hello, sizeof(hello));
    rig.StepArrived();
    EXPECT_EQ(rig.net->server_info_text, qzstring("welcome"));
    qzsysnet_Shutdown();
}

TEST(qzsysnet_clientloop, ShortOrUnfitMessagesAreDropped)
{
    struct Case
    {
        uint8_t type;
        int32_t from;
        uint32_t length;
        const char* line;
    };

    // The first five are one byte short of what their type needs. The last three have the full
    // length but name ids no player can have, so the sender is checked apart from the length.
    const Case cases[] = {
        {4, 2, 367, "type 4 needs 368 payload bytes, got 367"},
        {7, 2, 3, "type 7 needs 4 payload bytes, got 3"},
        {9, 2, 367, "type 9 needs 368 payload bytes, got 367"},
        {15, 2, 11, "type 15 needs 12 payload bytes, got 11"},
        {16, 2, 11, "type 16 needs 12 payload bytes, got 11"},
        {9, 0, 368, "type 9 names player id 0"},
        {9, 17, 368, "type 9 names player id 17"},
        {4, -3, 368, "type 4 names player id -3"},
    };
    for (const Case& entry : cases)
    {
        ClientRig rig;
        rig.Joined({});
        qztest_logcapture log;
        std::vector<uint8_t> payload(entry.length, 1);
        rig.Send(rig.server, entry.type, entry.from, payload.data(), entry.length);
        rig.StepArrived();
        EXPECT_TRUE(rig.EventTypes().empty()) << entry.line;
        EXPECT_EQ(log.Count(entry.line), 1) << entry.line;
        // The join gave id 1; a type 4 that slipped through would have changed it, and a type 9
        // would have filled the list checked next.
        EXPECT_EQ(rig.net->own_player_id.load(), 1) << entry.line;
        EXPECT_TRUE(rig.net->CopyPlayerList().IsEmpty()) << entry.line;
    }
}

TEST(qzsysnet_clientloop, SessionTypesComeOnlyFromTheSession)
{
    ClientRig rig;
    rig.Join();
    qztest_logcapture log;
    uint8_t record[qzsysnet_playerinfo::kBytes];
    ClientRigRecord("pilot", false).Write(record);
    // A complete type 4 record, wrong only in the socket it comes from. The join is still
    // unanswered, so the own id stays at -1.
    rig.Send(rig.other, 4, 5, record, sizeof(record));
    rig.StepArrived();
    EXPECT_EQ(rig.net->own_player_id.load(), -1);
    EXPECT_TRUE(rig.EventTypes().empty());
    EXPECT_EQ(log.Count("message dropped: type 4 not expected from"), 1);

    // No central server known: neither server records nor banners are taken on the main socket.
    qzsysnet_Shutdown();
    const char banner[] = "hello";
    rig.now += 2.0;
    // This one comes from the session's own server, which is not enough for a banner.
    rig.Send(rig.server, 20, 0, banner, sizeof(banner));
    rig.StepArrived();
    EXPECT_TRUE(rig.net->server_info_text.IsEmpty());
    EXPECT_EQ(log.Count("message dropped: type 20 not expected from"), 1);
}

TEST(qzsysnet_clientloop, LanAnswerAndSessionTrafficAreReadInOneIteration)
{
    ClientRig rig;
    rig.Joined({});
    qzsysnet_serverinfo info;
    info.player_count = 2;
    info.max_players = 8;
    info.port = 7100;
    info.SetName(qzstring("field"));
    uint8_t bytes[qzsysnet_serverinfo::kBytes];
    info.Write(bytes);
    // The search answer goes to the broadcast socket and the state to the main one. Both are
    // awaited before the single step, so that it must read the two sockets in one go.
    rig.Send(rig.other, 2, 0, bytes, sizeof(bytes), true);
    const uint8_t state[8] = {};
    rig.Send(rig.server, 12, 0, state, sizeof(state));
    ASSERT_TRUE(ClientRigReadable(rig.broadcastSocket));
    ASSERT_TRUE(ClientRigReadable(rig.mainSocket));
    rig.loop->Step(true, true);
    ASSERT_EQ(rig.net->GetFoundSessions().GetCount(), 1u);
    EXPECT_EQ(rig.net->GetFoundSessions()[0].address, kClientRigLoopback); // the answer's source
    // The search answer ends up in the list of found sessions only, not among the events.
    EXPECT_EQ(rig.EventTypes(), std::vector<uint8_t>{12});
}

TEST(qzsysnet_clientloop, LanSearchLeavesFromTheBroadcastSocketAsQueued)
{
    ClientRig rig;
    // Points the search at loopback, where the second socket can receive it.
    rig.net->lan_broadcast_address = kClientRigLoopback;
    ASSERT_TRUE(rig.net->SendDiscovery(true, rig.other.GetLocalPort()));
    // A copy, taken before the step sends the message, to compare with what arrives.
    const qzsysnet_message queued = rig.net->GetOutgoingQueue()[0];
    rig.loop->Step(false, false);
    ASSERT_TRUE(ClientRigReadable(rig.other));
    std::vector<uint8_t> buffer(qzsysnet_kReceiveLimit);
    uint32_t address = 0;
    int32_t port = 0;
    const int64_t length = rig.other.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
    // A search is a bare header without payload, and its bytes must arrive just as they were
    // queued. It leaves from the broadcast socket so that answers come back to that one.
    ASSERT_EQ(length, int64_t(qzsysnet_kHeaderBytes));
    EXPECT_EQ(port, rig.broadcastSocket.GetLocalPort());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length),
              std::vector<uint8_t>(queued.bytes, queued.bytes + qzsysnet_kHeaderBytes));
}

TEST(qzsysnet_clientloop, EveryObjectResendsOnItsOwnTimer)
{
    // Two clients in one process, stepped at the same moments: each resends its unanswered join.
    ClientRig first;
    // The clocks are separate but set to the same moment below. If the resend timer were shared,
    // the first client's step would use it up and the second would stay silent.
    ClientRig second;
    first.Join();
    second.Join();
    first.now = second.now = kClientRigStart + 0.6;
    first.loop->Step(false, false);
    second.loop->Step(false, false);
    EXPECT_EQ(ClientRigCount(first.SkipTo(9), 9), 1);
    EXPECT_EQ(ClientRigCount(second.SkipTo(9), 9), 1);
}

TEST(qzsysnet_clientloop, OneStepReadsEverythingWaiting)
{
    // Three states of another player, one of them in fragments, wait at the main socket before one step.
    double now = kClientRigStart;
    qzsysnet net(64, 64, [&now] { return now; });
    // Puts the client into a session without a join; the address and port must match those the
    // datagrams are delivered under below.
    net.session_address = kClientRigLoopback;
    net.session_port = 7100;
    net.own_player_id = 1;
    qztest_netsocket mainSocket;
    qztest_netsocket broadcastSocket;
    qzsysnet_clientloop loop(net, mainSocket, broadcastSocket);
    loop.Begin();
    qzsysnet script(64, 64, [&now] { return now; });
    script.is_server = true;
    qztest_netsocket wire;
    // Bytes without a pattern hardly shrink when compressed, so the message stays too large for
    // one datagram. The fixed seed gives the same bytes in each run.
    std::vector<uint8_t> large(2700);
    uint32_t seed = 3;
    for (uint8_t& byte : large)
    {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 16);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        message->SetFromPlayer(2);
        const std::vector<uint8_t> small(40, uint8_t(i));
        const std::vector<uint8_t>& payload = i == 1 ? large : small;
        message->AppendPayload(payload.data(), uint32_t(payload.size()));
        script.SendMessage(*message, wire, kClientRigLoopback, 50001, false);
    }
    wire.DeliverTo(mainSocket, kClientRigLoopback, 7100);
    // More than three datagrams for three messages proves that the large one really was split.
    ASSERT_GT(mainSocket.inbound.size(), 3u);
    loop.Step(true, false);
    EXPECT_TRUE(mainSocket.inbound.empty());
    ASSERT_EQ(net.GetEventQueue().GetCount(), 3u);
    // The large message was sent second and is second here, put together again in full, so the
    // order is kept.
    EXPECT_EQ(net.GetEventQueue()[1].GetPayloadLength(), 2700u);
}

TEST(qzsysnet_clientloop, QueuedMessageWakesTheNetworkThread)
{
    // The loop waits on the wake-up beside its sockets: a queued message makes it readable until cleared.
    qzsysnet net(64, 64);
    const int wakeup = net.GetWakeupDescriptor();
    ASSERT_GE(wakeup, 0);
    const auto readable = [wakeup]
    {
        // A timeout of 0 only looks and does not wait, so the answer is the state at this instant.
        pollfd entry{wakeup, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    const uint8_t state[4] = {1, 2, 3, 4};
    ASSERT_TRUE(net.QueueBroadcast(13, state, sizeof(state)));
    ASSERT_TRUE(net.QueueBroadcast(13, state, sizeof(state)));
    EXPECT_TRUE(readable());
    // One call clears the wake-up of both messages: it tells that something is queued, not how
    // much.
    net.ClearWakeup();
    EXPECT_FALSE(readable());
    net.QueueGameInfo(ClientRigRecord("pilot", false));
    EXPECT_TRUE(readable());
}

TEST(qzsysnet_clientloop, JoinQueuedDuringAStepGoesToTheServerItNames)
{
    // The simulator queues the join while the loop is between its session snapshot and its sends: here from
    // inside the step's receive, so the order is fixed.
    class QueueingSocket : public qztest_netsocket
    {
    public:
        int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
        {
            // Runs before the real receive and then removes itself, so the join is queued once
            // even if the step receives repeatedly.
            if (onReceive)
            {
                onReceive();
                onReceive = nullptr;
            }
            return qztest_netsocket::ReceiveFrom(buffer, capacity, address, port);
        }

        std::function<void()> onReceive;
    };

    double now = kClientRigStart;
    qzsysnet net(64, 64, [&now] { return now; });
    QueueingSocket mainSocket;
    qztest_netsocket broadcastSocket;
    qzsysnet_clientloop loop(net, mainSocket, broadcastSocket);
    loop.Begin();
    mainSocket.onReceive = [&net]
    { net.QueueJoin(ClientRigRecord("pilot", false), qzstring("127.0.0.1"), 7150, false); };
    // Nothing waits at the socket, but saying that it is readable makes the step call ReceiveFrom,
    // and with it the hook.
    loop.Step(true, false);
    ASSERT_FALSE(mainSocket.sent.empty());
    auto join = std::make_unique<qzsysnet_message>();
    ASSERT_EQ(join->LoadDatagram(mainSocket.sent[0].bytes.data(), mainSocket.sent[0].bytes.size()),
              qzsysnet_datagram::kValid);
    EXPECT_EQ(join->GetType(), uint8_t(qzsysnet_type::kJoin));
    // Before the hook ran there was no session, so an address taken from the step's earlier
    // snapshot could not be this one.
    EXPECT_EQ(mainSocket.sent[0].address, kClientRigLoopback);
    EXPECT_EQ(mainSocket.sent[0].port, 7150);
}
