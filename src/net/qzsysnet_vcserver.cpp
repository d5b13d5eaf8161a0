/*
 * Runs a small voice relay: it admits clients by hello, then copies each accepted voice or talk
 * datagram to the other clients that have not muted the sender. Start binds the socket, builds the
 * server and launches a thread that waits on the socket and calls Step; with a socket factory set,
 * no thread starts and the caller drives Step. Step drains the socket through HandleDatagram,
 * which either admits a sender or looks up its slot, and then removes silent clients and departed
 * players. The client table has no lock of its own, so Stop joins the thread before walking it.
 * The session's player list is read under the session's mutex, and failures reach other threads
 * through one mutex-guarded error report.
 */
#include "net/qzsysnet_vcserver.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_socket.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcclient.h"

#include <opus/opus.h>
#include <poll.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <utility>

namespace
{

constexpr char kVcModule[] = "qzsysnet-vcserver";

// Function-local static, so it is built on first use and does not depend on the initialization
// order of other source files. Every access to VcReport in this file is made with it held.
std::mutex& VcReportMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The single report shared by all voice servers of the process. It holds one entry, so a later
// error overwrites one that has not been taken yet.
qzsysnet_vcserver_errorreport& VcReport()
{
    static qzsysnet_vcserver_errorreport report;
    return report;
}

// Ids start at 1 because 0 in voice_server_id means that no voice server runs. Each start that
// gets as far as building a server uses up one id, so a report left by an earlier server cannot be
// mistaken for the current one's.
std::atomic<uint64_t> g_VcNextServerId{1};

// The names follow the order of the drop enum, since the kind is used directly as the index:
// kDropSender is 5 and gives "wrong sender". A new kind needs its text at the same position; an
// index past the table gives "?".
const char* VcDropName(uint32_t kind)
{
    static const char* const names[] = {
        "short",     "foreign magic or version", "unknown kind", "voice size", "not Opus", "wrong sender",
        "malformed", "over the voice rate",      "refused hello"};
    return kind < sizeof(names) / sizeof(names[0]) ? names[kind] : "?";
}

// 32 hex digits of a fresh random 128-bit server id: the key pair a new server keeps from then on.
qzstring VcNewKeyPair()
{
    std::random_device source;
    char text[33] = {};
    for (int part = 0; part < 4; ++part)
    {
        // Each part writes 8 digits and a terminator, which the next part overwrites: part 1 fills
        // positions 8 to 15 and puts its terminator at 16, where part 2 begins. The last
        // terminator lands at 32, the final byte of the buffer.
        std::snprintf(text + part * 8, 9, "%08x", unsigned(source()));
    }
    return qzstring::ConstructFromChars(32, text);
}
} // namespace

// A code without a text skips the log line, but the report is still set, with only the prefix as
// its text. The log shows the low 32 bits of the server id, while the report keeps all 64.
void onAccountingErrorEvent(uint64_t server, uint32_t code)
{
    const char* message = qzsysnet_vcserver::GetErrorMessage(code);
    if (message != nullptr)
    {
        qzsysdebug::Debug(true, kVcModule, "onAccountingErrorEvent serverID=%u, errorCode=%u: %s\n", uint32_t(server),
                          code, message);
    }
    qzstring text("onAccountingErrorEvent: ");
    text.AppendChars(4096, message != nullptr ? message : "");
    qzsysnet_vcserver::SetErrorReport(server, code, text);
}

// The texts are string literals, so callers may keep the pointer and must not free it. Callers
// passing a code from outside have to handle null, as onAccountingErrorEvent does.
const char* qzsysnet_vcserver::GetErrorMessage(uint32_t code)
{
    switch (code)
    {
    case kErrorCritical:
        return "critical failure";
    case kErrorBind:
        return "cannot bind the voice port";
    case kErrorReceive:
        return "receive failed";
    case kErrorSend:
        return "send failed";
    default:
        return nullptr;
    }
}

void qzsysnet_vcserver::SetErrorReport(uint64_t server, uint32_t code, const qzstring& text)
{
    std::lock_guard<std::mutex> lock(VcReportMutex());
    qzsysnet_vcserver_errorreport& report = VcReport();
    report.server = server;
    report.code = code;
    report.text = text;
}

