// Voice-chat datagrams as the voice client's thread receives them: from the voice server or from another address,
// through the client's handler (welcome, refusal, rosters, talk flags) with steps of its clock and the controls in
// between. Input: a record per datagram: source (bit 0: another address, bit 1: another port, bits 2-7: clock
// step in 0.1 s), length (uint16, little-endian), datagram.
#include "core/strings/qzstring.h"
#include "net/qzsysnet_vcclient.h"
#include "net/qzsysnet_vcprotocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint32_t kServer = 0x7F000001;
    constexpr int32_t kPort = 7101;
    uint64_t sent = 0;
    qzsysnet_vcclient client([&sent](const std::vector<uint8_t>& datagram) { sent += datagram.size(); });
    client.Start(kServer, kPort, "identity", "fuzz", "hangar", 0.0);
    double now = 0.0;
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t source = data[at];
        uint32_t length = uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8;
        at += 3;
        length = length < size - at ? length : uint32_t(size - at);
        const uint32_t address = (source & 1) != 0 ? kServer + 1 : kServer;
        const int32_t port = (source & 2) != 0 ? kPort + 1 : kPort;
        client.HandleDatagram(data + at, length, address, port);
        now += 0.1 * (source >> 2);
        client.Step(now);
        for (const qzsysnet_vcclient_entry& entry : client.CopyClients())
        {
            client.SetClientVolume(qzstring::ConstructFromChars(entry.nickname.size(), entry.nickname.c_str()), 0.1);
        }
        client.SetPlaybackVolume((source & 4) != 0 ? 0.1 : 0.9);
        at += length;
    }
    int32_t code = 0;
    std::string text;
    client.TakeErrorReport(code, text);
    client.Disconnect();
    return 0;
}
