// net_impair: a UDP relay on 127.0.0.1 between clients and one server that impairs what it forwards, for the
// network tests. Each client source gets a socket of its own towards the server, so the server still sees one
// address and port per client. Per direction ("up": client to server, "down": server to client) it drops,
// duplicates, delays (which reorders), corrupts a byte of, or truncates datagrams, each with its own chance,
// all from one seeded generator: the same seed and the same traffic make the same choices.
//
// Command line:
//   net_impair --server ADDRESS:PORT [--listen PORT] [--seed N] [--up SETTINGS] [--down SETTINGS]
//              [--record FILE] [--seconds S]
//   SETTINGS: comma-separated name=value: loss=P, dup=P, corrupt=P, truncate=P (chances 0..1) and delay=MS
//             (each datagram waits a random 0..MS milliseconds more; default 0)
//   --listen 0 (the default) takes a free port. --seconds 0 (the default): runs until SIGINT or SIGTERM.
//
// Standard output, one line each:
//   listening port=PORT
//   stats up_in=N up_out=N down_in=N down_out=N lost=N duplicated=N corrupted=N truncated=N clients=N
//   (the stats line once, at the end)
// The record file has one line per forwarded datagram, in the order sent:
//   up|down CLIENT_ADDRESS:CLIENT_PORT LENGTH HEX_BYTES
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace
{
// Written by the signal handler and read by the main loop. The handler does nothing else, as few
// operations are allowed inside one.
std::atomic<bool> g_ImpairEnd = false;

void ImpairOnSignal(int)
{
    g_ImpairEnd = true;
}

// Zero means no impairment, so a direction without an option on the command line is forwarded
// unchanged.
struct ImpairSettings
{
    double loss = 0.0;
    double duplicate = 0.0;
    double corrupt = 0.0;
    double truncate = 0.0;
    double delayMs = 0.0;
};

// Returns false at the first bad item; items before it are already stored, so the caller must then
// discard the settings. An empty text is valid, as is a trailing comma, but an empty item between
// two commas is not.
bool ImpairReadSettings(const std::string& text, ImpairSettings& settings)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
        {
            return false;
        }
        const std::string name = item.substr(0, equals);
        const double value = std::atof(item.c_str() + equals + 1);
        // Delay is in milliseconds, so only the chances are limited to 1.
        if (value < 0.0 || (name != "delay" && value > 1.0))
        {
            return false;
        }
        if (name == "loss")
        {
            settings.loss = value;
        }
        else if (name == "dup")
        {
            settings.duplicate = value;
        }
        else if (name == "corrupt")
        {
            settings.corrupt = value;
        }
        else if (name == "truncate")
        {
            settings.truncate = value;
        }
        else if (name == "delay")
        {
            settings.delayMs = value;
        }
        else
        {
            return false;
        }
        // For "loss=0.1,delay=20" the comma is at 8, so the next item starts at 9. After the last
        // item start is past the end and the loop stops.
        start = end + 1;
    }
    return true;
}

// Returns a descriptor the caller has to close, or -1. The 4 MiB buffers are a request: the kernel
// may grant less, and that does not count as a failure.
int ImpairOpenSocket()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0)
    {
        return -1;
    }
    // Bursts of a loaded session must not be lost in the relay's own buffers.
    const int bytes = 4 << 20;
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
    return descriptor;
}

// Port 0 lets the kernel pick a free port. Client sockets are bound this way too, so traffic to
// the server also leaves from the loopback address.
bool ImpairBind(int descriptor, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

// One datagram waiting to be sent. It holds its own copy of the bytes and the address, because the
// receive buffer is overwritten by the next datagram; the socket is only borrowed.
struct ImpairPending
{
    double release = 0.0; // s since start
    uint64_t order = 0;   // ties in the order they were made
    bool up = true;
    int socket = -1;
    sockaddr_in to{};
    std::string client; // address:port for the record
    std::vector<uint8_t> bytes;

    // Used through std::greater, which turns the priority queue around so that the earliest
    // release is on top. Without the tie on order, datagrams with equal release times could swap
    // places.
    bool operator>(const ImpairPending& other) const
    {
        return release != other.release ? release > other.release : order > other.order;
    }
};

// Duplicates count as output only: 10 in, 2 lost and 1 duplicated give 9 out once the queue has
// drained. Corrupted and truncated count copies, not received datagrams.
struct ImpairCounts
{
    uint64_t upIn = 0;
    uint64_t upOut = 0;
    uint64_t downIn = 0;
    uint64_t downOut = 0;
    uint64_t lost = 0;
    uint64_t duplicated = 0;
    uint64_t corrupted = 0;
    uint64_t truncated = 0;
};

// The text is also the key by which a client is recognised, so the port has to be part of it.
std::string ImpairAddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}
} // namespace

