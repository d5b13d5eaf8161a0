// The session server thread of qzsysnet: start, relay, time-outs, registration and shutdown.
#include "net/qzsysnet_server.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcserver.h"

#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace
{
constexpr double kServerResendEvery = 0.5;    // s between resend passes
constexpr double kServerRegisterEvery = 5.0;  // s between registrations with the central server
constexpr double kServerPlayerTimeout = 10.0; // s of silence before a player is dropped

// Compares the wire forms instead of the structs: padding inside a struct has no defined value,
// while Write gives each of the 368 bytes one.
bool ServerSameRecord(const qzsysnet_playerinfo& a, const qzsysnet_playerinfo& b)
{
    uint8_t left[qzsysnet_playerinfo::kBytes];
    uint8_t right[qzsysnet_playerinfo::kBytes];
    a.Write(left);
    b.Write(right);
    return std::memcmp(left, right, sizeof(left)) == 0;
}

// Tells Dispatch which unhandled types to drop silently: a type from 1 to 20 without a case there
// gets no log line, any other number does.
bool ServerKnownType(uint8_t type)
{
    return type >= 1 && type <= 20;
}
} // namespace

// Both messages are allocated once and reused. Step receives into m_Received; Relay, Forward,
// SendEmpty and Register each overwrite m_Scratch, so nothing in it may be expected to outlast the
// next of these calls.
qzsysnet_serverloop::qzsysnet_serverloop(qzsysnet& net, qzsysnet_socket* socket)
    : m_Net(net)
    , m_Socket(socket)
    , m_Received(std::make_unique<qzsysnet_message>())
    , m_Scratch(std::make_unique<qzsysnet_message>())
{
}

// The callback set in Begin holds a pointer to this object, so it has to be taken back before the
// object goes.
qzsysnet_serverloop::~qzsysnet_serverloop()
{
    m_Net.SetAdmission(nullptr);
}

// Sorts a message by its type first and by its sender second. The types let through as newcomers
// are those Dispatch handles before it calls TouchSender; a type added there for unlisted senders
// needs a case here too, or it is refused before it arrives.
qzsysnet::Sender qzsysnet_serverloop::AdmitSender(const qzsysnet_message& message)
{
    switch (qzsysnet_type(message.GetType()))
    {
    case qzsysnet_type::kJoin:
    case qzsysnet_type::kLanDiscovery:
    case qzsysnet_type::kServerPing:
        return qzsysnet::Sender::kNewcomer;
    case qzsysnet_type::kServerInformation:
    case qzsysnet_type::kInternetDiscovery:
        if (m_Net.is_central_server)
        {
            return qzsysnet::Sender::kNewcomer;
        }
        // On a server that is not the central one these two types get no exception and need a
        // listed sender like the rest.
        break;
    default:
        break;
    }
    const int32_t id = message.GetFromPlayer();
    {
        // This takes the players' mutex, which is not recursive: a thread that already holds it
        // must not end up here.
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            if (player->id == id && player->address == message.source_address && player->port == message.source_port)
            {
                return qzsysnet::Sender::kMember;
            }
        }
    }
    LogStranger(message, m_Net.Now());
    return qzsysnet::Sender::kRefused;
}

// AdmitSender and Dispatch share this one limit, whatever the address. After a line at 5.0 s, a
// stranger at 5.4 s is passed over and one at 6.1 s is logged. The absolute difference also lets a
// line through when the clock has gone back by a second or more.
void qzsysnet_serverloop::LogStranger(const qzsysnet_message& message, double now)
{
    // A stranger's flood must not flood the log: one line a second.
    if (std::fabs(now - m_LastUnlistedLog) < 1.0)
    {
        return;
    }
    m_LastUnlistedLog = now;
    const int32_t senderId = message.GetFromPlayer();
    qzsysdebug::Debug(true, "qzsysnet",
                      "server:  sending player is no longer in list (cmd=%d) (senderid=%d) "
                      "(client_id=%d) (ip=%s:%d)\n",
                      int32_t(message.GetType()), senderId, senderId, qzsysnet_IpToText(message.source_address),
                      message.source_port);
}

