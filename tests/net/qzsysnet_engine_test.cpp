// The message engine of qzsysnet through the in-memory socket, step by step on an injected clock.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_netsocket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kEngineAddressA = 0x7F000001; // 127.0.0.1
constexpr int32_t kEnginePortA = 7001;
constexpr uint32_t kEngineAddressB = 0x7F000002;
constexpr int32_t kEnginePortB = 7002;

// The fixed seed makes each run use the same bytes. Random bytes do not shrink under zlib, so
// tests can rely on the payload staying at least as long as it was.
std::vector<uint8_t> EngineRandomBytes(size_t length, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    for (uint8_t& byte : bytes)
    {
        byte = uint8_t(random());
    }
    return bytes;
}

// One side of a conversation: a network object on a clock the test moves, and its fake socket.
struct EngineSide
{
    // The clock lambda holds a pointer to this object and reads now at each call, so assigning now
    // moves the engine's time. An EngineSide must therefore stay where it was built: after a move
    // the lambda would still point at the old object.
    explicit EngineSide(const char* name, uint32_t receiveSlots = 64, uint32_t sendSlots = 64)
        : net(std::make_unique<qzsysnet>(receiveSlots, sendSlots, [this] { return now; }))
    {
        net->own_name = qzstring::ConstructFromChars(32, name);
    }

    // Leaves id, CRC and compression to SendMessage, unlike the hand-stamped messages below. The
    // copy is bounded by the 9968 bytes of the payload area, while the size field takes the
    // payload's full length so that the engine itself decides on the limit.
    int32_t Send(const std::vector<uint8_t>& payload, uint32_t address, int32_t port, bool reliable)
    {
        auto message = std::make_unique<qzsysnet_message>();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        if (!payload.empty())
        {
            std::memcpy(message->GetPayload(), payload.data(), std::min<size_t>(payload.size(), 9968));
        }
        message->SetSize(uint32_t(payload.size()));
        return net->SendMessage(*message, socket, address, port, reliable);
    }

    // ReceiveMessage once; the delivered payload in received when the result is positive.
    int32_t Receive()
    {
        auto out = std::make_unique<qzsysnet_message>();
        const int32_t result = net->ReceiveMessage(socket, *out);
        // Cleared on each call, so a refused datagram cannot leave the previous payload behind for
        // a later comparison.
        received.clear();
        if (result > 0)
        {
            received.assign(out->GetPayload(), out->GetPayload() + out->GetSize());
            receivedType = out->GetType();
        }
        return result;
    }

    // Declared before net, whose clock reads it, so it is set before the network object is built
    // and outlives it.
    double now = 0.0;
    qztest_netsocket socket;
    std::unique_ptr<qzsysnet> net;
    std::vector<uint8_t> received;
    uint8_t receivedType = 0;
};

// A message stamped by hand, so its payload goes out exactly as given (no compression).
std::unique_ptr<qzsysnet_message> EngineStampedMessage(const std::vector<uint8_t>& payload, uint32_t id, bool reliable)
{
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetId(id);
    message->SetFragCount(1);
    message->SetMarker(qzsysnet_kMarker);
    message->SetReliable(reliable ? 1 : 0);
    message->AppendPayload(payload.data(), uint32_t(payload.size()));
    // The CRC comes last because it covers the contents set above; a caller that changes a covered
    // field afterwards has to compute it again, as EngineTypedDatagram does.
    message->SetCrc(message->ComputeCrc());
    return message;
}
} // namespace

// The threshold counts the 32 header bytes: 96 + 32 = 128 stays plain and 97 + 32 = 129 is
// compressed. A nonzero raw size in the header is what marks a compressed payload.
TEST(qzsysnet, SendMessageCompressesAboveTheThresholdOnly)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> payload;
        bool compressed;
    };

    const std::vector<uint8_t> random500 = EngineRandomBytes(500, 1);
    const Case cases[] = {
        {"total 128", std::vector<uint8_t>(96, 0), false},
        {"total 129", std::vector<uint8_t>(97, 0), true},
        // zlib makes random data a few bytes longer: still less than the whole message, so kept.
        {"longer but below the total", random500, true},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.what);
        EngineSide side("a");
        ASSERT_GT(side.Send(item.payload, kEngineAddressB, kEnginePortB, false), 0);
        ASSERT_EQ(side.socket.sent.size(), 1u);
        auto wire = std::make_unique<qzsysnet_message>();
        ASSERT_EQ(wire->LoadDatagram(side.socket.sent[0].bytes.data(), side.socket.sent[0].bytes.size()),
                  qzsysnet_datagram::kValid);
        EXPECT_EQ(wire->GetRawSize() != 0, item.compressed);
        if (item.payload == random500)
        {
            // The packed form of the 500 random bytes is longer than 500 but must stay under 532,
            // the size of the whole uncompressed message.
            EXPECT_GT(wire->GetSize(), 500u);
        }
        if (item.compressed)
        {
            EXPECT_EQ(wire->GetRawSize(), item.payload.size());
            EXPECT_LT(wire->GetSize(), item.payload.size() + 32); // shorter than the whole message
        }
    }
}

