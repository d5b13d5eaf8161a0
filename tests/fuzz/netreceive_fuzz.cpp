// Datagrams from the network into the message engine: the input is a run of datagrams, each led by its length
// (two bytes, little-endian), received one by one through the in-memory socket by a fresh network object whose
// clock moves a little each datagram, with a resend pass now and then.
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "qzfuzz_input.h"
#include "support/qztest_netsocket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto out = std::make_unique<qzsysnet_message>();
    double now = 0.0;
    qzsysnet net(qzfuzz_kNetSlots, qzfuzz_kNetSlots, [&now] { return now; });
    qztest_netsocket socket;
    size_t at = 0;
    int count = 0;
    while (at + 2 <= size)
    {
        const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        const size_t piece = length < size - at ? length : size - at;
        socket.Inject(std::vector<uint8_t>(data + at, data + at + piece), 0x7F000001, 7100 + (count & 1));
        at += piece;
        net.ReceiveMessage(socket, *out);
        socket.sent.clear();
        now += 0.3;
        if (++count % 4 == 0)
        {
            net.ResendPending(now, socket);
        }
    }
    net.ResendPending(now + 20.0, socket);
    return 0;
}
