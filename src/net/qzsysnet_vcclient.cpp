/*
 * Keeps a voice-chat session with one server over UDP: it introduces itself until welcomed, tracks
 * the other speakers, and exchanges encoded audio. Connect opens the socket and audio, sends the
 * first hello through Start and launches a thread running RunConnection. That loop feeds received
 * datagrams to HandleDatagram, lets Step handle hello repeats and the give-up, and calls
 * ProcessAudioFrame when a frame is due. Volume and microphone controls may come from other
 * threads, so the roster, status and sequence counter are used under m_Mutex. Outgoing datagrams
 * are also sent under it, which keeps their order and lets the bye come last.
 */
#include "net/qzsysnet_vcclient.h"

#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "net/qzsysnet_startup.h"
#include "net/qzsysnet_udpsocket.h"
#include "net/qzsysnet_vcaudio.h"
#include "net/qzsysnet_vcprotocol.h"

#include <opus/opus.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>

namespace
{
// Cuts first and replaces afterwards, one byte for one byte, so the result never exceeds
// kMaxNickname. Bytes above 127 stay as they are.
std::string VcClientPrintable(const std::string& text)
{
    std::string shown = text.substr(0, qzsysnet_vc::kMaxNickname);
    for (char& c : shown)
    {
        // Plain char may be signed: 0xE9 would compare as a negative number and be taken for a
        // control character.
        const unsigned char unit = static_cast<unsigned char>(c);
        if (unit < 32 || unit == 127)
        {
            c = '?';
        }
    }
    return shown;
}

// Low byte first, so 0x34 0x12 gives 0x1234. The caller must have checked that two bytes are
// there.
uint16_t VcClientId(const uint8_t* payload)
{
    return uint16_t(payload[0] | payload[1] << 8);
}

// A text field: one length byte and that many bytes, at most limit of them kept.
bool VcClientText(const uint8_t* payload, uint32_t length, uint32_t& at, std::string& out)
{
    // The first test must come first, as it keeps length - at - 1 from wrapping. With length 6 and
    // at 2, three bytes can follow the length byte, so a value of 4 is refused and at stays where
    // it was.
    if (at >= length || payload[at] > length - at - 1)
    {
        return false;
    }
    const uint32_t size = payload[at];
    out.assign(reinterpret_cast<const char*>(payload + at + 1), size);
    at += 1 + size;
    return true;
}

// A function-local static is built at first use, so the maker can be set from another file's
// static initialisation. Callers hold VcClientAudioMakerMutex while they touch it.
qzsysnet_vcclient::audio_maker& VcClientAudioMaker()
{
    static qzsysnet_vcclient::audio_maker maker;
    return maker;
}

std::mutex& VcClientAudioMakerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

qzsysnet_vcclient::qzsysnet_vcclient(send_step send)
    : m_Send(std::move(send))
{
}

// The voice thread works on this object, so it has to be joined before the members go away.
qzsysnet_vcclient::~qzsysnet_vcclient()
{
    StopConnection();
}

int32_t qzsysnet_vcclient::Connect(uint32_t serverAddress, int32_t port, double playbackVolume, float activationLevel,
                                   qzstring& identitySetting, const qzstring& name, const std::string& password,
                                   int32_t playerId)
{
    // The old connection ends before the new socket is tried, so a failed open leaves the client
    // disconnected rather than on its former server.
    StopConnection();
    auto socket = std::make_unique<qzsysnet_udpsocket>();
    if (!socket->Open(0, 0, false))
    {
        qzsysdebug::Debug(true, "qzsysnet-vcclient", "opening the voice socket failed(%d)\n", socket->GetLastError());
        return -3;
    }
    m_Socket = std::move(socket);
    // Devices are opened before Start reads the clock, so a slow device does not use up the
    // welcome wait. The voice thread also finds m_Audio already settled.
    OpenAudio();
    qzsysnet_udpsocket* raw = m_Socket.get();
    // The lambda holds a bare pointer to the socket. m_Socket keeps the ownership, and
    // StopConnection clears m_Send when it ends the socket.
    m_Send = [raw, serverAddress, port](const std::vector<uint8_t>& datagram)
    { raw->SendTo(datagram.data(), uint32_t(datagram.size()), serverAddress, port); };
    const std::string nickname = PadNickname(name);
    Start(serverAddress, port, TakeIdentity(identitySetting), nickname, password, Now(), playerId);
    // Start has just emptied the roster, so this only records the gain and sends no mute requests.
    SetPlaybackVolume(playbackVolume);
    SetActivationLevel(activationLevel);
    qzsysdebug::Debug(false, "qzsysnet-vcclient", "voice chat client '%s' connecting to port %d\n", nickname.c_str(),
                      port);
    qzsysdebug::Debug(false, "qzsysnet-vcclient", "connecting to server %s:%u...\n", qzsysnet_IpToText(serverAddress),
                      unsigned(port));
    qzsysdebug::Debug(false, "qzsysnet-vcclient", "version: %s\n", opus_get_version_string());
    // The flag must be lowered before the thread starts: RunConnection tests it first and would
    // return at once after an earlier stop.
    m_Thread.stop = false;
    m_Thread.thread = std::thread([this] { RunConnection(); });
    return 1;
}

// One thread does the receiving, the timed steps and the audio. Each pass takes at most one
// datagram and at most one audio frame.
void qzsysnet_vcclient::RunConnection()
{
    pollfd entry{m_Socket->GetDescriptor(), POLLIN, 0};
    std::vector<uint8_t> buffer(qzsysnet_vc::kMaxDatagram);
    double lastKeepAlive = Now();
    double nextAudio = lastKeepAlive;
    int32_t shownStatus = GetStatus();
    while (!m_Thread.stop.load())
    {
        // The 5 ms limit keeps the loop turning when nothing arrives, so audio, hellos and the
        // stop flag are looked at several times per 20 ms frame.
        if (::poll(&entry, 1, 5) == 1)
        {
            uint32_t address = 0;
            int32_t port = 0;
            const int64_t length = m_Socket->ReceiveFrom(buffer.data(), uint32_t(buffer.size()), address, port);
            if (length > 0)
            {
                HandleDatagram(buffer.data(), uint32_t(length), address, port);
            }
        }
        const double now = Now();
        Step(now);
        if (now >= nextAudio)
        {
            ProcessAudioFrame();
            // The due time advances by one frame length, 960 / 48000 = 0.02 s, rather than being
            // set from now, so small delays do not add up. After a 0.1 s delay the missed frames
            // are made up one per pass.
            nextAudio += double(qzsysnet_vcaudio::kFrameSamples) / qzsysnet_vcaudio::kSampleRate;
            if (now - nextAudio > 0.2)
            {
                nextAudio = now; // a thread held up does not catch up in a burst
            }
        }
        const int32_t status = GetStatus();
        if (status != shownStatus)
        {
            qzsysdebug::Debug(false, "qzsysnet-vcclient", "voice chat status %d (own id %d)\n", status,
                              int32_t(GetOwnClientId()));
            shownStatus = status;
        }
        if (status == 4 && now - lastKeepAlive >= kKeepAliveInterval)
        {
            lastKeepAlive = now;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The status read above came from an earlier lock, and Disconnect may have run in
            // between. Checking again under the lock that covers the send settles it.
            if (m_Status == 4) // not after a bye said meanwhile
            {
                m_Send(qzsysnet_vc::Build(qzsysnet_vc::kind::keep_alive, m_OwnId, ++m_Sequence));
            }
        }
    }
}

double qzsysnet_vcclient::Now() const
{
    return m_Clock ? m_Clock() : qzsystimer::GetTime();
}

// Without a socket nothing happens, so a client driven directly through Start keeps its send step
// and state. Otherwise the order matters: the bye needs the open socket, and the thread must be
// joined before the socket and the audio it uses are destroyed.
void qzsysnet_vcclient::StopConnection()
{
    if (!m_Socket)
    {
        return;
    }
    Disconnect();
    m_Thread.StopAndJoin();
    m_Socket->Close();
    m_Socket.reset();
    m_Send = nullptr;
    // Only audio from the maker is dropped, so the next connection asks for a new one. Audio given
    // through SetAudio stays for later connections.
    if (m_MadeAudio)
    {
        m_Audio = nullptr;
        m_MadeAudio.reset();
    }
}

void qzsysnet_vcclient::SetAudioMaker(audio_maker maker)
{
    std::lock_guard<std::mutex> lock(VcClientAudioMakerMutex());
    VcClientAudioMaker() = std::move(maker);
}

void qzsysnet_vcclient::OpenAudio()
{
    if (m_Audio == nullptr)
    {
        // The maker runs while this mutex is held, so it must not call SetAudioMaker itself.
        std::lock_guard<std::mutex> lock(VcClientAudioMakerMutex());
        if (VcClientAudioMaker())
        {
            m_MadeAudio = VcClientAudioMaker()();
            m_Audio = m_MadeAudio.get();
        }
    }
    if (m_Audio == nullptr)
    {
        // m_Mutex is taken only to store results, not around the opening of devices, so the
        // getters and controls do not wait for a slow device.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_CaptureError = 0;
        return;
    }
    const int32_t captureError = m_Audio->OpenCapture();
    if (captureError != 0)
    {
        // No microphone: the others are still heard.
        qzsysdebug::Debug(true, "qzsysnet-vcclient", "opening capture device failed(%d)\n", captureError);
    }
    else
    {
        qzsysdebug::Debug(false, "qzsysnet-vcclient", "capture device opened\n");
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_CaptureError = captureError;
        if (captureError != 0)
        {
            // The hold stays until SetPushToTalk is called with 0. A later connection whose device
            // opens does not lift it.
            m_InputHeld = true;
        }
    }
    if (const int32_t error = m_Audio->OpenPlayback(); error != 0)
    {
        qzsysdebug::Debug(true, "qzsysnet-vcclient", "opening playback device failed(%d)\n", error);
    }
    else
    {
        qzsysdebug::Debug(false, "qzsysnet-vcclient", "playback device opened\n");
    }
}

// The padding comes after the cut and only touches very short names: "ab" becomes "ab__01" and an
// empty name "__01". SetClientVolume relies on the same conversion to find a player in the roster.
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
    // The test for not a number is needed because clamp would hand such a value through. The mute
    // threshold of -25 dB is reached at 0.125, since 40 * 0.125 - 30 = -25, and 0.75 gives 0 dB.
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return 40.0 * v - 30.0;
}