TEST(qzsysnet, SendFragmentsCutsAtOneThousandBytes)
{
    struct Case
    {
        uint32_t payload;
        std::vector<uint32_t> pieces;
    };

    // An empty payload still needs one datagram, a bare header. An exact multiple of 1000 gets no
    // empty tail: 2000 makes two pieces, 2001 would make three.
    const Case cases[] = {
        {0, {0}},
        {1000, {1000}},
        {1001, {1000, 1}},
        {2000, {1000, 1000}},
        {2500, {1000, 1000, 500}},
        {9967, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 967}},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.payload);
        EngineSide side("a");
        auto message = EngineStampedMessage(EngineRandomBytes(item.payload, 2), 0x00010005, false);
        // The result counts the header once, however many pieces go out: 2500 bytes return 2532,
        // although the three datagrams together hold 2596.
        EXPECT_EQ(side.net->SendFragments(*message, side.socket, kEngineAddressB, kEnginePortB),
                  int32_t(item.payload + 32));
        ASSERT_EQ(side.socket.sent.size(), item.pieces.size());
        for (size_t i = 0; i < item.pieces.size(); ++i)
        {
            const std::vector<uint8_t>& bytes = side.socket.sent[i].bytes;
            ASSERT_EQ(bytes.size(), item.pieces[i] + 32);
            // Byte 22 is the piece's index, counted from 0, and byte 23 the number of pieces.
            EXPECT_EQ(bytes[22], i);
            EXPECT_EQ(bytes[23], item.pieces.size());
            EXPECT_EQ(side.socket.sent[i].address, kEngineAddressB);
            EXPECT_EQ(side.socket.sent[i].port, kEnginePortB);
        }
    }
}

TEST(qzsysnet, SendMessageRefusesTheTenThousandthByte)
{
    EngineSide side("a");
    qztest_logcapture log;
    // Random bytes do not shrink: the largest payload goes out as it is, in ten pieces.
    EXPECT_EQ(side.Send(EngineRandomBytes(9967, 3), kEngineAddressB, kEnginePortB, false), 9999);
    EXPECT_EQ(side.socket.sent.size(), 10u);
    side.socket.sent.clear();
    // One byte more gives 9968 + 32 = 10000, which already counts as too big. The refusal returns
    // 0 and puts nothing on the wire.
    EXPECT_EQ(side.Send(EngineRandomBytes(9968, 3), kEngineAddressB, kEnginePortB, false), 0);
    EXPECT_TRUE(side.socket.sent.empty());
    EXPECT_TRUE(log.Contains("message size too big (10000 bytes)  (10000 bytes maximum)"));
}

TEST(qzsysnet, SendMessageStampsIdsAndWrapsTheSequence)
{
    EngineSide side("a");
    // Uses up sequence numbers 1 to 65534, so the first send below gets 65535, the last one that
    // fits in the lower half of an id.
    for (uint32_t i = 0; i < 65534; ++i)
    {
        side.net->NextSequence();
    }
    side.net->own_player_id = 3;
    side.Send({}, kEngineAddressB, kEnginePortB, false);
    side.net->is_server = true;
    side.Send({}, kEngineAddressB, kEnginePortB, false);
    side.net->is_server = false;
    side.net->own_player_id = -1;
    side.Send({}, kEngineAddressB, kEnginePortB, false);
    ASSERT_EQ(side.socket.sent.size(), 3u);
    auto wire = std::make_unique<qzsysnet_message>();
    // Player 3 with sequence 0xFFFF, then the server, whose upper half is 0x1F, then a side
    // without a player id, whose upper half is 0. The sequence wraps from 0xFFFF to 1 and skips 0.
    const uint32_t expected[] = {0x0003FFFF, 0x001F0001, 0x00000002};
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(wire->LoadDatagram(side.socket.sent[i].bytes.data(), side.socket.sent[i].bytes.size()),
                  qzsysnet_datagram::kValid);
        EXPECT_EQ(wire->GetId(), expected[i]);
        EXPECT_EQ(wire->GetDestIp(), kEngineAddressB);
        EXPECT_EQ(wire->GetDestPort(), kEnginePortB);
        EXPECT_EQ(wire->GetMarker(), 12);
        EXPECT_EQ(wire->GetCrc(), wire->ComputeCrc());
    }
}

TEST(qzsysnet, FragmentsCarryTheWholeMessagesHeaderAndInflateWithStockZlib)
{
    EngineSide side("a");
    std::vector<uint8_t> payload(6000);
    for (size_t i = 0; i < payload.size(); ++i)
    {
        payload[i] = uint8_t((i * i) >> 3); // compresses, but not below 1000 bytes
    }
    ASSERT_GT(side.Send(payload, kEngineAddressB, kEnginePortB, true), 0);
    const std::vector<qztest_netsocket::Datagram>& sent = side.socket.sent;
    ASSERT_GT(sent.size(), 1u);
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        const std::vector<uint8_t>& bytes = sent[i].bytes;
        // These header bytes must be the same in each piece, since any piece may arrive first. The
        // size, from byte 4, and the index at byte 22 are left out because they belong to the
        // single piece.
        for (const size_t at : {0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31})
        {
            EXPECT_EQ(bytes[at], sent[0].bytes[at]) << "fragment " << i << " byte " << at;
        }
        EXPECT_EQ(bytes[22], i);
        EXPECT_EQ(bytes[23], sent.size());
        packed.insert(packed.end(), bytes.begin() + 32, bytes.end());
    }
    // The raw size is stored low byte first. Two bytes are enough here: 6000 is 0x1770, so byte 28
    // holds 0x70 and byte 29 holds 0x17.
    const uint32_t rawSize = uint32_t(sent[0].bytes[28]) | uint32_t(sent[0].bytes[29]) << 8;
    ASSERT_EQ(rawSize, payload.size());
    std::vector<uint8_t> inflated(rawSize);
    uLongf length = rawSize;
    // The pieces joined in order must form one ordinary zlib stream, which shows that the message
    // was compressed first and cut afterwards. The length goes in as the room available and comes
    // back as the bytes written.
    ASSERT_EQ(uncompress(inflated.data(), &length, packed.data(), uLong(packed.size())), Z_OK);
    EXPECT_EQ(inflated, payload);
}

