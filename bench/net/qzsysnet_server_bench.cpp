// The session server's cost of relaying model states: one loop iteration that relays a 2 KB state broadcast to
// 1, 7 or 14 other players through an in-memory socket (time per player), and a session on loopback where 15
// clients broadcast 2 KB states at 20 Hz each through a server thread (its CPU per relayed copy and the 99th
// percentile of the delay from a client's send to another client's receive).
#include "core/qzstring.h"
#include "core/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_udpsocket.h"

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kServerBenchLoopback = 0x7F000001;
constexpr uint32_t kServerBenchState = 2048;

// Hands out one prepared datagram on every receive and sends into nothing.
class ServerBenchSocket : public qzsysnet_socket
{
public:
    int64_t SendTo(const uint8_t*, uint32_t length, uint32_t, int32_t) override
    {
        ++sends;
        return int64_t(length);
    }

    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
    {
        const size_t length = datagram.size() < capacity ? datagram.size() : capacity;
        std::memcpy(buffer, datagram.data(), length);
        address = kServerBenchLoopback;
        port = 50001;
        return int64_t(datagram.size());
    }

    int32_t GetLastError() const override { return 0; }

    std::vector<uint8_t> datagram;
    uint64_t sends = 0;
};

// A model state: records of an 8-byte header and a double that changes a little from record to record.
void ServerBenchState(qzsysnet_message& message, double stamp)
{
    uint8_t* payload = message.GetPayload();
    for (uint32_t at = 0; at + 16 <= kServerBenchState; at += 16)
    {
        qzsysnet_PutUInt32(payload + at, (3u << 28) | (at / 16));
        qzsysnet_PutUInt32(payload + at + 4, 8);
        qzsysnet_PutFloat64(payload + at + 8, 100.0 * std::sin(0.37 * at) + 0.001 * at);
    }
    qzsysnet_PutFloat64(payload, stamp); // the send time, for the delay
    message.SetSize(kServerBenchState);
}

qzsysnet_playerinfo ServerBenchRecord(int32_t id)
{
    const std::string name = "player" + std::to_string(id);
    return qzsysnet_playerinfo::Build(qzstring::ConstructFromChars(name.size(), name.c_str()), id == 1, id, 0.05,
                                      qzstring(), qzsysnet_gameconditions());
}