std::string qzsysnet_vcclient::TakeIdentity(qzstring& setting)
{
    if (!setting.IsEmpty())
    {
        std::string identity;
        // A stored identity is cut to kMaxIdentity here, while the setting itself is left
        // unchanged.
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
        // Each call writes eight digits and a terminator, and the next one overwrites that
        // terminator. The last lands at index 32, which is why the array has 33 places.
        std::snprintf(text + part * 8, 9, "%08x", unsigned(source()));
    }
    setting = qzstring::ConstructFromChars(32, text);
    return std::string(text, 32);
}

// A known id only gets the new nickname and keeps its mute flag, gain and talk flag, so an id is
// not listed twice.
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

// A request leaves only when the flag changes, so moving a volume slider without crossing the
// threshold sends nothing. The flag is set even when there is no send step.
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
    // Undoes VolumeToDb: for 0.75 the dB are 0, and (0 + 30) / 40 gives 0.75 again.
    return (db - kMinDb) / (kMaxDb - kMinDb);
}

double qzsysnet_vcclient::SetClientVolume(const qzstring& playerName, double value)
{
    const double db = VolumeToDb(value);
    const std::string nickname = PadNickname(playerName);
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (qzsysnet_vcclient_entry& entry : m_Clients)
    {
        // Only the first match is changed. With no match nothing is stored for a player who enters
        // later, yet the dB are still returned.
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
    // The sign is turned, so a level of 10 becomes a threshold of -10: a higher level lowers the
    // threshold.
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

int32_t qzsysnet_vcclient::GetCaptureError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_CaptureError;
}

void qzsysnet_vcclient::SetOwnClientId(uint16_t id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_OwnId = id;
}

// Takes no lock, because Step and HandleDatagram call it while holding m_Mutex, which cannot be
// locked twice by one thread.
void qzsysnet_vcclient::SetError(int32_t code, const std::string& text)
{
    m_ErrorCode = code;
    m_ErrorText = text;
}

// Resets the session's fields before the hello leaves, all under one lock. The sequence counter is
// not reset, so numbers keep rising across connections of the same client.
void qzsysnet_vcclient::Start(uint32_t serverAddress, int32_t serverPort, const std::string& identity,
                              const std::string& nickname, const std::string& password, double now, int32_t playerId)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clients.clear();
    m_ServerAddress = serverAddress;
    m_ServerPort = serverPort;
    m_OwnId = 0;
    m_Status = 1;
    m_Started = now;
    m_LastHello = now;
    m_ErrorCode = 0;
    m_ErrorText.clear();
    qzsysnet_vc::hello fields;
    fields.identity = identity;
    fields.nickname = nickname;
    fields.password = password;
    // Ids outside a header's field are not a session's: the hello then names none.
    const auto named = playerId > 0 && playerId <= 0xFFFF ? uint16_t(playerId) : uint16_t(0);
    // The built datagram is kept and Step repeats it byte for byte, so the repeats carry the same
    // sequence number as the first hello.
    m_Hello = qzsysnet_vc::BuildHello(++m_Sequence, fields, named);
    if (m_Send)
    {
        m_Send(m_Hello);
    }
}