TEST(qzsysnet, ReliableMessageIsAcknowledgedAndDeliveredOnce)
{
    EngineSide a("a");
    EngineSide b("b");
    const std::vector<uint8_t> payload = EngineRandomBytes(300, 4);
    ASSERT_GT(a.Send(payload, kEngineAddressB, kEnginePortB, true), 0);
    // A reliable message keeps its send slot until the acknowledgement arrives; this is the slot
    // that must be free again at the end.
    EXPECT_EQ(a.net->GetSendSlots().GetInUse().GetCount(), 1u);
    a.socket.DeliverTo(b.socket, kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), int32_t(300 + 32));
    EXPECT_EQ(b.received, payload);
    // The acknowledgement goes back to the datagram's source, unreliable.
    ASSERT_EQ(b.socket.sent.size(), 1u);
    EXPECT_EQ(b.socket.sent[0].address, kEngineAddressA);
    EXPECT_EQ(b.socket.sent[0].port, kEnginePortA);
    // Type 19 is the acknowledgement, and byte 27 is the reliable flag. It must be 0, or the
    // acknowledgement would itself ask for one and the two sides would never stop answering.
    EXPECT_EQ(b.socket.sent[0].bytes[24], 19);
    EXPECT_EQ(b.socket.sent[0].bytes[27], 0);
    b.socket.DeliverTo(a.socket, kEngineAddressB, kEnginePortB);
    // An acknowledgement is used up inside the engine: the result 0 means that a datagram was
    // handled but nothing was delivered.
    EXPECT_EQ(a.Receive(), 0);
    EXPECT_EQ(a.net->GetSendSlots().GetInUse().GetCount(), 0u);
    EXPECT_EQ(b.Receive(), -1); // nothing more
    EXPECT_TRUE(a.socket.sent.empty());
}

TEST(qzsysnet, AcknowledgementFromAnotherPortFreesNothing)
{
    EngineSide a("a");
    EngineSide b("b");
    a.Send({1, 2, 3}, kEngineAddressB, kEnginePortB, true);
    a.socket.DeliverTo(b.socket, kEngineAddressA, kEnginePortA);
    ASSERT_GT(b.Receive(), 0);
    // Only the source port differs from the one the message was sent to. The acknowledgement is
    // still consumed with result 0, but it must not release a slot that belongs to another peer.
    b.socket.DeliverTo(a.socket, kEngineAddressB, kEnginePortB + 1);
    EXPECT_EQ(a.Receive(), 0);
    EXPECT_EQ(a.net->GetSendSlots().GetInUse().GetCount(), 1u);
}

TEST(qzsysnet, LostAcknowledgementEndsInTheNotDeliveredLine)
{
    EngineSide a("a");
    EngineSide b("b");
    qztest_logcapture log;
    a.Send({5, 6, 7}, kEngineAddressB, kEnginePortB, true);
    a.socket.DeliverTo(b.socket, kEngineAddressA, kEnginePortA);
    ASSERT_GT(b.Receive(), 0);
    b.socket.sent.clear(); // the acknowledgement is lost
    int sends = 1;
    // The passes run at 0.5, 1.0 and so on up to 4.5. The first eight each send the message again,
    // which with the original makes nine sends; the ninth gives up, logs the line and frees the
    // slot.
    for (int pass = 1; pass <= 9; ++pass)
    {
        a.now = 0.5 * pass;
        a.net->ResendPending(a.now, a.socket);
        sends += int(a.socket.sent.size());
        a.socket.DeliverTo(b.socket, kEngineAddressA, kEnginePortA);
        while (!b.socket.inbound.empty())
        {
            // The receiver already delivered this id, so each resend is only a repeat (-3).
            EXPECT_EQ(b.Receive(), -3);
        }
        EXPECT_TRUE(b.socket.sent.empty()); // never acknowledged again
        EXPECT_EQ(log.Contains("ERROR:  client 'a':  message was not delivered  (type=12)  (id=7F000002:1)"),
                  pass == 9);
    }
    EXPECT_EQ(sends, 9);
    EXPECT_EQ(a.net->GetSendSlots().GetInUse().GetCount(), 0u);
}

