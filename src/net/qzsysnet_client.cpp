// The client network thread of qzsysnet: the loop that carries a simulator's side of a session.
#include "net/qzsysnet_client.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"

#include <sys/select.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr double kClientJoinTimeout = 10.0;  // s without an answer to a join
constexpr double kClientAliveAfter = 5.0;    // s of server silence before "i am alive" goes out
// Must stay above kClientAliveAfter: the seconds between the two are the server's chance to answer
// an alive message before the session ends.
constexpr double kClientSilenceLimit = 10.0; // s of server silence that end the session
constexpr double kClientResendEvery = 0.5;   // s between resend passes
constexpr double kClientSyncEvery = 1.0;     // s between clock requests to one player
constexpr uint32_t kClientBannerMax = 511;   // characters of a server banner

// Payload bytes a received type needs before it can be handled; 0 for none.
uint32_t ClientNeededPayload(uint8_t type)
{
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kServerInformation:
        return qzsysnet_serverinfo::kBytes;
    case qzsysnet_type::kJoinAccepted:
    case qzsysnet_type::kJoin:
        return qzsysnet_playerinfo::kBytes;
    // One int32, the flag that Handle reads.
    case qzsysnet_type::kPlayerLeft:
        return 4;
    // The ring position in bytes 0 to 3 and a float64 clock in bytes 4 to 11.
    case qzsysnet_type::kSynchRequest:
    case qzsysnet_type::kSynchReply:
        return 12;
    // No minimum: Handle either passes these on whole, ignores their payload or, for a banner,
    // goes by the actual length.
    default:
        return 0;
    }
}

// Types that name a player in from_player, which must then be one of the session's ids.
bool ClientNamesPlayer(uint8_t type)
{
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kJoinAccepted:
    case qzsysnet_type::kPlayerLeft:
    case qzsysnet_type::kJoin:
    case qzsysnet_type::kSynchRequest:
    case qzsysnet_type::kSynchReply:
        return true;
    // The sender id of these types is not range-checked, so code that handles them must not use it
    // as an index.
    default:
        return false;
    }
}

// Types taken only from the session server. Disconnects, alive messages and searches are not for a client at all;
// listed here, a stranger's flood of them gets the rate-limited drop line instead of a line each.
bool ClientSessionType(uint8_t type)
{
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kDisconnect:
    case qzsysnet_type::kAlive:
    case qzsysnet_type::kLanDiscovery:
    case qzsysnet_type::kInternetDiscovery:
    case qzsysnet_type::kServerClosing:
    case qzsysnet_type::kJoinAccepted:
    case qzsysnet_type::kJoinRefused:
    case qzsysnet_type::kDisconnectRequest:
    case qzsysnet_type::kPlayerLeft:
    case qzsysnet_type::kAliveReply:
    case qzsysnet_type::kJoin:
    case qzsysnet_type::kToPlayer:
    case qzsysnet_type::kBroadcast:
    case qzsysnet_type::kGameInfo:
    case qzsysnet_type::kSynchRequest:
    case qzsysnet_type::kSynchReply:
        return true;
    // Server information, banners and pings end up here, along with unknown types;
    // FromExpectedSender decides about them separately.
    default:
        return false;
    }
}
} // namespace

// Two separate message buffers, because an answer or event is built in m_Scratch while m_Received
// is still being read.
qzsysnet_clientloop::qzsysnet_clientloop(qzsysnet& net, qzsysnet_socket& mainSocket, qzsysnet_socket& broadcastSocket)
    : m_Net(net)
    , m_Main(mainSocket)
    , m_Broadcast(broadcastSocket)
    , m_Received(std::make_unique<qzsysnet_message>())
    , m_Scratch(std::make_unique<qzsysnet_message>())
{
    for (double& last : m_LastProblemLog)
    {
        // Far in the past, so that the first problem of each kind is logged even when the clock
        // starts near zero.
        last = -1e10;
    }
}

// Defined here and not in the header, where qzsysnet_message is only declared: unique_ptr needs
// the complete type to delete it.
qzsysnet_clientloop::~qzsysnet_clientloop() = default;

void qzsysnet_clientloop::Begin()
{
    m_Net.is_server = false;
    // Without this the silence would be counted from 0.0, and a clock already past the limit would
    // end the session right after a join.
    m_LastReceived = m_Net.Now();
    TakeSessionSnapshot();
}