void net_server_step(benchmark::State& state)
{
    const int32_t players = int32_t(state.range(0));
    double now = 100.0;
    qzsysnet net(8192, 2048, [&now] { return now; });
    net.session_port = 7100;
    for (int32_t id = 1; id <= players; ++id)
    {
        net.AddPlayer(id, kServerBenchLoopback, 50000 + id, ServerBenchRecord(id), id == 1);
    }
    ServerBenchSocket socket;
    qzsysnet_serverloop loop(net, &socket);
    loop.Begin();

    // The datagrams of one unreliable broadcast from player 1, as its client sends them.
    qzsysnet sender(4, 4);
    sender.own_player_id = 1;
    auto message = std::make_unique<qzsysnet_message>();

    class Capture : public qzsysnet_socket
    {
    public:
        int64_t SendTo(const uint8_t* data, uint32_t length, uint32_t, int32_t) override
        {
            datagrams.emplace_back(data, data + length);
            return int64_t(length);
        }

        int64_t ReceiveFrom(uint8_t*, uint32_t, uint32_t&, int32_t&) override { return -1; }

        int32_t GetLastError() const override { return qzsysnet_socket::kWouldBlock; }

        std::vector<std::vector<uint8_t>> datagrams;
    } capture;

    std::vector<std::vector<uint8_t>> broadcasts;
    for (uint32_t i = 0; i < 4096; ++i)
    {
        message->Clear();
        message->SetType(qzsysnet_type::kBroadcast);
        message->SetSubtype(13);
        message->SetFromPlayer(1);
        ServerBenchState(*message, double(i));
        sender.SendMessage(*message, capture, kServerBenchLoopback, 7100, false);
    }
    broadcasts.swap(capture.datagrams); // compressed, each one datagram
    size_t next = 0;
    uint64_t steps = 0;
    for (auto _ : state)
    {
        socket.datagram = broadcasts[next];
        next = (next + 1) % broadcasts.size();
        // 10 ms a step: a message id comes round again only after its receive slot has been freed.
        now += 0.01;
        loop.Step(true);
        if (++steps % 500 == 0)
        {
            // Only player 1 speaks here; the others must not time out.
            state.PauseTiming();
            std::lock_guard<std::mutex> lock(net.GetMutex());
            for (qzsysnet_player* player : net.GetPlayers())
            {
                player->last_heard = now;
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (players - 1));
    state.counters["time_per_player"] = benchmark::Counter(
        double(players - 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["sends_per_step"] = double(socket.sends) / double(state.iterations());
}

double ServerBenchThreadCpu(pthread_t thread)
{
    clockid_t clock = 0;
    timespec spent{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &spent) != 0)
    {
        return 0.0;
    }
    return double(spent.tv_sec) + 1e-9 * double(spent.tv_nsec);
}

void net_server_loopback(benchmark::State& state)
{
    constexpr int32_t kClients = 15;
    qzsystimer_Start(); // the program's clock, as the program starts it before any network thread
    const double seconds = std::getenv("QZ_BENCH_BRIEF") != nullptr ? 0.3 : 3.0;
    std::vector<std::unique_ptr<qzsysnet_udpsocket>> clients;
    for (int32_t i = 0; i < kClients; ++i)
    {
        clients.push_back(std::make_unique<qzsysnet_udpsocket>());
        if (!clients.back()->Open(kServerBenchLoopback, 0, false))
        {
            state.SkipWithError("no loopback socket");
            return;
        }
    }
    int32_t port = 0;
    {
        qzsysnet_udpsocket probe;
        probe.Open(kServerBenchLoopback, 0, false);
        port = probe.GetLocalPort();
    }
    auto server = std::make_unique<qzsysnet>();
    qzstring keys;
    qzstring error;
    if (server->StartServer(qzstring("bench"), port, 15, false, 0, false, qzstring(), 51000, qzstring(), keys, error) !=
        0)
    {
        state.SkipWithError("server did not start");
        return;
    }
    for (int32_t i = 0; i < kClients; ++i)
    {
        server->AddPlayer(i + 1, kServerBenchLoopback, clients[size_t(i)]->GetLocalPort(), ServerBenchRecord(i + 1),
                          i == 0);
    }
    std::vector<std::unique_ptr<qzsysnet>> engines;
    for (int32_t i = 0; i < kClients; ++i)
    {
        engines.push_back(std::make_unique<qzsysnet>(8192, 64));
        engines.back()->own_player_id = i + 1;
    }
    auto message = std::make_unique<qzsysnet_message>();
    auto received = std::make_unique<qzsysnet_message>();
    std::vector<double> delays;
    uint64_t relayed = 0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = ServerBenchThreadCpu(server->GetThread().thread.native_handle());
        const double start = qzsystimer::GetTime();
        double nextSend = start;
        int32_t turn = 0;
        while (qzsystimer::GetTime() - start < seconds)
        {
            const double now = qzsystimer::GetTime();
            // 15 clients at 20 Hz: one send every 1/300 s, in turn.
            while (nextSend <= now)
            {
                message->Clear();
                message->SetType(qzsysnet_type::kBroadcast);
                message->SetSubtype(13);
                message->SetFromPlayer(turn + 1);
                ServerBenchState(*message, qzsystimer::GetTime());
                engines[size_t(turn)]->SendMessage(*message, *clients[size_t(turn)], kServerBenchLoopback, port, false);
                turn = (turn + 1) % kClients;
                nextSend += 1.0 / (20.0 * kClients);
            }
            std::vector<pollfd> entries;
            for (const auto& client : clients)
            {
                entries.push_back({client->GetDescriptor(), POLLIN, 0});
            }
            ::poll(entries.data(), entries.size(), 1);
            for (size_t i = 0; i < clients.size(); ++i)
            {
                while (engines[i]->ReceiveMessage(*clients[i], *received) > 0)
                {
                    delays.push_back(qzsystimer::GetTime() - qzsysnet_GetFloat64(received->GetPayload()));
                    ++relayed;
                }
            }
        }
        cpu += ServerBenchThreadCpu(server->GetThread().thread.native_handle()) - cpuStart;
    }
    server.reset();
    std::sort(delays.begin(), delays.end());
    const double p99 = delays.empty() ? 0.0 : delays[size_t(double(delays.size() - 1) * 0.99)];
    state.counters["relayed"] = double(relayed);
    state.counters["server_cpu_us_per_relay"] = relayed > 0 ? 1e6 * cpu / double(relayed) : 0.0;
    state.counters["p99_delay_ms"] = 1e3 * p99;
}
} // namespace

BENCHMARK(net_server_step)->Arg(2)->Arg(8)->Arg(15);
BENCHMARK(net_server_loopback)->Iterations(1)->Unit(benchmark::kMillisecond);
