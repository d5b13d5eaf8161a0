/*
 * Holds the part of the UDP network object that threads share: start and teardown, the outgoing
 * and event queues, the player list with its ids and master, and the message numbering. A Queue
 * call builds its message without the mutex, then appends it under the mutex and signals an
 * eventfd the network loop can wait on. Player ids come from the caller or from a pool, and a bit
 * mask remembers which must go back. The mutex is not recursive, so ElectMaster lets it go before
 * it calls RemovePlayer.
 */
#include "net/qzsysnet.h"

#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcclient.h"
#include "net/qzsysnet_vcserver.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace
{

// Callers check that id is 1 to 16 first, since shifting by a negative count or by 32 and more is
// undefined. Id 3 gives 8.
uint32_t SysnetIdBit(int32_t id)
{
    return uint32_t(1) << uint32_t(id);
}
} // namespace

// An empty clock is replaced by the system timer. One source's quota is a quarter of the receive
// slots, so 8192 give 2048, and a pool of fewer than four still gives 1.
qzsysnet::qzsysnet(uint32_t receiveSlots, uint32_t sendSlots, Clock clock)
    : m_Clock(clock ? std::move(clock) : Clock([] { return qzsystimer::GetTime(); }))
    , m_ReceiveSlots(receiveSlots)
    , m_SendSlots(sendSlots)
    , m_ReceiveIndex(2 * receiveSlots) // the guards and the fragmented messages in assembly
    , m_SourceSlots(receiveSlots)
    , m_SourceQuota(receiveSlots / 4 > 0 ? receiveSlots / 4 : 1)
    , m_Guards(std::make_unique_for_overwrite<Guard[]>(receiveSlots))
    , m_GuardCapacity(receiveSlots)
{
    m_VoiceClient = std::make_unique<qzsysnet_vcclient>();
    // Far enough back that the first problem of each kind passes the once-a-second limit, even on
    // a clock that starts at zero.
    for (double& last : m_LastProblemLog)
    {
        last = -1e10;
    }
    m_Scratch = static_cast<qzsysnet_message*>(qzmemory_Allocate(sizeof(qzsysnet_message), true));
    m_AckScratch = static_cast<qzsysnet_message*>(qzmemory_Allocate(sizeof(qzsysnet_message), true));
    // Every object's thread bears the server loop's name, clients' too.
    m_Thread.name = qzstring("network_thread_server");
    // Non-blocking, so neither a write to a full counter nor a read of an empty one can stall a
    // thread. On failure it stays -1, which each use here checks for.
    m_Wakeup = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    own_record.model_id = -1;
    master_game_info.model_id = -1;
}

qzsysnet::~qzsysnet()
{
    qzsysdebug::Debug(false, "qzsysnet", "disconnect '%s'\n", own_name);
    DisconnectVoiceClient();
    StopVoiceServer();
    // The network thread must have ended before anything below is freed: it uses the slots, the
    // players and the scratch records, and no mutex is taken here. The descriptor is closed last
    // for the same reason.
    m_Thread.StopAndJoin();
    own_player_id = -1;
    m_SendSlots.ReleaseAll();
    m_ReceiveSlots.ReleaseAll();
    for (qzsysnet_player* player : m_Players)
    {
        qzmemory_Destroy(player);
    }
    m_Players.FreeAll();
    m_FoundSessions.FreeAll();
    qzmemory_Free(m_Scratch);
    qzmemory_Free(m_AckScratch);
    if (m_Wakeup >= 0)
    {
        ::close(m_Wakeup);
    }
}

void qzsysnet::DisconnectVoiceClient()
{
    // The voice server hears the bye at once, instead of keeping the leaving player's place until it times out.
    if (m_VoiceClient != nullptr)
    {
        m_VoiceClient->Disconnect();
        m_VoiceClient->StopConnection();
    }
}

void qzsysnet::StopVoiceServer()
{
    qzsysnet_vcserver::Stop(*this);
}

bool qzsysnet::PushEvent(qzsysnet_message_queue& queue, const qzsysnet_message& record)
{
    return queue.Push(record);
}

