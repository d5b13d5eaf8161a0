#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/threads/qzsysthread.h"
#include "net/qzsysnet_keytable.h"
#include "net/qzsysnet_message_queue.h"
#include "net/qzsysnet_message_slots.h"
#include "net/qzsysnet_player.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_serverinfo.h"
#include "physics/model/qzidpool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class qzsysnet_socket;
class qzsysnet_udpsocket;
class qzsysnet_vcclient;
class qzsysnet_vcserver;

// The network object of the UDP message layer, one per role: a simulator's client, a session server or the
// central server. It owns the fixed slot pools, the outgoing and event queues, the player list and the found
// sessions. Its network thread alone sends and receives; other threads reach it through the queues and the
// lists under GetMutex(). Not to be destroyed from its own network thread.
class qzsysnet
{
public:
    static constexpr uint32_t kMaxPlayers = 16;
    static constexpr uint32_t kDefaultReceiveSlots = 8192;
    static constexpr uint32_t kDefaultSendSlots = 2048;
    static constexpr uint32_t kMaxFoundSessions = 256;
    static constexpr uint32_t kMaxCentralSessions = 1024; // the central server's list of registered sessions

    // Seconds of the program clock; tests give their own.
    using Clock = qzfunction<double()>;
    // Sends one message to an address and port, reliably or not (the message engine's send).
    using SendStep = qzfunction<void(qzsysnet_message& message, uint32_t address, int32_t port, bool reliable)>;

    explicit qzsysnet(uint32_t receiveSlots = kDefaultReceiveSlots, uint32_t sendSlots = kDefaultSendSlots,
                      Clock clock = nullptr);
    ~qzsysnet();
    qzsysnet(const qzsysnet&) = delete;
    qzsysnet& operator=(const qzsysnet&) = delete;

    // Appends a copy of the record to queue (the event or the outgoing queue). The caller holds GetMutex().
    static bool PushEvent(qzsysnet_message_queue& queue, const qzsysnet_message& record);
    // A received message into the event queue: a frame that takes its events late must not let the queue grow
    // without bound, and only state broadcasts (sub-type 13, the next one replaces them anyway) may be lost, never
    // a join, a leave or a chat line. False when the record was dropped. The caller holds GetMutex().
    static constexpr uint64_t kEventQueueBound = 4096;
    static constexpr uint8_t kStateSubtype = 13;
    static bool PushReceivedEvent(qzsysnet_message_queue& queue, const qzsysnet_message& record);
    // Queued for the session server. Any thread; each takes the mutex.
    bool QueueBroadcast(uint8_t subtype, const void* payload, uint32_t length);
    bool QueueGameInfo(const qzsysnet_playerinfo& info);
    bool QueueJoin(const qzsysnet_playerinfo& info, const qzstring& serverAddress, int32_t port, bool voice);

    // Network thread; each takes the mutex, so the caller must not hold it. AddPlayer: an id below 0 comes from
    // the pool; -1 when 16 players are listed, the id is outside 1..16 or already listed, or the pool is spent.
    int32_t AddPlayer(int32_t id, uint32_t address, int32_t port, const qzsysnet_playerinfo& info, bool master);
    void RemovePlayer(int32_t id);
    // Removes the leaving player and tells each remaining one, reliably, who the master is now.
    void ElectMaster(int32_t leavingId, const SendStep& send);
    // The player list as it is now, for readers on other threads.
    qzlist<qzsysnet_player> CopyPlayerList();

    // The message engine; network thread only. SendMessage stamps, compresses, checksums, keeps a reliable copy
    // and sends: SendFragments' result, or 0 when refused (too big, or reliable with every send slot taken).
    int32_t SendMessage(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port,
                        bool reliable);
    // Sends a message that SendMessage has already stamped and compressed once more, to another address: new id,
    // destination, reliable flag and CRC, without compressing again (a relay to many players). Results as
    // SendMessage.
    int32_t SendStampedTo(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port,
                          bool reliable);

    // One address and port of a SendToEach.
    struct Destination
    {
        uint32_t address;
        int32_t port;
    };