// Prepares the loop and has to run before the first Step. It fills the record that Register sends;
// Register later refreshes only the player count and the master's game info, so the name, address,
// port, player limit and voice flag stay as they are read here.
void qzsysnet_serverloop::Begin()
{
    m_Net.is_server = true;
    // Only the session's players may hold the receive pool: anyone else's message is dropped before a record or
    // a key is kept for it, joins and searches under a small quota of their own.
    m_Net.SetAdmission([this](const qzsysnet_message& message) { return AdmitSender(message); });
    std::lock_guard<std::mutex> lock(m_Net.GetMutex());
    m_OwnRecord = qzsysnet_serverinfo();
    m_OwnRecord.player_count = int32_t(m_Net.GetPlayers().GetCount());
    m_OwnRecord.max_players = m_Net.max_players;
    m_OwnRecord.address = m_Net.session_address;
    m_OwnRecord.port = m_Net.session_port;
    m_OwnRecord.SetName(m_Net.session_name);
    // The record goes to anyone who searches: it tells whether a password is asked, never the password.
    m_OwnRecord.SetPassword(m_Net.session_password.IsEmpty() ? qzstring() : qzstring("*"));
    m_OwnRecord.voice = m_Net.voice ? 1 : 0;
    m_OwnRecord.master = m_Net.master_game_info;
}

// One round of the loop: receive, resend, register or check the central list, and time out at most
// one player. The time is read once, so every message of a round counts as heard at the same
// moment. Without a socket the receive and resend parts are skipped and the rest still runs.
void qzsysnet_serverloop::Step(bool readable)
{
    const double now = m_Net.Now();
    if (readable && m_Socket != nullptr)
    {
        // Everything waiting, up to a bound, before the time-keeping below and the next wait: a wait, a clock
        // read and the player list's lock per datagram made a loaded machine's server fall behind its players.
        qzsysnet_message& message = *m_Received;
        // The bound matters under a steady flood: without it the loop might never get to the
        // resends and time-outs below.
        for (uint32_t i = 0; i < kReceivesPerStep; ++i)
        {
            const int32_t size = m_Net.ReceiveMessage(*m_Socket, message);
            if (size > 0)
            {
                Dispatch(message, size, now);
            }
            else if (m_Net.ReceiveFoundNothing())
            {
                break;
            }
        }
    }
    // The absolute difference keeps the passes going when the clock jumps back. With the last pass
    // at 100.0 s and the clock now at 40.0 s the distance is 60, so a pass runs at once; a plain
    // subtraction would give -60 and hold them up until 100.5 s.
    if (m_Socket != nullptr && std::fabs(now - m_LastResendPass) > kServerResendEvery)
    {
        m_Net.ResendPending(now, *m_Socket);
        m_LastResendPass = now;
    }
    if (m_Net.is_central_server)
    {
        CheckCentralList(now);
    }
    else
    {
        Register(now);
    }
    TimeOutOnePlayer(now);
}

// Tells every listed player that the server closes. The addresses are copied under the lock and
// the sends come after it, so the mutex is not held during socket work. The notices go out
// unreliably, and no Step follows that could resend one.
void qzsysnet_serverloop::End()
{
    qzlist<Target> targets;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            targets.PushBack({player->id, player->address, player->port});
        }
    }
    for (const Target& target : targets)
    {
        SendEmpty(uint8_t(qzsysnet_type::kServerClosing), 0, target.address, target.port);
    }
}

// Looks the sender up and refreshes last_heard, which TimeOutOnePlayer measures against. The name
// and the master flag are copied out because the player pointer may be used only under the lock.
// When nobody matches, the result is false and both outputs keep their old values.
bool qzsysnet_serverloop::TouchSender(const qzsysnet_message& message, double now, qzstring& name, bool& master)
{
    const int32_t id = message.GetFromPlayer();
    std::lock_guard<std::mutex> lock(m_Net.GetMutex());
    for (qzsysnet_player* player : m_Net.GetPlayers())
    {
        // The port too: anyone else behind the same address must not speak for the player.
        if (player->id == id && player->address == message.source_address && player->port == message.source_port)
        {
            player->last_heard = now;
            name = player->record.GetName();
            master = player->IsMaster();
            return true;
        }
    }
    return false;
}