bool qzsysnet::PushOutgoing(const qzsysnet_message& message)
{
    const bool queued = PushEvent(m_Outgoing, message);
    if (queued && m_Wakeup >= 0)
    {
        const uint64_t one = 1;
        // A full counter or a failed write only leaves the wake to the loop's time-out.
        [[maybe_unused]] const ssize_t written = ::write(m_Wakeup, &one, sizeof(one));
    }
    return queued;
}

void qzsysnet::ClearWakeup()
{
    // One read returns the whole counter and resets it, so three queued messages need one call.
    // Clear before emptying the queue: in the other order, a message queued in between loses its
    // wake.
    if (m_Wakeup >= 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_Wakeup, &count, sizeof(count));
    }
}

bool qzsysnet::PushReceivedEvent(qzsysnet_message_queue& queue, const qzsysnet_message& record)
{
    // The bound is soft. From 4096 records on a state broadcast is dropped, while other records
    // are still appended and take the queue past it.
    if (queue.GetCount() >= kEventQueueBound && record.GetType() == uint8_t(qzsysnet_type::kBroadcast) &&
        record.GetSubtype() == kStateSubtype)
    {
        return false;
    }
    return queue.Push(record);
}

bool qzsysnet::QueueBroadcast(uint8_t subtype, const void* payload, uint32_t length)
{
    qzsysnet_message message;
    message.SetFromPlayer(own_player_id.load());
    message.SetType(qzsysnet_type::kBroadcast);
    message.SetSubtype(subtype);
    message.SetMarker(qzsysnet_kMarker);
    if (!message.AppendPayload(payload, length))
    {
        qzsysdebug::Debug(true, "qzsysnet", "(%s '%s' broadcast of %u bytes too big)\n", GetChannel(), own_name,
                          length);
        return false;
    }
    message.reliable_request = 0;
    message.to_server = 1;
    // Locked only once the message is complete, so other threads wait for the append alone.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return PushOutgoing(message);
}

bool qzsysnet::QueueGameInfo(const qzsysnet_playerinfo& info)
{
    // The session password belongs in the join alone: game info goes out again and again, and the server
    // relays it to every player.
    qzsysnet_playerinfo sent = info;
    std::memset(sent.password, 0, sizeof(sent.password));
    qzsysnet_message message;
    message.AppendRecords(qzsysnet_type::kGameInfo, sent, nullptr, own_player_id.load());
    // Reliable, unlike a broadcast: no later message is sure to replace it if it is lost.
    message.reliable_request = 1;
    message.to_server = 1;
    std::lock_guard<std::mutex> lock(m_Mutex);
    return PushOutgoing(message);
}

bool qzsysnet::QueueJoin(const qzsysnet_playerinfo& info, const qzstring& serverAddress, int32_t port, bool withVoice)
{
    uint8_t text[255];
    qzsysnet_PutText(text, sizeof(text), 254, serverAddress, 0);
    // inet_addr's failure value is all ones, which stays the session address of a text that does not parse.
    const uint32_t address = ntohl(inet_addr(reinterpret_cast<const char*>(text)));

    qzsysnet_message message;
    // The sender id is 0 because the session has not given this client one yet.
    message.AppendRecords(qzsysnet_type::kJoin, info, nullptr, 0);
    message.reliable_request = 1;
    message.to_server = 1;

    // The session fields, the queued join and its pending state change under one lock, so a thread
    // holding the mutex sees them together.
    std::lock_guard<std::mutex> lock(m_Mutex);
    session_port = port;
    session_address = address;
    voice = withVoice;
    own_record = info;
    own_name = info.GetName();
    const bool queued = PushOutgoing(message);
    join_pending = false;
    join_answered = false;
    join_pending = true;
    join_time = Now();
    return queued;
}

