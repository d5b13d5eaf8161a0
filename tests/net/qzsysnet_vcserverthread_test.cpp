// The voice server on its own thread over loopback UDP. Its clock stands still, so that no client times out
// however slowly the machine runs the test; waits repeat what a lost datagram would need and are bounded only
// against a hang.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcprotocol.h"
#include "net/qzsysnet_vcserver.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kVcThreadLoopback = 0x7F000001;

// The next datagram of the kind that reaches the socket; empty when none came within waitMs.
std::vector<uint8_t> VcThreadAwait(qzsysnet_udpsocket& socket, qzsysnet_vc::kind kind, int waitMs = 2000)
{
    pollfd entry{socket.GetDescriptor(), POLLIN, 0};
    std::vector<uint8_t> buffer(qzsysnet_vc::kMaxDatagram);
    while (::poll(&entry, 1, waitMs) == 1)
    {
        uint32_t address = 0;
        int32_t port = 0;
        const int64_t length = socket.ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
        qzsysnet_vc::header head;
        if (length > 0 && qzsysnet_vc::ParseHeader(buffer.data(), uint32_t(length), head) && head.type == kind)
        {
            buffer.resize(size_t(length));
            return buffer;
        }
    }
    return {};
}

constexpr int kVcThreadAttempts = 30; // a second each

// Says hello until the welcome comes (a datagram may be lost); the client id, 0 when none came.
uint16_t VcThreadJoin(qzsysnet_udpsocket& socket, int32_t serverPort, const char* nickname)
{
    const std::vector<uint8_t> hello = qzsysnet_vc::BuildHello(1, {"", "identity", nickname});
    for (int attempt = 0; attempt < kVcThreadAttempts; ++attempt)
    {
        socket.SendTo(hello.data(), uint32_t(hello.size()), kVcThreadLoopback, serverPort);
        const std::vector<uint8_t> welcome = VcThreadAwait(socket, qzsysnet_vc::kind::welcome, 1000);
        if (!welcome.empty())
        {
            return uint16_t(welcome[6] | welcome[7] << 8);
        }
    }
    return 0;
}
} // namespace

TEST(qzsysnet_vcserver, VoiceThreadAdmitsAndRelaysOverLoopback)
{
    qzsysnet net(16, 16, [] { return 100.0; });
    // The players the two voice clients speak for.
    ASSERT_EQ(net.AddPlayer(
                  1, kVcThreadLoopback, 7200,
                  qzsysnet_playerinfo::Build(qzstring("talker"), true, 1, 0.05, qzstring(), qzsysnet_gameconditions()),
                  true),
              1);
    ASSERT_EQ(net.AddPlayer(2, kVcThreadLoopback, 7201,
                            qzsysnet_playerinfo::Build(qzstring("listener"), false, 1, 0.05, qzstring(),
                                                       qzsysnet_gameconditions()),
                            false),
              2);
    qzstring keys;
    ASSERT_EQ(qzsysnet_vcserver::Start(net, qzstring("127.0.0.1"), 0, keys), 1);
    const int32_t port = net.voice_server->GetLocalPort();
    ASSERT_GT(port, 0);

    qzsysnet_udpsocket talker;
    qzsysnet_udpsocket listener;
    ASSERT_TRUE(talker.Open(kVcThreadLoopback, 0, false));
    ASSERT_TRUE(listener.Open(kVcThreadLoopback, 0, false));
    const uint16_t talkerId = VcThreadJoin(talker, port, "talker");
    const uint16_t listenerId = VcThreadJoin(listener, port, "listener");
    ASSERT_NE(talkerId, 0);
    ASSERT_NE(listenerId, 0);

    std::vector<uint8_t> opus(30, 0x11);
    opus[0] = 0xF8;
    const std::vector<uint8_t> voice =
        qzsysnet_vc::Build(qzsysnet_vc::kind::voice, talkerId, 1, opus.data(), uint32_t(opus.size()));
    std::vector<uint8_t> heard;
    for (int attempt = 0; attempt < kVcThreadAttempts && heard.empty(); ++attempt)
    {
        talker.SendTo(voice.data(), uint32_t(voice.size()), kVcThreadLoopback, port);
        heard = VcThreadAwait(listener, qzsysnet_vc::kind::voice, 1000);
    }
    EXPECT_EQ(heard, voice);
    EXPECT_EQ(qzsysnet_vcserver::Stop(net), 1);
}

TEST(qzsysnet_vcserver, VoiceThreadStartsWithTheSessionServerAndStopsWithItsObject)
{
    auto net = std::make_unique<qzsysnet>();
    qzstring keys;
    qzstring error;
    // Ports 0: any free ones, taken when bound, so parallel runs do not meet; the hosting caller passes its game
    // port and that port + 1.
    ASSERT_EQ(net->StartServer(qzstring("field"), 0, 4, true, 0, false, qzstring(), 51000, qzstring(), keys, error), 0);
    ASSERT_NE(net->voice_server, nullptr);
    EXPECT_NE(net->voice_server_id, 0u);
    EXPECT_GT(net->voice_server->GetLocalPort(), 0);
    EXPECT_EQ(keys.GetLength(), 32u); // the new key pair written back for the next session
    net.reset();                      // the destructor's hook stops the voice thread before the server thread
}