// Works in two stages. The first switch takes the types that need no listed sender, and those
// cases return. Whatever breaks out of it must pass TouchSender, so any message that gets that
// far, even one of an unknown type, counts as a sign of life from its player.
void qzsysnet_serverloop::Dispatch(qzsysnet_message& message, int32_t size, double now)
{
    const uint8_t type = message.GetType();
    const int32_t senderId = message.GetFromPlayer();
    const bool central = m_Net.is_central_server;
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kJoin:
        OnJoin(message, size, now);
        return;
    case qzsysnet_type::kLanDiscovery:
        // A search past its source's limit goes without answer and without a line.
        if (OnLanDiscovery(message, now))
        {
            qzsysdebug::Debug(false, "qzsysnet", "server:  (recv=%d) (id=%d) (server lan discovery from ip %s:%d)\n",
                              size, senderId, qzsysnet_IpToText(message.source_address), message.source_port);
        }
        return;
    case qzsysnet_type::kServerPing:
        // Returns before TouchSender, so a ping gets no answer here and does not keep a player
        // from timing out.
        return;
    case qzsysnet_type::kServerInformation:
    case qzsysnet_type::kInternetDiscovery:
        if (central)
        {
            OnCentralMessage(message, now);
            return;
        }
        break;
    default:
        break;
    }

    qzstring name;
    bool master = false;
    if (!TouchSender(message, now, name, master))
    {
        LogStranger(message, now);
        return;
    }
    switch (qzsysnet_type(type))
    {
    case qzsysnet_type::kBroadcast:
        Relay(message);
        break;
    case qzsysnet_type::kGameInfo:
        OnGameInfo(message, master);
        break;
    case qzsysnet_type::kAlive:
        // TouchSender has already refreshed the player's time, so the reply is all that is left to
        // do. It goes to the message's source, which has just been matched with the player's
        // address and port.
        SendEmpty(uint8_t(qzsysnet_type::kAliveReply), 0, message.source_address, message.source_port);
        break;
    case qzsysnet_type::kToPlayer:
        Forward(message);
        qzsysdebug::Debug(false, "qzsysnet", "server:  (recv=%d) (id=%d) (toplayer from %s to %d)\n", size, senderId,
                          qzsysnet_Printable(name), int32_t(message.GetToPlayer()));
        break;
    case qzsysnet_type::kSynchRequest:
    case qzsysnet_type::kSynchReply:
        Forward(message);
        break;
    case qzsysnet_type::kDisconnect:
    {
        qzsysnet_socket* socket = m_Socket;
        // A player who leaves and one who times out take the same path: ElectMaster gets the
        // player's id and sends its notices through the callback, which supplies the socket.
        m_Net.ElectMaster(senderId,
                          [this, socket](qzsysnet_message& notice, uint32_t address, int32_t port, bool reliable)
                          { m_Net.SendMessage(notice, *socket, address, port, reliable); });
        qzsysdebug::Debug(false, "qzsysnet", "server:  (recv=%d) (id=%d) (disconnect %s)\n", size, senderId,
                          qzsysnet_Printable(name));
        break;
    }
    default:
        if (!ServerKnownType(type))
        {
            qzsysdebug::Debug(false, "qzsysnet", "server:  (recv=%d) (id=%d) (unknown %d)\n", size, senderId,
                              int32_t(type));
        }
        break;
    }
}

// Counts the messages in the send slots in use that carry this player's id and one of the two
// types Relay is called for. Relay needs the figure before it claims more slots.
uint32_t qzsysnet_serverloop::CountRelayedCopies(int32_t fromPlayer)
{
    uint32_t count = 0;
    for (const qzsysnet_message* kept : m_Net.GetSendSlots().GetInUse())
    {
        const uint8_t type = kept->GetType();
        if (kept->GetFromPlayer() == fromPlayer &&
            (type == uint8_t(qzsysnet_type::kBroadcast) || type == uint8_t(qzsysnet_type::kGameInfo)))
        {
            ++count;
        }
    }
    return count;
}