void qzsysnet_clientloop::TakeSessionSnapshot()
{
    // Address and port are copied under one lock, so the pair belongs together. The rest of the
    // step then uses the copies without the mutex.
    std::lock_guard<std::mutex> lock(m_Net.GetMutex());
    m_SessionAddress = m_Net.session_address;
    m_SessionPort = m_Net.session_port;
    m_Net.SetTrustedSource(m_SessionAddress, m_SessionPort);
    // The raw name is kept only for this comparison; the printable form is rebuilt when the name
    // changes, not in each step.
    if (!(m_RawName == m_Net.own_name))
    {
        m_RawName = m_Net.own_name;
        m_Name = qzsysnet_Printable(m_RawName);
    }
}

bool qzsysnet_clientloop::MayLog(Problem kind, double now)
{
    // A flood of unwanted datagrams must not flood the log: one line a second for each kind.
    if (std::fabs(now - m_LastProblemLog[kind]) < 1.0)
    {
        return false;
    }
    // The time moves only when a line is allowed. In a steady flood with a line at 20.0, one at
    // 20.7 is suppressed and one at 21.0 is logged.
    m_LastProblemLog[kind] = now;
    return true;
}

bool qzsysnet_clientloop::Step(bool mainReady, bool broadcastReady)
{
    // One time for the whole step: all receives, time-outs and clock samples below use it, so they
    // agree with each other.
    const double now = m_Net.Now();
    // Comes before the reads, because the sender check compares each datagram with this copy of
    // the session address.
    TakeSessionSnapshot();
    if (broadcastReady)
    {
        ReadBroadcastSocket(now);
    }
    if (mainReady)
    {
        // Everything waiting, up to a bound: a session's states come as hundreds of datagrams a second, and a
        // wait and this step's other work for each one made a loaded machine's client fall behind them.
        for (uint32_t i = 0; i < kReceivesPerStep; ++i)
        {
            // A datagram that is dropped still counts toward the bound, so a flood cannot keep the
            // step from sending.
            ReadMainSocket(now);
            if (m_Net.ReceiveFoundNothing())
            {
                break;
            }
        }
    }
    // Runs whatever the sockets reported: Step is not told about the wake-up, so the queue is
    // looked at each time.
    SendOutgoing();

    // The absolute difference also lets a pass run after the clock has jumped back by more than
    // the interval. With a pass at 12.0, a step at 12.3 skips it and one at 12.6 runs it.
    if (std::fabs(now - m_LastResendPass) > kClientResendEvery)
    {
        m_Net.ResendPending(now, m_Main);
        m_LastResendPass = now;
    }

    {
        // The braces end this lock early. The silence branch below locks the same mutex again, and
        // a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        if (m_Net.join_pending && !m_Net.join_answered && std::fabs(now - m_Net.join_time) > kClientJoinTimeout)
        {
            qzsysnet_message& timeout = *m_Scratch;
            timeout.Clear();
            // A time-out reaches the simulator as an ordinary refusal, so it needs no separate
            // path for a server that never answered.
            timeout.SetRefusal(qzstring("The server has not replied to my join request."));
            timeout.SetFromPlayer(0);
            timeout.receive_time = now;
            qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), timeout);
            // Ends the wait, so that the next step does not report the same time-out again.
            m_Net.join_pending = false;
            m_Net.join_answered = false;
        }
    }

    // Ids start at 1, so zero or less means not joined, and then neither silence nor clocks are
    // watched.
    const int32_t ownId = m_Net.own_player_id.load();
    if (ownId > 0)
    {
        const double silence = std::fabs(now - m_LastReceived);
        // For example, 7 s of silence sends an alive message below, while 10.5 s queues the
        // disconnect event and ends the loop.
        if (silence > kClientSilenceLimit)
        {
            qzsysdebug::Debug(true, "qzsysnet",
                              "client '%s':  server not alive, disconnecting. time_last_send=%.2f  "
                              "time_current=%.2f  time_last_server_alive=%.2f\n",
                              m_Name, m_Net.last_send_time, now, m_LastReceived);
            qzsysnet_message& event = *m_Scratch;
            event.Clear();
            event.SetType(qzsysnet_type::kDisconnectRequest);
            event.SetFromPlayer(ownId);
            event.receive_time = now;
            // Taken only after the log line and the event are finished, so other threads wait just
            // for the push.
            std::lock_guard<std::mutex> lock(m_Net.GetMutex());
            qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), event);
            // ClientLoop leaves its loop on this and still calls End, which says goodbye because
            // the own id is still set.
            return false;
        }
        if (silence > kClientAliveAfter)
        {
            SendSimple(uint8_t(qzsysnet_type::kAlive), 0, nullptr, 0);
        }
        // Builds its requests in m_Scratch, as does the alive message above, so nothing in that
        // buffer may be needed past this point.
        SendSyncRequests(now);
    }
    return true;
}