TEST(qzsysnet, LostFirstDatagramIsDeliveredByTheResend)
{
    EngineSide a("a");
    EngineSide b("b");
    const std::vector<uint8_t> payload = EngineRandomBytes(2500, 5);
    a.Send(payload, kEngineAddressB, kEnginePortB, true);
    // All three pieces are lost, so the receiver knows nothing of the message until the resend,
    // which has to bring the complete set again.
    a.socket.sent.clear(); // lost on the way
    a.now = 0.5;
    a.net->ResendPending(a.now, a.socket);
    a.socket.DeliverTo(b.socket, kEngineAddressA, kEnginePortA);
    int32_t last = 0;
    while (!b.socket.inbound.empty())
    {
        // Only the piece that completes the message gives a positive result, so the last result is
        // the one that counts.
        last = b.Receive();
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(b.received, payload);
    b.socket.DeliverTo(a.socket, kEngineAddressB, kEnginePortB);
    EXPECT_EQ(a.Receive(), 0);
    EXPECT_EQ(a.net->GetSendSlots().GetInUse().GetCount(), 0u);
}

TEST(qzsysnet, FragmentsAreReassembledInAnyOrder)
{
    struct Case
    {
        std::vector<int> order;
        std::vector<int32_t> results;
    };

    // A result of -8 means that the piece was kept and others are still missing. Repeating the
    // piece that opened the partial message gives -3, as in 1, 1, 2, 0; repeating a later one
    // gives -7, as in 2, 0, 0, 1. No repeat may disturb the reassembly, so each order ends in 2500
    // + 32 = 2532.
    const Case cases[] = {
        {{2, 0, 1}, {-8, -8, 2532}},
        {{0, 2, 0, 1}, {-8, -8, -3, 2532}}, // fragment 0 came first: its slot answers for it
        {{2, 0, 0, 1}, {-8, -8, -7, 2532}},
        {{1, 1, 2, 0}, {-8, -3, -8, 2532}},
    };
    const std::vector<uint8_t> payload = EngineRandomBytes(2500, 6);
    for (const Case& item : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(item.order));
        EngineSide a("a");
        EngineSide b("b");
        auto message = EngineStampedMessage(payload, 0x00020009, false);
        ASSERT_EQ(a.net->SendFragments(*message, a.socket, kEngineAddressB, kEnginePortB), 2532);
        for (size_t i = 0; i < item.order.size(); ++i)
        {
            b.socket.Inject(a.socket.sent[size_t(item.order[i])].bytes, kEngineAddressA, kEnginePortA);
            EXPECT_EQ(b.Receive(), item.results[i]) << "datagram " << i;
        }
        EXPECT_EQ(b.received, payload);
    }
}

TEST(qzsysnet, SameIdFromAnotherPortIsAnotherMessage)
{
    EngineSide b("b");
    auto message = EngineStampedMessage({1, 2, 3}, 0x00000001, false);
    // The datagram is cut to 32 header bytes plus 3 payload bytes, which is why a delivery returns
    // 35.
    const std::vector<uint8_t> datagram(message->bytes, message->bytes + 35);
    b.socket.Inject(datagram, kEngineAddressA, 5000);
    b.socket.Inject(datagram, kEngineAddressA, 5001);
    b.socket.Inject(datagram, kEngineAddressA, 5001);
    // The key of a message includes the source port: ports 5000 and 5001 are each delivered once,
    // and only the second copy from 5001 is a repeat.
    EXPECT_EQ(b.Receive(), 35);
    EXPECT_EQ(b.Receive(), 35);
    EXPECT_EQ(b.Receive(), -3);
}

TEST(qzsysnet, ReceivedMessageBlocksItsIdForTenSeconds)
{
    EngineSide b("b");
    auto message = EngineStampedMessage({1, 2, 3}, 0x00000007, false);
    const std::vector<uint8_t> datagram(message->bytes, message->bytes + 35);

    const struct
    {
        double time;
        // At exactly 10.0 the id is still blocked and at 10.5 it is free. The repeats at 5.0 and
        // 10.0 do not prolong the block, but the delivery at 10.5 starts a new one, so 12.0 is
        // refused again.
        int32_t result;
    } steps[] = {{0.0, 35}, {5.0, -3}, {10.0, -3}, {10.5, 35}, {12.0, -3}};

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.time);
        b.now = step.time;
        // ResendPending also gives back expired entries, so it has to run after the clock moves
        // and before the datagram is read.
        b.net->ResendPending(b.now, b.socket);
        b.socket.Inject(datagram, kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), step.result);
    }
}

TEST(qzsysnet, DamagedCopyDoesNotBlockTheGoodOne)
{
    // 100 bytes fit in one datagram and 2500 need three, so both the direct and the reassembled
    // path are checked.
    for (const uint32_t length : {100u, 2500u})
    {
        SCOPED_TRACE(length);
        EngineSide b("b");
        qztest_logcapture log;
        auto message = EngineStampedMessage(EngineRandomBytes(length, 7), 0x0000000B, true);
        qztest_netsocket sender;
        message->destination_address = kEngineAddressB;
        message->destination_port = kEnginePortB;
        EngineSide a("a");
        a.net->SendFragments(*message, sender, kEngineAddressB, kEnginePortB);
        std::vector<qztest_netsocket::Datagram> good = sender.sent;
        std::vector<qztest_netsocket::Datagram> bad = good;
        // One flipped bit in the last payload byte. For the fragmented message the damage shows
        // only once the last piece is in and the CRC of the whole can be checked, so the earlier
        // pieces are accepted as usual.
        bad.back().bytes.back() ^= 0x40;
        int32_t result = 0;
        for (const auto& datagram : bad)
        {
            b.socket.Inject(datagram.bytes, kEngineAddressA, kEnginePortA);
            result = b.Receive();
        }
        EXPECT_EQ(result, -9);
        EXPECT_TRUE(log.Contains("crc check failed"));
        EXPECT_TRUE(log.Contains("(id=7F000001:11)  (type=12)  (size=" + std::to_string(length) + ")  (compressed=0)"));
        // The failed message must leave no entry behind, or the good copy, which has the same id
        // and source, would be taken for a repeat.
        EXPECT_EQ(b.net->GetHeldMessages(), 0u);
        for (const auto& datagram : good)
        {
            b.socket.Inject(datagram.bytes, kEngineAddressA, kEnginePortA);
            result = b.Receive();
        }
        EXPECT_EQ(result, int32_t(length + 32));
    }
}