// Does something only while the welcome is awaited. Started at 0 s, it repeats the hello at about
// 0.5, 1.0 and so on up to 4.5 s, and gives up at 5 s. The give-up is tested first, so no hello
// goes out in that step.
void qzsysnet_vcclient::Step(double now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Status == 0 || m_Status == 4)
    {
        return;
    }
    if (now - m_Started >= kWelcomeWait)
    {
        // A server held up may have let this client in all the same: the bye frees the place.
        SendBye();
        m_Status = 0;
        SetError(kNoServerError, kNoServerText);
        return;
    }
    if (now - m_LastHello < kHelloInterval)
    {
        return;
    }
    m_LastHello = now;
    if (m_Send)
    {
        m_Send(m_Hello);
    }
}

void qzsysnet_vcclient::HandleDatagram(const uint8_t* data, uint32_t length, uint32_t address, int32_t port)
{
    qzsysnet_vc::header header;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // ParseHeader also proves that length is at least kHeaderSize, so the subtraction for size
    // below cannot wrap. With status 0, datagrams arriving late after a bye change nothing.
    if (m_Status == 0 || address != m_ServerAddress || port != m_ServerPort ||
        !qzsysnet_vc::ParseHeader(data, length, header))
    {
        return;
    }
    const uint8_t* payload = data + qzsysnet_vc::kHeaderSize;
    const uint32_t size = length - qzsysnet_vc::kHeaderSize;
    // Roster payloads begin with a two-byte client id, so their text field starts at offset 2.
    uint32_t at = 2;
    std::string nickname;
    switch (header.type)
    {
    case qzsysnet_vc::kind::welcome:
        m_OwnId = header.client_id;
        m_Status = 4;
        break;
    case qzsysnet_vc::kind::refuse:
        m_Status = 0;
        // The reason byte is added to 1000, so reason 2 is reported as 1002 and an empty payload
        // as plain 1000.
        SetError(size >= 1 ? 1000 + payload[0] : 1000, "the voice chat server refused the connection");
        break;
    case qzsysnet_vc::kind::roster_enter:
        // The size test has to precede VcClientId, which reads two bytes unchecked. The own id is
        // skipped, so the client does not list itself.
        if (size >= 2 && VcClientText(payload, size, at, nickname) && VcClientId(payload) != m_OwnId)
        {
            const uint16_t id = VcClientId(payload);
            auto found = std::find_if(m_Clients.begin(), m_Clients.end(),
                                      [id](const qzsysnet_vcclient_entry& entry) { return entry.id == id; });
            // A repeated entry for a listed id is ignored, so the listener's mute and gain for it
            // survive.
            if (found == m_Clients.end())
            {
                qzsysnet_vcclient_entry entry;
                entry.id = id;
                entry.nickname = VcClientPrintable(nickname);
                qzsysdebug::Debug(false, "qzsysnet-vcclient", "voice chat roster: '%s' enters (id %d)\n",
                                  entry.nickname.c_str(), int32_t(id));
                m_Clients.push_back(entry);
            }
        }
        break;
    case qzsysnet_vc::kind::roster_leave:
        if (size >= 2)
        {
            const uint16_t id = VcClientId(payload);
            m_Clients.erase(std::remove_if(m_Clients.begin(), m_Clients.end(),
                                           [id](const qzsysnet_vcclient_entry& entry) { return entry.id == id; }),
                            m_Clients.end());
            // The buffer goes with the roster entry, so the leaver is no longer mixed and a
            // newcomer given the same id starts with an empty one.
            m_Buffers.erase(std::remove_if(m_Buffers.begin(), m_Buffers.end(),
                                           [id](const auto& entry) { return entry.first == id; }),
                            m_Buffers.end());
        }
        break;
    case qzsysnet_vc::kind::voice:
    {
        // Only a listed sender is heard; its packets wait in its own buffer.
        const bool listed =
            std::any_of(m_Clients.begin(), m_Clients.end(),
                        [&header](const qzsysnet_vcclient_entry& entry) { return entry.id == header.client_id; });
        if (!listed)
        {
            break;
        }
        auto found = std::find_if(m_Buffers.begin(), m_Buffers.end(),
                                  [&header](const auto& entry) { return entry.first == header.client_id; });
        if (found == m_Buffers.end())
        {
            m_Buffers.emplace_back(header.client_id, std::make_unique<qzsysnet_vcjitterbuffer>());
            found = m_Buffers.end() - 1;
        }
        found->second->Push(header.sequence, payload, size);
        break;
    }
    case qzsysnet_vc::kind::talk_start:
    case qzsysnet_vc::kind::talk_stop:
        for (qzsysnet_vcclient_entry& entry : m_Clients)
        {
            if (entry.id == header.client_id)
            {
                entry.talking = header.type == qzsysnet_vc::kind::talk_start;
            }
        }
        break;
    default:
        break;
    }
}