// Copies and clears under one lock, so a report set by another thread is either in the returned
// copy or stays for the next call. With nothing reported, the copy has code 0.
qzsysnet_vcserver_errorreport qzsysnet_vcserver::TakeErrorReport()
{
    std::lock_guard<std::mutex> lock(VcReportMutex());
    qzsysnet_vcserver_errorreport& report = VcReport();
    qzsysnet_vcserver_errorreport taken = report;
    report.server = 0;
    report.code = 0;
    report.text = qzstring();
    return taken;
}

// The test and the taking share one lock, so the report cannot be replaced by another server's in
// between. On false, taken is left untouched.
bool qzsysnet_vcserver::TakeErrorReportFor(uint64_t server, qzsysnet_vcserver_errorreport& taken)
{
    std::lock_guard<std::mutex> lock(VcReportMutex());
    qzsysnet_vcserver_errorreport& report = VcReport();
    if (report.code == 0 || report.server != server)
    {
        return false;
    }
    taken = report;
    report.server = 0;
    report.code = 0;
    report.text = qzstring();
    return true;
}

void qzsysnet_vcserver::OnClientConnected(uint64_t server, uint32_t client, uint32_t channel)
{
    qzsysdebug::Debug(false, kVcModule, "Client %u joined channel %u on virtual server %u\n", client, channel,
                      uint32_t(server));
}

void qzsysnet_vcserver::OnClientDisconnected(uint64_t server, uint32_t client, uint32_t channel)
{
    qzsysdebug::Debug(false, kVcModule, "Client %u left channel %u on virtual server %u\n", client, channel,
                      uint32_t(server));
}

void qzsysnet_vcserver::OnClientMoved(uint64_t server, uint32_t client, uint32_t oldChannel, uint32_t newChannel)
{
    qzsysdebug::Debug(false, kVcModule, "Client %u moved from channel %u to channel %u on virtual server %u\n", client,
                      oldChannel, newChannel, uint32_t(server));
}

void qzsysnet_vcserver::OnChannelCreated(uint64_t server, uint32_t invoker, uint32_t channel)
{
    qzsysdebug::Debug(false, kVcModule, "Channel %u created by %u on virtual server %u\n", channel, invoker,
                      uint32_t(server));
}

void qzsysnet_vcserver::OnChannelEdited(uint64_t server, uint32_t invoker, uint32_t channel)
{
    qzsysdebug::Debug(false, kVcModule, "Channel %u edited by %u on virtual server %u\n", channel, invoker,
                      uint32_t(server));
}

void qzsysnet_vcserver::OnChannelDeleted(uint64_t server, uint32_t invoker, uint32_t channel)
{
    qzsysdebug::Debug(false, kVcModule, "Channel %u deleted by %u on virtual server %u\n", channel, invoker,
                      uint32_t(server));
}

// Only completeText is used, and null counts as empty. Levels outside 0 to 3 are discarded before
// logging. Level 0 also fills the error report, with logId taken as the server id, which is why
// Step passes m_ServerId there.
void qzsysnet_vcserver::OnLogMessage(const char* message, int32_t level, const char* channel, uint64_t logId,
                                     const char* time, const char* completeText)
{
    (void)message;
    (void)channel;
    (void)time;
    if (level < 0 || level > 3)
    {
        return;
    }
    const char* text = completeText != nullptr ? completeText : "";
    qzsysdebug::Debug(false, kVcModule, "vc-server:  %s\n", text);
    if (level == 0)
    {
        SetErrorReport(logId, kErrorCritical, qzstring::ConstructFromChars(4096, text));
    }
}

