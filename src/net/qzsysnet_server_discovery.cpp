// Answers to session searches on every server, and the central server's list: registrations, the probe that a
// registered game server must answer before it is listed, the internet-search answer and the expiry of silent
// servers.
#include "core/memory/qzlist.h"
#include "core/qzversion.h"
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "net/qzsysnet.h"
#include "net/qzsysnet_bytes.h"
#include "net/qzsysnet_message.h"
#include "net/qzsysnet_printable.h"
#include "net/qzsysnet_server.h"
#include "net/qzsysnet_serverinfo.h"
#include "net/qzsysnet_startup.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr uint32_t kBannerBytes = 512;
constexpr double kListCheckEvery = 5.0; // s between expiry checks when nothing changed
constexpr double kSessionExpiry = 10.0; // s without a registration before a session leaves the list
constexpr double kProbeExpiry = 10.0;   // s a probe waits for its answer
constexpr double kListPrintEvery = 1.0; // s: a flood of registrations must not print the list each time
constexpr int32_t kHighestPort = 65535;

// "server is running rcsim version 0.1.0": the number part of the build's version text.
qzstring CentralBannerText()
{
    std::string version = qzversion::GetVersionText();
    const std::string product = QZ_PRODUCT_NAME " ";
    if (version.compare(0, product.size(), product) == 0)
    {
        version.erase(0, product.size());
    }
    const std::string text = "server is running " QZ_PRODUCT_NAME " version " + version;
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

void qzsysnet_serverloop::SendRecord(const qzsysnet_serverinfo& record, uint32_t address, int32_t port)
{
    qzsysnet_message& message = *m_Scratch;
    message.Clear();
    message.SetType(qzsysnet_type::kServerInformation);
    uint8_t bytes[qzsysnet_serverinfo::kBytes];
    record.Write(bytes);
    message.AppendPayload(bytes, sizeof(bytes));
    m_Net.SendMessage(message, *m_Socket, address, port, false);
}

bool qzsysnet_serverloop::OnLanDiscovery(qzsysnet_message& message, double now)
{
    if (m_Socket == nullptr || !m_SearchLimit.Allow(message.source_address, now))
    {
        return false;
    }
    // The player count stays as the last registration left it; only the game info is brought up to date.
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        m_OwnRecord.master = m_Net.master_game_info;
    }
    SendRecord(m_OwnRecord, message.source_address, message.source_port);
    return true;
}

bool qzsysnet_serverloop::OnCentralMessage(qzsysnet_message& message, double now)
{
    if (m_Socket == nullptr)
    {
        return false;
    }
    if (message.GetType() == uint8_t(qzsysnet_type::kInternetDiscovery))
    {
        if (!m_SearchLimit.Allow(message.source_address, now))
        {
            return false;
        }
        AnswerInternetSearch(message);
        return true;
    }
    OnRegistration(message, now);
    return true;
}

void qzsysnet_serverloop::AnswerInternetSearch(const qzsysnet_message& message)
{
    const uint32_t address = message.source_address;
    const int32_t port = message.source_port;
    qzsysnet_message& banner = *m_Scratch;
    banner.Clear();
    banner.SetType(qzsysnet_type::kServerBanner);
    uint8_t text[kBannerBytes];
    qzsysnet_PutText(text, sizeof(text), kBannerBytes - 1, CentralBannerText(), 0);
    banner.AppendPayload(text, sizeof(text));
    m_Net.SendMessage(banner, *m_Socket, address, port, false);

    // Only this thread changes the list, so it is read here without the mutex; the answers are sent outside it.
    const qzlist<qzsysnet_serverinfo>& listed = m_Net.GetFoundSessions();
    for (uint64_t i = 0; i < listed.GetCount(); ++i)
    {
        SendRecord(listed[i], address, port);
    }
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        m_OwnRecord.player_count = int32_t(m_Net.GetPlayers().GetCount());
        m_OwnRecord.master = m_Net.master_game_info;
    }
    SendRecord(m_OwnRecord, address, port);
}

void qzsysnet_serverloop::LogRegistrationProblem(const char* what, const qzsysnet_message& message, int32_t port,
                                                 double now)
{
    if (std::fabs(now - m_LastRegistrationLog) < 1.0)
    {
        return;
    }
    m_LastRegistrationLog = now;
    qzsysdebug::Debug(true, "qzsysnet", "server:  WARNING:  registration refused: %s  (ip=%s:%d)  (port=%d)\n", what,
                      qzsysnet_IpToText(message.source_address), message.source_port, port);
}