void qzsysnet_vcclient::SendBye()
{
    // Before the welcome the own id is still 0: the server knows the client by its address and port then.
    if (m_Send)
    {
        m_Send(qzsysnet_vc::Build(qzsysnet_vc::kind::bye, m_OwnId, ++m_Sequence));
    }
}

void qzsysnet_vcclient::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Also while the welcome is awaited: the server may have sent it already, and would keep the place until
    // the time-out.
    if (m_Status != 0)
    {
        SendBye();
    }
    // Status 0 is set under the same lock as the bye, so the voice thread then finds nothing more
    // to send. An error report is left in place for TakeErrorReport.
    m_Status = 0;
    m_Clients.clear();
    m_Buffers.clear();
    m_Talking = false;
}

void qzsysnet_vcclient::ProcessAudioFrame()
{
    if (m_Audio == nullptr)
    {
        return;
    }
    const int32_t samples = qzsysnet_vcaudio::kFrameSamples;
    std::vector<std::vector<uint8_t>> outgoing;
    std::vector<float> mixed(samples);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Status != 4)
        {
            return;
        }
        std::vector<float> captured(samples);
        // ReadCapture comes first in the condition, so frames are also taken while the input is
        // held off and do not wait to be sent later.
        const bool send = m_Audio->ReadCapture(captured.data()) &&
                          qzsysnet_vcaudio::ShouldSend(qzsysnet_vcaudio::LevelDbfs(captured.data(), samples),
                                                       m_ActivationThreshold, m_InputHeld);
        if (send)
        {
            if (!m_Encoder)
            {
                m_Encoder = std::make_unique<qzsysnet_vcencoder>();
            }
            const std::vector<uint8_t> packet = m_Encoder->Encode(captured.data());
            // An empty packet sends nothing and leaves m_Talking as it is, so a run does not open
            // before there is voice to follow. With the counter at 7, the first voiced frame sends
            // talk_start as 8 and voice as 9.
            if (!packet.empty())
            {
                if (!m_Talking)
                {
                    outgoing.push_back(qzsysnet_vc::Build(qzsysnet_vc::kind::talk_start, m_OwnId, ++m_Sequence));
                    m_Talking = true;
                }
                outgoing.push_back(qzsysnet_vc::Build(qzsysnet_vc::kind::voice, m_OwnId, ++m_Sequence, packet.data(),
                                                      uint32_t(packet.size())));
                ++m_VoiceSent;
            }
        }
        else if (m_Talking)
        {
            outgoing.push_back(qzsysnet_vc::Build(qzsysnet_vc::kind::talk_stop, m_OwnId, ++m_Sequence));
            m_Talking = false;
        }
        std::vector<std::vector<float>> frames;
        std::vector<qzsysnet_vcaudio::mix_input> inputs;
        frames.reserve(m_Buffers.size());
        for (auto& [id, buffer] : m_Buffers)
        {
            frames.emplace_back(samples);
            // Muted senders are popped too, so their buffers keep moving. A sender with no frame
            // ready is left out of this mix.
            if (!buffer->Pop(frames.back().data()))
            {
                continue;
            }
            qzsysnet_vcaudio::mix_input input;
            // The input only points at the samples held in frames, which must therefore live until
            // Mix has run.
            input.frame = frames.back().data();
            for (const qzsysnet_vcclient_entry& entry : m_Clients)
            {
                if (entry.id == id)
                {
                    input.gain_db = entry.gain_db;
                    input.muted = entry.muted;
                }
            }
            inputs.push_back(input);
        }
        qzsysnet_vcaudio::Mix(inputs, m_PlaybackDb, mixed.data());
        // Sent under the mutex: never after a bye said meanwhile.
        for (const std::vector<uint8_t>& datagram : outgoing)
        {
            if (m_Send)
            {
                m_Send(datagram);
            }
        }
    }
    // The device is written after the lock is released, so a slow write does not hold up the
    // threads that use the controls.
    m_Audio->WritePlayback(mixed.data());
}

int32_t qzsysnet_vcclient::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

uint16_t qzsysnet_vcclient::GetOwnClientId() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OwnId;
}

// Reading clears the report, so each error is handed out once. On false, code and text are left
// untouched.
bool qzsysnet_vcclient::TakeErrorReport(int32_t& code, std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_ErrorCode == 0)
    {
        return false;
    }
    code = m_ErrorCode;
    text = m_ErrorText;
    m_ErrorCode = 0;
    m_ErrorText.clear();
    return true;
}