    // The message, not reliable, to each destination: stamped and compressed once, then for each its own id,
    // destination and CRC, every datagram handed to the socket in one batch (a relay to many players). The
    // datagrams sent whole; 0 when refused (too big).
    uint32_t SendToEach(qzsysnet_message& record, qzsysnet_socket& socket, const Destination* destinations,
                        uint32_t count);
    // A stamped message as one datagram or as fragments: size + 32, -2 when a single datagram failed, -1 when
    // a fragment did (the rest are not sent).
    int32_t SendFragments(qzsysnet_message& record, qzsysnet_socket& socket, uint32_t address, int32_t port);
    // One datagram: size + 32 when a whole message was copied to out, 0 for an acknowledgement, negative when
    // nothing is delivered (-1 receive error or unusable datagram, -2 not ours, -3 duplicate, -4 no receive slot,
    // -5 no slot for a new fragmented message, -6 fragment index or count, -7 fragment repeated, -8 incomplete,
    // -9 CRC, -10 inflate, -11 sender refused by the admission).
    int32_t ReceiveMessage(qzsysnet_socket& socket, qzsysnet_message& out);

    // True when the last ReceiveMessage found no datagram at all (none waiting, or the receive failed): a loop
    // that drains the socket stops there.
    bool ReceiveFoundNothing() const { return m_ReceiveFoundNothing; }

    // Inflates a compressed payload in place: the length, -1 when not compressed, -2 on failure.
    int32_t Decompress(qzsysnet_message& record);

    // Who a received message's sender is to this object, asked before anything is kept for the message.
    enum class Sender : uint8_t
    {
        kMember,   // a peer of the session: held to its source's quota of the receive pool
        kNewcomer, // a join or a search from anyone: single datagrams only; a reliable one (a join) held under a
                   // small quota of its own, an unreliable one not held at all
        kRefused,  // dropped at once (the hook logs it)
    };
    using Admission = qzfunction<Sender(const qzsysnet_message& message)>;

    // Empty (the default): every sender is a member. Network thread only.
    void SetAdmission(Admission admission) { m_Admission = std::move(admission); }

    static constexpr uint32_t kNewcomerPerSource = 8; // entries one address and port may hold as a newcomer
    static constexpr uint32_t kNewcomerTotal = 256;   // entries all newcomers together may hold

    // Received messages held against repeats: delivered ones (their key only) and fragmented ones in assembly.
    uint32_t GetHeldMessages() const { return m_GuardCount + uint32_t(m_ReceiveSlots.GetInUse().GetCount()); }

    // The session server of a client: nearly everything a client receives comes from it (fourteen players'
    // states at 20 Hz, each held 10 s against repeats), so its messages may take the whole receive pool rather
    // than one source's quarter. Address 0: none. Network thread only.
    void SetTrustedSource(uint32_t address, int32_t port) { m_TrustedSource = qzsysnet_slotkey{address, port, 0}; }

    // Resends unacknowledged reliable messages (given up after the ninth send) and frees receive slots older
    // than 10 s.
    void ResendPending(double now, qzsysnet_socket& socket);

    // Starts a search: empties the found sessions and queues a LAN broadcast (type 17, to lan_broadcast_address
    // at port) or a question to the central server (type 18). False for an internet search while the central
    // server's address is unknown. Any thread.
    bool SendDiscovery(bool lan, int32_t port);
    // Enters a received server record (type 2) into the found sessions and probes a new one's latency (unless
    // this is the central server). The address is the datagram's source, or the record's own when
    // useRecordAddress. Network thread.
    void OnServerInformation(const qzsysnet_message& record, qzsysnet_socket& socket, double now,
                             bool useRecordAddress);

    // The client thread's body: makes the main and the broadcast socket and runs the client loop until stop is
    // set or the server falls silent. -1 when the sockets cannot be made, else 1.
    int32_t ClientLoop(const std::atomic<bool>& stop);

    // Starts a session server (the central server with central): the network start-up, the own address, the
    // session's settings (players clamped to 2..15, own name "server") and the server thread. 0 when it runs,
    // -1 with errorText when the network could not start. The voice server's start never changes the result.
    int32_t StartServer(const qzstring& sessionName, int32_t gamePort, int32_t playersAsked, bool withVoice,
                        int32_t voicePort, bool central, const qzstring& centralHost, int32_t centralPort,
                        const qzstring& password, qzstring& voiceKeyPair, qzstring& errorText);
    // The server thread's body: the socket on the game port and the server loop until stop is set. 1.
    int32_t ServerLoop(const std::atomic<bool>& stop);