void qzsysnet_clientloop::End()
{
    const int32_t ownId = m_Net.own_player_id.load();
    // Refreshed once more, so the goodbye goes to the session address as it is now, not as the
    // last step saw it.
    TakeSessionSnapshot();
    // Without an address there is nowhere to send, and without an id the server has no player to
    // remove.
    if (m_SessionAddress != 0 && ownId > 0)
    {
        SendSimple(uint8_t(qzsysnet_type::kDisconnect), 0, nullptr, 0);
    }
    qzsysdebug::Debug(false, "qzsysnet", "player thread exit\n");
}

void qzsysnet_clientloop::ReadBroadcastSocket(double now)
{
    qzsysnet_message& message = *m_Received;
    // Reads one datagram at most; others wait for the next step, whose select reports the socket
    // as readable again.
    const int32_t size = m_Net.ReceiveMessage(m_Broadcast, message);
    if (size <= 0)
    {
        return;
    }
    if (message.GetType() == uint8_t(qzsysnet_type::kServerInformation))
    {
        // A LAN answer: the session is where it came from, whatever its record says.
        m_Net.OnServerInformation(message, m_Broadcast, now, false);
        return;
    }
    if (MayLog(kProblemBroadcast, now))
    {
        qzsysdebug::Debug(false, "qzsysnet", "client '%s':  received unknown broadcast message (size=%d)\n", m_Name,
                          size);
    }
}

bool qzsysnet_clientloop::FromExpectedSender(const qzsysnet_message& message)
{
    const uint8_t type = message.GetType();
    if (ClientSessionType(type))
    {
        // The test for zero refuses session types while no session is set, even if a source
        // happened to equal the empty address and port.
        return m_SessionAddress != 0 && message.source_address == m_SessionAddress &&
               message.source_port == m_SessionPort;
    }
    if (type == uint8_t(qzsysnet_type::kServerInformation) || type == uint8_t(qzsysnet_type::kServerBanner))
    {
        uint32_t centralAddress = 0;
        int32_t centralPort = 0;
        // When the central server cannot be determined, its records and banners are refused, not
        // accepted from just anyone.
        return qzsysnet_GetCentralServer(centralAddress, centralPort) && message.source_address == centralAddress &&
               message.source_port == centralPort;
    }
    // Pings come through from any source; Handle applies them only to found sessions with the same
    // address.
    return true;
}

void qzsysnet_clientloop::ReadMainSocket(double now)
{
    qzsysnet_message& message = *m_Received;
    const int32_t size = m_Net.ReceiveMessage(m_Main, message);
    if (size <= 0)
    {
        return;
    }
    const uint8_t type = message.GetType();
    // The checks run in a fixed order: sender, payload length, player id. Handle relies on them
    // and reads payloads without testing their length again.
    if (!FromExpectedSender(message))
    {
        if (MayLog(kProblemSender, now))
        {
            qzsysdebug::Debug(true, "qzsysnet", "client '%s':  message dropped: type %d not expected from (ip=%s:%d)\n",
                              m_Name, int32_t(type), qzsysnet_IpToText(message.source_address), message.source_port);
        }
        return;
    }
    // Done before the length and id checks, so even a malformed datagram from the session proves
    // that the server is alive.
    if (m_SessionAddress != 0 && message.source_address == m_SessionAddress && message.source_port == m_SessionPort)
    {
        m_LastReceived = now;
    }
    const uint32_t needed = ClientNeededPayload(type);
    // For example, a clock reply with 8 payload bytes is dropped here, because its float64 would
    // run past the end.
    if (message.GetPayloadLength() < needed)
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "client '%s':  message dropped: type %d needs %u payload bytes, got %u  (ip=%s:%d)\n", m_Name,
                          int32_t(type), needed, message.GetPayloadLength(), qzsysnet_IpToText(message.source_address),
                          message.source_port);
        return;
    }
    const int32_t from = message.GetFromPlayer();
    // The id may become this client's own id or be added to the player list, so values outside 1
    // to kMaxPlayers stop here.
    if (ClientNamesPlayer(type) && (from < 1 || from > int32_t(qzsysnet::kMaxPlayers)))
    {
        if (MayLog(kProblemPlayerId, now))
        {
            qzsysdebug::Debug(true, "qzsysnet",
                              "client '%s':  message dropped: type %d names player id %d  (ip=%s:%d)\n", m_Name,
                              int32_t(type), from, qzsysnet_IpToText(message.source_address), message.source_port);
        }
        return;
    }
    Handle(message, size, now);
}

