// Session searches of qzsysnet: the LAN broadcast and the question to the central server, and the server records
// that answer them.
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_startup.h"

#include <memory>

// Starts a new search for sessions. With lan set, the question goes to lan_broadcast_address and
// the caller's port; otherwise both address and port come from qzsysnet_GetCentralServer and the
// port argument is ignored. The message is only queued here, so true means queued, not sent or
// answered.
bool qzsysnet::SendDiscovery(bool lan, int32_t port)
{
    uint32_t address = lan_broadcast_address;
    if (!lan)
    {
        int32_t centralPort = 0;
        if (!qzsysnet_GetCentralServer(address, centralPort))
        {
            // A failed lookup empties the list as well, so results of an earlier search do not
            // stay behind as if they answered this one.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_FoundSessions.Clear();
            return false;
        }
        port = centralPort;
    }
    auto message = std::make_unique<qzsysnet_message>();
    message->SetType(lan ? qzsysnet_type::kLanDiscovery : qzsysnet_type::kInternetDiscovery);
    message->SetId(NextMessageId());
    message->SetDestIp(address);
    message->SetDestPort(port);
    message->SetFragIndex(0);
    message->SetFragCount(1);
    message->SetMarker(qzsysnet_kMarker);
    // The checksum comes last, once type, id, destination and fragment fields hold their final
    // values.
    message->SetCrc(message->ComputeCrc());
    message->destination_address = address;
    message->destination_port = port;
    {
        // Emptied first, so that the list shows only the sessions that answer this search.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_FoundSessions.Clear();
        PushOutgoing(*message);
    }
    if (lan)
    {
        qzsysdebug::Debug(false, "qzsysnet", "sending broadcat message to port=%d\n", port);
    }
    return true;
}

// Files one server's answer in m_FoundSessions, where address and port together identify a
// session. A known session is refreshed, a new one is appended while there is room, and a record
// too short to read changes nothing.
void qzsysnet::OnServerInformation(const qzsysnet_message& record, qzsysnet_socket& socket, double now,
                                   bool useRecordAddress)
{
    qzsysnet_serverinfo info;
    if (!record.ReadServerInfo(0, info))
    {
        if (MayLog(kProblemSessions))
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  server information too short (%u bytes)  (ip=%s:%d)\n",
                              GetChannel(), own_name, record.GetPayloadLength(),
                              qzsysnet_IpToText(record.source_address), record.source_port);
        }
        return;
    }
    info.address = useRecordAddress ? info.address : record.source_address;

    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzsysnet_serverinfo& listed : m_FoundSessions)
    {
        // A repeat updates only time, player count and master; the name and the player limit stay
        // as first listed. This search precedes the capacity test, so a full list still refreshes
        // its own entries.
        if (listed.address == info.address && listed.port == info.port)
        {
            listed.receive_time = now;
            listed.player_count = info.player_count;
            listed.master = info.master;
            return;
        }
    }
    const uint32_t capacity = is_central_server ? kMaxCentralSessions : kMaxFoundSessions;
    if (m_FoundSessions.GetCount() >= capacity)
    {
        if (MayLog(kProblemSessionsFull))
        {
            qzsysdebug::Debug(true, "qzsysnet", "%s '%s':  found-session list full (%u)  (ip=%s:%d)\n", GetChannel(),
                              own_name, capacity, qzsysnet_IpToText(info.address), info.port);
        }
        return;
    }
    qzsysdebug::Debug(false, "qzsysnet",
                      "%s '%s':  received server information:  (ip=%s:%d)  (players=%u/%u)  (sessionname='%s')  "
                      "(size=%d)\n",
                      GetChannel(), own_name, qzsysnet_IpToText(info.address), info.port, uint32_t(info.player_count),
                      uint32_t(info.max_players), qzsysnet_Printable(info.GetName()),
                      record.GetPayloadLength() + qzsysnet_kHeaderBytes);
    info.receive_time = now;
    // A central server keeps the record without measuring latency.
    if (!is_central_server)
    {
        // The latency probe goes where the answer came from; its reply completes the measurement.
        info.probe_time = now;
        auto probe = std::make_unique<qzsysnet_message>();
        probe->SetType(qzsysnet_type::kServerPing);
        SendMessage(*probe, socket, record.source_address, record.source_port, false);
    }
    m_FoundSessions.PushBack(info);
    found_sessions_changed = true;
}