// Works in the order key, socket, password, object, thread. The thread comes last, so it never
// sees a half-built server, and each failure returns before voice_server is set, which leaves the
// object without a voice server.
int32_t qzsysnet_vcserver::Start(qzsysnet& object, const qzstring& addressText, int32_t port, qzstring& keyPair)
{
    // A second start replaces the first, so one object never holds two voice servers.
    Stop(object);

    // The key pair is never logged: it is the server's secret identity.
    const bool newKeyPair = keyPair.IsEmpty();
    qzsysdebug::Debug(false, kVcModule, "create virtual server (%s key pair)\n", newKeyPair ? "new" : "stored");
    qzstring key;
    if (newKeyPair)
    {
        key = VcNewKeyPair();
    }
    else if (keyPair.GetLength() > kMaxKeyPair)
    {
        keyPair.GetSubstring(0, kMaxKeyPair - 1, key);
    }
    else
    {
        key = keyPair;
    }

    std::unique_ptr<qzsysnet_socket> socket;
    // This one choice decides both where the socket comes from and who drives the server: a
    // factory's socket gets no thread, so its owner must call Step.
    const bool ownThread = !object.voice_socket_factory;
    // A port outside 0 to 65535 leaves the socket null and so ends in the same bind failure as a
    // refused open. Port 0 is let through; GetLocalPort then tells which port was bound.
    if (port >= 0 && port <= 65535)
    {
        if (ownThread)
        {
            auto udp = std::make_unique<qzsysnet_udpsocket>();
            // Not shared (no SO_REUSEADDR): a second voice server must not take this one's clients.
            if (udp->Open(0, port, false))
            {
                socket = std::move(udp);
            }
        }
        else
        {
            socket = object.voice_socket_factory(port);
        }
    }
    if (socket == nullptr)
    {
        qzsysdebug::Debug(true, kVcModule, "creating virtual server failed(%s (%d))\n", GetErrorMessage(kErrorBind),
                          int32_t(kErrorBind));
        Stop(object);
        return -3;
    }

    // The new key is handed to the caller only once a socket exists, so a failed bind leaves the
    // caller's key pair empty. A stored key that was too long is shortened in the local copy
    // alone; the caller's string stays as it was.
    if (newKeyPair)
    {
        keyPair = key;
    }
    qzstring_u8 identity = qzstring_u8::ConstructFromString(key);

    // The session's own setting: the voice password when one is set, else the session's password (no built-in
    // text that every copy of the program knows).
    qzstring password = object.voice_password.IsEmpty() ? object.session_password : object.voice_password;
    // A hello cannot carry a longer password, so no client could ever match it; the start fails
    // instead. The socket already opened is released when its unique_ptr goes out of scope.
    if (password.GetLength() > qzsysnet_vc::kMaxPassword)
    {
        qzsysdebug::Debug(true, kVcModule, "setting server password failed(%d)\n", int32_t(password.GetLength()));
        Stop(object);
        return -7;
    }

    const uint64_t serverId = g_VcNextServerId.fetch_add(1);
    object.voice_server = new qzsysnet_vcserver(object, std::move(socket), serverId, password);
    object.voice_server->m_Identity.assign(identity.GetTerminatedData(), identity.GetLength());
    object.voice_server_id = serverId;
    OnChannelCreated(serverId, 0, kChannel);
    if (ownThread)
    {
        qzsysnet_vcserver* server = object.voice_server;
        server->m_Thread.name = qzstring("voice_thread_server");
        server->m_Thread.stop = false;
        // The thread works on a raw pointer to the server. This holds because both Stop and the
        // destructor join the thread before the object's memory is released.
        server->m_Thread.thread = std::thread([server] { server->RunThread(); });
    }
    qzsysdebug::Debug(false, kVcModule, "voicechat server is running (%s:%u)\n", addressText, uint32_t(port));
    return 1;
}

// Detaches the server from the object first, then joins, and only then reads the client table,
// which the voice thread changes while it runs. Clients are logged as disconnected but get no
// datagram about it; they notice by the missing keep-alive answers.
int32_t qzsysnet_vcserver::Stop(qzsysnet& object)
{
    qzsysnet_vcserver* server = object.voice_server;
    object.voice_server = nullptr;
    object.voice_server_id = 0;
    if (server != nullptr)
    {
        server->m_Thread.StopAndJoin();
        for (const client& entry : server->m_Clients)
        {
            if (entry.used)
            {
                OnClientDisconnected(server->m_ServerId, entry.id, kChannel);
            }
        }
        OnChannelDeleted(server->m_ServerId, 0, kChannel);
        delete server;
    }
    return 1;
}

