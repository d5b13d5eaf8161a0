#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "core/threads/qzsysthread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The simulator's voice-chat client, first part: the list of the other voice clients (their talk and mute flags)
// and the pilot's controls over what it hears and sends: the playback volume, each player's volume, push-to-talk
// and the microphone's activation level. Mute and unmute requests leave through the send step as voice-chat
// datagrams (qzsysnet_vcprotocol). The list is written by the voice thread and read by the frame thread: one
// mutex guards it.
struct qzsysnet_vcclient_entry
{
    uint16_t id = 0;
    std::string nickname; // as shown: at most 35 bytes, control characters as '?'
    bool talking = false;
    bool muted = false;   // this listener asked the server not to relay it
    double gain_db = 0.0; // the listener's volume for it
};

class qzsysnet_udpsocket;
class qzsysnet_vcjitterbuffer;
class qzsysnet_vcencoder;

// Where the voice client's audio comes from and goes to: the program wires the audio devices, tests a tone and a
// buffer. Called on the voice thread, one 20 ms frame (960 samples, 48 kHz mono) at a time.
class qzsysnet_vcaudioio
{
public:
    virtual ~qzsysnet_vcaudioio() = default;
    // The next captured frame; false when there is none (no microphone).
    virtual bool ReadCapture(float* frame) = 0;
    virtual void WritePlayback(const float* frame) = 0;

    // Opening the devices when the connection starts: 0, or the device's error code (the connection goes on
    // without that device). Nothing to open by default.
    virtual int32_t OpenCapture() { return 0; }

    virtual int32_t OpenPlayback() { return 0; }
};

class qzsysnet_vcclient
{
public:
    static constexpr double kMuteThresholdDb = -25.0; // at or below: muted
    static constexpr double kMinDb = -30.0;
    static constexpr double kMaxDb = 10.0;
    static constexpr float kActivationLimit = 30.0f;
    static constexpr uint32_t kNameUnits = 31;
    static constexpr uint32_t kShortName = 3; // names shorter than this are padded

    // Sends one datagram to the voice server; tests record them. Called under the client's mutex, so that nothing
    // the voice thread sends can follow the bye: it must not call back into the client.
    using send_step = qzfunction<void(const std::vector<uint8_t>& datagram)>;

    explicit qzsysnet_vcclient(send_step send = nullptr);
    ~qzsysnet_vcclient();
    qzsysnet_vcclient(const qzsysnet_vcclient&) = delete;
    qzsysnet_vcclient& operator=(const qzsysnet_vcclient&) = delete;

    // The connection on its own thread and socket: the voice server at address (host order) and port, the
    // playback volume (0..1) and activation level applied, the identity taken from its setting (made when empty).
    // 1 when the thread runs (the status then goes 1 -> 4, or to 0 with the error report), negative when the
    // socket cannot open (-3). A connection already running is ended first. The hello names playerId, the game
    // session's id of the player it speaks for (0 when not known).
    static constexpr double kKeepAliveInterval = 2.0; // s between keep-alives while connected
    int32_t Connect(uint32_t serverAddress, int32_t port, double playbackVolume, float activationLevel,
                    qzstring& identitySetting, const qzstring& name, const std::string& password, int32_t playerId = 0);
    // Ends the thread's connection: bye, the thread joined, the socket closed.
    void StopConnection();

    // The connection thread's clock in seconds; null: the system timer. Set before Connect (tests hold it still).
    using time_source = qzfunction<double()>;

    void SetClock(time_source clock) { m_Clock = std::move(clock); }

    // The audio of the connection (not owned; null: none). Set before Connect.
    void SetAudio(qzsysnet_vcaudioio* audio) { m_Audio = audio; }

    // Makes the program's audio devices for each connection of a client without audio of its own (the network
    // layer knows no devices: the program sets it once at start). Null: none.
    using audio_maker = qzfunction<std::unique_ptr<qzsysnet_vcaudioio>()>;
    static void SetAudioMaker(audio_maker maker);

    // One 20 ms step of audio while connected: a captured frame the voice activation lets through is encoded and
    // sent (with talk start and stop around a run of them), each listed sender's next frame is taken from its
    // jitter buffer and the mix goes to the playback. The voice thread calls it every 20 ms.
    void ProcessAudioFrame();

    uint64_t GetVoicePacketsSent() const { return m_VoiceSent; }

    // A player's name as the voice server knows it: at most 31 units (units outside 32..255 as '?'), "__01"
    // appended to a name of fewer than 3.
    static std::string PadNickname(const qzstring& name);
    // A relative volume (clamped to 0..1) in dB: 40·v − 30, from −30 to +10; not a number counts as 0.
    static double VolumeToDb(double value);
    // The identity the client hands the server: the setting's when it has one, else a new random 128-bit token in
    // hex, stored into the setting so that later joins reuse it.
    static std::string TakeIdentity(qzstring& setting);

