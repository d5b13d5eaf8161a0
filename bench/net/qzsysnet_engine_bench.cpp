// The message engine's cost per message: sending model-state payloads of 1 to 3 KB (with the compression ratio
// they reach), and receiving with few or many receive slots in use, which the slot index keeps flat.
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_socket.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Sends into nothing; hands out one prepared datagram on every receive.
class BenchNetSocket : public qzsysnet_socket
{
public:
    int64_t SendTo(const uint8_t*, uint32_t length, uint32_t, int32_t) override
    {
        bytesSent += length;
        return int64_t(length);
    }

    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
    {
        const size_t length = datagram.size() < capacity ? datagram.size() : capacity;
        std::memcpy(buffer, datagram.data(), length);
        address = source_address;
        port = source_port;
        return int64_t(datagram.size());
    }

    int32_t GetLastError() const override { return 0; }

    std::vector<uint8_t> datagram;
    uint32_t source_address = 0x7F000001;
    int32_t source_port = 7100;
    uint64_t bytesSent = 0;
};

// A model state as the scene's message pump writes it: records of an 8-byte header and doubles that change a
// little from record to record (positions, velocities, control values).
void BenchStatePayload(qzsysnet_message& message, uint32_t length)
{
    uint8_t* payload = message.GetPayload();
    uint32_t at = 0;
    for (uint32_t record = 0; at + 16 <= length; ++record)
    {
        const uint32_t header = (3u << 28) | (1u << 27) | (record & 0xFFFFFF);
        qzsysnet_PutUInt32(payload + at, header);
        qzsysnet_PutUInt32(payload + at + 4, 8);
        qzsysnet_PutFloat64(payload + at + 8, 100.0 * std::sin(0.37 * record) + 0.001 * record);
        at += 16;
    }
    std::memset(payload + at, 0, length - at);
    message.SetSize(length);
}

void qzsysnet_SendMessage(benchmark::State& state)
{
    const uint32_t length = uint32_t(state.range(0));
    qzsysnet net(4, 4, [] { return 0.0; });
    BenchNetSocket socket;
    auto message = std::make_unique<qzsysnet_message>();
    uint64_t wire = 0;
    for (auto _ : state)
    {
        message->Clear();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        BenchStatePayload(*message, length);
        benchmark::DoNotOptimize(net.SendMessage(*message, socket, 0x7F000001, 7100, false));
        wire += message->GetSize();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
    state.counters["compression_ratio"] = double(wire) / (double(length) * double(state.iterations()));
}

// A whole message of 200 bytes, stamped as a sender would, from the given source and id.
std::vector<uint8_t> BenchDatagram(uint32_t id)
{
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(qzsysnet_type::kBroadcast);
    message->SetId(id);
    message->SetFragCount(1);
    message->SetMarker(qzsysnet_kMarker);
    message->SetSize(200);
    message->SetCrc(message->ComputeCrc());
    return std::vector<uint8_t>(message->bytes, message->bytes + 232);
}

void qzsysnet_ReceiveMessage(benchmark::State& state)
{
    const uint32_t inUse = uint32_t(state.range(0));
    double now = 1000.0;
    qzsysnet net(qzsysnet::kDefaultReceiveSlots, 4, [&now] { return now; });
    BenchNetSocket socket;
    auto out = std::make_unique<qzsysnet_message>();
    // The slots in use come from 64 senders (one source may hold a quarter of the pool) and stay: they were
    // received "later" than the benchmark's own, which every resend pass frees.
    for (uint32_t i = 0; i < inUse; ++i)
    {
        socket.datagram = BenchDatagram(1 + i / 64);
        socket.source_port = 20000 + int32_t(i % 64);
        net.ReceiveMessage(socket, *out);
    }
    now = 0.0;
    socket.source_port = 7100;
    std::vector<std::vector<uint8_t>> datagrams;
    for (uint32_t id = 1; id <= 150; ++id) // fits beside 8,000 in a pool of 8,192
    {
        datagrams.push_back(BenchDatagram(id));
    }
    uint32_t next = 0;
    for (auto _ : state)
    {
        socket.datagram = datagrams[next];
        benchmark::DoNotOptimize(net.ReceiveMessage(socket, *out));
        if (++next == datagrams.size())
        {
            state.PauseTiming();
            net.ResendPending(11.0, socket);
            next = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["slots_in_use"] = double(net.GetReceiveSlots().GetInUse().GetCount());
}
} // namespace

BENCHMARK(qzsysnet_SendMessage)->Arg(1024)->Arg(2048)->Arg(3072);
BENCHMARK(qzsysnet_ReceiveMessage)->Arg(0)->Arg(3000)->Arg(8000);
