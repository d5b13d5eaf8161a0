#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct OpusDecoder;
struct OpusEncoder;

// The voice chat's audio on the voice thread: 48 kHz mono in 20 ms frames of 960 samples (float, full scale 1).
// The encoder makes one Opus packet a frame (VOIP, 24 kbit/s, in-band FEC); the voice activation decides which
// frames are sent; each sender has a jitter buffer that plays its packets in sequence order 60 ms behind, drops
// late ones, holds at most 200 ms, and fills a gap from the next packet's FEC or by loss concealment. No audio
// device here: the program hands frames in and takes them out.
namespace qzsysnet_vcaudio
{
inline constexpr int32_t kSampleRate = 48000;
inline constexpr int32_t kFrameSamples = 960; // 20 ms
inline constexpr int32_t kBitrate = 24000;
inline constexpr uint32_t kTargetFrames = 3; // 60 ms before the first frame plays
inline constexpr uint32_t kMaxFrames = 10;   // 200 ms held at most
inline constexpr double kSilenceDbfs = -120.0;
inline constexpr double kMuteThresholdDb = -25.0; // playback at or below: silent

// RMS level of a frame in dBFS (a full-scale sine reads -3 dBFS); silence reads kSilenceDbfs.
double LevelDbfs(const float* samples, int32_t count);
// The voice activation's threshold for the level handed on by the activation control (-30..30, higher sends
// more): -50 dBFS plus that value, so -80 dBFS (nearly everything) to -20 dBFS (only loud speech). Monotonic.
double ActivationThresholdDbfs(float handedLevel);
// Whether a frame is sent: not while push-to-talk holds the input off, and only above the threshold.
bool ShouldSend(double levelDbfs, float handedLevel, bool inputHeld);
// The gain of a level in dB.
float GainOfDb(double db);

// One sender's frame of this 20 ms with the listener's settings for it.
struct mix_input
{
    const float* frame = nullptr; // kFrameSamples
    double gain_db = 0.0;
    bool muted = false;
};

// The senders' frames summed with their gains (muted ones left out), then the playback gain; at or below the
// mute threshold (-25 dB) the playback is silent. The sum is held to -1..1.
void Mix(const std::vector<mix_input>& inputs, double playbackDb, float* out);
} // namespace qzsysnet_vcaudio

class qzsysnet_vcencoder
{
public:
    qzsysnet_vcencoder();
    ~qzsysnet_vcencoder();
    qzsysnet_vcencoder(const qzsysnet_vcencoder&) = delete;
    qzsysnet_vcencoder& operator=(const qzsysnet_vcencoder&) = delete;

    bool IsReady() const { return m_Encoder != nullptr; }

    // One frame of kFrameSamples into one packet (at most 1,275 bytes); empty on failure.
    std::vector<uint8_t> Encode(const float* frame);

private:
    OpusEncoder* m_Encoder = nullptr;
};

class qzsysnet_vcjitterbuffer
{
public:
    qzsysnet_vcjitterbuffer();
    ~qzsysnet_vcjitterbuffer();
    qzsysnet_vcjitterbuffer(const qzsysnet_vcjitterbuffer&) = delete;
    qzsysnet_vcjitterbuffer& operator=(const qzsysnet_vcjitterbuffer&) = delete;

    // A packet with its sender's sequence number; false when it came late, would hold more than 200 ms, or libopus
    // cannot parse it (counted).
    bool Push(uint32_t sequence, const uint8_t* packet, uint32_t length);
    // The next 20 ms of this sender: false (frame untouched) while the buffer fills; else the frame decoded, from
    // the next packet's FEC, or concealed.
    bool Pop(float* frame);

    uint64_t GetRefused() const { return m_Refused; }

    uint64_t GetLate() const { return m_Late; }

    uint64_t GetConcealed() const { return m_Concealed; }

    uint64_t GetRecovered() const { return m_Recovered; }

    std::size_t GetHeldFrames() const { return m_Packets.size(); }

private:
    OpusDecoder* m_Decoder = nullptr;
    std::map<uint32_t, std::vector<uint8_t>> m_Packets;
    bool m_Playing = false;
    uint32_t m_Next = 0; // sequence played next
    uint64_t m_Refused = 0;
    uint64_t m_Late = 0;
    uint64_t m_Concealed = 0;
    uint64_t m_Recovered = 0;
};
