#pragma once
#include "core/memory/qzlist.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_playerinfo.h"
#include "net/qzsysnet_searchlimit.h"
#include "net/qzsysnet_serverinfo.h"

#include <cstdint>
#include <memory>

class qzsysnet;
class qzsysnet_socket;
struct qzsysnet_message;

// One session server's loop, iteration by iteration: qzsysnet::ServerLoop runs it on the object's thread after a
// select of at most 1 s; tests drive it the same way with their own clock and socket. It receives the messages
// waiting (up to kReceivesPerStep) an iteration and dispatches each (relay, forwarding, alive answers, disconnects),
// resends, registers the session with the central server and times out silent players. Its timers and the last
// registered game info are its own, so a game server and a central server in one process keep theirs apart. Network
// thread only.
class qzsysnet_serverloop
{
public:
    static constexpr uint32_t kMaxRelayedPerPlayer = 256; // reliable relayed copies one player may have out
    static constexpr int32_t kWrongPasswordLimit = 5;     // wrong passwords from one port or name in a minute
    static constexpr double kWrongPasswordWindow = 60.0;  // s counted, and s refused without a check after that
    // The central server's list: sessions (listed and awaiting their probe's answer) one address may have, and
    // the lowest game port it takes.
    static constexpr uint32_t kSessionsPerAddress = 8;
    static constexpr int32_t kLowestRegisteredPort = 1024;
    // Datagrams one Step receives at most before its time-keeping.
    static constexpr uint32_t kReceivesPerStep = 64;

    // socket may be null (it could not be set up): then nothing is received or sent.
    qzsysnet_serverloop(qzsysnet& net, qzsysnet_socket* socket);
    ~qzsysnet_serverloop();
    qzsysnet_serverloop(const qzsysnet_serverloop&) = delete;
    qzsysnet_serverloop& operator=(const qzsysnet_serverloop&) = delete;

    // Sets the object's server flag and builds the own server record.
    void Begin();
    // One iteration after the wait: the messages waiting received when readable, then the resend pass, registration (or
    // the central server's expiry check) and one player time-out.
    void Step(bool readable);
    // Tells every listed player that the server is closing.
    void End();

    // The record the session is announced with; its player count and game info are refreshed before sending.
    qzsysnet_serverinfo& GetOwnRecord() { return m_OwnRecord; }

private:
    struct Target
    {
        int32_t id;
        uint32_t address;
        int32_t port;
    };

    // The object's admission while the loop runs: the listed player (id, address and port), a newcomer's join
    // or search, or refused with a line.
    qzsysnet::Sender AdmitSender(const qzsysnet_message& message);
    // A line for a message from no listed player, at most one a second.
    void LogStranger(const qzsysnet_message& message, double now);
    void Dispatch(qzsysnet_message& message, int32_t size, double now);
    // The listed player with the message's source address, port and sender id; its last-heard time becomes now.
    // False when none matches all three.
    bool TouchSender(const qzsysnet_message& message, double now, qzstring& name, bool& master);
    // A copy of the message to every listed player but the sender; reliable as received, within the sender's
    // limit of outstanding copies.
    void Relay(const qzsysnet_message& message);
    // A copy of the message, not reliable, to the listed player its header names; nothing when none.
    void Forward(const qzsysnet_message& message);
    void OnGameInfo(qzsysnet_message& message, bool senderIsMaster);
    void SendEmpty(uint8_t type, int32_t fromPlayer, uint32_t address, int32_t port);
    void Register(double now);
    void TimeOutOnePlayer(double now);
    uint32_t CountRelayedCopies(int32_t fromPlayer);

    // Hooks of the join checks and the discovery answers; false when nothing handled the message.
    bool OnJoin(qzsysnet_message& message, int32_t size, double now);
    // The join record's password against the session's: the whole field, up to the 8 characters a host allows,
    // in constant time.
    bool PasswordMatches(const qzsysnet_playerinfo& record) const;

    // Wrong passwords are counted per address and port, and per address and player name.
    struct StrikeKey
    {
        uint32_t address = 0;
        int32_t port = 0;  // 0 for a name's entry
        uint32_t name = 0; // the name's CRC with the low bit set; 0 for a port's entry
        bool operator==(const StrikeKey& other) const = default;
    };

    // True while either key is refused without a check.
    bool PasswordBlocked(const StrikeKey& byPort, const StrikeKey& byName, double now) const;
    // One more wrong password for the key: its count in the current minute (reaching the limit blocks the key).
    int32_t CountWrongPassword(const StrikeKey& key, double now);
    void Refuse(const qzsysnet_message& message, const qzstring& reason);
    void Admit(qzsysnet_message& message, qzsysnet_playerinfo record, int32_t size, double now);
    bool OnLanDiscovery(qzsysnet_message& message, double now);
    bool OnCentralMessage(qzsysnet_message& message, double now);
    void CheckCentralList(double now);
    // The central server's answer to an internet search: banner, the registered sessions, its own record.
    void AnswerInternetSearch(const qzsysnet_message& message);
    // A game server's record: refreshed when listed, listed when it answers its probe, else probed.
    void OnRegistration(const qzsysnet_message& message, double now);
    void SendRecord(const qzsysnet_serverinfo& record, uint32_t address, int32_t port);
    // A refused registration's line, at most one a second.
    void LogRegistrationProblem(const char* what, const qzsysnet_message& message, int32_t port, double now);

    qzsysnet& m_Net;
    qzsysnet_socket* m_Socket;
    qzsysnet_serverinfo m_OwnRecord;
    double m_LastResendPass = 0.0;    // s
    double m_LastRegistration = 0.0;  // s
    double m_LastUnlistedLog = -1e10; // s
    qzsysnet_playerinfo m_LastRegistered;

    struct PasswordStrikes
    {
        StrikeKey key;
        double first = 0.0;         // s: start of the counted minute
        int32_t count = 0;          // wrong passwords in it
        double blocked_until = 0.0; // s
    };

    static constexpr uint32_t kStrikeEntries = 64;
    PasswordStrikes m_Strikes[kStrikeEntries];

    // A registered game server not listed yet: the central server has sent a search to its game port and lists it
    // when the answer comes from there.
    struct Probe
    {
        uint32_t address = 0;
        int32_t port = 0;
        double sent = 0.0; // s
    };

    qzsysnet_searchlimit m_SearchLimit;
    qzlist<Probe> m_Probes;
    double m_LastListCheck = 0.0;         // s
    double m_LastListPrint = -1e10;       // s
    double m_LastRegistrationLog = -1e10; // s
    std::unique_ptr<qzsysnet_message> m_Received;
    std::unique_ptr<qzsysnet_message> m_Scratch;
};