// Sends a message on to every listed player except the one whose id it carries. The receivers are
// copied under the lock and served after it. It uses m_Socket unchecked, as Forward does: Step
// calls Dispatch only when there is a socket.
void qzsysnet_serverloop::Relay(const qzsysnet_message& message)
{
    const int32_t senderId = message.GetFromPlayer();
    // A fixed list: a relay allocates nothing.
    Target targets[qzsysnet::kMaxPlayers];
    uint32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            // The test on count keeps the writes inside the array, whatever the length of the
            // player list.
            if (player->id != senderId && count < qzsysnet::kMaxPlayers)
            {
                targets[count++] = {player->id, player->address, player->port};
            }
        }
    }
    bool reliable = message.GetReliable() == 1;
    // One player's reliable broadcasts must leave send slots for everyone else: past its share they go unreliably.
    if (reliable && CountRelayedCopies(senderId) + count > kMaxRelayedPerPlayer)
    {
        reliable = false;
    }
    // Compressed once for the first player, then only stamped anew for each further one. The copy takes the
    // header and the message's own bytes; the rest of the record is never read.
    qzsysnet_message& copy = *m_Scratch;
    message.CopyTo(copy);
    if (!reliable)
    {
        // A model state: every copy in one batch, so that the socket may send them in one system call.
        qzsysnet::Destination destinations[qzsysnet::kMaxPlayers];
        for (uint32_t i = 0; i < count; ++i)
        {
            destinations[i] = {targets[i].address, targets[i].port};
        }
        m_Net.SendToEach(copy, *m_Socket, destinations, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // The order matters: SendStampedTo builds on what the first SendMessage left in the copy,
        // so the copy must not be cleared or refilled between the sends.
        if (i == 0)
        {
            m_Net.SendMessage(copy, *m_Socket, targets[i].address, targets[i].port, reliable);
        }
        else
        {
            m_Net.SendStampedTo(copy, *m_Socket, targets[i].address, targets[i].port, reliable);
        }
    }
}

// Passes a message on to the one player named in its header, unreliably. If that player is not
// listed, the message is dropped without a line.
void qzsysnet_serverloop::Forward(const qzsysnet_message& message)
{
    const int32_t targetId = message.GetToPlayer();
    // Id 0 means that nobody was found, here and in TimeOutOnePlayer, so both rely on listed
    // players having other ids.
    Target target{0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            if (player->id == targetId)
            {
                target = {player->id, player->address, player->port};
            }
        }
    }
    if (target.id == 0)
    {
        return;
    }
    qzsysnet_message& copy = *m_Scratch;
    copy.Clear();
    message.CopyTo(copy);
    m_Net.SendMessage(copy, *m_Socket, target.address, target.port, false);
}

// Stores a player's game info in the list, for the master also as the session's, and relays the
// corrected record. The senderIsMaster flag comes from the server's own list through TouchSender,
// not from the message. A payload too short for a record changes nothing and is not passed on.
void qzsysnet_serverloop::OnGameInfo(qzsysnet_message& message, bool senderIsMaster)
{
    qzsysnet_playerinfo record;
    if (!message.ReadPlayerInfo(0, record))
    {
        qzsysdebug::Debug(true, "qzsysnet", "server:  gameinfo too short (%u bytes)  (ip=%s:%d)\n",
                          message.GetPayloadLength(), qzsysnet_IpToText(message.source_address), message.source_port);
        return;
    }
    // Only the session's master speaks for the session: anyone else's claim to the flag is cleared before the
    // record is kept or passed on. A password has no business in game info, which goes to everyone.
    record.master = senderIsMaster ? 1 : 0;
    std::memset(record.password, 0, sizeof(record.password));
    const int32_t senderId = message.GetFromPlayer();
    bool renameRefused = false;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        // Names are unique in a session, as the join checks them: a new name that another player has is not
        // taken, the player keeps its own.
        const qzsysnet_player* sender = nullptr;
        // One pass finds both the sender and a clash of names. The sender's own entry is left out
        // of the comparison, so sending an unchanged name again is no clash.
        bool taken = false;
        const qzstring wanted = record.GetName();
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            const bool self = player->id == senderId && player->address == message.source_address &&
                              player->port == message.source_port;
            sender = self ? player : sender;
            taken = taken || (!self && player->record.GetName() == wanted);
        }
        // If player 3, listed as Red, sends the name Blue while player 5 has it, the bytes of Red
        // go back into the record and the rest of the update still counts. The check and the store
        // below share one lock, so the list cannot change between them.
        if (sender != nullptr && taken)
        {
            std::memcpy(record.name, sender->record.name, sizeof(record.name));
            renameRefused = true;
        }
        for (qzsysnet_player* player : m_Net.GetPlayers())
        {
            if (player->id == senderId && player->address == message.source_address &&
                player->port == message.source_port)
            {
                player->record = record;
            }
        }
        if (senderIsMaster)
        {
            // Register compares this record with the one it last sent, so a change here makes it
            // register in its next call instead of waiting out the interval.
            m_Net.master_game_info = record;
        }
    }
    // Puts the corrected record over the payload before Relay copies it. Without this the others
    // would get the sender's own master flag, password bytes and refused name.
    record.Write(message.GetPayload());
    if (renameRefused)
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "server:  WARNING:  game info of player %d names another player: its name is kept "
                          "(ip=%s:%d)\n",
                          senderId, qzsysnet_IpToText(message.source_address), message.source_port);
    }
    if (senderIsMaster)
    {
        qzsysdebug::Debug(false, "qzsysnet", "server:  updating mastergameinfo=(scenery=%s)  (timeofday=%f)\n",
                          qzsysnet_Printable(
                              qzsysnet_GetText(record.conditions.scenery_name, sizeof(record.conditions.scenery_name))),
                          double(record.conditions.time_of_day));
    }
    Relay(message);
}