void qzsysnet_clientloop::PushReceived(const qzsysnet_message& message)
{
    // Takes the mutex itself, so the caller must not hold it. Cases that change shared state along
    // with the event lock once and call PushReceivedEvent directly.
    std::lock_guard<std::mutex> lock(m_Net.GetMutex());
    qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), message);
}

void qzsysnet_clientloop::Handle(qzsysnet_message& message, int32_t size, double now)
{
    const uint8_t type = message.GetType();
    const int32_t from = message.GetFromPlayer();
    const char* appended = "";
    qzstring joined;
    // Cleared by the types that get no log line, mostly frequent traffic. The type is still
    // handled in full.
    bool written = true;
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kServerClosing:
        appended = "(server is closing down)";
        PushReceived(message);
        break;
    case qzsysnet_type::kServerInformation:
        // The last argument is true here and false for a LAN answer: this record comes from the
        // central server, so its source is not the session.
        m_Net.OnServerInformation(message, m_Main, now, true);
        written = false;
        break;
    case qzsysnet_type::kServerPing:
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // Goes through the whole list, as several sessions can share one address; the port is not
        // compared. A probe at 50.00 answered at 50.08 gives a latency of 0.08 s.
        for (qzsysnet_serverinfo& found : m_Net.GetFoundSessions())
        {
            if (found.address == message.source_address)
            {
                found.latency = now - found.probe_time;
            }
        }
        written = false;
        break;
    }
    case qzsysnet_type::kJoinAccepted:
    {
        m_Net.own_player_id = from;
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // Stops the join time-out in Step. Flag and event change under one lock, so another thread
        // holding the mutex sees both or neither.
        m_Net.join_answered = true;
        qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), message);
        break;
    }
    case qzsysnet_type::kJoinRefused:
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // A refusal is an answer too, so the time-out must not add a second one. The own id is
        // left as it was.
        m_Net.join_answered = true;
        qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), message);
        break;
    }
    case qzsysnet_type::kDisconnectRequest:
        appended = "(server wants me to disconnect)";
        PushReceived(message);
        break;
    case qzsysnet_type::kPlayerLeft:
    {
        m_Net.RemovePlayer(from);
        int32_t flag = 0;
        message.ReadInt32(0, flag);
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // A nonzero flag makes this client the master. It is set before the event is pushed and
        // under the same lock, so whoever takes the event finds the record up to date.
        if (flag != 0)
        {
            m_Net.own_record.master = 1;
        }
        qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), message);
        break;
    }
    case qzsysnet_type::kAliveReply:
        // Nothing left to do: the arrival itself has already reset the silence in ReadMainSocket.
        written = false;
        break;
    case qzsysnet_type::kJoin:
    {
        qzsysnet_playerinfo record;
        int32_t flag = 0;
        message.ReadPlayerInfo(0, record);
        message.ReadInt32(0, flag);
        if (m_Net.AddPlayer(from, message.source_address, message.source_port, record, flag != 0) < 0)
        {
            // The player was not added, so no event goes out. The general log line is still
            // written, with nothing appended.
            break;
        }
        PushReceived(message);
        joined.AppendChars(9, "(player '");
        joined.Append(qzsysnet_Printable(record.GetName()));
        joined.AppendChars(16, "' joined. id=");
        const std::string id = std::to_string(from) + ")";
        joined.AppendChars(id.size(), id.c_str());
        LogPlayerList();
        break;
    }
    case qzsysnet_type::kToPlayer:
        PushReceived(message);
        break;
    case qzsysnet_type::kBroadcast:
    case qzsysnet_type::kGameInfo:
        PushReceived(message);
        // Forwarded like a message to one player, but without a log line, since these can arrive
        // hundreds of times a second.
        written = false;
        break;
    case qzsysnet_type::kSynchRequest:
    {
        // Only listed players get an answer. The lock covers just the search and is released
        // before the reply is sent.
        bool listed = false;
        {
            std::lock_guard<std::mutex> lock(m_Net.GetMutex());
            for (const qzsysnet_player* player : m_Net.GetPlayers())
            {
                listed = listed || player->id == from;
            }
        }
        if (listed)
        {
            uint8_t payload[12];
            int32_t ring = 0;
            message.ReadInt32(0, ring);
            // The ring position goes back unchanged, so the asker can find the slot holding its
            // request time. Bytes 4 to 11 carry this client's own clock.
            qzsysnet_PutInt32(payload, ring);
            qzsysnet_PutFloat64(payload + 4, now);
            SendSimple(uint8_t(qzsysnet_type::kSynchReply), from, payload, sizeof(payload));
        }
        written = false;
        break;
    }
    case qzsysnet_type::kSynchReply:
        OnSyncReply(message, now);
        written = false;
        break;
    case qzsysnet_type::kServerBanner:
    {
        const uint32_t length = message.GetPayloadLength();
        // At most 511 characters, terminated or not: the text always ends inside its field.
        const qzstring banner =
            qzsysnet_GetText(message.GetPayload(), length < kClientBannerMax ? length : kClientBannerMax);
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        m_Net.server_info_text = banner;
        break;
    }
    default:
        // Unknown types change nothing and appear only in the log.
        break;
    }
    if (!written)
    {
        return;
    }
    if (!joined.IsEmpty())
    {
        qzsysdebug::Debug(false, "qzsysnet", "client '%s'  (t=%d)  (size=%d)  (ip=%s:%d)  %s\n", m_Name, int32_t(type),
                          size, qzsysnet_IpToText(message.source_address), message.source_port, joined);
        return;
    }
    qzsysdebug::Debug(false, "qzsysnet", "client '%s'  (t=%d)  (size=%d)  (ip=%s:%d)  %s\n", m_Name, int32_t(type),
                      size, qzsysnet_IpToText(message.source_address), message.source_port, appended);
}

