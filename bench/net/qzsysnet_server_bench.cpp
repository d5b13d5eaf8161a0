// The session server's cost of relaying model states: one loop iteration that relays a 2 KB state broadcast to
// 1, 7 or 14 other players through an in-memory socket (time per player), and sessions on loopback where 15
// clients broadcast 2 to 2.7 KB states at 20 Hz each through a server thread (copies relayed a second, the server's
// CPU per player and per relayed copy, and the 99th percentile of the delay from a client's send to another
// client's receive), one session alone or sixteen side by side.
#include "core/strings/qzstring.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_udpsocket.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kServerBenchLoopback = 0x7F000001;
constexpr uint32_t kServerBenchState = 2048;

// Hands out one prepared datagram a step and sends into nothing.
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
        if (!pending)
        {
            return -1;
        }
        pending = false;
        const size_t length = datagram.size() < capacity ? datagram.size() : capacity;
        std::memcpy(buffer, datagram.data(), length);
        address = kServerBenchLoopback;
        port = 50001;
        return int64_t(datagram.size());
    }

    int32_t GetLastError() const override { return kWouldBlock; }

    std::vector<uint8_t> datagram;
    bool pending = false; // one datagram a step
    uint64_t sends = 0;
};

// A model state: records of an 8-byte header and a double that changes a little from record to record.
void ServerBenchState(qzsysnet_message& message, double stamp, uint32_t bytes = kServerBenchState)
{
    uint8_t* payload = message.GetPayload();
    for (uint32_t at = 0; at + 16 <= bytes; at += 16)
    {
        qzsysnet_PutUInt32(payload + at, (3u << 28) | (at / 16));
        qzsysnet_PutUInt32(payload + at + 4, 8);
        qzsysnet_PutFloat64(payload + at + 8, 100.0 * std::sin(0.37 * at) + 0.001 * at);
    }
    qzsysnet_PutFloat64(payload, stamp); // the send time, for the delay
    message.SetSize(bytes);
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
        socket.pending = true;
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

// What /proc/net/udp tells of the UDP sockets bound to the given local ports: the datagrams the system dropped
// because their receive buffers were full (its last column), and the bytes waiting in them now.
struct ServerBenchSocketState
{
    uint64_t drops = 0;
    uint64_t waiting = 0; // bytes, as the system charges them
};

ServerBenchSocketState ServerBenchSockets(const std::set<int32_t>& ports)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    ServerBenchSocketState found;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        std::string queues; // tx_queue:rx_queue in hexadecimal
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':');
        const int32_t port =
            colon == std::string::npos ? 0 : int32_t(std::strtol(local.c_str() + colon + 1, nullptr, 16));
        const size_t last = line.find_last_of(' ');
        const size_t split = queues.find(':');
        if (ports.count(port) != 0 && last != std::string::npos && split != std::string::npos)
        {
            found.drops += std::strtoull(line.c_str() + last + 1, nullptr, 10);
            found.waiting += std::strtoull(queues.c_str() + split + 1, nullptr, 16);
        }
    }
    return found;
}

// The process's threads by kernel id.
std::set<int32_t> ServerBenchTasks()
{
    std::set<int32_t> tasks;
    if (DIR* folder = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(folder))
        {
            if (entry->d_name[0] != '.')
            {
                tasks.insert(std::atoi(entry->d_name));
            }
        }
        ::closedir(folder);
    }
    return tasks;
}

// s a thread has waited, runnable, for a processor (the second field of its schedstat): the scheduler's share of
// the delays on a loaded machine.
double ServerBenchRunQueueWait(int32_t task)
{
    std::ifstream file("/proc/self/task/" + std::to_string(task) + "/schedstat");
    uint64_t running = 0;
    uint64_t waiting = 0;
    file >> running >> waiting;
    return 1e-9 * double(waiting);
}

// A client's UDP socket that tells when a receive found nothing waiting.
class ServerBenchClientSocket : public qzsysnet_udpsocket
{
public:
    int64_t ReceiveFrom(uint8_t* buffer, uint32_t capacity, uint32_t& address, int32_t& port) override
    {
        const int64_t received = qzsysnet_udpsocket::ReceiveFrom(buffer, capacity, address, port);
        empty = received <= 0;
        return received;
    }

    bool empty = false;
};

// One session on loopback: a server thread and 15 clients broadcasting model states at 20 Hz, driven from one
// thread of their own, as a LAN session runs.
struct ServerBenchSession
{
    int32_t port = 0;
    std::unique_ptr<qzsysnet> server;
    std::vector<std::unique_ptr<ServerBenchClientSocket>> clients;
    std::vector<std::unique_ptr<qzsysnet>> engines;
    std::vector<double> delays;
    uint64_t sent = 0;
    uint64_t relayed = 0;
    double cpu = 0.0;           // s of the server thread
    double driverCpu = 0.0;     // s of the thread that plays the 15 clients
    int32_t serverTask = 0;     // the server thread's kernel id
    double serverWait = 0.0;    // s the server thread waited for a processor
    double driverWait = 0.0;    // and the clients' thread
    uint64_t serverDrops = 0;   // datagrams the system dropped at the server's socket
    uint64_t clientDrops = 0;   // and at the clients' sockets
    uint64_t serverWaiting = 0; // bytes waiting at the server's socket when the last state was sent
    uint64_t clientWaiting = 0; // and at the clients' sockets
    bool ready = false;
};

