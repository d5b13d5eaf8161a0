#include "net/qzsysnet_vcclient.h"

#include "net/qzsysnet_vcprotocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

namespace
{
std::string VcClientPrintable(const std::string& text)
{
    std::string shown = text.substr(0, qzsysnet_vc::kMaxNickname);
    for (char& c : shown)
    {
        const unsigned char unit = static_cast<unsigned char>(c);
        if (unit < 32 || unit == 127)
        {
            c = '?';
        }
    }
    return shown;
}
} // namespace

qzsysnet_vcclient::qzsysnet_vcclient(send_step send)
    : m_Send(std::move(send))
{
}

std::string qzsysnet_vcclient::PadNickname(const qzstring& name)
{
    std::string out;
    for (uint64_t i = 0; i < name.GetLength() && i < kNameUnits; ++i)
    {
        const char16_t unit = name[i];
        out.push_back(unit < 32 || unit > 255 ? '?' : char(unit));
    }
    if (out.size() < kShortName)
    {
        out += "__01";
    }
    return out;
}

double qzsysnet_vcclient::VolumeToDb(double value)
{
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return 40.0 * v - 30.0;
}

std::string qzsysnet_vcclient::TakeIdentity(qzstring& setting)
{
    if (!setting.IsEmpty())
    {
        std::string identity;
        for (uint64_t i = 0; i < setting.GetLength() && i < qzsysnet_vc::kMaxIdentity; ++i)
        {
            const char16_t unit = setting[i];
            identity.push_back(unit > 255 ? '?' : char(unit));
        }
        return identity;
    }
    std::random_device source;
    char text[33] = {};
    for (int part = 0; part < 4; ++part)
    {
        std::snprintf(text + part * 8, 9, "%08x", unsigned(source()));
    }
    setting = qzstring::ConstructFromChars(32, text);
    return std::string(text, 32);
}

void qzsysnet_vcclient::AddClient(uint16_t id, const std::string& nickname)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzsysnet_vcclient_entry& entry : m_Clients)
    {
        if (entry.id == id)
        {
            entry.nickname = VcClientPrintable(nickname);
            return;
        }
    }
    qzsysnet_vcclient_entry entry;
    entry.id = id;
    entry.nickname = VcClientPrintable(nickname);
    m_Clients.push_back(entry);
}

void qzsysnet_vcclient::RemoveClient(uint16_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clients.erase(std::remove_if(m_Clients.begin(), m_Clients.end(),
                                   [id](const qzsysnet_vcclient_entry& entry) { return entry.id == id; }),
                    m_Clients.end());
}

void qzsysnet_vcclient::SetTalking(uint16_t id, bool talking)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzsysnet_vcclient_entry& entry : m_Clients)
    {
        if (entry.id == id)
        {
            entry.talking = talking;
        }
    }
}

void qzsysnet_vcclient::ClearClients()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clients.clear();
}

std::vector<qzsysnet_vcclient_entry> qzsysnet_vcclient::CopyClients() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Clients;
}

void qzsysnet_vcclient::RequestMute(qzsysnet_vcclient_entry& entry, bool mute)
{
    if (entry.muted == mute)
    {
        return;
    }
    entry.muted = mute;
    if (m_Send)
    {
        m_Send(qzsysnet_vc::BuildMute(mute ? qzsysnet_vc::kind::mute : qzsysnet_vc::kind::unmute, m_OwnId, ++m_Sequence,
                                      entry.id));
    }
}

double qzsysnet_vcclient::SetPlaybackVolume(double value)
{
    const double db = VolumeToDb(value);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PlaybackDb = db;
    for (qzsysnet_vcclient_entry& entry : m_Clients)
    {
        RequestMute(entry, db <= kMuteThresholdDb);
    }
    return (db - kMinDb) / (kMaxDb - kMinDb);
}

double qzsysnet_vcclient::SetClientVolume(const qzstring& playerName, double value)
{
    const double db = VolumeToDb(value);
    const std::string nickname = PadNickname(playerName);
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzsysnet_vcclient_entry& entry : m_Clients)
    {
        if (entry.nickname == nickname)
        {
            entry.gain_db = db;
            RequestMute(entry, db <= kMuteThresholdDb);
            break;
        }
    }
    return db;
}

void qzsysnet_vcclient::SetPushToTalk(int32_t value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_InputHeld = value != 0;
}

float qzsysnet_vcclient::SetActivationLevel(float value)
{
    const float level = std::isnan(value) ? 0.0f : std::clamp(value, -kActivationLimit, kActivationLimit);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ActivationThreshold = -level;
    return level;
}

double qzsysnet_vcclient::GetPlaybackGainDb() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PlaybackDb;
}

float qzsysnet_vcclient::GetActivationThreshold() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ActivationThreshold;
}

bool qzsysnet_vcclient::IsInputHeld() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_InputHeld;
}

void qzsysnet_vcclient::SetOwnClientId(uint16_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OwnId = id;
}
