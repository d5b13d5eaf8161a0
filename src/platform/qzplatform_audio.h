#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring_u8.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct qzplatform_audio_state;

// The sound engine in our own types: one output device with one mixing context, a pool of voices and the
// sample buffers they play. Voices are plain (listener-relative, no distance attenuation, no Doppler): the
// caller computes gain, pan and pitch itself. Every operation takes one process-wide lock, so any thread may
// call any operation; buffers and voices of a closed engine are gone.
class qzplatform_audio
{
public:
    static constexpr uint32_t kVoiceCount = 64;
    // Sources beyond the voices, for streaming voices (background music).
    static constexpr uint32_t kStreamCount = 4;

    // The buffer's frame layout as the engine stores it.
    struct buffer_info
    {
        uint32_t frames = 0;
        uint32_t channels = 0;
        uint32_t bits = 0;
        uint32_t rate = 0; // Hz
    };

    qzplatform_audio();
    qzplatform_audio(const qzplatform_audio&) = delete;
    qzplatform_audio& operator=(const qzplatform_audio&) = delete;
    ~qzplatform_audio(); // closes

    // Open's result when the machine has no output device: sound is off, nothing is wrong.
    static constexpr int32_t kNoDevice = -2;

    // The default output device at its own rate. 0 on success, kNoDevice without one, else the device's error
    // code (-1 when it has none); the engine stays closed then.
    int32_t Open();
    // A device that mixes only when asked (Render): float stereo at the given rate. Same results as Open.
    int32_t OpenLoopback(uint32_t rate);
    void Close();

    bool IsOpen() const;
    // Device name, output channels, mixing rate (Hz) and frames mixed per update of the open device.
    qzstring_u8 GetBackendName() const;
    uint32_t GetChannels() const;
    uint32_t GetSampleRate() const;
    uint32_t GetUpdateSize() const;

    // Mixes frames of interleaved float stereo from a loopback device; false for any other device.
    bool Render(float* interleaved, uint32_t frames);

    // A buffer of mono samples: 8 bits unsigned or 16 bits signed little-endian, at rate Hz. 0 when the
    // engine is closed or refuses the samples (no samples, an odd byte count for 16 bits, a rate that is
    // not a positive finite number).
    uint32_t CreateBuffer(const uint8_t* bytes, uint64_t byteCount, uint32_t bits, double rate);
    // Stops the voices that play it first; unknown buffers are ignored.
    void DeleteBuffer(uint32_t buffer);
    bool GetBufferInfo(uint32_t buffer, buffer_info& info) const;

    // Starts a voice of the buffer; pan −1 left … 1 right. The voice handle (≥ 1), or 0 when no voice is free
    // or the buffer is unknown. A handle names one start: once the voice ends or is reused it is unknown.
    int32_t Play(uint32_t buffer, double volume, double pan);
    void Stop(int32_t voice);
    bool IsVoiceValid(int32_t voice) const;
    void SetVolume(int32_t voice, double volume);
    void SetPan(int32_t voice, double pan);
    // Relative play speed; 0 (or below, or not a number) silences the voice, which keeps running.
    void SetSpeed(int32_t voice, double speed);
    void SetLooping(int32_t voice, bool loop);

    // Runs body with the engine's lock held and its context current, for the streaming voices, which make and
    // feed sources of their own. False, body not run, when the engine is closed. body must not call back into
    // the engine.
    bool WithContext(const qzfunction<void()>& body);

    // The listener as the engine keeps it (metres, m/s); voices are relative to it, so it moves nothing.
    void SetListener(const float (&position)[3], const float (&forward)[3], const float (&up)[3],
                     const float (&velocity)[3]);

private:
    int32_t OpenDevice(bool loopback, uint32_t rate);
    int32_t FindVoice(int32_t voice) const; // source slot, or -1
    void ApplyGain(uint32_t slot);

    std::unique_ptr<qzplatform_audio_state> m_State; // device, context, sources and voice records
};

// The audio libraries' own messages go to the program's log, not to the terminal: OpenAL Soft's log level and
// the sound system's error handler are set before the first device is opened. Idempotent; the audio classes call
// it before they open a device.
void qzplatform_audio_QuietLibraryLogs();
// After a device open: the sound system's messages since the last call go to the log when the device opened (they
// tell of something odd), and are dropped when it did not (a machine without sound hardware, which the caller
// logs in one line).
void qzplatform_audio_SettleLibraryMessages(bool opened);