int main(int argc, char** argv)
{
    // A pipe would otherwise be fully buffered, and a test waiting for the port line would not see
    // it while the relay runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string serverText;
    int listenPort = 0;
    uint64_t seed = 1;
    ImpairSettings up;
    ImpairSettings down;
    std::string recordPath;
    double seconds = 0.0;
    bool valid = true;
    for (int i = 1; i < argc && valid; ++i)
    {
        const std::string argument = argv[i];
        // Each option takes a value, so a last argument standing alone is an error.
        if (i + 1 >= argc)
        {
            valid = false;
            break;
        }
        const std::string value = argv[++i];
        if (argument == "--server")
        {
            serverText = value;
        }
        else if (argument == "--listen")
        {
            listenPort = std::atoi(value.c_str());
        }
        else if (argument == "--seed")
        {
            seed = std::strtoull(value.c_str(), nullptr, 10);
        }
        else if (argument == "--up")
        {
            valid = ImpairReadSettings(value, up);
        }
        else if (argument == "--down")
        {
            valid = ImpairReadSettings(value, down);
        }
        else if (argument == "--record")
        {
            recordPath = value;
        }
        else if (argument == "--seconds")
        {
            seconds = std::atof(value.c_str());
        }
        else
        {
            valid = false;
        }
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    // A missing --server leaves the text empty, no colon is found, and the usage message below
    // covers that case too.
    const size_t colon = serverText.rfind(':');
    if (!valid || colon == std::string::npos || listenPort < 0 || listenPort > 65535 ||
        ::inet_pton(AF_INET, serverText.substr(0, colon).c_str(), &server.sin_addr) != 1)
    {
        std::fprintf(stderr, "usage: net_impair --server ADDRESS:PORT [--listen PORT] [--seed N] [--up SETTINGS] "
                             "[--down SETTINGS] [--record FILE] [--seconds S]\n"
                             "  SETTINGS: loss=P,dup=P,corrupt=P,truncate=P,delay=MS\n");
        return 2;
    }
    server.sin_port = htons(uint16_t(std::atoi(serverText.c_str() + colon + 1)));

    signal(SIGINT, ImpairOnSignal);
    signal(SIGTERM, ImpairOnSignal);
    const int front = ImpairOpenSocket();
    if (front < 0 || !ImpairBind(front, listenPort))
    {
        std::fprintf(stderr, "net_impair: cannot bind 127.0.0.1:%d\n", listenPort);
        return 1;
    }
    // Asks for the port really bound, since listenPort may be 0. The line is printed after the
    // bind, so a client may send as soon as it has read it.
    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    ::getsockname(front, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    FILE* record = recordPath.empty() ? nullptr : std::fopen(recordPath.c_str(), "w");
    std::printf("listening port=%d\n", int(ntohs(bound.sin_port)));

    // Both directions draw from this one generator. An extra draw, or a change in their order,
    // shifts the later choices and gives a known seed a different outcome.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // Client address:port -> its socket towards the server; and back.
    std::map<std::string, int> clientSockets;
    // Filled together with clientSockets and not emptied while running; it supplies the sockets to
    // poll and, at the end, those to close.
    std::map<int, sockaddr_in> socketClients;
    std::priority_queue<ImpairPending, std::vector<ImpairPending>, std::greater<ImpairPending>> pending;
    ImpairCounts counts;
    uint64_t order = 0;
    const auto start = std::chrono::steady_clock::now();
    auto clock = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Larger than the longest possible UDP datagram, so recvfrom cannot cut one short.
    std::vector<uint8_t> buffer(70000);

    // Impairs one received datagram and queues what is to be sent of it.
    auto impair =
        [&](bool isUp, int socket, const sockaddr_in& to, const std::string& client, const uint8_t* data, size_t length)
    {
        const ImpairSettings& settings = isUp ? up : down;
        // Draws lie from 0 up to but not including 1, so with this comparison a chance of 0 means
        // never and 1 means always.
        if (chance(random) < settings.loss)
        {
            ++counts.lost;
            return;
        }
        // Decided once per datagram. Delay, corruption and truncation are then drawn for each
        // copy, so the two copies may arrive apart and differ in content.
        const int copies = chance(random) < settings.duplicate ? 2 : 1;
        counts.duplicated += uint64_t(copies - 1);
        for (int copy = 0; copy < copies; ++copy)
        {
            ImpairPending item;
            // A draw of 0.5 with delay=40 releases the copy 0.02 s from now. With delay 0 it is
            // due at once and the order of arrival is kept.
            item.release = clock() + chance(random) * settings.delayMs / 1000.0;
            item.order = order++;
            item.up = isUp;
            item.socket = socket;
            item.to = to;
            item.client = client;
            item.bytes.assign(data, data + length);
            if (!item.bytes.empty() && chance(random) < settings.corrupt)
            {
                // For 10 bytes a draw of 0.5 picks index 5. The remainder keeps the index in range
                // should the product round up to the size.
                const size_t at = size_t(chance(random) * double(item.bytes.size())) % item.bytes.size();
                // The mask lies between 1 and 255, so the byte really changes. A draw of 0.5 gives
                // 127 and so the mask 128.
                item.bytes[at] ^= uint8_t(1 + uint32_t(chance(random) * 255.0) % 255);
                ++counts.corrupted;
            }
            if (item.bytes.size() > 1 && chance(random) < settings.truncate)
            {
                // The new length is below the old one and may be 0: for 10 bytes a draw of 0.5
                // leaves 4. The cut can also remove the byte corrupted just before, and both
                // counters still rise.
                item.bytes.resize(size_t(chance(random) * double(item.bytes.size() - 1)));
                ++counts.truncated;
            }
            pending.push(std::move(item));
        }
    };

    while (!g_ImpairEnd.load() && (seconds <= 0.0 || clock() < seconds))
    {
        // Built anew on each pass, because a new client adds a socket. A socket opened during this
        // pass is polled from the next one.
        std::vector<pollfd> entries;
        entries.push_back(pollfd{front, POLLIN, 0});
        for (const auto& [socket, client] : socketClients)
        {
            entries.push_back(pollfd{socket, POLLIN, 0});
        }
        int waitMs = 20;
        if (!pending.empty())
        {
            const double until = (pending.top().release - clock()) * 1000.0;
            // Rounded up so that poll does not return just before the release and spin: 3.4 ms
            // becomes 4. The limit of 20 ms keeps the end flag and the run time checked regularly.
            waitMs = until <= 0.0 ? 0 : (until < 20.0 ? int(until) + 1 : 20);
        }
        // A signal makes poll return -1; the receiving loop is then skipped and the end flag is
        // seen on the next check.
        const int ready = ::poll(entries.data(), entries.size(), waitMs);
        for (size_t e = 0; ready > 0 && e < entries.size(); ++e)
        {
            if ((entries[e].revents & POLLIN) == 0)
            {
                continue;
            }
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t length = ::recvfrom(entries[e].fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Only a negative length is skipped. Zero is a valid empty datagram and is forwarded.
            if (length < 0)
            {
                continue;
            }
            if (entries[e].fd == front)
            {
                ++counts.upIn;
                const std::string client = ImpairAddressText(from);
                auto found = clientSockets.find(client);
                if (found == clientSockets.end())
                {
                    const int socket = ImpairOpenSocket();
                    if (socket < 0 || !ImpairBind(socket, 0))
                    {
                        // The datagram is dropped without counting as lost, and the next one from
                        // this client tries again.
                        continue;
                    }
                    found = clientSockets.emplace(client, socket).first;
                    socketClients.emplace(socket, from);
                }
                impair(true, found->second, server, client, buffer.data(), size_t(length));
            }
            else
            {
                ++counts.downIn;
                const sockaddr_in client = socketClients[entries[e].fd];
                // Replies leave through the front socket, so the client sees them come from the
                // address it sent to.
                impair(false, front, client, ImpairAddressText(client), buffer.data(), size_t(length));
            }
        }
        // Runs even when nothing was received, since delayed datagrams fall due through time
        // alone.
        while (!pending.empty() && pending.top().release <= clock())
        {
            const ImpairPending& item = pending.top();
            ::sendto(item.socket, item.bytes.data(), item.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&item.to),
                     sizeof(item.to));
            ++(item.up ? counts.upOut : counts.downOut);
            if (record != nullptr)
            {
                // Written from the queued copy, so the record shows the bytes after corruption and
                // truncation.
                std::fprintf(record, "%s %s %zu ", item.up ? "up" : "down", item.client.c_str(), item.bytes.size());
                for (const uint8_t byte : item.bytes)
                {
                    std::fprintf(record, "%02x", byte);
                }
                std::fputc('\n', record);
            }
            // Must come last: item refers to the queue's top element and is gone after the pop.
            pending.pop();
        }
    }
    // Datagrams still waiting at this point are discarded and appear neither in the record nor in
    // the out counts.
    if (record != nullptr)
    {
        std::fclose(record);
    }
    std::printf("stats up_in=%llu up_out=%llu down_in=%llu down_out=%llu lost=%llu duplicated=%llu corrupted=%llu "
                "truncated=%llu clients=%zu\n",
                (unsigned long long)counts.upIn, (unsigned long long)counts.upOut, (unsigned long long)counts.downIn,
                (unsigned long long)counts.downOut, (unsigned long long)counts.lost,
                (unsigned long long)counts.duplicated, (unsigned long long)counts.corrupted,
                (unsigned long long)counts.truncated, clientSockets.size());
    for (const auto& [socket, client] : socketClients)
    {
        ::close(socket);
    }
    ::close(front);
    return 0;
}