// The mutex is held throughout, so the checks, the choice of id and the append are one step and
// two callers cannot list the same id.
int32_t qzsysnet::AddPlayer(int32_t id, uint32_t address, int32_t port, const qzsysnet_playerinfo& info, bool master)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto isListed = [this](int32_t wanted)
    {
        for (const qzsysnet_player* player : m_Players)
        {
            if (player->id == wanted)
            {
                return true;
            }
        }
        return false;
    };
    if (m_Players.GetCount() >= kMaxPlayers)
    {
        qzsysdebug::Debug(true, "qzsysnet", "(%s '%s' player list full (%u players))\n", GetChannel(), own_name,
                          kMaxPlayers);
        return -1;
    }
    if (id < 0)
    {
        int32_t taken = 0;
        {
            // The pool's mutex is taken inside this object's. Taking them the other way round
            // elsewhere could deadlock.
            std::lock_guard<std::mutex> poolLock(m_IdPool.GetMutex());
            taken = m_IdPool.GetID();
            // An id handed in directly is listed without leaving the pool; it is out now, and goes back when
            // its player leaves.
            while (taken >= 1 && taken <= int32_t(kMaxPlayers) && isListed(taken))
            {
                // Say player 1 was added with a given id and the pool now yields 1: its bit is set
                // and the pool is asked again. RemovePlayer(1) then finds the bit and returns the
                // id.
                m_PoolIdsOut |= SysnetIdBit(taken);
                taken = m_IdPool.GetID();
            }
        }
        if (taken < 1 || taken > int32_t(kMaxPlayers))
        {
            // A positive id above 16 did come out of the pool and goes back; zero or less stands
            // for no id.
            if (taken > 0)
            {
                m_IdPool.ReleaseID(taken);
            }
            qzsysdebug::Debug(true, "qzsysnet", "(%s '%s' no player id left)\n", GetChannel(), own_name);
            return -1;
        }
        m_PoolIdsOut |= SysnetIdBit(taken);
        id = taken;
    }
    else if (id < 1 || id > int32_t(kMaxPlayers) || isListed(id))
    {
        qzsysdebug::Debug(true, "qzsysnet", "(%s '%s' player id %d refused: outside 1..16 or already listed)\n",
                          GetChannel(), own_name, id);
        return -1;
    }
    qzsysnet_player* player = qzmemory_Create<qzsysnet_player>(id, address, port, info, master, Now());
    if (player == nullptr)
    {
        return -1;
    }
    m_Players.PushBack(player);
    player_list_changed = true;
    return id;
}

void qzsysnet::RemovePlayer(int32_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    uint64_t at = 0;
    while (at < m_Players.GetCount() && m_Players[at]->id != id)
    {
        ++at;
    }
    if (at == m_Players.GetCount())
    {
        return;
    }
    // Only ids the pool handed out go back: a client's list holds the server's ids, which the pool never had.
    if (id >= 1 && id <= int32_t(kMaxPlayers) && (m_PoolIdsOut & SysnetIdBit(id)) != 0)
    {
        // The bit is cleared together with the release, so an id goes back once for each time it
        // was taken.
        m_PoolIdsOut &= ~SysnetIdBit(id);
        m_IdPool.ReleaseID(id);
    }
    qzsysnet_player* player = m_Players[at];
    // Read before the player is destroyed. If it was the master, the first player left in the list
    // takes over.
    const bool wasMaster = player->IsMaster();
    m_Players.RemoveAt(at);
    player_list_changed = true;
    qzmemory_Destroy(player);
    if (wasMaster && !m_Players.IsEmpty())
    {
        m_Players[0]->record.master = 1;
    }
}