qzsysnet_vcserver::qzsysnet_vcserver(qzsysnet& object, std::unique_ptr<qzsysnet_socket> socket, uint64_t serverId,
                                     const qzstring& password)
    : m_Object(object)
    , m_Socket(std::move(socket))
    , m_ServerId(serverId)
{
    qzstring_u8 text = qzstring_u8::ConstructFromString(password);
    m_Password.assign(text.GetTerminatedData(), text.GetLength());
    for (double& last : m_LastDropLog)
    {
        // A time far in the past lets the first drop of each kind be logged at once. With 0, drops
        // during the first second of the session's clock would go unlogged.
        last = -1e10;
    }
}

qzsysnet_vcserver::~qzsysnet_vcserver()
{
    m_Thread.StopAndJoin();
}

// Only a real UDP socket has a port to report, so a socket of another type, as a factory may
// supply, gives -1.
int32_t qzsysnet_vcserver::GetLocalPort() const
{
    const auto* udp = dynamic_cast<const qzsysnet_udpsocket*>(m_Socket.get());
    return udp != nullptr ? udp->GetLocalPort() : -1;
}

uint32_t qzsysnet_vcserver::GetClientCount() const
{
    uint32_t count = 0;
    for (const client& entry : m_Clients)
    {
        count += entry.used ? 1 : 0;
    }
    return count;
}

void qzsysnet_vcserver::RunThread()
{
    auto* udp = dynamic_cast<qzsysnet_udpsocket*>(m_Socket.get());
    while (!m_Thread.stop.load())
    {
        pollfd entry{};
        // poll ignores a negative descriptor, so without a UDP socket the call is just a 100 ms
        // pause.
        entry.fd = udp != nullptr ? udp->GetDescriptor() : -1;
        entry.events = POLLIN;
        // The wait bounds how late a stop or a time-out is noticed, not how fast voice is relayed.
        ::poll(&entry, 1, 100);
        // Runs whether poll saw data, timed out or failed, since time-outs and the membership
        // check have to go on when nobody sends.
        Step(m_Object.Now());
    }
}

void qzsysnet_vcserver::Step(double now)
{
    // Holds 12 + 1275 = 1287 bytes. A longer datagram is cut to this, but its reported length
    // stays above kMaxDatagram, which is how HandleDatagram recognizes it.
    uint8_t buffer[qzsysnet_vc::kMaxDatagram];
    for (;;)
    {
        uint32_t address = 0;
        int32_t port = 0;
        const int64_t length = m_Socket->ReceiveFrom(buffer, sizeof(buffer), address, port);
        if (length < 0)
        {
            const int32_t error = m_Socket->GetLastError();
            // An empty socket is the normal end of the loop and is not logged. Other errors are
            // logged at most once a second with level 0, so they also fill the error report.
            // Either way the loop ends, and the next Step tries again.
            if (error != qzsysnet_socket::kWouldBlock && now - m_LastReceiveErrorLog >= 1.0)
            {
                m_LastReceiveErrorLog = now;
                char text[96];
                std::snprintf(text, sizeof(text), "%s (%d)", GetErrorMessage(kErrorReceive), error);
                OnLogMessage(text, 0, "", m_ServerId, "", text);
            }
            break;
        }
        // A length of 0 is a valid empty datagram; it is passed on and counted as too short. The
        // clamp keeps a huge length from wrapping to a small one that would look acceptable.
        const uint32_t real = length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(length);
        HandleDatagram(buffer, real, address, port, now);
    }
    // Comes after the receive loop, so a client whose packet was already waiting has its last_seen
    // renewed before its silence is judged.
    DropSilent(now);
    if (now - m_LastMembershipCheck >= 1.0)
    {
        m_LastMembershipCheck = now;
        DropNonPlayers();
    }
}

// Marks the slots whose player id and address both still match a listed player, then removes the
// others. The marks let the session's mutex be released before Remove sends its datagrams, so
// network calls do not hold up the session.
void qzsysnet_vcserver::DropNonPlayers()
{
    // Keep-alives would keep a client that left the session listening for ever; admission's rule holds on.
    bool listed[kSlots] = {};
    {
        std::lock_guard<std::mutex> lock(m_Object.GetMutex());
        for (const qzsysnet_player* player : m_Object.GetPlayers())
        {
            for (uint32_t i = 0; i < kSlots; ++i)
            {
                listed[i] = listed[i] || (m_Clients[i].used && m_Clients[i].player_id == player->id &&
                                          m_Clients[i].address == player->address);
            }
        }
    }
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        if (m_Clients[i].used && !listed[i])
        {
            Remove(i, "leaves");
        }
    }
}