TEST(qzsysnet, FullSendSlotsRefuseTheReliableMessage)
{
    // The pool gets its default size, and no acknowledgement ever arrives, so each send in the
    // loop takes one slot for good.
    EngineSide a("a", 4, qzsysnet::kDefaultSendSlots);
    for (uint32_t i = 0; i < qzsysnet::kDefaultSendSlots; ++i)
    {
        ASSERT_GT(a.Send({1}, kEngineAddressB, kEnginePortB, true), 0);
    }
    a.socket.sent.clear();
    qztest_logcapture log;
    // The message is refused before anything is sent: without a slot it could not be resent, so it
    // must not go out as if it were reliable.
    EXPECT_EQ(a.Send({1}, kEngineAddressB, kEnginePortB, true), 0);
    EXPECT_TRUE(a.socket.sent.empty());
    EXPECT_TRUE(log.Contains("send buffer full! maybe messages don't get through"));
    EXPECT_GT(a.Send({1}, kEngineAddressB, kEnginePortB, false), 0); // unreliable ones still go
}

TEST(qzsysnet, FailingFragmentStopsTheRest)
{
    EngineSide a("a");
    a.socket.failSendCall = 2;
    qztest_logcapture log;
    auto message = EngineStampedMessage(EngineRandomBytes(2500, 8), 0x00010001, false);
    // The second of three pieces fails. The first is already out and the third is not tried, since
    // the receiver could not complete the message anyway.
    EXPECT_EQ(a.net->SendFragments(*message, a.socket, kEngineAddressB, kEnginePortB), -1);
    EXPECT_EQ(a.socket.sent.size(), 1u);
    EXPECT_EQ(log.Count("sendto failed (10055=No buffer space available.)"), 1);

    EngineSide single("s");
    single.socket.failSendCall = 1;
    auto small = EngineStampedMessage({1, 2}, 0x00010002, false);
    // A message that fits in one datagram reports its failed send as -2, so the caller can tell
    // the two paths apart.
    EXPECT_EQ(single.net->SendFragments(*small, single.socket, kEngineAddressB, kEnginePortB), -2);
}

namespace
{
// A datagram with a valid CRC over whatever its fields say, so that the checks before the CRC are what fails.
std::vector<uint8_t> EngineDatagram(const std::vector<uint8_t>& payload, uint8_t fragIndex, uint8_t fragCount,
                                    uint32_t rawSize)
{
    // The fields are taken as given, even when they contradict each other. A nonzero raw size
    // declares the payload compressed, whether it is or not.
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetId(0x00010063);
    message->SetMarker(qzsysnet_kMarker);
    message->SetFragIndex(fragIndex);
    message->SetFragCount(fragCount);
    message->SetRawSize(rawSize);
    message->AppendPayload(payload.data(), uint32_t(payload.size()));
    message->SetCrc(message->ComputeCrc());
    return std::vector<uint8_t>(message->bytes, message->bytes + 32 + payload.size());
}

std::vector<uint8_t> EngineDeflate(const std::vector<uint8_t>& plain)
{
    // compressBound gives room for the worst case; compress2 then reports the real length, and the
    // buffer is cut to it. Level 9 helps to bring the 400000 zeros used below under one datagram.
    std::vector<uint8_t> packed(compressBound(uLong(plain.size())));
    uLongf length = uLongf(packed.size());
    compress2(packed.data(), &length, plain.data(), uLong(plain.size()), 9);
    packed.resize(length);
    return packed;
}
} // namespace