constexpr int32_t kServerBenchClients = 15;

bool ServerBenchOpen(ServerBenchSession& session)
{
    for (int32_t i = 0; i < kServerBenchClients; ++i)
    {
        session.clients.push_back(std::make_unique<ServerBenchClientSocket>());
        if (!session.clients.back()->Open(kServerBenchLoopback, 0, false))
        {
            return false;
        }
    }
    {
        qzsysnet_udpsocket probe;
        probe.Open(kServerBenchLoopback, 0, false);
        session.port = probe.GetLocalPort();
    }
    session.server = std::make_unique<qzsysnet>();
    qzstring keys;
    qzstring error;
    const std::set<int32_t> before = ServerBenchTasks();
    if (session.server->StartServer(qzstring("bench"), session.port, 15, false, 0, false, qzstring(), 51000, qzstring(),
                                    keys, error) != 0)
    {
        return false;
    }
    for (int32_t task : ServerBenchTasks())
    {
        session.serverTask = before.count(task) == 0 ? task : session.serverTask;
    }
    for (int32_t i = 0; i < kServerBenchClients; ++i)
    {
        session.server->AddPlayer(i + 1, kServerBenchLoopback, session.clients[size_t(i)]->GetLocalPort(),
                                  ServerBenchRecord(i + 1), i == 0);
        session.engines.push_back(std::make_unique<qzsysnet>(8192, 64));
        session.engines.back()->own_player_id = i + 1;
    }
    session.ready = true;
    return true;
}

// 15 clients at 20 Hz for the given seconds, then a quarter of a second more for what is still on its way.
void ServerBenchDrive(ServerBenchSession& session, double seconds, uint32_t stateBytes)
{
    // The clients' thread runs as a client's network thread does.
    qzsysnet_AskShortTimeSlices();
    auto message = std::make_unique<qzsysnet_message>();
    auto received = std::make_unique<qzsysnet_message>();
    std::vector<pollfd> entries;
    for (const auto& client : session.clients)
    {
        entries.push_back({client->GetDescriptor(), POLLIN, 0});
    }
    const pthread_t thread = session.server->GetThread().thread.native_handle();
    const double cpuStart = ServerBenchThreadCpu(thread);
    const double driverStart = ServerBenchThreadCpu(pthread_self());
    const int32_t driverTask = int32_t(::gettid());
    const double serverWaitStart = ServerBenchRunQueueWait(session.serverTask);
    const double driverWaitStart = ServerBenchRunQueueWait(driverTask);
    std::set<int32_t> clientPorts;
    for (const auto& client : session.clients)
    {
        clientPorts.insert(client->GetLocalPort());
    }
    const double start = qzsystimer::GetTime();
    double nextSend = start;
    int32_t turn = 0;
    bool sending = true;
    for (double now = start; now - start < seconds + 0.25; now = qzsystimer::GetTime())
    {
        if (sending && now - start >= seconds)
        {
            // Where the copies still on their way wait: in front of the server or of the clients.
            sending = false;
            session.serverWaiting = ServerBenchSockets({session.port}).waiting;
            session.clientWaiting = ServerBenchSockets(clientPorts).waiting;
        }
        // One send every 1/300 s, the clients in turn.
        while (nextSend <= now && now - start < seconds)
        {
            message->Clear();
            message->SetType(qzsysnet_type::kBroadcast);
            message->SetSubtype(13);
            message->SetFromPlayer(turn + 1);
            ServerBenchState(*message, qzsystimer::GetTime(), stateBytes);
            session.engines[size_t(turn)]->SendMessage(*message, *session.clients[size_t(turn)], kServerBenchLoopback,
                                                       session.port, false);
            ++session.sent;
            turn = (turn + 1) % kServerBenchClients;
            nextSend += 1.0 / (20.0 * kServerBenchClients);
        }
        ::poll(entries.data(), entries.size(), 1);
        for (size_t i = 0; i < session.clients.size(); ++i)
        {
            // Everything waiting: a fragment that completes nothing yet is no reason to stop.
            for (;;)
            {
                const int32_t size = session.engines[i]->ReceiveMessage(*session.clients[i], *received);
                if (size > 0)
                {
                    session.delays.push_back(qzsystimer::GetTime() - qzsysnet_GetFloat64(received->GetPayload()));
                    ++session.relayed;
                }
                else if (session.clients[i]->empty)
                {
                    break;
                }
            }
        }
    }
    session.cpu = ServerBenchThreadCpu(thread) - cpuStart;
    session.driverCpu = ServerBenchThreadCpu(pthread_self()) - driverStart;
    session.serverWait = ServerBenchRunQueueWait(session.serverTask) - serverWaitStart;
    session.driverWait = ServerBenchRunQueueWait(driverTask) - driverWaitStart;
    session.serverDrops = ServerBenchSockets({session.port}).drops;
    session.clientDrops = ServerBenchSockets(clientPorts).drops;
}