// Every drop is counted, but each kind logs at most one line a second, so a flood cannot fill the
// log. If 50 malformed datagrams arrive within a second, one line appears, and the next line's
// total includes the silent ones. The atomic counters can be read by GetDropCount from another
// thread.
void qzsysnet_vcserver::Drop(drop kind, uint32_t address, int32_t port, double now)
{
    const uint64_t count = m_Drops[kind].fetch_add(1) + 1;
    if (now - m_LastDropLog[kind] >= 1.0)
    {
        m_LastDropLog[kind] = now;
        qzsysdebug::Debug(false, kVcModule, "dropped %s datagram from %s:%d (%u so far)\n", VcDropName(kind),
                          qzsysnet_IpToText(address), port, uint32_t(count));
    }
}

void qzsysnet_vcserver::Send(const std::vector<uint8_t>& datagram, const client& to)
{
    if (m_Socket->SendTo(datagram.data(), uint32_t(datagram.size()), to.address, to.port) < 0)
    {
        LogSendError();
    }
}

// Takes the time from the session, because Send and Relay are not given one. One limit covers all
// clients, so a failing broadcast to 15 listeners logs a single line. Level 1 keeps send errors
// out of the error report.
void qzsysnet_vcserver::LogSendError()
{
    const double now = m_Object.Now();
    if (now - m_LastSendErrorLog >= 1.0)
    {
        m_LastSendErrorLog = now;
        char text[96];
        std::snprintf(text, sizeof(text), "%s (%d)", GetErrorMessage(kErrorSend), m_Socket->GetLastError());
        OnLogMessage(text, 1, "", m_ServerId, "", text);
    }
}