TEST(qzsysnet, HostileDatagramsAreDroppedWithoutKeepingSlots)
{
    const std::vector<uint8_t> plain = EngineRandomBytes(200, 9);
    const std::vector<uint8_t> packed = EngineDeflate(plain);
    const std::vector<uint8_t> bomb = EngineDeflate(std::vector<uint8_t>(400000, 0));
    ASSERT_LT(bomb.size(), 1000u);
    // The size field is patched after stamping, low byte first: 0x20 and 0x4E make 20000. The
    // other datagram declares 3 bytes while 4 arrive.
    std::vector<uint8_t> sizeTooBig = EngineDatagram({1, 2, 3, 4}, 0, 1, 0);
    sizeTooBig[4] = 0x20;
    sizeTooBig[5] = 0x4E; // 20000
    std::vector<uint8_t> sizeShort = EngineDatagram({1, 2, 3, 4}, 0, 1, 0);
    sizeShort[4] = 3;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> datagram;
        int32_t result;
    };

    // The results name the stage that refuses: -1 for a datagram whose lengths do not fit, -6 for
    // impossible fragment fields, -10 for a payload that does not inflate to exactly its raw size.
    // The packed data holds 200 bytes, so 199 and 201 miss it by one on either side.
    const Case cases[] = {
        {"under 32 bytes", std::vector<uint8_t>(31, 12), -1},
        {"size below the bytes received", sizeShort, -1},
        {"size beyond the payload area", sizeTooBig, -1},
        {"65507 bytes", std::vector<uint8_t>(65507, 12), -1},
        {"fragment count 0", EngineDatagram({1}, 0, 0, 0), -6},
        {"fragment count 11", EngineDatagram({1}, 0, 11, 0), -6},
        {"fragment index at the count", EngineDatagram({1}, 3, 3, 0), -6},
        {"short non-final fragment", EngineDatagram(std::vector<uint8_t>(999, 1), 0, 3, 0), -6},
        {"raw size above the area", EngineDatagram(packed, 0, 1, 9969), -10},
        {"inflates to more than raw size", EngineDatagram(packed, 0, 1, 199), -10},
        {"inflates to less than raw size", EngineDatagram(packed, 0, 1, 201), -10},
        {"zlib bomb", EngineDatagram(bomb, 0, 1, 9968), -10},
        {"not zlib at all", EngineDatagram(plain, 0, 1, 500), -10},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.what);
        EngineSide b("b");
        b.socket.Inject(item.datagram, kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), item.result);
        // Refused input must neither occupy the pool nor be answered with an acknowledgement.
        EXPECT_EQ(b.net->GetHeldMessages(), 0u);
        EXPECT_TRUE(b.socket.sent.empty());
    }

    // A fragment whose count differs from its partial message's.
    EngineSide b("b");
    b.socket.Inject(EngineDatagram(std::vector<uint8_t>(1000, 1), 0, 3, 0), kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), -8);
    b.socket.Inject(EngineDatagram(std::vector<uint8_t>(1000, 1), 1, 4, 0), kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), -6);
    // The piece that claims a count of 4 is dropped, but the partial message opened with a count
    // of 3 stays and can still be completed.
    EXPECT_EQ(b.net->GetHeldMessages(), 1u);

    // The right raw size inflates: the table above fails for the reasons it names.
    EngineSide good("g");
    good.socket.Inject(EngineDatagram(packed, 0, 1, 200), kEngineAddressA, kEnginePortA);
    EXPECT_EQ(good.Receive(), 232);
    EXPECT_EQ(good.received, plain);
}

TEST(qzsysnet, ProblemsAreLoggedOnceASecondPerKind)
{
    EngineSide b("b");
    qztest_logcapture log;
    // The clock stands still during the five drops, so they share one log line; at 1.5 more than a
    // second has passed and the next drop is logged again. The result is -1 each time, logged or
    // not.
    for (int i = 0; i < 5; ++i)
    {
        b.socket.Inject(std::vector<uint8_t>(20, 12), kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), -1);
    }
    EXPECT_EQ(log.Count("datagram dropped"), 1);
    b.now = 1.5;
    b.socket.Inject(std::vector<uint8_t>(20, 12), kEngineAddressA, kEnginePortA);
    b.Receive();
    EXPECT_EQ(log.Count("datagram dropped"), 2);
}

TEST(qzsysnet, OneSourceHoldsAtMostAQuarterOfTheReceiveSlots)
{
    // A quarter of 8 receive slots is 2, so the third id from one source gets -4. Delivered
    // messages count too, because their entries stay for the time in which repeats are caught.
    EngineSide b("b", 8, 8);
    for (uint32_t id = 1; id <= 3; ++id)
    {
        auto message = EngineStampedMessage({1}, id, false);
        b.socket.Inject(std::vector<uint8_t>(message->bytes, message->bytes + 33), kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), id <= 2 ? 33 : -4) << id;
    }
    auto other = EngineStampedMessage({1}, 1, false);
    b.socket.Inject(std::vector<uint8_t>(other->bytes, other->bytes + 33), kEngineAddressB, kEnginePortB);
    EXPECT_EQ(b.Receive(), 33);
}

TEST(qzsysnet, TheTrustedSourceMayTakeTheWholeReceivePool)
{
    // A client's session server relays every other player's messages: a quarter of the pool would drop them.
    EngineSide b("b", 8, 8);
    // With its limit lifted this source can fill all 8 entries; the ninth message still fails, now
    // because the pool itself is full.
    b.net->SetTrustedSource(kEngineAddressA, kEnginePortA);
    for (uint32_t id = 1; id <= 9; ++id)
    {
        auto message = EngineStampedMessage({1}, id, false);
        b.socket.Inject(std::vector<uint8_t>(message->bytes, message->bytes + 33), kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), id <= 8 ? 33 : -4) << id;
    }
    // The same address at another port is another source, held to its quarter.
    EngineSide c("c", 8, 8);
    c.net->SetTrustedSource(kEngineAddressA, kEnginePortA + 1);
    for (uint32_t id = 1; id <= 3; ++id)
    {
        auto message = EngineStampedMessage({1}, id, false);
        c.socket.Inject(std::vector<uint8_t>(message->bytes, message->bytes + 33), kEngineAddressA, kEnginePortA);
        EXPECT_EQ(c.Receive(), id <= 2 ? 33 : -4) << id;
    }
}

