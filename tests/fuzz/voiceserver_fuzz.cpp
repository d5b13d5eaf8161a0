// Datagrams through the voice server's handler: the input is a run of datagrams, each a head of three bytes
// (source, length low, length high) and its bytes. Players are listed at 127.0.0.2..127.0.0.4; the source byte
// picks one of them or a stranger (bits 0-1) and a port (bits 2-4), and its top bits how far the clock moves
// (0..0.7 s), so admissions, relays, mutes, the rate limit and time-outs all come.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_vcserver.h"
#include "support/qztest_netsocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double now = 100.0;
    qzsysnet net(4, 4, [&now] { return now; });
    qztest_netsocket* socket = nullptr;
    net.voice_socket_factory = [&socket](int32_t)
    {
        auto made = std::make_unique<qztest_netsocket>();
        socket = made.get();
        return std::unique_ptr<qzsysnet_socket>(std::move(made));
    };
    // The seeds' players and password (tests/fuzz/qzfuzz_corpus.cpp).
    net.voice_password = qzstring("rcVoice8");
    const char* const names[] = {"alpha", "bravo", "charlie"};
    for (int32_t id = 1; id <= 3; ++id)
    {
        net.AddPlayer(id, 0x7F000001 + uint32_t(id), 7200,
                      qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(8, names[id - 1]), id == 1, 1, 0.05,
                                                 qzstring(), qzsysnet_gameconditions()),
                      id == 1);
    }
    qzstring keys;
    if (qzsysnet_vcserver::Start(net, qzstring("127.0.0.1"), 7101, keys) != 1)
    {
        return 0;
    }
    qzsysnet_vcserver& server = *net.voice_server;
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t source = data[at];
        const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        const size_t piece = length < size - at ? length : size - at;
        const uint32_t address = (source & 3) == 3 ? 0x7F000009 : 0x7F000002 + uint32_t(source & 3);
        const int32_t port = 40000 + ((source >> 2) & 7);
        server.HandleDatagram(data + at, uint32_t(piece), address, port, now);
        at += piece;
        socket->sent.clear();
        now += 0.1 * double(source >> 5);
        server.Step(now);
    }
    now += 11.0;
    server.Step(now);
    return 0;
}
