#pragma once
#include "core/strings/qzstring.h"
#include "core/threads/qzsysthread.h"
#include "net/qzsysnet_vcprotocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qzsysnet;

// The layer's accounting errors: logged when the layer has a text for the code, and always into the error report.
void onAccountingErrorEvent(uint64_t server, uint32_t code);
class qzsysnet_socket;

// What the voice server's own failures and critical log messages leave for the program's supervision.
struct qzsysnet_vcserver_errorreport
{
    uint64_t server = 0;
    uint32_t code = 0; // 0: nothing reported
    qzstring text;
};

// The voice-chat server beside a session server: one datagram socket on the game port + 1, up to 16 admitted
// clients, each voice packet relayed to every other client that has not muted its sender. The session's
// network object owns it (voice_server) and Start/Stop make and end it. Its voice thread alone receives and
// sends; tests that give the object a voice socket factory drive Step themselves instead.
class qzsysnet_vcserver
{
public:
    static constexpr uint32_t kSlots = 16;
    static constexpr uint16_t kChannel = 1;            // the one channel everybody talks in
    static constexpr double kTimeout = 10.0;           // s without packets
    static constexpr uint32_t kMaxVoicePerSecond = 60; // a 20 ms talker sends 50
    static constexpr uint32_t kMaxKeyPair = 510;       // characters of the caller's key pair that count
    static constexpr char kWelcomeMessage[] = "rcsim VoiceChat Server";

    // Error codes of the voice layer as the error report and the log lines carry them.
    enum errorcode : uint32_t
    {
        kErrorCritical = 1,
        kErrorBind = 2,
        kErrorReceive = 3,
        kErrorSend = 4,
    };

    // Kinds of dropped datagrams, each counted and logged at most once a second.
    enum drop : uint32_t
    {
        kDropShort,
        kDropMagic,
        kDropKind,
        kDropVoiceSize,
        kDropVoiceOpus,
        kDropSender,
        kDropMalformed,
        kDropRate,
        kDropRefused,
        kDropCount,
    };

    // 1 when the server runs; -1 layer start, -3 bind, -4 key pair, -6 welcome message, -7 password (longer
    // than a hello carries), -8 flush. The address text is only logged; an empty key pair is given a new one.
    static int32_t Start(qzsysnet& object, const qzstring& addressText, int32_t port, qzstring& keyPair);
    // 1, also when none runs.
    static int32_t Stop(qzsysnet& object);

    // Log lines of the layer's events.
    static void OnClientConnected(uint64_t server, uint32_t client, uint32_t channel);
    static void OnClientDisconnected(uint64_t server, uint32_t client, uint32_t channel);
    static void OnClientMoved(uint64_t server, uint32_t client, uint32_t oldChannel, uint32_t newChannel);
    static void OnChannelCreated(uint64_t server, uint32_t invoker, uint32_t channel);
    static void OnChannelEdited(uint64_t server, uint32_t invoker, uint32_t channel);
    static void OnChannelDeleted(uint64_t server, uint32_t invoker, uint32_t channel);
    // Levels: 0 critical (also fills the error report), 1 error, 2 warning, 3 debug, 4 info, 5 development.
    static void OnLogMessage(const char* message, int32_t level, const char* channel, uint64_t logId, const char* time,
                             const char* completeText);
    // The layer's text for an error code; null when it has none.
    static const char* GetErrorMessage(uint32_t code);

    // The error report, read and cleared under its mutex; any thread.
    static void SetErrorReport(uint64_t server, uint32_t code, const qzstring& text);
    static qzsysnet_vcserver_errorreport TakeErrorReport();
    // Takes and clears the report only when it names server with a code other than 0; false leaves it as it is.
    static bool TakeErrorReportFor(uint64_t server, qzsysnet_vcserver_errorreport& taken);

    qzsysnet_vcserver(qzsysnet& object, std::unique_ptr<qzsysnet_socket> socket, uint64_t serverId,
                      const qzstring& password);
    ~qzsysnet_vcserver();
    qzsysnet_vcserver(const qzsysnet_vcserver&) = delete;
    qzsysnet_vcserver& operator=(const qzsysnet_vcserver&) = delete;

    // Receives every waiting datagram, handles each, then drops the silent clients. Voice thread.
    void Step(double now);
    // One received datagram of length bytes (its real length: more than kMaxDatagram means cut).
    void HandleDatagram(const uint8_t* data, uint32_t length, uint32_t address, int32_t port, double now);
    // Drops the clients silent for kTimeout or longer, with the word "timeouts".
    void DropSilent(double now);
    // Drops, with the word "leaves", the clients whose address is no longer a listed player's. Step does this
    // once a second.
    void DropNonPlayers();

    uint64_t GetServerId() const { return m_ServerId; }

    // The server's identity: its key pair as 8-bit text, at most kMaxKeyPair characters.
    const std::string& GetIdentity() const { return m_Identity; }

    // The UDP port bound (useful after a start on port 0); -1 with a test socket.
    int32_t GetLocalPort() const;
    uint32_t GetClientCount() const;

    uint64_t GetDropCount(drop kind) const { return m_Drops[kind].load(); }

    qzsysthread& GetThread() { return m_Thread; }

private:
    struct client
    {
        bool used = false;
        uint16_t id = 0;
        uint32_t address = 0;
        int32_t port = 0;
        int32_t player_id = 0; // the game session's player it speaks for
        bool named_id = false; // its hello named that player's id
        std::string nickname;
        std::string identity;
        double last_seen = 0.0;     // s
        double rate_window = -1e10; // s, start of the counted second
        uint32_t rate_count = 0;
        uint16_t muted = 0; // bit i: this listener muted the client in slot i
    };

    void Drop(drop kind, uint32_t address, int32_t port, double now);
    void Send(const std::vector<uint8_t>& datagram, const client& to);
    void LogSendError();
    void Admit(const qzsysnet_vc::hello& fields, uint16_t namedId, uint32_t address, int32_t port, double now);
    // The id of the game session's player at address whose name the nickname is (and whose id is namedId, unless
    // that is 0), when no voice client speaks for it yet; 0 when none. A client admitted without naming the id
    // gives way to a hello that names it: that one has shown more of the player.
    int32_t FindPlayer(uint32_t address, const std::string& nickname, uint16_t namedId);
    void Remove(uint32_t slot, const char* reason);
    void Relay(const uint8_t* data, uint32_t length, uint32_t fromSlot);
    int32_t FindSlot(uint32_t address, int32_t port) const;
    int32_t FindId(uint16_t id) const;
    uint16_t NextClientId();
    void RunThread();

    qzsysnet& m_Object;
    std::unique_ptr<qzsysnet_socket> m_Socket;
    uint64_t m_ServerId = 0;
    std::string m_Password;
    std::string m_Identity;
    client m_Clients[kSlots];
    uint16_t m_LastId = 0;
    uint32_t m_Sequence = 0;
    std::atomic<uint64_t> m_Drops[kDropCount] = {};
    double m_LastDropLog[kDropCount] = {};
    double m_LastSendErrorLog = -1e10;
    double m_LastReceiveErrorLog = -1e10;
    double m_LastMembershipCheck = -1e10;
    qzsysthread m_Thread;
};