namespace
{
// A hand-stamped message of the given type from a player id; its datagram bytes.
std::vector<uint8_t> EngineTypedDatagram(qzsysnet_type type, uint32_t id, int32_t fromPlayer, uint32_t length = 1,
                                         bool reliable = false)
{
    auto message = EngineStampedMessage(std::vector<uint8_t>(length, 5), id, reliable);
    message->SetType(type);
    message->SetFromPlayer(fromPlayer);
    // The type and the sender were changed after EngineStampedMessage computed the CRC, so it has
    // to be computed again or the datagram would be dropped as damaged.
    message->SetCrc(message->ComputeCrc());
    return std::vector<uint8_t>(message->bytes, message->bytes + 32 + length);
}
} // namespace

// The admission decides before anything is kept: a refused sender holds nothing, whole or in pieces.
TEST(qzsysnet, RefusedSendersHoldNothing)
{
    EngineSide b("b", 8, 8);
    int32_t asked = 0;
    // The callback decides by source port alone: side A is a member and side B is refused with
    // -11. It also counts its calls for the check at the end.
    b.net->SetAdmission(
        [&asked](const qzsysnet_message& message)
        {
            ++asked;
            return message.source_port == kEnginePortA ? qzsysnet::Sender::kMember : qzsysnet::Sender::kRefused;
        });
    for (uint32_t id = 1; id <= 20; ++id)
    {
        b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kBroadcast, id, 3), kEngineAddressB, kEnginePortB);
        EXPECT_EQ(b.Receive(), -11) << id;
    }
    // The first piece of a fragmented message: refused before a slot is taken.
    EngineSide a("a");
    auto message = EngineStampedMessage(EngineRandomBytes(2500, 3), 0x00010021, false);
    a.net->SendFragments(*message, a.socket, kEngineAddressB, kEnginePortB);
    b.socket.Inject(a.socket.sent[0].bytes, kEngineAddressB, kEnginePortB);
    EXPECT_EQ(b.Receive(), -11);
    EXPECT_EQ(b.net->GetHeldMessages(), 0u);
    // The member still has its quarter of the pool.
    for (uint32_t id = 1; id <= 2; ++id)
    {
        b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kBroadcast, id, 3), kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), 33) << id;
    }
    // The callback is asked once per datagram: 20 refused messages, 1 refused piece and 2 from the
    // member.
    EXPECT_EQ(asked, 23);
}

// Reliable joins from anyone: a few held per address and port, whatever the rest of the pool has; unreliable
// searches are not held at all.
TEST(qzsysnet, NewcomersHoldAFewEntriesEach)
{
    // With 4096 receive slots a quarter would be 1024, far above the 50 joins, so only the
    // newcomer limit can stop them.
    EngineSide b("b", 4096, 8);
    b.net->SetAdmission([](const qzsysnet_message&) { return qzsysnet::Sender::kNewcomer; });
    int32_t admitted = 0;
    for (uint32_t id = 1; id <= 50; ++id)
    {
        b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kJoin, id, 0, 1, true), kEngineAddressB, kEnginePortB);
        admitted += b.Receive() > 0 ? 1 : 0;
    }
    EXPECT_EQ(admitted, int32_t(qzsysnet::kNewcomerPerSource));
    EXPECT_EQ(b.net->GetHeldMessages(), qzsysnet::kNewcomerPerSource);
    for (uint32_t id = 100; id <= 150; ++id)
    {
        b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kLanDiscovery, id, 0), kEngineAddressB, kEnginePortB);
        EXPECT_GT(b.Receive(), 0) << id;
    }
    EXPECT_EQ(b.net->GetHeldMessages(), qzsysnet::kNewcomerPerSource);
    // The id was already used from the other port, but the key and the newcomer limit both go by
    // address and port, so this join is let in.
    b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kJoin, 1, 0, 1, true), kEngineAddressB, kEnginePortB + 1);
    EXPECT_GT(b.Receive(), 0); // another port of the address is another newcomer
    // Ten seconds on, the entries are given back.
    b.now = 10.5;
    b.net->ResendPending(b.now, b.socket);
    EXPECT_EQ(b.net->GetHeldMessages(), 0u);
    // The same source was at its limit before; once its old entries have expired it can join
    // again.
    b.socket.Inject(EngineTypedDatagram(qzsysnet_type::kJoin, 99, 0, 1, true), kEngineAddressB, kEnginePortB);
    EXPECT_GT(b.Receive(), 0);
}

// A delivered message keeps its key, not its record: repeats are still caught for ten seconds, whole messages and
// fragmented ones alike.
TEST(qzsysnet, DeliveredMessagesKeepOnlyTheirKeys)
{
    EngineSide b("b");
    const std::vector<uint8_t> single = EngineTypedDatagram(qzsysnet_type::kBroadcast, 0x00010031, 2, 40);
    EngineSide a("a");
    auto message = EngineStampedMessage(EngineRandomBytes(2500, 4), 0x00010032, false);
    a.net->SendFragments(*message, a.socket, kEngineAddressB, kEnginePortB);
    ASSERT_EQ(a.socket.sent.size(), 3u);

    b.socket.Inject(single, kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), 72);
    int32_t result = 0;
    for (const auto& datagram : a.socket.sent)
    {
        b.socket.Inject(datagram.bytes, kEngineAddressA, kEnginePortA);
        result = b.Receive();
    }
    EXPECT_EQ(result, 2532);
    // No receive slot is in use after delivery, yet two messages count as held: one key for the
    // single datagram and one for all three pieces together.
    EXPECT_EQ(b.net->GetReceiveSlots().GetInUse().GetCount(), 0u);
    EXPECT_EQ(b.net->GetHeldMessages(), 2u);

    b.now = 9.0;
    b.net->ResendPending(b.now, b.socket);
    b.socket.Inject(single, kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), -3);
    // The pieces do not start a new partial message: each one carries the id of the delivered
    // message and is refused by its key.
    for (const auto& datagram : a.socket.sent)
    {
        b.socket.Inject(datagram.bytes, kEngineAddressA, kEnginePortA);
        EXPECT_EQ(b.Receive(), -3);
    }

    b.now = 10.5;
    b.net->ResendPending(b.now, b.socket);
    EXPECT_EQ(b.net->GetHeldMessages(), 0u);
    b.socket.Inject(single, kEngineAddressA, kEnginePortA);
    EXPECT_EQ(b.Receive(), 72);
}