// The checks run from cheapest to most specific, and each relies on the one before: no header
// field is read until the length covers the header, and the payload is not touched until the
// length is known to fit the buffer. Each rejected datagram is counted under one kind.
void qzsysnet_vcserver::HandleDatagram(const uint8_t* data, uint32_t length, uint32_t address, int32_t port, double now)
{
    qzsysnet_vc::header head;
    if (length < qzsysnet_vc::kHeaderSize)
    {
        Drop(kDropShort, address, port, now);
        return;
    }
    if (!qzsysnet_vc::ParseHeader(data, length, head))
    {
        Drop(kDropMagic, address, port, now);
        return;
    }
    const auto kindByte = uint8_t(head.type);
    if (kindByte == 0 || kindByte > qzsysnet_vc::kLastKind)
    {
        Drop(kDropKind, address, port, now);
        return;
    }
    if (length > qzsysnet_vc::kMaxDatagram)
    {
        // Only the voice kind comes near the limit; the receive buffer holds no more than a whole voice packet.
        Drop(head.type == qzsysnet_vc::kind::voice ? kDropVoiceSize : kDropMalformed, address, port, now);
        return;
    }
    const uint8_t* payload = data + qzsysnet_vc::kHeaderSize;
    const uint32_t size = length - qzsysnet_vc::kHeaderSize;

    // Handled before the slot lookup, because a new sender has no slot yet.
    if (head.type == qzsysnet_vc::kind::hello)
    {
        qzsysnet_vc::hello fields;
        if (!qzsysnet_vc::ParseHello(payload, size, fields))
        {
            Drop(kDropMalformed, address, port, now);
            // A malformed hello is answered, so its sender learns why it is not let in. Other
            // malformed datagrams are dropped without a reply.
            const std::vector<uint8_t> refuse = qzsysnet_vc::BuildRefuse(++m_Sequence, qzsysnet_vc::refusal::bad_hello);
            if (m_Socket->SendTo(refuse.data(), uint32_t(refuse.size()), address, port) < 0)
            {
                LogSendError();
            }
            return;
        }
        Admit(fields, head.client_id, address, port, now);
        return;
    }

    const int32_t slot = FindSlot(address, port);
    // A client that leaves before its welcome arrived does not know its id yet: its bye carries 0.
    const bool byeBeforeWelcome = head.type == qzsysnet_vc::kind::bye && head.client_id == 0;
    // The sender is found by address and port, and the id in its header must then be that slot's
    // own. Relay forwards the header unchanged, so without this test a client could speak under
    // another client's id.
    if (slot < 0 || (m_Clients[slot].id != head.client_id && !byeBeforeWelcome))
    {
        Drop(kDropSender, address, port, now);
        return;
    }
    client& sender = m_Clients[slot];
    // Renewed before the payload is examined, so any datagram that passes the sender test keeps
    // the client from timing out, even one dropped further down.
    sender.last_seen = now;
    switch (head.type)
    {
    case qzsysnet_vc::kind::voice:
        if (size == 0)
        {
            Drop(kDropVoiceSize, address, port, now);
            return;
        }
        // Reads the frame count from the packet's own header without decoding audio. Opus reports
        // a bad packet as a negative number, so the test below 1 covers errors as well as zero
        // frames.
        if (opus_packet_get_nb_frames(payload, opus_int32(size)) < 1)
        {
            Drop(kDropVoiceOpus, address, port, now);
            return;
        }
        // The limit counts in fixed windows that begin with a voice packet: packets 1 to 60 pass,
        // and from the 61st on they are dropped until a second after the window began. Empty and
        // non-Opus packets are rejected earlier and do not count.
        if (now - sender.rate_window >= 1.0)
        {
            sender.rate_window = now;
            sender.rate_count = 0;
        }
        if (++sender.rate_count > kMaxVoicePerSecond)
        {
            Drop(kDropRate, address, port, now);
            return;
        }
        Relay(data, length, uint32_t(slot));
        return;
    case qzsysnet_vc::kind::talk_start:
    case qzsysnet_vc::kind::talk_stop:
        if (size != 0)
        {
            Drop(kDropMalformed, address, port, now);
            return;
        }
        Relay(data, length, uint32_t(slot));
        return;
    case qzsysnet_vc::kind::mute:
    case qzsysnet_vc::kind::unmute:
    {
        if (size != 2)
        {
            Drop(kDropMalformed, address, port, now);
            return;
        }
        // The target is a little-endian id: bytes 0x34 0x12 give 0x1234. It is turned into a slot
        // number, because the mute mask is kept by slot.
        const int32_t target = FindId(uint16_t(payload[0] | payload[1] << 8));
        // An unknown id is ignored without counting a drop, as the target may just have left.
        // Naming oneself is ignored too.
        if (target >= 0 && target != slot)
        {
            const auto bit = uint16_t(1u << uint32_t(target));
            // With the target in slot 3 the bit is 8: a mask of 1 becomes 9 on mute and goes back
            // to 1 on unmute. Repeating a request changes nothing.
            sender.muted =
                head.type == qzsysnet_vc::kind::mute ? uint16_t(sender.muted | bit) : uint16_t(sender.muted & ~bit);
        }
        return;
    }
    case qzsysnet_vc::kind::keep_alive:
        // Answers with the server's own sequence number, which shows the client that the server is
        // still there.
        Send(qzsysnet_vc::Build(qzsysnet_vc::kind::keep_alive, sender.id, ++m_Sequence), sender);
        return;
    case qzsysnet_vc::kind::bye:
        Remove(uint32_t(slot), "leaves");
        return;
    default:
        // Welcome, refuse and roster kinds only ever go from the server to clients.
        Drop(kDropKind, address, port, now);
        return;
    }
}

