// Real UDP sockets, on the loopback address only.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_udpsocket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Exercises the UDP socket class on the real network stack, first alone (error codes and texts,
// buffer size) and then as the transport under two qzsysnet objects and for a batch of datagrams.
// Sockets open on port 0, so the system picks a free port, which GetLocalPort gives back after
// Open. One thread does everything: a datagram is sent, UdpWaitReadable holds the test until it
// has arrived, then it is read. Reads that expect an empty socket skip the wait and must return -1
// at once.
constexpr uint32_t kUdpLoopback = 0x7F000001;

// Waits until a datagram is there: only a bound for a lost one, the outcome never depends on it.
bool UdpWaitReadable(const qzsysnet_udpsocket& socket)
{
    // poll gives 1 for a ready entry, 0 after the 10 s bound and -1 on failure, so the last two
    // both read as false.
    pollfd entry{socket.GetDescriptor(), POLLIN, 0};
    return ::poll(&entry, 1, 10000) == 1;
}

std::string UdpText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text.GetData()[i]));
    }
    return out;
}
} // namespace

TEST(qzsysnet_udpsocket, MapsErrnoToTheSocketLayerCodes)
{
    // The last pair maps to itself: EIO has no code of its own here and passes through unchanged.
    const std::pair<int, int32_t> cases[] = {
        {EACCES, 10013},      {EFAULT, 10014},        {EINVAL, 10022},    {EMFILE, 10024},       {EAGAIN, 10035},
        {EINPROGRESS, 10036}, {EALREADY, 10037},      {ENOTSOCK, 10038},  {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
        {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},  {ECONNABORTED, 10053}, {ECONNRESET, 10054},
        {ENOBUFS, 10055},     {ENOTCONN, 10057},      {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
        {EIO, EIO},
    };
    for (const auto& [value, code] : cases)
    {
        EXPECT_EQ(qzsysnet_udpsocket::MapErrno(value), code) << value;
    }
}

TEST(qzsysnet_udpsocket, AsksForAReceiveBufferOfSeveralMegabytes)
{
    // Linux grants min(asked, net.core.rmem_max) and reports twice that (its bookkeeping share included).
    long systemMax = 0;
    std::ifstream limit("/proc/sys/net/core/rmem_max");
    limit >> systemMax;
    qzsysnet_udpsocket socket;
    ASSERT_TRUE(socket.Open(0x7F000001, 0, false));
    int granted = 0;
    socklen_t length = sizeof(granted);
    ASSERT_EQ(::getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_RCVBUF, &granted, &length), 0);
    // When the limit cannot be read, systemMax stays 0 and the comparison is skipped. With a limit
    // of 212992, below the size asked for, the socket must report at least 425984.
    if (systemMax > 0)
    {
        EXPECT_GE(long(granted), 2 * std::min<long>(systemMax, long(qzsysnet_udpsocket::kReceiveBufferBytes)));
    }
}

TEST(qzsysnet_udpsocket, ReportsTheTextOfEachCode)
{
    EXPECT_EQ(UdpText(qzsysnet_ReportSocketError(10055, "sendto")), "No buffer space available.");
    EXPECT_EQ(UdpText(qzsysnet_ReportSocketError(10064, "sendto")), "Host is down.");
    EXPECT_EQ(UdpText(qzsysnet_ReportSocketError(EIO, "recvfrom")),
              "a call to function recvfrom returned error " + std::to_string(EIO) + "!");
}

TEST(qzsysnet_udpsocket, TwoObjectsExchangeReliableMessagesOnLoopback)
{
    qzsysnet_udpsocket socketA;
    qzsysnet_udpsocket socketB;
    ASSERT_TRUE(socketA.Open(kUdpLoopback, 0, false));
    ASSERT_TRUE(socketB.Open(kUdpLoopback, 0, false));
    const int32_t portB = socketB.GetLocalPort();
    ASSERT_NE(socketA.GetLocalPort(), 0);
    const auto fixedClock = [] { return 0.0; };
    qzsysnet a(64, 64, fixedClock);
    qzsysnet b(2048, 64, fixedClock);

    std::mt19937 random(316);
    auto message = std::make_unique<qzsysnet_message>();
    auto out = std::make_unique<qzsysnet_message>();
    int delivered = 0;
    int identical = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // Lengths run from 0 to 9967, so an empty payload is a legal draw. The seed is fixed and
        // the standard defines mt19937's sequence, so a failing index fails again with the same
        // bytes.
        const uint32_t length = random() % 9968;
        std::vector<uint8_t> payload(length);
        // Half the messages shrink under zlib and half do not, so both paths run.
        for (uint32_t k = 0; k < length; ++k)
        {
            // k / 7 gives runs of seven equal bytes (0 to 6 hold 0, 7 to 13 hold 1) and wraps to 0
            // at k = 1792.
            payload[k] = i % 2 == 0 ? uint8_t(random()) : uint8_t(k / 7);
        }
        message->Clear();
        message->SetType(qzsysnet_type::kBroadcast);
        message->AppendPayload(payload.data(), length);
        ASSERT_GT(a.SendMessage(*message, socketA, kUdpLoopback, portB, true), 0) << i;

        // Starting at -8 enters the loop. From ReceiveMessage the same value means that there is
        // no message to hand out yet and another datagram must be awaited; 0 or another negative
        // value fails the test.
        int32_t result = -8;
        while (result < 0)
        {
            ASSERT_TRUE(UdpWaitReadable(socketB)) << i;
            result = b.ReceiveMessage(socketB, *out);
            ASSERT_TRUE(result > 0 || result == -8) << i << " " << result;
        }
        ++delivered;
        // The length is compared first, so std::equal cannot run past a shorter received payload.
        // The comparison has to come before out is passed on to a below.
        identical += out->GetSize() == length && std::equal(payload.begin(), payload.end(), out->GetPayload());
        ASSERT_TRUE(UdpWaitReadable(socketA)) << i;
        // The acknowledgement carries no message for the caller, hence 0. Reading it empties a's
        // send slots, so only one message is under way at a time.
        ASSERT_EQ(a.ReceiveMessage(socketA, *out), 0) << i;
        ASSERT_EQ(a.GetSendSlots().GetInUse().GetCount(), 0u) << i;
        if (b.GetHeldMessages() >= 256)
        {
            b.ResendPending(100.0, socketB); // frees them before the source quota (a quarter) is reached
        }
    }
    EXPECT_EQ(delivered, 1000);
    EXPECT_EQ(identical, 1000);
    // Nothing is left over: each message came once and was acknowledged once.
    EXPECT_EQ(b.ReceiveMessage(socketB, *out), -1);
    EXPECT_EQ(a.ReceiveMessage(socketA, *out), -1);
}