    // The next message sequence number, 1..65535 and round again; any thread.
    uint32_t NextSequence();
    // A message id: the next sequence number and this object's sender slot (31 for a server, else the own
    // player id when there is one, else 0).
    uint32_t NextMessageId();

    std::mutex& GetMutex() { return m_Mutex; }

    // Readable when a message has been queued for the network thread since the last ClearWakeup: the client loop
    // waits on it beside its sockets, so that a queued state goes out at once rather than at the next time-out.
    // -1 when the system gave none (the loop's time-out then takes its place).
    int GetWakeupDescriptor() const { return m_Wakeup; }

    void ClearWakeup();

    double Now() const { return m_Clock(); }

    // Guarded by GetMutex().
    qzsysnet_message_queue& GetEventQueue() { return m_Events; }

    qzsysnet_message_queue& GetOutgoingQueue() { return m_Outgoing; }

    qzlist<qzsysnet_player*>& GetPlayers() { return m_Players; }

    qzlist<qzsysnet_serverinfo>& GetFoundSessions() { return m_FoundSessions; }

    // Network thread only.
    qzsysnet_message_slots& GetReceiveSlots() { return m_ReceiveSlots; }

    qzsysnet_message_slots& GetSendSlots() { return m_SendSlots; }

    qzsysthread& GetThread() { return m_Thread; }

    // The channel that begins this object's log lines.
    const char* GetChannel() const { return is_server ? "server" : "client"; }

    std::atomic<int32_t> own_player_id = -1; // given by the session; -1 when none
    std::atomic<bool> is_server = false;     // runs a server loop; searches read it from any thread
    bool is_central_server = false;          // rcsim_server as the central server
    double last_send_time = 0.0;             // s, network thread
    int32_t session_port = 0;
    uint32_t session_address = 0; // IPv4, host order
    qzstring session_name;
    qzstring session_password;
    bool voice = false;
    int32_t max_players = 0;
    // Players one address may have in a hosted session (a few share one behind NAT); one port always has one.
    static constexpr int32_t kDefaultPlayersPerAddress = 4;
    int32_t max_players_per_address = kDefaultPlayersPerAddress;
    bool player_list_changed = false; // guarded by the mutex; cleared by its reader
    bool join_pending = false;
    bool join_answered = false;
    double join_time = 0.0;               // s
    bool found_sessions_changed = false;  // guarded by the mutex
    qzstring server_info_text;            // the last banner
    qzsysnet_playerinfo own_record;       // model id -1 at first
    qzsysnet_playerinfo master_game_info; // model id -1 at first
    qzstring own_name;
    uint32_t lan_broadcast_address = 0xFFFFFFFF; // where LAN searches go; a setting, so tests stay on loopback
    uint64_t voice_connection_handler = 0;
    uint64_t voice_server_id = 0;
    // The voice password the voice server asks of its clients (the setting network_vc_password, rcsim_server's
    // -vcpw); empty: the session's password.
    qzstring voice_password;
    // Tests give the voice server its socket here (by voice port); the server then runs no thread of its own
    // and the test steps it. Empty: a UDP socket on all local addresses and the voice thread.
    qzfunction<std::unique_ptr<qzsysnet_socket>(int32_t port)> voice_socket_factory;
    qzsysnet_vcserver* voice_server = nullptr; // owned; made and ended by qzsysnet_vcserver::Start and Stop

    // The voice client of a client object: its list of voice clients and the pilot's voice controls.
    qzsysnet_vcclient& GetVoiceClient() { return *m_VoiceClient; }

private:
    // Kinds of receive problems, each logged at most once a second.
    enum ReceiveProblem : uint32_t
    {
        kProblemReceive,
        kProblemDatagram,
        kProblemFragment,
        kProblemSlots,
        kProblemCrc,
        kProblemInflate,
        kProblemSessions,
        kProblemSessionsFull,
        kProblemCount,
    };