// Sends a message that is only a header, unreliably. For a disconnect request fromPlayer holds the
// id of the player who is being dropped; the other calls here pass 0. Without a socket it does
// nothing, so End and TimeOutOnePlayer need no check of their own.
void qzsysnet_serverloop::SendEmpty(uint8_t type, int32_t fromPlayer, uint32_t address, int32_t port)
{
    if (m_Socket == nullptr)
    {
        return;
    }
    qzsysnet_message& message = *m_Scratch;
    message.Clear();
    message.SetTypeByte(type);
    message.SetFromPlayer(fromPlayer);
    m_Net.SendMessage(message, *m_Socket, address, port, false);
}

// Reports the session to the central server when the master's game info has changed or the
// interval has passed. With an unchanged record last sent at 20.0 s, a call at 25.0 s still
// returns and one at 25.1 s sends. A new player count alone does not hurry it, as only the
// master's record is compared.
void qzsysnet_serverloop::Register(double now)
{
    qzsysnet_playerinfo master;
    int32_t players = 0;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        master = m_Net.master_game_info;
        players = int32_t(m_Net.GetPlayers().GetCount());
    }
    if (ServerSameRecord(master, m_LastRegistered) && std::fabs(now - m_LastRegistration) <= kServerRegisterEvery)
    {
        return;
    }
    // Noted before it is known whether anything can be sent: with no socket or no central server,
    // an unchanged record is then tried again after the interval, not in every step. The own
    // record below is brought up to date in either case.
    m_LastRegistration = now;
    m_LastRegistered = master;
    m_OwnRecord.player_count = players;
    m_OwnRecord.master = master;
    uint32_t address = 0;
    int32_t port = 0;
    if (m_Socket == nullptr || !qzsysnet_GetCentralServer(address, port))
    {
        return;
    }
    qzsysnet_message& message = *m_Scratch;
    message.Clear();
    message.SetType(qzsysnet_type::kServerInformation);
    uint8_t record[qzsysnet_serverinfo::kBytes];
    m_OwnRecord.Write(record);
    message.AppendPayload(record, sizeof(record));
    m_Net.SendMessage(message, *m_Socket, address, port, false);
}