void qzsysnet_clientloop::LogPlayerList()
{
    // Works on a copy, so the mutex is not held here while the lines are written.
    const qzlist<qzsysnet_player> players = m_Net.CopyPlayerList();
    if (players.IsEmpty())
    {
        return;
    }
    qzsysdebug::Debug(false, "qzsysnet", "client '%s':  playerlist:\n", m_Name);
    for (uint64_t i = 0; i < players.GetCount(); ++i)
    {
        qzsysdebug::Debug(false, "qzsysnet", "client '%s':    player %d of %d: id=%d  '%s'\n", m_Name, int32_t(i + 1),
                          int32_t(players.GetCount()), players[i].id, qzsysnet_Printable(players[i].record.GetName()));
    }
}

void qzsysnet_clientloop::SendSimple(uint8_t type, int32_t toPlayer, const uint8_t* payload, uint32_t length)
{
    // Overwrites m_Scratch, so payload must not point into that message.
    qzsysnet_message& message = *m_Scratch;
    message.Clear();
    message.SetTypeByte(type);
    message.SetFromPlayer(m_Net.own_player_id.load());
    message.SetToPlayer(toPlayer);
    // Callers without a payload pass null and 0, and the null pointer is then never used.
    if (length > 0)
    {
        message.AppendPayload(payload, length);
    }
    // The datagram goes to the session's address even when toPlayer names another player; the id
    // only travels in the message. The final false asks for no reliable delivery.
    m_Net.SendMessage(message, m_Main, m_SessionAddress, m_SessionPort, false);
}