    // Queues a message for the network thread and wakes it; the caller holds the mutex.
    bool PushOutgoing(const qzsysnet_message& message);
    bool MayLog(ReceiveProblem kind);
    // SendMessage's stamping and compression, for the first destination; false when the message is too big.
    bool StampAndCompress(qzsysnet_message& record, uint32_t address, int32_t port, bool reliable);
    // One more held entry for key's source within its quota (a newcomer's within the newcomers' quotas); false
    // when the quota is spent.
    bool ChargeSource(const qzsysnet_slotkey& key, bool newcomer);
    void RefundSource(const qzsysnet_slotkey& key, bool newcomer);
    // Takes a receive slot for a fragmented message from key's source within the source's quota; null when none.
    qzsysnet_message* TakeReceiveSlot(const qzsysnet_slotkey& key);
    void FreeReceiveSlot(qzsysnet_message* record);
    // Drops the record from the receive index and its source's count; the caller frees the record.
    void ForgetReceiveSlot(const qzsysnet_message& record);
    // Remembers a delivered message's key for 10 s against repeats; the source is charged already. False when
    // the list is full.
    bool AddGuard(const qzsysnet_slotkey& key, bool newcomer, double now);
    // A completed fragmented message: its slot freed, its key kept as a guard.
    void RetireReceiveSlot(qzsysnet_message* record);
    int32_t DeliverMessage(qzsysnet_message& message, qzsysnet_socket& socket, qzsysnet_message& out);
    Sender AdmitSender(const qzsysnet_message& message);

    // Voice-chat hooks of the destructor; the voice client and server fill them in.
    void DisconnectVoiceClient();
    void StopVoiceServer();
    // The voice-chat server beside the session; false when it could not start.
    bool StartVoiceServer(int32_t port, const qzstring& address, qzstring& keyPair);

    Clock m_Clock;
    qzsysthread m_Thread;
    std::mutex m_Mutex;
    std::unique_ptr<qzsysnet_vcclient> m_VoiceClient;
    std::atomic<uint32_t> m_Sequence = 0;
    qzsysnet_message_slots m_ReceiveSlots;
    qzsysnet_message_slots m_SendSlots;
    qzsysnet_message_queue m_Events;
    qzsysnet_message_queue m_Outgoing;
    qzlist<qzsysnet_player*> m_Players; // owned entries, at most 16
    qzlist<qzsysnet_serverinfo> m_FoundSessions;
    qzidpool m_IdPool{int32_t(kMaxPlayers), 0}; // player ids 1..16
    uint32_t m_PoolIdsOut = 0;                  // bit i: id i came from the pool and is out
    qzsysnet_keytable m_ReceiveIndex;           // (source, id) -> receive slot index
    qzsysnet_keytable m_SourceSlots;            // (source, 0) -> receive slots it holds
    uint32_t m_SourceQuota = 1;                 // receive slots one source may hold: a quarter of the pool
    qzsysnet_slotkey m_TrustedSource;           // held to no quota; network thread
    Admission m_Admission;

    // A delivered message's key, held 10 s against repeats: a few bytes instead of a 10 KB record.
    // Written whole before it counts: the ring is left uninitialised, so an object costs no page it does not use.
    struct Guard
    {
        uint32_t address;
        int32_t port;
        uint32_t id;
        bool newcomer;
        double time; // s
    };

    std::unique_ptr<Guard[]> m_Guards; // a ring in the order they were taken, capacity m_GuardCapacity
    uint32_t m_GuardCapacity = 0;
    uint32_t m_GuardFirst = 0;
    uint32_t m_GuardCount = 0;
    uint32_t m_NewcomerHeld = 0;
    qzsysnet_message* m_Scratch = nullptr;              // the datagram being received; owned
    qzsysnet_message* m_AckScratch = nullptr;           // the acknowledgement being sent; owned
    std::unique_ptr<qzsysnet_udpsocket> m_ServerSocket; // bound by StartServer, taken by ServerLoop
    double m_LastProblemLog[kProblemCount] = {};        // s; far past at construction
    bool m_ReceiveFoundNothing = false;
    int m_Wakeup = -1; // an eventfd, owned
};

// Asks the scheduler to run the calling thread in short time slices (0.3 ms instead of a few): a network loop
// runs for microseconds at each datagram, and on a loaded machine a thread with the usual slice waits behind
// busy ones for each wake-up, which made up most of a relayed state's delay. Its share of the processor stays
// the same. False where the system has no such request (the thread then runs as before).
bool qzsysnet_AskShortTimeSlices();
