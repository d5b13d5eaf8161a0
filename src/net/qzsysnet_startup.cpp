/*
 * Resolves the central server's host name on a background thread and hands the address to other
 * threads. Start-up records the name and port and launches the thread, which retries until it has
 * stored a non-zero address or is told to stop. Readers and waiters see the result under the same
 * mutex. The condition variable works in both directions: a stop reaches the sleeping lookup, an
 * address reaches the waiters. Shutdown joins the thread before it clears the state, and a new
 * start-up can launch another lookup only after that.
 */
#include "net/qzsysnet_startup.h"

#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsysthread.h"
#include "net/qzsysnet_bytes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace
{
// The process's network start-up: the central server's name, address, text and port under their mutex, and the
// lookup thread. The condition variable wakes the lookup's retry wait at once when it is told to stop, and
// wakes those who wait for the address.
struct StartupCentral
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    qzstring host;
    // In host byte order; 0 stands for unknown and is what readers and waiters test.
    uint32_t address = 0;
    qzstring text;
    int32_t port = 51000;
    qzsysnet_resolver resolver = nullptr;
    qzsysthread lookup;

    // Joins the lookup at program exit: a running std::thread must not be destroyed.
    ~StartupCentral()
    {
        {
            // The stop is set under the mutex so that it cannot fall between the lookup's check of
            // the flag and its going to sleep; the wake-up would then be missed until the second
            // had passed.
            std::lock_guard<std::mutex> lock(mutex);
            lookup.stop = true;
        }
        changed.notify_all();
        lookup.StopAndJoin();
    }
};

StartupCentral& StartupState()
{
    static StartupCentral state;
    return state;
}

// Copies the host name and the resolver under the lock, then resolves without it, so a slow name
// query does not hold up threads asking for the address. A resolver set after this copy counts
// only for the next lookup.
void StartupLookup()
{
    StartupCentral& state = StartupState();
    char host[255] = {};
    qzsysnet_resolver resolver = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        qzsysnet_PutText(reinterpret_cast<uint8_t*>(host), sizeof(host), 254, state.host, 0);
        resolver = state.resolver != nullptr ? state.resolver : qzsysnet_ResolveHost;
    }
    while (!state.lookup.stop.load())
    {
        uint32_t address = 0;
        if (resolver(host, address) && address != 0)
        {
            const qzstring text = qzsysnet_IpToText(address);
            qzsysdebug::Debug(false, "qzsysnet", "central root server ip address (%s -> %s)\n", host, text);
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                state.address = address;
                state.text = text;
            }
            state.changed.notify_all();
            return;
        }
        // A name that does not resolve is tried again each second, silently; a stop ends the wait at once.
        std::unique_lock<std::mutex> lock(state.mutex);
        // The lock is released while waiting and again at the end of the loop body, before the
        // resolver runs.
        state.changed.wait_for(lock, std::chrono::seconds(1), [&state] { return state.lookup.stop.load(); });
    }
}
} // namespace

// Holds the mutex throughout, so of two concurrent calls one does the work and the other finds it
// started. The new thread waits at its first lock until this function returns. A failed probe
// leaves started false, and a later call may try again.
int32_t qzsysnet_Startup(const qzstring& centralHost, qzstring& errorText, int32_t centralPort)
{
    StartupCentral& state = StartupState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.started)
    {
        return 1;
    }
    // Linux needs no socket-layer start-up; a probe socket shows that sockets can be made at all.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
    {
        qzsysdebug::Debug(true, "qzsysnet", "(unable to initialize the socket layer)\n");
        errorText = qzstring("Unable to initialize the socket layer.");
        return -1;
    }
    ::close(probe);
    state.host = centralHost;
    state.port = centralPort;
    state.address = 0;
    state.text = qzstring();
    if (!centralHost.IsEmpty())
    {
        state.lookup.stop = false;
        state.lookup.name = qzstring("central_root_server");
        // Assigning to a std::thread that is still joinable ends the process, so a second start
        // relies on the join in qzsysnet_Shutdown.
        state.lookup.thread = std::thread(StartupLookup);
    }
    state.started = true;
    return 1;
}

void qzsysnet_Shutdown()
{
    StartupCentral& state = StartupState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.lookup.stop = true;
    }
    state.changed.notify_all();
    // Must run without the mutex, which the lookup needs in order to finish. A resolver call in
    // progress is not interrupted; the join lasts until it returns.
    state.lookup.StopAndJoin();
    // Cleared only after the join: a lookup that succeeded just before it saw the stop may still
    // have stored an address.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.started = false;
    state.address = 0;
    state.text = qzstring();
}

// Port and text are filled in even when the result is false; the port is then the configured one
// and the text is empty.
bool qzsysnet_GetCentralServer(uint32_t& address, int32_t& port, qzstring* text)
{
    StartupCentral& state = StartupState();
    std::lock_guard<std::mutex> lock(state.mutex);
    address = state.address;
    port = state.port;
    if (text != nullptr)
    {
        *text = state.text;
    }
    return address != 0;
}

bool qzsysnet_WaitForCentralServer(double seconds)
{
    StartupCentral& state = StartupState();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The predicate ignores wake-ups that bring no address, such as a shutdown's. When no lookup
    // runs, the call lasts the full time.
    return state.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&state] { return state.address != 0; });
}

bool qzsysnet_ResolveHost(const char* host, uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    {
        return false;
    }
    // The hints restrict results to AF_INET, which makes the cast to sockaddr_in valid. The first
    // entry is taken and must be read before the list is freed.
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

void qzsysnet_SetResolver(qzsysnet_resolver resolver)
{
    StartupCentral& state = StartupState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.resolver = resolver;
}

qzstring qzsysnet_IpToText(uint32_t address)
{
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                  address & 255);
    return qzstring::ConstructFromChars(sizeof(text), text);
}