void qzsysnet_clientloop::SendOutgoing()
{
    // Must be empty before the swap: whatever it holds moves into the shared queue and would be
    // sent again.
    m_Sending.Clear();
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // A swap keeps the lock short however many messages wait; the sending below then runs
        // without the mutex.
        m_Sending.Swap(m_Net.GetOutgoingQueue());
        if (m_Sending.GetCount() > 0)
        {
            // The session as it stands with the queue taken: a join queued since this step's snapshot goes to
            // the server it names, not to where the snapshot pointed (nowhere, before the first join).
            m_SessionAddress = m_Net.session_address;
            m_SessionPort = m_Net.session_port;
            m_Net.SetTrustedSource(m_SessionAddress, m_SessionPort);
        }
    }
    for (uint64_t i = 0; i < m_Sending.GetCount(); ++i)
    {
        qzsysnet_message& record = m_Sending[i];
        if (record.GetType() == uint8_t(qzsysnet_type::kLanDiscovery))
        {
            // Stamped when it was queued; it goes out as it stands, to the configured broadcast address.
            qzsysnet_SendDatagram(m_Broadcast, record);
        }
        else if (record.to_server != 0)
        {
            // The address is filled in at this point and not when the message was queued, so it
            // follows the session in force now.
            m_Net.SendMessage(record, m_Main, m_SessionAddress, m_SessionPort, record.reliable_request != 0);
        }
        else
        {
            m_Net.SendMessage(record, m_Main, record.destination_address, record.destination_port,
                              record.reliable_request != 0);
        }
    }
    // Leaves an empty queue for the next swap.
    m_Sending.Clear();
}

void qzsysnet_clientloop::SendSyncRequests(double now)
{
    struct Request
    {
        int32_t id;
        int32_t ring;
    };

    // One entry for each possible player. The count test in the loop below keeps writes inside the
    // array.
    Request requests[qzsysnet::kMaxPlayers];
    uint32_t count = 0;
    {
        // The sample fields are copied with the list by other threads, so they change under the mutex.
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (qzsysnet_player* player : m_Net.GetPlayers())
        {
            if (std::fabs(now - player->last_sync_request) < kClientSyncEvery || count >= qzsysnet::kMaxPlayers)
            {
                // A player skipped for lack of room keeps its old request time, so it is due again
                // in the next step.
                continue;
            }
            player->last_sync_request = now;
            // The slot is marked as waiting before the request goes out. Reusing a slot that held
            // a finished sample takes that sample out of the averages until the new reply arrives.
            const int32_t ring = player->ring_position;
            player->request_time[ring] = now;
            player->sample_state[ring] = 1;
            // Wraps to 0 after the last slot, so each player keeps at most its latest kSyncSlots
            // samples.
            player->ring_position = ring + 1 < int32_t(qzsysnet_player::kSyncSlots) ? ring + 1 : 0;
            requests[count++] = {player->id, ring};
        }
    }
    // Sent after the lock is released, from the copied ids and slots, so other threads do not wait
    // for the sends.
    for (uint32_t i = 0; i < count; ++i)
    {
        const Request& request = requests[i];
        uint8_t payload[12];
        qzsysnet_PutInt32(payload, request.ring);
        qzsysnet_PutFloat64(payload + 4, now);
        SendSimple(uint8_t(qzsysnet_type::kSynchRequest), request.id, payload, sizeof(payload));
    }
}

void qzsysnet_clientloop::OnSyncReply(const qzsysnet_message& message, double now)
{
    int32_t ring = -1;
    double remote = 0.0;
    message.ReadInt32(0, ring);
    message.ReadFloat64(4, remote);
    // The position comes from the network and indexes the sample arrays below, so it is checked
    // first.
    if (ring < 0 || ring >= int32_t(qzsysnet_player::kSyncSlots))
    {
        return;
    }
    const int32_t from = message.GetFromPlayer();
    std::lock_guard<std::mutex> lock(m_Net.GetMutex());
    qzsysnet_player* player = nullptr;
    for (qzsysnet_player* listed : m_Net.GetPlayers())
    {
        if (listed->id == from)
        {
            player = listed;
        }
    }
    if (player == nullptr)
    {
        // The player may have left between the request and this reply.
        return;
    }
    // Only a slot still waiting takes a reply. A duplicate finds state 2 and cannot replace the
    // first arrival time, which would lengthen the round trip.
    if (player->sample_state[ring] == 1)
    {
        player->reply_time[ring] = now;
        player->remote_time[ring] = remote;
        player->sample_state[ring] = 2;
    }
    int32_t count = 0;
    double roundTrips = 0.0;
    double offsets = 0.0;
    for (uint32_t i = 0; i < qzsysnet_player::kSyncSlots; ++i)
    {
        if (player->sample_state[i] != 2)
        {
            continue;
        }
        const double roundTrip = player->reply_time[i] - player->request_time[i];
        // The on-wire offset: the remote clock against the middle of the round trip.
        offsets += player->remote_time[i] - (player->request_time[i] + roundTrip / 2.0);
        roundTrips += roundTrip;
        ++count;
    }
    // Guards the divisions below when no slot holds a finished sample.
    if (count == 0)
    {
        return;
    }
    player->mean_round_trip = roundTrips / count;
    player->mean_clock_offset = offsets / count;
    // The received message lives in the other buffer, so its source address can still be read
    // after this one is cleared.
    qzsysnet_message& event = *m_Scratch;
    event.Clear();
    event.SetType(qzsysnet_type::kSynchReply);
    event.SetFromPlayer(from);
    // The simulator gets the two averages in place of the raw reply: the round trip in bytes 0 to
    // 7 and the clock offset in bytes 8 to 15.
    uint8_t payload[16];
    qzsysnet_PutFloat64(payload, player->mean_round_trip);
    qzsysnet_PutFloat64(payload + 8, player->mean_clock_offset);
    event.AppendPayload(payload, sizeof(payload));
    event.receive_time = now;
    event.source_address = message.source_address;
    event.source_port = message.source_port;
    qzsysnet::PushReceivedEvent(m_Net.GetEventQueue(), event);
}

