// The voice chat's devices on a machine without sound hardware (the engine's silent output driver, which has no
// capture side): no microphone, a speaker that takes frames, and the sound engine's context left as it was.
#include "platform/qzplatform_audio.h"
#include "platform/qzplatform_voiceaudio.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr uint32_t kVoiceAudioRate = 48000;
constexpr uint32_t kVoiceAudioFrame = 960;
} // namespace

TEST(qzplatform_voiceaudio, WithoutACaptureDeviceThereIsNoMicrophoneButPlaybackOpens)
{
    qzplatform_voiceaudio devices(kVoiceAudioRate, kVoiceAudioFrame);
    EXPECT_NE(devices.OpenCapture(), 0);
    EXPECT_FALSE(devices.HasCapture());
    std::vector<float> frame(kVoiceAudioFrame, 0.5f);
    EXPECT_FALSE(devices.ReadCapture(frame.data()));
    ASSERT_EQ(devices.OpenPlayback(), 0);
    EXPECT_TRUE(devices.HasPlayback());
    EXPECT_TRUE(devices.WritePlayback(frame.data()));
    // Samples out of range or not numbers are played clamped or as silence.
    frame[0] = std::numeric_limits<float>::quiet_NaN();
    frame[1] = 4.0f;
    frame[2] = -std::numeric_limits<float>::infinity();
    EXPECT_TRUE(devices.WritePlayback(frame.data()));
}

TEST(qzplatform_voiceaudio, UnopenedDevicesAreSilent)
{
    qzplatform_voiceaudio devices(kVoiceAudioRate, kVoiceAudioFrame);
    std::vector<float> frame(kVoiceAudioFrame);
    EXPECT_FALSE(devices.ReadCapture(frame.data()));
    EXPECT_FALSE(devices.WritePlayback(frame.data()));
}

TEST(qzplatform_voiceaudio, TheSoundEnginesContextStaysCurrent)
{
    qzplatform_audio engine;
    ASSERT_EQ(engine.Open(), 0);
    const ALCcontext* before = alcGetCurrentContext();
    ASSERT_NE(before, nullptr);
    {
        qzplatform_voiceaudio devices(kVoiceAudioRate, kVoiceAudioFrame);
        ASSERT_EQ(devices.OpenPlayback(), 0);
        std::vector<float> frame(kVoiceAudioFrame, 0.25f);
        EXPECT_TRUE(devices.WritePlayback(frame.data()));
        EXPECT_EQ(alcGetCurrentContext(), before);
    }
    EXPECT_EQ(alcGetCurrentContext(), before);
    const std::vector<uint8_t> bytes(200, 128);
    EXPECT_NE(engine.CreateBuffer(bytes.data(), bytes.size(), 8, 8000.0), 0u);
}