// range(0) sessions side by side, each a server of 15 players at 20 Hz with range(1)-byte states. Counters: the
// copies delivered a second and their share of those due (each state to 14 others), the server thread's CPU in
// percent of a core (a session's mean) and per player, the median and 99th percentile of the delay from send to
// delivery, the datagrams the system dropped for a full receive buffer at the servers' and at the clients' sockets,
// the bytes waiting at either when the last state was sent, the ms a second the server's thread and the clients'
// thread waited runnable for a processor (a session's mean), and the CPU of the thread that plays a session's 15
// clients: when the clients' side drops or its thread is near a whole core, the clients, not the server, are what falls
// behind.
void net_server_loopback(benchmark::State& state)
{
    const int32_t sessions = int32_t(state.range(0));
    const uint32_t stateBytes = uint32_t(state.range(1));
    qzsystimer_Start(); // the program's clock, as the program starts it before any network thread
    const double seconds = std::getenv("QZ_BENCH_BRIEF") != nullptr ? 0.3 : 5.0;
    std::vector<ServerBenchSession> running(static_cast<size_t>(sessions));
    for (ServerBenchSession& session : running)
    {
        if (!ServerBenchOpen(session))
        {
            state.SkipWithError("no loopback session");
            return;
        }
    }
    for (auto _ : state)
    {
        std::vector<std::thread> drivers;
        for (ServerBenchSession& session : running)
        {
            drivers.emplace_back([&session, seconds, stateBytes] { ServerBenchDrive(session, seconds, stateBytes); });
        }
        for (std::thread& driver : drivers)
        {
            driver.join();
        }
    }
    std::vector<double> delays;
    uint64_t sent = 0;
    uint64_t relayed = 0;
    double cpu = 0.0;
    double driverCpu = 0.0;
    uint64_t serverDrops = 0;
    uint64_t clientDrops = 0;
    uint64_t serverWaiting = 0;
    uint64_t clientWaiting = 0;
    double serverWait = 0.0;
    double driverWait = 0.0;
    for (ServerBenchSession& session : running)
    {
        serverWait += session.serverWait;
        driverWait += session.driverWait;
        serverWaiting += session.serverWaiting;
        clientWaiting += session.clientWaiting;
        session.server.reset();
        driverCpu += session.driverCpu;
        serverDrops += session.serverDrops;
        clientDrops += session.clientDrops;
        delays.insert(delays.end(), session.delays.begin(), session.delays.end());
        sent += session.sent;
        relayed += session.relayed;
        cpu += session.cpu;
    }
    std::sort(delays.begin(), delays.end());
    const double p50 = delays.empty() ? 0.0 : delays[size_t(double(delays.size() - 1) * 0.50)];
    const double p99 = delays.empty() ? 0.0 : delays[size_t(double(delays.size() - 1) * 0.99)];
    const double due = double(sent) * double(kServerBenchClients - 1);
    const double wall = double(state.iterations()) * seconds;
    state.counters["relayed_per_s"] = double(relayed) / wall;
    state.counters["delivered_pct"] = due > 0.0 ? 100.0 * double(relayed) / due : 0.0;
    state.counters["server_cpu_pct"] = 100.0 * cpu / wall / double(sessions);
    state.counters["cpu_pct_per_player"] = 100.0 * cpu / wall / double(sessions * kServerBenchClients);
    state.counters["clients_cpu_pct"] = 100.0 * driverCpu / wall / double(sessions);
    state.counters["server_runq_ms_per_s"] = 1e3 * serverWait / wall / double(sessions);
    state.counters["clients_runq_ms_per_s"] = 1e3 * driverWait / wall / double(sessions);
    state.counters["server_drops"] = double(serverDrops);
    state.counters["client_drops"] = double(clientDrops);
    state.counters["server_waiting_kb"] = double(serverWaiting) / 1024.0;
    state.counters["client_waiting_kb"] = double(clientWaiting) / 1024.0;
    state.counters["server_cpu_us_per_relay"] = relayed > 0 ? 1e6 * cpu / double(relayed) : 0.0;
    state.counters["p50_delay_ms"] = 1e3 * p50;
    state.counters["p99_delay_ms"] = 1e3 * p99;
}
} // namespace

BENCHMARK(net_server_step)->Arg(2)->Arg(8)->Arg(15);
// One session of 2 KB and of 2.7 KB states, and sixteen sessions of 2.7 KB states on one machine.
BENCHMARK(net_server_loopback)
    ->Args({1, 2048})
    ->Args({1, 2700})
    ->Args({16, 2700})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