// Checks the password, then the player, then whether the sender already has a slot, and last
// whether one is free. The password comes first, so a sender without it learns nothing about the
// session's players or the free places.
void qzsysnet_vcserver::Admit(const qzsysnet_vc::hello& fields, uint16_t namedId, uint32_t address, int32_t port,
                              double now)
{
    const auto refuseWith = [&](qzsysnet_vc::refusal reason)
    {
        Drop(kDropRefused, address, port, now);
        const std::vector<uint8_t> refuse = qzsysnet_vc::BuildRefuse(++m_Sequence, reason);
        if (m_Socket->SendTo(refuse.data(), uint32_t(refuse.size()), address, port) < 0)
        {
            LogSendError();
        }
    };
    if (fields.password != m_Password)
    {
        qzsysdebug::Debug(true, kVcModule, "hello refused: wrong voice password  (ip=%s:%d)\n",
                          qzsysnet_IpToText(address), port);
        refuseWith(qzsysnet_vc::refusal::wrong_password);
        return;
    }
    const int32_t known = FindSlot(address, port);
    // The game session's player with this address and name, not yet heard through another voice socket: anyone
    // else on a player's address is not that player.
    const int32_t playerId = known >= 0 ? m_Clients[known].player_id : FindPlayer(address, fields.nickname, namedId);
    // Player ids that count are positive; FindPlayer gives 0 both when nobody matches and when the
    // player already has a voice client. A sender with a slot uses the player id stored there, so
    // a repeated hello is not refused because of its own entry.
    if (playerId <= 0)
    {
        qzsysdebug::Debug(
            true, kVcModule, "hello refused: not a player of the session  (name=%s id=%u)  (ip=%s:%d)\n",
            qzsysnet_Printable(qzstring::ConstructFromChars(fields.nickname.size(), fields.nickname.c_str())),
            unsigned(namedId), qzsysnet_IpToText(address), port);
        refuseWith(qzsysnet_vc::refusal::not_a_player);
        return;
    }
    const std::string welcomeText(kWelcomeMessage);
    if (known >= 0)
    {
        // A repeated hello (the welcome was lost): the same id again.
        client& again = m_Clients[known];
        again.last_seen = now;
        // Only the welcome is sent again. The name, mute mask and slot stay as they were, and the
        // others get no second roster entry.
        Send(qzsysnet_vc::BuildWelcome(again.id, ++m_Sequence, uint8_t(kSlots), welcomeText), again);
        return;
    }
    int32_t free = -1;
    for (uint32_t i = 0; i < kSlots && free < 0; ++i)
    {
        // Takes the lowest free slot: with slots 0 and 1 used, free becomes 2 and the loop ends.
        // The search follows FindPlayer, so a slot it has just vacated can be used here.
        free = m_Clients[i].used ? -1 : int32_t(i);
    }
    if (free < 0)
    {
        refuseWith(qzsysnet_vc::refusal::server_full);
        return;
    }
    client& entry = m_Clients[free];
    // Starts from a fresh record, so no mute mask or voice count of a former occupant carries
    // over.
    entry = client();
    entry.used = true;
    entry.id = NextClientId();
    entry.address = address;
    entry.port = port;
    entry.player_id = playerId;
    entry.named_id = namedId != 0;
    entry.nickname = fields.nickname;
    entry.identity = fields.identity;
    entry.last_seen = now;
    // The newcomer's own id goes out before the roster. Then it receives one entry for each client
    // present, and each of them receives one for the newcomer: with 3 present, that makes 6 roster
    // datagrams.
    Send(qzsysnet_vc::BuildWelcome(entry.id, ++m_Sequence, uint8_t(kSlots), welcomeText), entry);
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        if (m_Clients[i].used && int32_t(i) != free)
        {
            Send(qzsysnet_vc::BuildRosterEnter(++m_Sequence, m_Clients[i].id, m_Clients[i].nickname), entry);
            Send(qzsysnet_vc::BuildRosterEnter(++m_Sequence, entry.id, entry.nickname), m_Clients[i]);
        }
    }
    OnClientConnected(m_ServerId, entry.id, kChannel);
}