// Drops the first player found silent for too long and leaves any others to later steps. Someone
// last heard at 100.0 s is still in at 110.0 s and out at 110.1 s. What the log and the sends need
// is copied, because both come after the lock is released.
void qzsysnet_serverloop::TimeOutOnePlayer(double now)
{
    Target target{0, 0, 0};
    qzstring name;
    double lastHeard = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        for (const qzsysnet_player* player : m_Net.GetPlayers())
        {
            if (std::fabs(now - player->last_heard) > kServerPlayerTimeout)
            {
                target = {player->id, player->address, player->port};
                name = player->record.GetName();
                lastHeard = player->last_heard;
                break;
            }
        }
    }
    if (target.id == 0)
    {
        return;
    }
    qzsysdebug::Debug(true, "qzsysnet", "server:  player timeout (%d,'%s) =  last_active=%.2fs  time_current=%.2fs\n",
                      target.id, qzsysnet_Printable(name), lastHeard, now);
    SendEmpty(uint8_t(qzsysnet_type::kDisconnectRequest), target.id, target.address, target.port);
    qzsysnet_socket* socket = m_Socket;
    m_Net.ElectMaster(target.id,
                      [this, socket](qzsysnet_message& notice, uint32_t address, int32_t port, bool reliable)
                      {
                          // Step calls this without a socket too, so the callback has to check,
                          // unlike the one in Dispatch, which runs only when there is a socket.
                          if (socket != nullptr)
                          {
                              m_Net.SendMessage(notice, *socket, address, port, reliable);
                          }
                      });
}