// Works in steps: note whether the leaving player is master, remove it, copy the remaining
// addresses, then send. The mutex is free during the sends, so the callback may take it.
void qzsysnet::ElectMaster(int32_t leavingId, const SendStep& send)
{
    bool leavingWasMaster = false;
    {
        // Has to be asked before the removal, after which the player and its master flag are gone.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const qzsysnet_player* player : m_Players)
        {
            leavingWasMaster = leavingWasMaster || (player->id == leavingId && player->IsMaster());
        }
    }
    RemovePlayer(leavingId);

    struct Recipient
    {
        uint32_t address;
        int32_t port;
        bool master;
    };

    qzlist<Recipient> recipients;
    qzstring masterName("<nobody>");
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const qzsysnet_player* player : m_Players)
        {
            if (!found && player->IsMaster())
            {
                masterName = player->record.GetName();
                found = true;
            }
            recipients.PushBack({player->address, player->port, player->IsMaster()});
        }
    }
    // "now" only when the mastership passed on: a master that stays is not told it has just become one.
    qzstring others("Player ");
    others.Append(masterName);
    const bool passedOn = leavingWasMaster || !found;
    others.Append(passedOn ? qzstring(" is now master.") : qzstring(" is still master."));
    const qzstring self(passedOn ? qzstring("I am now master.") : qzstring("I am still master."));

    for (const Recipient& recipient : recipients)
    {
        uint8_t payload[qzsysnet_kMasterNoticeBytes];
        // The payload is a four-byte master flag, then a 64-byte text field holding at most 63
        // characters.
        qzsysnet_PutInt32(payload, recipient.master ? 1 : 0);
        qzsysnet_PutText(payload + 4, 64, 63, recipient.master ? self : others, 0);
        qzsysnet_message message;
        message.SetType(qzsysnet_type::kPlayerLeft);
        // The sender field carries the id of the player who left, not of the one sending the
        // notice.
        message.SetFromPlayer(leavingId);
        message.AppendPayload(payload, sizeof(payload));
        send(message, recipient.address, recipient.port, true);
    }
}

// Players are copied by value, so the result stays valid after the network thread destroys the
// originals.
qzlist<qzsysnet_player> qzsysnet::CopyPlayerList()
{
    qzlist<qzsysnet_player> copy;
    std::lock_guard<std::mutex> lock(m_Mutex);
    copy.Reserve(m_Players.GetCount());
    for (const qzsysnet_player* player : m_Players)
    {
        copy.PushBack(*player);
    }
    return copy;
}

// A compare-and-swap loop, because the wrap from 65535 to 1 is no plain atomic increment. When
// another thread gets in first, current is reloaded and next worked out again. The counter starts
// at 0, so the first result is 1, and 0 is not handed out.
uint32_t qzsysnet::NextSequence()
{
    uint32_t current = m_Sequence.load();
    uint32_t next = 0;
    do
    {
        next = current >= 65535 ? 1 : current + 1;
    } while (!m_Sequence.compare_exchange_weak(current, next));
    return next;
}

uint32_t qzsysnet::NextMessageId()
{
    const int32_t own = own_player_id.load();
    // An own id of -1 must become 0 here, or its sign bits would fill the upper half of the
    // message id.
    const uint32_t slot = is_server ? qzsysnet_kServerSlot : (own > 0 ? uint32_t(own) : 0);
    // The sequence fits the low 16 bits, so the two parts cannot overlap. Player 3 with sequence
    // 10 gives 3 * 65536 + 10 = 196618.
    return NextSequence() | slot << 16;
}

bool qzsysnet_AskShortTimeSlices()
{
#if defined(__linux__) && defined(SYS_sched_setattr)
    // The system's own layout (glibc has no wrapper). The slice is sched_runtime of the normal policy; kernels
    // before 6.12 accept and ignore it.
    struct Attributes
    {
        // Field order and widths are the kernel's interface, 48 bytes without padding, and must
        // not change.
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime; // ns
        uint64_t deadline;
        uint64_t period;
    };

    // Thread id 0 means the calling thread.
    Attributes current{};
    if (::syscall(SYS_sched_getattr, 0, &current, sizeof(current), 0) != 0 || current.policy != 0)
    {
        return false; // a thread someone gave another policy keeps it
    }
    Attributes wanted{};
    wanted.size = sizeof(wanted);
    wanted.policy = 0; // the normal policy, nice value as it is
    // The call sets the nice value too, so a zero left here would reset the thread's own.
    wanted.nice = current.nice;
    wanted.runtime = 300000;
    return ::syscall(SYS_sched_setattr, 0, &wanted, 0) == 0;
#else
    return false;
#endif
}
