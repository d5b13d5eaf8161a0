// Received messages through the client loop's handling: the input is a run of messages, each a head of four
// bytes (type, from_player, payload length little-endian) and its payload. Every message comes from the session's
// address and port on the main socket, every fourth a copy on the broadcast socket too, to a client object that
// has asked to join; the loop steps until both sockets are read, its clock moving a little each message.
#include "core/strings/qzstring.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_client.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "qzfuzz_input.h"
#include "support/qztest_netsocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto message = std::make_unique<qzsysnet_message>();
    double now = 100.0;
    qzsysnet net(qzfuzz_kNetSlots, qzfuzz_kNetSlots, [&now] { return now; });
    qzsysnet sender(4, 4, [&now] { return now; });
    sender.is_server = true;
    qztest_netsocket mainSocket;
    qztest_netsocket broadcastSocket;
    qztest_netsocket wire;
    net.QueueJoin(qzsysnet_playerinfo::Build(qzstring("fuzz"), false, 1, 0.05, qzstring(), qzsysnet_gameconditions()),
                  qzstring("127.0.0.1"), 7100, false);
    qzsysnet_clientloop loop(net, mainSocket, broadcastSocket);
    loop.Begin();
    size_t at = 0;
    int count = 0;
    while (at + 4 <= size)
    {
        const uint8_t type = data[at];
        const int32_t from = int8_t(data[at + 1]);
        const size_t length = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
        at += 4;
        const size_t piece = length < size - at ? length : size - at;
        message->Clear();
        message->SetTypeByte(type);
        message->SetFromPlayer(from);
        message->AppendPayload(data + at, uint32_t(piece < qzsysnet_kMaxPayload ? piece : qzsysnet_kMaxPayload));
        at += piece;
        sender.SendMessage(*message, wire, 0x7F000001, 50000, false);
        if (++count % 4 == 0)
        {
            for (const qztest_netsocket::Datagram& datagram : wire.sent)
            {
                broadcastSocket.Inject(datagram.bytes, 0x7F000001, 7100);
            }
        }
        wire.DeliverTo(mainSocket, 0x7F000001, 7100);
        while (!mainSocket.inbound.empty() || !broadcastSocket.inbound.empty())
        {
            loop.Step(true, true);
        }
        mainSocket.sent.clear();
        broadcastSocket.sent.clear();
        now += 0.4;
        std::lock_guard<std::mutex> lock(net.GetMutex());
        net.GetEventQueue().Clear();
    }
    now += 11.0;
    loop.Step(false, false);
    loop.End();
    return 0;
}