void qzsysnet_serverloop::OnRegistration(const qzsysnet_message& message, double now)
{
    qzsysnet_serverinfo record;
    if (!message.ReadServerInfo(0, record))
    {
        LogRegistrationProblem("record too short", message, 0, now);
        return;
    }
    // Listed under the address the registration came from, with the game port the server wrote itself.
    const uint32_t address = message.source_address;
    const int32_t port = record.port;
    if (port < kLowestRegisteredPort || port > kHighestPort)
    {
        LogRegistrationProblem("game port out of range", message, port, now);
        return;
    }
    bool listed = false;
    uint32_t atAddress = 0;
    uint64_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        const qzlist<qzsysnet_serverinfo>& sessions = m_Net.GetFoundSessions();
        count = sessions.GetCount();
        for (uint64_t i = 0; i < count; ++i)
        {
            atAddress += sessions[i].address == address ? 1 : 0;
            listed = listed || (sessions[i].address == address && sessions[i].port == port);
        }
    }
    if (listed)
    {
        m_Net.OnServerInformation(message, *m_Socket, now, false);
        return;
    }

    uint64_t probe = m_Probes.GetCount();
    for (uint64_t i = 0; i < m_Probes.GetCount(); ++i)
    {
        atAddress += m_Probes[i].address == address ? 1 : 0;
        if (m_Probes[i].address == address && m_Probes[i].port == port)
        {
            probe = i;
        }
    }
    if (probe < m_Probes.GetCount() && message.source_port == port)
    {
        // The game port itself speaks: the server is there, and reachable at what the list will say.
        m_Probes.RemoveAt(probe);
        if (count >= qzsysnet::kMaxCentralSessions)
        {
            LogRegistrationProblem("list full", message, port, now);
            return;
        }
        m_Net.OnServerInformation(message, *m_Socket, now, false);
        return;
    }
    if (probe == m_Probes.GetCount())
    {
        if (atAddress >= kSessionsPerAddress)
        {
            LogRegistrationProblem("too many sessions at this address", message, port, now);
            return;
        }
        if (count + m_Probes.GetCount() >= qzsysnet::kMaxCentralSessions)
        {
            LogRegistrationProblem("list full", message, port, now);
            return;
        }
        m_Probes.PushBack(Probe{address, port, now});
    }
    else
    {
        m_Probes[probe].sent = now;
    }
    // Every game server answers a LAN search from anyone with its record, from its game port.
    qzsysnet_message& search = *m_Scratch;
    search.Clear();
    search.SetType(qzsysnet_type::kLanDiscovery);
    m_Net.SendMessage(search, *m_Socket, address, port, false);
}

void qzsysnet_serverloop::CheckCentralList(double now)
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        changed = m_Net.found_sessions_changed;
    }
    if (!changed && std::fabs(now - m_LastListCheck) <= kListCheckEvery)
    {
        return;
    }
    m_LastListCheck = now;
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_Probes.GetCount(); ++i)
    {
        if (std::fabs(now - m_Probes[i].sent) <= kProbeExpiry)
        {
            m_Probes[kept++] = m_Probes[i];
        }
    }
    m_Probes.Resize(kept);

    qzlist<qzsysnet_serverinfo> printed;
    {
        std::lock_guard<std::mutex> lock(m_Net.GetMutex());
        qzlist<qzsysnet_serverinfo>& sessions = m_Net.GetFoundSessions();
        kept = 0;
        for (uint64_t i = 0; i < sessions.GetCount(); ++i)
        {
            if (std::fabs(now - sessions[i].receive_time) <= kSessionExpiry)
            {
                if (kept != i)
                {
                    sessions[kept] = sessions[i];
                }
                ++kept;
            }
        }
        if (kept != sessions.GetCount())
        {
            sessions.Resize(kept);
            m_Net.found_sessions_changed = true;
        }
        if (!m_Net.found_sessions_changed || std::fabs(now - m_LastListPrint) < kListPrintEvery)
        {
            return;
        }
        m_LastListPrint = now;
        m_Net.found_sessions_changed = false;
        printed.Assign(sessions);
    }
    if (printed.IsEmpty())
    {
        qzsysdebug::Debug(false, "qzsysnet", "server:  no active servers running\n\n");
        return;
    }
    qzsysdebug::Debug(false, "qzsysnet", "server:  active server list:\n");
    for (const qzsysnet_serverinfo& entry : printed)
    {
        qzsysdebug::Debug(false, "qzsysnet", "server:    (ip=%s:%u)  (name=%s)  (players=%u/%u)\n",
                          qzsysnet_IpToText(entry.address), uint32_t(entry.port), qzsysnet_Printable(entry.GetName()),
                          uint32_t(entry.player_count), uint32_t(entry.max_players));
    }
    qzsysdebug::Debug(false, "qzsysnet", "\n");
}
