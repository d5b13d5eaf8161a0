#pragma once
#include "core/strings/qzstring.h"
#include "net/qzsysnet_message_queue.h"

#include <cstdint>
#include <memory>

class qzsysnet;
class qzsysnet_socket;
struct qzsysnet_message;

// One client network object's loop, iteration by iteration: qzsysnet::ClientLoop runs it on the object's thread
// after a select over the two sockets and its wake-up; tests drive it the same way with their own clock and sockets. It
// reads what arrived, sends what the simulator queued, resends, watches the join, keeps the connection alive, measures
// the other players' clocks and turns received messages into events. Network thread only.
class qzsysnet_clientloop
{
public:
    // The main socket carries the session and the central server; the broadcast one LAN searches and their
    // answers. Both outlive the loop.
    qzsysnet_clientloop(qzsysnet& net, qzsysnet_socket& mainSocket, qzsysnet_socket& broadcastSocket);
    ~qzsysnet_clientloop();
    qzsysnet_clientloop(const qzsysnet_clientloop&) = delete;
    qzsysnet_clientloop& operator=(const qzsysnet_clientloop&) = delete;

    // Clears the object's server flag; the silence is counted from now.
    void Begin();
    // Datagrams one Step reads at most from the main socket.
    static constexpr uint32_t kReceivesPerStep = 64;

    // One iteration after the wait: reads the broadcast socket once and what waits at the main socket (up to
    // kReceivesPerStep) when ready, then sends, resends and checks. False when the server has been silent too long and
    // the loop must end.
    bool Step(bool mainReady, bool broadcastReady);
    // The goodbye to the session when joined, and the exit line.
    void End();

    double GetLastReceived() const { return m_LastReceived; }

    const qzstring& GetName() const { return m_Name; } // the own name as log lines give it

private:
    enum Problem : uint32_t
    {
        kProblemSender,
        kProblemPlayerId,
        kProblemBroadcast,
        kProblemCount,
    };

    // Session address, port and own name as the simulator last set them.
    void TakeSessionSnapshot();
    void PushReceived(const qzsysnet_message& message);
    void ReadBroadcastSocket(double now);
    void ReadMainSocket(double now);
    void Handle(qzsysnet_message& message, int32_t size, double now);
    // True when the message's type may come from its sender: session types only from the session's address
    // and port, server records and banners only from the central server.
    bool FromExpectedSender(const qzsysnet_message& message);
    bool MayLog(Problem kind, double now);
    void SendOutgoing();
    void SendSimple(uint8_t type, int32_t toPlayer, const uint8_t* payload, uint32_t length);
    void SendSyncRequests(double now);
    void OnSyncReply(const qzsysnet_message& message, double now);
    void LogPlayerList();

    qzsysnet& m_Net;
    qzsysnet_socket& m_Main;
    qzsysnet_socket& m_Broadcast;
    double m_LastReceived = 0.0;   // s: the last message from the session, or the start
    double m_LastResendPass = 0.0; // s; each object its own, so that every object in a process resends
    double m_LastProblemLog[kProblemCount] = {};
    qzsysnet_message_queue m_Sending; // the outgoing queue swapped out, sent without the mutex
    std::unique_ptr<qzsysnet_message> m_Received;
    std::unique_ptr<qzsysnet_message> m_Scratch; // messages the loop makes
    uint32_t m_SessionAddress = 0;
    int32_t m_SessionPort = 0;
    qzstring m_RawName;
    qzstring m_Name; // m_RawName fit for a log line
};
