/*
 * Plays generated 16-bit samples through the sound engine and checks what its handles and its
 * mixed output report. The first test opens the normal device; the rest share a fixture that opens
 * a loopback device, where sound is mixed as the test renders it, so a voice is brought to its end
 * by rendering frames and not by waiting. A buffer has to exist before Play can return a voice,
 * and for both kinds of handle 0 means that nothing was made.
 */
#include "platform/qzplatform_audio.h"
#include "support/qztest_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class qzplatform_audio_loopback : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test's body, so no test goes on with an
    // engine that did not open.
    void SetUp() override { ASSERT_EQ(m_Engine.OpenLoopback(qztest_audio::kRate), 0); }

    uint32_t MakeSine(double frequency = 1000.0)
    {
        const std::vector<uint8_t> bytes = qztest_audio::SineBytes16(frequency, qztest_audio::kRate, 10);
        return m_Engine.CreateBuffer(bytes.data(), bytes.size(), 16, qztest_audio::kRate);
    }

    qzplatform_audio m_Engine;
};
} // namespace

TEST(qzplatform_audio, OpensTheDefaultDeviceWithoutSoundHardware)
{
    // The tests run with the engine's silent output driver, as on a machine without a sound card.
    qzplatform_audio engine;
    ASSERT_EQ(engine.Open(), 0);
    EXPECT_TRUE(engine.IsOpen());
    EXPECT_FALSE(engine.GetBackendName().IsEmpty());
    EXPECT_EQ(engine.GetChannels(), 2u);
    EXPECT_GT(engine.GetSampleRate(), 0u);
    EXPECT_GT(engine.GetUpdateSize(), 0u);
    // Room for 4 frames of 2 channels, 8 floats.
    float frames[8] = {};
    EXPECT_FALSE(engine.Render(frames, 4)); // only a loopback device renders on request
    engine.Close();
    EXPECT_FALSE(engine.IsOpen());
}

TEST_F(qzplatform_audio_loopback, RefusesSamplesItCannotPlay)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct bad
    {
        uint64_t count;
        uint32_t bits;
        double rate;
    };

    // Each row breaks one rule: no data, 3 bytes where 16-bit samples need an even count, 12 bits,
    // then rates that are zero, negative or not finite. The last rate, 0.4 Hz, is positive but is
    // 0 as a whole number of hertz.
    const bad cases[] = {{0, 8, 22050},  {3, 16, 22050}, {4, 12, 22050}, {4, 8, 0},
                         {4, 8, -22050}, {4, 8, nan},    {4, 16, inf},   {4, 16, 0.4}};
    for (const bad& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " bytes, " << c.bits << " bits, " << c.rate << " Hz");
        EXPECT_EQ(m_Engine.CreateBuffer(bytes, c.count, c.bits, c.rate), 0u);
    }
    EXPECT_EQ(m_Engine.CreateBuffer(nullptr, 4, 8, 22050), 0u);
    // Three bytes are whole samples at 8 bits, so the count refused above for 16 bits is accepted
    // here.
    EXPECT_NE(m_Engine.CreateBuffer(bytes, 3, 8, 22050), 0u);
}

TEST_F(qzplatform_audio_loopback, KeepsMonoSamplesAtTheirRate)
{
    const uint8_t bytes[8] = {0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40};
    const uint32_t buffer = m_Engine.CreateBuffer(bytes, 8, 16, 11025.0);
    qzplatform_audio::buffer_info info;
    ASSERT_TRUE(m_Engine.GetBufferInfo(buffer, info));
    EXPECT_EQ(info.frames, 4u);
    EXPECT_EQ(info.channels, 1u);
    EXPECT_EQ(info.bits, 16u);
    EXPECT_EQ(info.rate, 11025u);
}

TEST_F(qzplatform_audio_loopback, VoiceHandleEndsWithItsVoice)
{
    const uint32_t buffer = MakeSine();
    ASSERT_NE(buffer, 0u);
    const int32_t first = m_Engine.Play(buffer, 1.0, 0.0);
    ASSERT_GE(first, 1);
    EXPECT_TRUE(m_Engine.IsVoiceValid(first));
    m_Engine.Stop(first);
    EXPECT_FALSE(m_Engine.IsVoiceValid(first));

    // A voice that reaches the end of its samples is gone too, and its slot's next voice is another handle.
    const int32_t once = m_Engine.Play(buffer, 1.0, 0.0);
    ASSERT_GE(once, 1);
    // The voice does not loop, so these frames carry it past its last sample.
    qztest_audio::Render(m_Engine, 4800);
    EXPECT_FALSE(m_Engine.IsVoiceValid(once));
    // Nothing is rendered in this loop, so no voice can finish and free its slot before the extra
    // Play below. Filling every slot also reuses those of the two ended voices, whose handles must
    // not come back.
    for (uint32_t i = 0; i < qzplatform_audio::kVoiceCount; ++i)
    {
        const int32_t voice = m_Engine.Play(buffer, 1.0, 0.0);
        ASSERT_GE(voice, 1);
        EXPECT_NE(voice, first);
        EXPECT_NE(voice, once);
    }
    EXPECT_EQ(m_Engine.Play(buffer, 1.0, 0.0), 0) << "every voice is busy";
    EXPECT_FALSE(m_Engine.IsVoiceValid(first));
    EXPECT_FALSE(m_Engine.IsVoiceValid(0));
    EXPECT_FALSE(m_Engine.IsVoiceValid(-1));
}

TEST_F(qzplatform_audio_loopback, SilencesSpeedZeroAndValuesThatAreNotNumbers)
{
    const uint32_t buffer = MakeSine();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct setting
    {
        double volume;
        double speed;
        bool audible;
    };

    // The first row is the control: it shows that the sine is heard with ordinary settings, so
    // silence in the other rows comes from the one value changed.
    const setting cases[] = {{1.0, 1.0, true},  {1.0, 0.0, false}, {1.0, -2.0, false},
                             {1.0, nan, false}, {nan, 1.0, false}, {-1.0, 1.0, false}};
    for (const setting& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", speed " << c.speed);
        const int32_t voice = m_Engine.Play(buffer, 1.0, 0.0);
        // Looping keeps the short sine alive through the 7200 frames rendered below; without it
        // the voice would end and look silenced.
        m_Engine.SetLooping(voice, true);
        m_Engine.SetVolume(voice, c.volume);
        m_Engine.SetSpeed(voice, c.speed);
        qztest_audio::Render(m_Engine, 2400); // past the gain ramp
        const std::vector<float> samples = qztest_audio::Render(m_Engine, 4800);
        EXPECT_EQ(qztest_audio::Rms(samples, 0) > 1e-3, c.audible);
        EXPECT_TRUE(m_Engine.IsVoiceValid(voice)) << "a silenced voice keeps running";
        // Otherwise this voice would still sound while the next row is measured.
        m_Engine.Stop(voice);
    }
}

TEST_F(qzplatform_audio_loopback, DeletingABufferStopsItsVoices)
{
    const uint32_t buffer = MakeSine();
    const int32_t voice = m_Engine.Play(buffer, 1.0, 0.0);
    // A looping voice does not end by itself, so only the deletion can make its handle invalid.
    m_Engine.SetLooping(voice, true);
    m_Engine.DeleteBuffer(buffer);
    EXPECT_FALSE(m_Engine.IsVoiceValid(voice));
    qzplatform_audio::buffer_info info;
    EXPECT_FALSE(m_Engine.GetBufferInfo(buffer, info));
    EXPECT_EQ(m_Engine.Play(buffer, 1.0, 0.0), 0);
}