TEST(qzsysnet, SendToEachSendsWhatOneSendPerPlayerWould)
{
    // A relay's batch must put on the wire exactly the datagrams of a send to each player in turn: small, one
    // compressed datagram, and fragments.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> payload;
    };

    std::vector<uint8_t> compressible(2700);
    // Runs of 16 equal bytes compress well enough for the 2700 bytes to travel in one datagram.
    for (size_t i = 0; i < compressible.size(); ++i)
    {
        compressible[i] = uint8_t(i / 16);
    }
    const Case cases[] = {
        {"small", {1, 2, 3, 4, 5}},
        {"compressed", compressible},
        {"fragments", EngineRandomBytes(2700, 12)},
        {"ten fragments", EngineRandomBytes(9900, 13)},
    };
    const qzsysnet::Destination destinations[] = {
        {kEngineAddressB, kEnginePortB}, {kEngineAddressA, 7003}, {kEngineAddressA, 7004}};
    for (const Case& test : cases)
    {
        // Builds a new message for each path, because sending stamps and may compress the object
        // it is given; a reused one would not start the second path from the same state.
        const auto message = [&test]
        {
            auto made = std::make_unique<qzsysnet_message>();
            made->SetType(qzsysnet_type::kBroadcast);
            made->SetSubtype(13);
            made->SetFromPlayer(2);
            made->AppendPayload(test.payload.data(), uint32_t(test.payload.size()));
            return made;
        };
        // Both sides are new, so their sequence numbers start alike and the datagrams can be
        // compared byte for byte, ids included.
        EngineSide each("each");
        EngineSide turn("turn");
        auto batch = message();
        // The result counts datagrams, not players: three pieces for each of three players would
        // give 9.
        const uint32_t sent = each.net->SendToEach(*batch, each.socket, destinations, 3);
        EXPECT_EQ(sent, each.socket.sent.size()) << test.name;
        auto single = message();
        // The first send prepares the message, and SendStampedTo then carries the prepared message
        // to the others. This is the sequence that the batch has to match.
        turn.net->SendMessage(*single, turn.socket, destinations[0].address, destinations[0].port, false);
        for (uint32_t i = 1; i < 3; ++i)
        {
            turn.net->SendStampedTo(*single, turn.socket, destinations[i].address, destinations[i].port, false);
        }
        ASSERT_EQ(each.socket.sent.size(), turn.socket.sent.size()) << test.name;
        for (size_t i = 0; i < turn.socket.sent.size(); ++i)
        {
            EXPECT_EQ(each.socket.sent[i].bytes, turn.socket.sent[i].bytes) << test.name << " datagram " << i;
            EXPECT_EQ(each.socket.sent[i].address, turn.socket.sent[i].address) << test.name;
            EXPECT_EQ(each.socket.sent[i].port, turn.socket.sent[i].port) << test.name;
        }
        // And each player's copy arrives whole.
        EngineSide receiver("receiver");
        each.socket.DeliverTo(receiver.socket, kEngineAddressA, kEnginePortA);
        int32_t delivered = 0;
        while (!receiver.socket.inbound.empty())
        {
            if (receiver.Receive() > 0)
            {
                EXPECT_EQ(receiver.received, test.payload) << test.name;
                ++delivered;
            }
        }
        // The receiver sees all copies coming from one address and port, where equal ids would be
        // dropped as repeats. Three deliveries therefore also show that each player's copy has an
        // id of its own.
        EXPECT_EQ(delivered, 3) << test.name;
    }
}

TEST(qzsysnet, SendToEachGoesOnPastAFailedCopy)
{
    EngineSide a("a");
    // The second copy fails. Unlike the pieces of one message, the copies do not depend on each
    // other, so the third must still go out: ports 7101 and 7103 are served, and the result is 2.
    a.socket.failSendCall = 2;
    qztest_logcapture log;
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(qzsysnet_type::kBroadcast);
    const std::vector<uint8_t> payload{1, 2, 3};
    message->AppendPayload(payload.data(), 3);
    const qzsysnet::Destination destinations[] = {
        {kEngineAddressB, 7101}, {kEngineAddressB, 7102}, {kEngineAddressB, 7103}};
    EXPECT_EQ(a.net->SendToEach(*message, a.socket, destinations, 3), 2u);
    ASSERT_EQ(a.socket.sent.size(), 2u);
    EXPECT_EQ(a.socket.sent[0].port, 7101);
    EXPECT_EQ(a.socket.sent[1].port, 7103);
    EXPECT_EQ(log.Count("sendto failed (10055=No buffer space available.)"), 1);
}