// The body of the server thread: Begin once, then a wait and a Step in turn until stop is set,
// then End. The wait lasts a second at most, so a quiet session still gets its resends,
// registrations and time-outs, and a stop is noticed within about that time.
int32_t qzsysnet::ServerLoop(const std::atomic<bool>& stop)
{
    // The socket StartServer bound, else one bound here: any local address at the game port. Never shared with
    // another program (no SO_REUSEADDR): a second server on the port would take the session's traffic.
    std::unique_ptr<qzsysnet_udpsocket> socket = std::move(m_ServerSocket);
    if (socket == nullptr)
    {
        socket = std::make_unique<qzsysnet_udpsocket>();
        if (!socket->Open(0, session_port, false))
        {
            socket.reset();
        }
    }
    qzsysnet_AskShortTimeSlices();
    // Declared after the socket and so destroyed before it, which keeps the loop's plain pointer
    // to the socket valid for as long as the loop exists.
    qzsysnet_serverloop loop(*this, socket.get());
    loop.Begin();
    // Far enough in the past for the first error to be logged at once.
    double lastErrorLog = -1e10;
    while (!stop.load())
    {
        bool readable = false;
        if (socket == nullptr)
        {
            // Nothing to wait on: a pause instead of a spin, and the error once a second.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // The stop may have come during the pause; without this test one more Step would run
            // before the loop ends.
            if (stop.load())
            {
                break;
            }
            const double now = Now();
            if (std::fabs(now - lastErrorLog) >= 1.0)
            {
                lastErrorLog = now;
                qzsysdebug::Debug(true, "qzsysnet", "server '%s':  err=%d  socket=%d\n", own_record.GetName(), 10038,
                                  0);
            }
        }
        else
        {
            const int descriptor = socket->GetDescriptor();
            // The set and the timeout are built anew for each wait because select changes the set
            // and, on Linux, the timeout too.
            fd_set readableSet;
            FD_ZERO(&readableSet);
            FD_SET(descriptor, &readableSet);
            timeval wait{1, 0};
            const int result = ::select(descriptor + 1, &readableSet, nullptr, nullptr, &wait);
            if (stop.load())
            {
                break;
            }
            if (result < 0)
            {
                const double now = Now();
                if (std::fabs(now - lastErrorLog) >= 1.0)
                {
                    lastErrorLog = now;
                    qzsysdebug::Debug(true, "qzsysnet", "server '%s':  err=%d  socket=%d\n", own_record.GetName(),
                                      qzsysnet_udpsocket::MapErrno(errno), descriptor);
                }
                // A failing select returns at once, so without this pause a lasting error would
                // keep the thread spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // A result of 0 is a wait that ran out: Step then skips receiving and does only its
            // time-keeping.
            readable = result > 0;
        }
        loop.Step(readable);
    }
    // The socket is still open here, which the closing notices need.
    loop.End();
    return 1;
}

bool qzsysnet::StartVoiceServer(int32_t port, const qzstring& address, qzstring& keyPair)
{
    // Only a result of 1 counts as started; StartServer treats anything else as a session without
    // voice chat.
    return qzsysnet_vcserver::Start(*this, address, port, keyPair) == 1;
}

// Binds the port, fills in the session's settings and starts the thread, in that order. The errors
// that make it return -1 are all found before a new thread is created. After that it returns 0,
// even when voice chat could not be started.
int32_t qzsysnet::StartServer(const qzstring& sessionName, int32_t gamePort, int32_t playersAsked, bool withVoice,
                              int32_t voicePort, bool central, const qzstring& centralHost, int32_t centralPort,
                              const qzstring& password, qzstring& voiceKeyPair, qzstring& errorText)
{
    // A finished thread stays joinable until it is joined, so a stopped server must be joined
    // before it can start again. Assigning over a joinable std::thread would end the whole
    // program.
    if (m_Thread.thread.joinable())
    {
        // One loop an object: a second start would replace a running thread.
        errorText = qzstring("The server is already running.");
        qzsysdebug::Debug(true, "qzsysnet", "server:  server is already running\n");
        return -1;
    }
    if (qzsysnet_Startup(centralHost, errorText, centralPort) < 0)
    {
        return -1;
    }
    char host[256] = {};
    // One byte is held back so that the zero at the end survives: gethostname need not terminate a
    // name it had to cut. If this or the lookup fails, session_address keeps its value and the
    // start goes on.
    if (::gethostname(host, sizeof(host) - 1) != 0)
    {
        qzsysnet_ReportSocketError(qzsysnet_udpsocket::MapErrno(errno), "gethostname");
    }
    else
    {
        uint32_t address = 0;
        if (qzsysnet_ResolveHost(host, address))
        {
            session_address = address;
        }
    }
    // Bound here, before the thread: a port in use is the start's error, not a silent server.
    auto socket = std::make_unique<qzsysnet_udpsocket>();
    // When the bind fails, the session's port, name, password and limits are still untouched; of
    // the session's fields here, only session_address may have changed.
    if (!socket->Open(0, gamePort, false))
    {
        const int32_t code = socket->GetLastError();
        const std::string text =
            code == 10048
                ? "Port " + std::to_string(gamePort) +
                      " is already in use: another server or program has it. Choose another port."
                : "Cannot use port " + std::to_string(gamePort) + " (socket error " + std::to_string(code) + ").";
        errorText = qzstring::ConstructFromChars(text.size(), text.c_str());
        qzsysdebug::Debug(true, "qzsysnet", "server:  %s\n", errorText);
        return -1;
    }
    // ServerLoop takes this socket over as its first act and binds one itself only if there is
    // none, so it has to be in place before the thread starts.
    m_ServerSocket = std::move(socket);
    session_port = gamePort;
    // The result lies between 2 and 15: 0 or 1 becomes 2, 8 stays 8, and 16 or more becomes 15.
    max_players = playersAsked <= 1 ? 2 : (playersAsked < 16 ? playersAsked : 15);
    own_name = qzstring("server");
    is_central_server = central;
    session_name = sessionName;
    session_password = password;
    voice = withVoice;
    // Cleared before the thread exists: a flag left set by an earlier stop would end the new loop
    // at its first test.
    m_Thread.stop = false;
    // Creating the thread makes everything written above visible to it. A setting the loop reads
    // without a lock must therefore be assigned before this line.
    m_Thread.thread = std::thread([this] { ServerLoop(m_Thread.stop); });
    if (central)
    {
        qzsysdebug::Debug(false, "qzsysnet", "central server is running (ip=%s)  (port=%d)  (sessionname='%s')\n",
                          qzsysnet_IpToText(session_address), gamePort, qzsysnet_Printable(sessionName));
    }
    else
    {
        qzsysdebug::Debug(false, "qzsysnet", "server is running (ip=%s  port=%d  sessionname='%s')\n",
                          qzsysnet_IpToText(session_address), gamePort, qzsysnet_Printable(sessionName));
    }
    // The session thread is already running by now, so a failure here is only logged and the game
    // goes on.
    if (withVoice && !StartVoiceServer(voicePort, qzsysnet_IpToText(session_address), voiceKeyPair))
    {
        qzsysdebug::Debug(true, "qzsysnet",
                          "server:  no voice chat on port %d (in use?): the session runs "
                          "without voice chat\n",
                          voicePort);
    }
    return 0;
}
