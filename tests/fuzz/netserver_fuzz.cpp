// Received messages through the session server loop's dispatch: the input is a run of messages, each a head of
// six bytes (type, sender id, target id, source, reliable flag, payload length) and its payload. Three players
// are listed at 127.0.0.1 ports 50001..50003; the source byte picks one of them or a stranger's port. The loop
// steps once a message, its clock moving a little each step, so time-outs and registrations come too. The same
// run goes through a game server and through the central server, where searches, registrations with their probes
// and the list's expiry answer instead.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_server.h"
#include "qzfuzz_input.h"
#include "support/qztest_netsocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
void NetServerRun(const uint8_t* data, size_t size, bool central)
{
    static auto message = std::make_unique<qzsysnet_message>();
    double now = 100.0;
    qzsysnet net(qzfuzz_kNetSlots, qzfuzz_kNetSlots, [&now] { return now; });
    net.session_port = 7100;
    net.max_players = 15;
    net.is_central_server = central;
    qzsysnet sender(4, 4, [&now] { return now; });
    qztest_netsocket socket;
    qztest_netsocket wire;
    for (int32_t id = 1; id <= 3; ++id)
    {
        net.AddPlayer(
            id, 0x7F000001, 50000 + id,
            qzsysnet_playerinfo::Build(qzstring("player"), id == 1, 1, 0.05, qzstring(), qzsysnet_gameconditions()),
            id == 1);
    }
    qzsysnet_serverloop loop(net, &socket);
    loop.Begin();
    size_t at = 0;
    while (at + 6 <= size)
    {
        const uint8_t type = data[at];
        const int32_t from = int8_t(data[at + 1]);
        const int32_t to = int8_t(data[at + 2]);
        const int32_t port = 50000 + data[at + 3] % 5;
        const bool reliable = (data[at + 4] & 1) != 0;
        const size_t length = data[at + 5] * size_t(16);
        at += 6;
        const size_t piece = length < size - at ? length : size - at;
        message->Clear();
        message->SetTypeByte(type);
        message->SetFromPlayer(from);
        message->SetToPlayer(to);
        message->AppendPayload(data + at, uint32_t(piece));
        at += piece;
        sender.own_player_id = from;
        sender.SendMessage(*message, wire, 0x7F000001, 7100, reliable);
        sender.GetSendSlots().ReleaseAll();
        wire.DeliverTo(socket, 0x7F000001, port);
        while (!socket.inbound.empty())
        {
            loop.Step(true);
        }
        socket.sent.clear();
        now += 0.7;
    }
    now += 11.0;
    loop.Step(false);
    loop.End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetServerRun(data, size, false);
    NetServerRun(data, size, true);
    return 0;
}
