// A received datagram: its header checked and, when it passes, every payload reader of the message layer run
// over it at each offset a handler might use, the CRC computed and the record copied as the queues copy it.
#include "core/strings/qzstring.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto message = std::make_unique<qzsysnet_message>();
    static auto copy = std::make_unique<qzsysnet_message>();
    message->Clear();
    if (message->LoadDatagram(data, size) != qzsysnet_datagram::kValid)
    {
        return 0;
    }
    volatile uint32_t sink = message->ComputeCrc();
    qzsysnet_playerinfo player;
    qzsysnet_serverinfo server;
    qzstring text;
    int32_t value = 0;
    double seconds = 0.0;
    for (const uint32_t offset : {0u, 4u, 368u, 504u})
    {
        if (message->ReadPlayerInfo(offset, player))
        {
            sink = sink + player.GetName().GetLength() + uint32_t(player.model_id);
        }
        if (message->ReadServerInfo(offset, server))
        {
            sink = sink + server.GetName().GetLength() + server.master.GetName().GetLength();
        }
        message->ReadInt32(offset, value);
        message->ReadFloat64(offset + 4, seconds);
        for (const uint32_t width : {64u, 128u, 512u})
        {
            if (message->ReadText(offset, width, text))
            {
                sink = sink + uint32_t(text.GetLength());
            }
        }
    }
    message->CopyTo(*copy);
    sink = sink + copy->GetCrc() + uint32_t(value);
    (void)sink;
    return 0;
}