TEST(qzsysnet_udpsocket, OversizedDatagramIsSeenWholeAndDropped)
{
    qzsysnet_udpsocket sender;
    qzsysnet_udpsocket receiver;
    ASSERT_TRUE(sender.Open(kUdpLoopback, 0, false));
    ASSERT_TRUE(receiver.Open(kUdpLoopback, 0, false));
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
    // header.
    std::vector<uint8_t> huge(65507, 12);
    ASSERT_EQ(sender.SendTo(huge.data(), uint32_t(huge.size()), kUdpLoopback, receiver.GetLocalPort()), 65507);
    ASSERT_TRUE(UdpWaitReadable(receiver));
    qzsysnet net(4, 4, [] { return 0.0; });
    auto out = std::make_unique<qzsysnet_message>();
    // An empty socket answers -1 as well; the wait above shows that a datagram was there, so here
    // it means a drop.
    EXPECT_EQ(net.ReceiveMessage(receiver, *out), -1);
    EXPECT_EQ(net.GetHeldMessages(), 0u);
    EXPECT_EQ(net.ReceiveMessage(receiver, *out), -1); // nothing left of it
}

TEST(qzsysnet_udpsocket, SendBatchSendsEachDatagramWholeToItsPort)
{
    // More datagrams than one system call takes, to two sockets, each of a head and a body (one body empty).
    qzsysnet_udpsocket sender;
    qzsysnet_udpsocket first;
    qzsysnet_udpsocket second;
    ASSERT_TRUE(sender.Open(kUdpLoopback, 0, false));
    ASSERT_TRUE(first.Open(kUdpLoopback, 0, false));
    ASSERT_TRUE(second.Open(kUdpLoopback, 0, false));
    constexpr uint32_t kCount = 70;
    std::vector<std::vector<uint8_t>> heads(kCount);
    std::vector<std::vector<uint8_t>> bodies(kCount);
    std::vector<qzsysnet_outdatagram> datagrams(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // Heads hold i (0 to 69) and bodies 255 - i (255 down to 186), so mixed-up datagrams
        // cannot compare equal. The outer vectors already have their final size, so the pointers
        // stored below stay valid until the send.
        heads[i].assign(32, uint8_t(i));
        bodies[i].assign(i == 5 ? 0 : 100 + i, uint8_t(255 - i));
        qzsysnet_udpsocket& target = i % 2 == 0 ? first : second;
        datagrams[i] = {heads[i].data(), uint32_t(heads[i].size()), bodies[i].data(), uint32_t(bodies[i].size()),
                        kUdpLoopback,    target.GetLocalPort()};
    }
    int32_t error = 0;
    EXPECT_EQ(sender.SendBatch(datagrams.data(), kCount, error), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        qzsysnet_udpsocket& target = i % 2 == 0 ? first : second;
        ASSERT_TRUE(UdpWaitReadable(target)) << i;
        std::vector<uint8_t> buffer(2000);
        uint32_t address = 0;
        int32_t port = 0;
        const int64_t length = target.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
        std::vector<uint8_t> expected = heads[i];
        expected.insert(expected.end(), bodies[i].begin(), bodies[i].end());
        // Checked before the resize, where a failed read's -1 would turn into a huge size_t.
        ASSERT_EQ(length, int64_t(expected.size())) << i;
        buffer.resize(size_t(length));
        EXPECT_EQ(buffer, expected) << i;
        EXPECT_EQ(port, sender.GetLocalPort());
    }
}
