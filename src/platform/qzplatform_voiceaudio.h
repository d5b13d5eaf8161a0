#pragma once
#include <cstdint>
#include <vector>

struct qzplatform_voiceaudio_state;

// The voice chat's own audio devices: the default capture device and a playback device of its own, both mono
// 16 bits at one rate, used on one thread (the voice thread) through a context of that thread alone, so the sound
// engine's context elsewhere is left as it is. Frames go in and out whole; a device that did not open is silent.
class qzplatform_voiceaudio
{
public:
    static constexpr uint32_t kPlaybackBuffers = 8; // at most 8 frames queued for playing; more are dropped
    static constexpr uint32_t kStartBuffers = 3;    // playing starts (and restarts after running dry) at 3

    explicit qzplatform_voiceaudio(uint32_t rate, uint32_t frameSamples);
    qzplatform_voiceaudio(const qzplatform_voiceaudio&) = delete;
    qzplatform_voiceaudio& operator=(const qzplatform_voiceaudio&) = delete;
    ~qzplatform_voiceaudio();

    // 0 on success, else the device's error code (-1 when it has none).
    int32_t OpenCapture();
    int32_t OpenPlayback();
    bool HasCapture() const;
    bool HasPlayback() const;

    // The next captured frame of frameSamples samples (-1..1); false while fewer have been captured.
    bool ReadCapture(float* frame);
    // Queues a frame for playing; false when there is no playback device or the queue is full.
    bool WritePlayback(const float* frame);

private:
    qzplatform_voiceaudio_state* m_State;
    uint32_t m_Rate;
    uint32_t m_FrameSamples;
    std::vector<int16_t> m_Scratch;
};