int32_t qzsysnet::ClientLoop(const std::atomic<bool>& stop)
{
    qzsysnet_udpsocket mainSocket;
    qzsysnet_udpsocket broadcastSocket;
    // Any free port on any address: servers answer to where the datagrams came from.
    const bool mainOpen = mainSocket.Open(0, 0, false);
    const bool broadcastOpen = broadcastSocket.Open(0, 0, true);
    if (!mainOpen || !broadcastOpen)
    {
        // Returned before the loop object exists, so no session state has been touched. A loop
        // that did run returns 1, also when it ended through server silence.
        return -1;
    }
    qzsysnet_AskShortTimeSlices();
    // Declared after the sockets and therefore destroyed before them, as it holds references to
    // both.
    qzsysnet_clientloop loop(*this, mainSocket, broadcastSocket);
    loop.Begin();
    double lastSelectLog = -1e10;
    while (!stop.load())
    {
        const int mainFd = mainSocket.GetDescriptor();
        const int broadcastFd = broadcastSocket.GetDescriptor();
        const int wakeupFd = GetWakeupDescriptor();
        // Built anew each time round, because select overwrites the set with the descriptors that
        // are ready.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(mainFd, &readable);
        FD_SET(broadcastFd, &readable);
        int highest = mainFd > broadcastFd ? mainFd : broadcastFd;
        if (wakeupFd >= 0)
        {
            // A message queued by the simulator wakes the loop: it goes out now, not at the next time-out.
            FD_SET(wakeupFd, &readable);
            highest = wakeupFd > highest ? wakeupFd : highest;
        }
        // 10000 microseconds, or 10 ms: the longest wait before Step runs its resends and
        // time-outs on a quiet network. Also set anew, since select may change it.
        timeval wait{0, 10000};
        const int result = ::select(highest + 1, &readable, nullptr, nullptr, &wait);
        // Stop may have been set during the wait; End still runs after the break.
        if (stop.load())
        {
            break;
        }
        // Both stay false after a time-out or a failed select, whose set says nothing reliable.
        // Step still runs, for its sends and timers.
        bool mainReady = false;
        bool broadcastReady = false;
        if (result < 0)
        {
            const double now = Now();
            // Once a second at most, and a pause, so that a failing select neither floods the log nor spins.
            if (std::fabs(now - lastSelectLog) >= 1.0)
            {
                lastSelectLog = now;
                qzsysdebug::Debug(true, "qzsysnet", "client '%s':  socket error=%d\n", loop.GetName(),
                                  qzsysnet_udpsocket::MapErrno(errno));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        else if (result > 0)
        {
            mainReady = FD_ISSET(mainFd, &readable) != 0;
            broadcastReady = FD_ISSET(broadcastFd, &readable) != 0;
            if (wakeupFd >= 0 && FD_ISSET(wakeupFd, &readable) != 0)
            {
                // Cleared before Step takes the queue. A message queued after this wakes the next
                // select; clearing afterwards could swallow that wake-up and leave the message
                // until the time-out.
                ClearWakeup();
            }
        }
        if (!loop.Step(mainReady, broadcastReady))
        {
            break;
        }
    }
    // Reached from each way out of the loop, so a joined client says goodbye after a stop request
    // as well as after server silence.
    loop.End();
    return 1;
}