    // The roster: a client entering (its nickname cut and made printable) or leaving; talk flags.
    void AddClient(uint16_t id, const std::string& nickname);
    void RemoveClient(uint16_t id);
    void SetTalking(uint16_t id, bool talking);
    void ClearClients();
    std::vector<qzsysnet_vcclient_entry> CopyClients() const;

    // The playback volume: its dB become the mix's playback gain, and at −25 dB or less every listed client is
    // muted (those not muted yet get a mute request), above it unmuted. Returns the clamped volume (0..1).
    double SetPlaybackVolume(double value);
    // One player's volume (its name padded as the server knows it): the gain of the first client with that
    // nickname and the −25 dB rule for it. Returns the dB.
    double SetClientVolume(const qzstring& playerName, double value);
    // Push-to-talk: a value other than 0 holds the microphone off.
    void SetPushToTalk(int32_t value);
    // The activation level clamped to −30..30; the voice activation gets its negative. Returns the clamped level.
    float SetActivationLevel(float value);

    double GetPlaybackGainDb() const;
    float GetActivationThreshold() const; // what the voice activation was handed
    bool IsInputHeld() const;
    // The capture device's error code from the connection's start: 0 when it opened or nothing was to open. A
    // failed device also holds the input, as push-to-talk would, so that the pilot's "Mic on" can follow.
    int32_t GetCaptureError() const;

    void SetOwnClientId(uint16_t id);

    // The connection, driven by the voice thread's steps and the datagrams it receives (times are seconds of its
    // clock). Start sends the first hello (status 1); hellos follow every 0.5 s until the welcome (status 4, the
    // own client id). Without a welcome within 5 s, or on a refusal, the status falls to 0 and the error report is
    // filled; the give-up says bye, as the server may have let the client in meanwhile. Datagrams from another
    // address or port than the server's are ignored.
    static constexpr double kHelloInterval = 0.5; // s
    static constexpr double kWelcomeWait = 5.0;   // s
    static constexpr int32_t kNoServerError = 1797;
    static constexpr char kNoServerText[] = "Looks like there is no server running, terminate!";

    void Start(uint32_t serverAddress, int32_t serverPort, const std::string& identity, const std::string& nickname,
               const std::string& password, double now, int32_t playerId = 0);
    void Step(double now);
    void HandleDatagram(const uint8_t* data, uint32_t length, uint32_t address, int32_t port);
    // Says bye when connected or still waiting for the welcome (then with client id 0: the server may have let it
    // in already); status 0, the list emptied.
    void Disconnect();
    int32_t GetStatus() const;
    uint16_t GetOwnClientId() const;

    uint32_t GetServerAddress() const { return m_ServerAddress; }

    int32_t GetServerPort() const { return m_ServerPort; }

    // The error report: code 0 for none. Take reads and clears it under the list's mutex.
    bool TakeErrorReport(int32_t& code, std::string& text);

private:
    void SetError(int32_t code, const std::string& text); // under m_Mutex

    void RequestMute(qzsysnet_vcclient_entry& entry, bool mute); // under m_Mutex
    void SendBye();                                              // under m_Mutex
    double Now() const;

    void RunConnection(); // the voice thread
    void OpenAudio();     // the maker's audio when there is none, its devices opened and logged

    send_step m_Send;
    time_source m_Clock;
    qzsysnet_vcaudioio* m_Audio = nullptr;
    std::unique_ptr<qzsysnet_vcaudioio> m_MadeAudio; // from the audio maker, for one connection
    std::unique_ptr<qzsysnet_vcencoder> m_Encoder;
    std::vector<std::pair<uint16_t, std::unique_ptr<qzsysnet_vcjitterbuffer>>> m_Buffers; // by sender, voice thread
    bool m_Talking = false;
    uint64_t m_VoiceSent = 0;
    std::unique_ptr<qzsysnet_udpsocket> m_Socket;
    qzsysthread m_Thread;
    mutable std::mutex m_Mutex;
    std::vector<qzsysnet_vcclient_entry> m_Clients;
    double m_PlaybackDb = 0.0;
    float m_ActivationThreshold = 0.0f;
    bool m_InputHeld = false;
    int32_t m_CaptureError = 0;
    uint16_t m_OwnId = 0;
    uint32_t m_Sequence = 0;
    int32_t m_Status = 0;
    uint32_t m_ServerAddress = 0;
    int32_t m_ServerPort = 0;
    std::vector<uint8_t> m_Hello;
    double m_Started = 0.0;   // s
    double m_LastHello = 0.0; // s
    int32_t m_ErrorCode = 0;
    std::string m_ErrorText;
};