// First finds the player by address, padded name and, when given, id; then checks whether a slot
// already speaks for it. Admit calls this only for a sender without a slot, so a slot found here
// belongs to another socket. May remove that client as a side effect.
int32_t qzsysnet_vcserver::FindPlayer(uint32_t address, const std::string& nickname, uint16_t namedId)
{
    int32_t found = 0;
    {
        // Held only while the player list is walked; the later Remove sends datagrams and runs
        // without it.
        std::lock_guard<std::mutex> lock(m_Object.GetMutex());
        for (const qzsysnet_player* player : m_Object.GetPlayers())
        {
            // The voice client's nickname is its player's name as qzsysnet_vcclient pads it.
            if (player->address == address && (namedId == 0 || player->id == int32_t(namedId)) &&
                qzsysnet_vcclient::PadNickname(player->record.GetName()) == nickname)
            {
                found = player->id;
                break;
            }
        }
    }
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        const client& entry = m_Clients[i];
        if (found > 0 && entry.used && entry.player_id == found)
        {
            // The place changes hands only when the new hello names the id and the present
            // holder's did not. If player 5's holder came in without an id, a hello naming 5
            // replaces it; once a holder has named 5, later hellos for that player get 0.
            if (namedId == 0 || entry.named_id)
            {
                return 0; // the player has its voice client already
            }
            // A place taken by a hello that did not name the id, from the player's address: possibly not the
            // player at all. The hello that names it takes the place.
            qzsysdebug::Debug(true, kVcModule,
                              "voice client %u of player %d gives way to one naming its id  (ip=%s:%d)\n",
                              unsigned(entry.id), found, qzsysnet_IpToText(entry.address), entry.port);
            Remove(i, "leaves");
            return found;
        }
    }
    return found;
}

// Frees the slot before telling the others, so the roster message goes to the remaining clients
// and not to the one that left.
void qzsysnet_vcserver::Remove(uint32_t slot, const char* reason)
{
    // A copy, not a reference, since the next line resets the slot while the id and name are still
    // needed for the log and the roster message.
    const client gone = m_Clients[slot];
    m_Clients[slot] = client();
    const auto bit = uint16_t(1u << slot);
    for (client& entry : m_Clients)
    {
        // Mutes are stored by slot number, so the bit must be cleared everywhere; otherwise the
        // next client given this slot would be muted for listeners who never asked for it.
        entry.muted = uint16_t(entry.muted & ~bit);
    }
    OnClientDisconnected(m_ServerId, gone.id, kChannel);
    qzsysdebug::Debug(false, kVcModule, "client %s:  (id=%u)  (name=%s)\n", reason, uint32_t(gone.id),
                      gone.nickname.c_str());
    for (const client& entry : m_Clients)
    {
        if (entry.used)
        {
            Send(qzsysnet_vc::BuildRosterLeave(++m_Sequence, gone.id, gone.nickname, reason), entry);
        }
    }
}

void qzsysnet_vcserver::DropSilent(double now)
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        // Reaching the limit exactly is enough: a client last heard at 5.0 is removed at 15.0.
        if (m_Clients[i].used && now - m_Clients[i].last_seen >= kTimeout)
        {
            Remove(i, "timeouts");
        }
    }
}

// Sends the datagram on byte for byte, so listeners see the speaker's own id and sequence number.
// A failed send is logged and the loop goes on to the next listener.
void qzsysnet_vcserver::Relay(const uint8_t* data, uint32_t length, uint32_t fromSlot)
{
    const auto bit = uint16_t(1u << fromSlot);
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        const client& listener = m_Clients[i];
        if (listener.used && i != fromSlot && (listener.muted & bit) == 0)
        {
            if (m_Socket->SendTo(data, length, listener.address, listener.port) < 0)
            {
                LogSendError();
            }
        }
    }
}

// Address and port together identify a client, so two programs behind one address have separate
// slots.
int32_t qzsysnet_vcserver::FindSlot(uint32_t address, int32_t port) const
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        if (m_Clients[i].used && m_Clients[i].address == address && m_Clients[i].port == port)
        {
            return int32_t(i);
        }
    }
    return -1;
}

int32_t qzsysnet_vcserver::FindId(uint16_t id) const
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        // The used flag has to be tested as well, because free slots keep id 0 and a mute request
        // may name 0.
        if (m_Clients[i].used && m_Clients[i].id == id)
        {
            return int32_t(i);
        }
    }
    return -1;
}

uint16_t qzsysnet_vcserver::NextClientId()
{
    // Ids run 1..65535 and round again, skipping those in use, so a late packet of a gone client rarely meets
    // a new one under its id.
    for (;;)
    {
        // Id 0 is never given out, which leaves it free to mean "not known yet" in an early bye.
        // From 65535 the next candidate is 1. The loop always ends, because at most 16 ids are in
        // use at a time.
        m_LastId = uint16_t(m_LastId == 65535 ? 1 : m_LastId + 1);
        if (FindId(m_LastId) < 0)
        {
            return m_LastId;
        }
    }
}
