// The voice audio path without devices: a test tone through the encoder, the jitter buffer and the decoder, read
// back as samples; loss and reordering are fixed patterns.
#include "net/qzsysnet_vcaudio.h"
#include "net/qzsysnet_vcprotocol.h"

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
// Feeds a 1 kHz sine through encoder, jitter buffer and decoder and judges the played samples by
// calculation: strongest frequency, level and signal-to-noise ratio. VcAudioThrough carries the
// main path: it encodes the whole tone first, then for each simulated 20 ms pushes at most one
// packet and tries to pop one frame. No real time is involved, so the arrival pattern alone
// decides the outcome. Other tests call the encoder, the buffer, the send decision and the mixer
// directly.
constexpr double kVcAudioTone = 1000.0;    // Hz
constexpr double kVcAudioAmplitude = 0.1;  // a -20 dBFS peak
constexpr int32_t kVcAudioFrames = 100;    // 2 s
constexpr int32_t kVcAudioSkipFrames = 10; // the start (buffer fill, codec settling) is not measured

// The phase follows the sample's place in the whole signal, so frames join without a jump: frame 1
// starts at 960 / 48000 = 0.02 s, exactly 20 periods in.
std::vector<float> VcAudioTone(int32_t frame)
{
    std::vector<float> samples(qzsysnet_vcaudio::kFrameSamples);
    for (int32_t i = 0; i < qzsysnet_vcaudio::kFrameSamples; ++i)
    {
        const double t = double(frame * qzsysnet_vcaudio::kFrameSamples + i) / qzsysnet_vcaudio::kSampleRate;
        samples[size_t(i)] = float(kVcAudioAmplitude * std::sin(2.0 * std::numbers::pi * kVcAudioTone * t));
    }
    return samples;
}

// The magnitude of the signal's component at a frequency (a single DFT bin at any frequency).
double VcAudioMagnitude(const std::vector<float>& signal, double frequency)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * double(i) / qzsysnet_vcaudio::kSampleRate;
        re += signal[i] * std::cos(phase);
        im -= signal[i] * std::sin(phase);
    }
    // Scaling by 2 / N turns the sum into a peak amplitude: a sine of amplitude 0.1 over whole
    // periods gives 0.1. The signal must not be empty.
    return std::sqrt(re * re + im * im) * 2.0 / double(signal.size());
}

// Tries 980 to 1020 Hz in steps of 0.25, which a double holds exactly, so 1020 itself is reached.
// The strict comparison keeps the lowest of equal bins; pure silence thus yields 980 and fails a
// check for 1000.
double VcAudioPeak(const std::vector<float>& signal)
{
    double best = 0.0;
    double bestMagnitude = -1.0;
    for (double f = 980.0; f <= 1020.0; f += 0.25)
    {
        const double magnitude = VcAudioMagnitude(signal, f);
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = f;
        }
    }
    return best;
}

// Signal to noise in dB: the tone's power against everything else.
double VcAudioSnr(const std::vector<float>& signal)
{
    const double amplitude = VcAudioMagnitude(signal, kVcAudioTone);
    // A sine of amplitude A has the mean power A * A / 2, so 0.005 for 0.1. A total of 0.0051 then
    // leaves 0.0001 of noise, a ratio of 50 or about 17 dB. Phase jumps in the tone count as noise
    // too, as they weaken the bin.
    const double tonePower = amplitude * amplitude / 2.0;
    double total = 0.0;
    for (const float s : signal)
    {
        total += double(s) * s;
    }
    total /= double(signal.size());
    // Rounding can put the total slightly below the tone's own power; the floor keeps the ratio
    // positive and finite.
    return 10.0 * std::log10(tonePower / std::max(total - tonePower, 1e-12));
}

constexpr uint32_t kVcAudioLost = 0xFFFFFFFF;

// Encodes the tone and hands the packets over one each 20 ms in the given order (sequence numbers, kVcAudioLost
// for a packet that never comes), one frame played each 20 ms, then the rest; the played samples past the start.
std::vector<float> VcAudioThrough(const std::vector<uint32_t>& order, qzsysnet_vcjitterbuffer& buffer, int32_t& gaps)
{
    qzsysnet_vcencoder encoder;
    std::vector<std::vector<uint8_t>> packets;
    for (int32_t frame = 0; frame < kVcAudioFrames; ++frame)
    {
        // One encoder takes the frames in order, as its state carries over from packet to packet;
        // the index in packets is the sequence number.
        packets.push_back(encoder.Encode(VcAudioTone(frame).data()));
    }
    std::vector<float> out;
    std::vector<float> frame(qzsysnet_vcaudio::kFrameSamples);
    int32_t played = 0;
    gaps = 0;
    // Before the first frame a failed Pop is the buffer still filling; afterwards it is 20 ms
    // without sound and counts as a gap. The first 10 frames advance played but are not kept.
    const auto play = [&]
    {
        if (buffer.Pop(frame.data()))
        {
            if (++played > kVcAudioSkipFrames)
            {
                out.insert(out.end(), frame.begin(), frame.end());
            }
        }
        else if (played > 0)
        {
            ++gaps;
        }
    };
    for (const uint32_t sequence : order)
    {
        if (sequence != kVcAudioLost)
        {
            buffer.Push(sequence, packets[sequence].data(), uint32_t(packets[sequence].size()));
        }
        play();
    }
    // Drains what the buffer still holds. At least 98 frames are played in the end, so at least 88
    // are returned, 84480 samples.
    while (played < kVcAudioFrames - 2)
    {
        play();
    }
    return out;
}
} // namespace

TEST(qzsysnet_vcaudio, EveryPacketParsesAndStaysWithinTheOpusLimit)
{
    qzsysnet_vcencoder encoder;
    ASSERT_TRUE(encoder.IsReady());
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        const std::vector<uint8_t> packet = encoder.Encode(VcAudioTone(frame).data());
        ASSERT_FALSE(packet.empty());
        EXPECT_LE(packet.size(), qzsysnet_vc::kMaxOpusPacket);
        unsigned char toc = 0;
        // An Opus packet carries at most 48 frames, so the arrays fit whatever opus_packet_parse
        // finds. Its result is the frame count, here one per packet.
        const unsigned char* frames[48] = {};
        opus_int16 sizes[48] = {};
        int offset = 0;
        EXPECT_EQ(opus_packet_parse(packet.data(), opus_int32(packet.size()), &toc, frames, sizes, &offset), 1);
    }
}

TEST(qzsysnet_vcaudio, AToneComesOutAtItsFrequencyAndLevel)
{
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < uint32_t(kVcAudioFrames); ++i)
    {
        order.push_back(i);
    }
    qzsysnet_vcjitterbuffer buffer;
    int32_t gaps = 0;
    const std::vector<float> out = VcAudioThrough(order, buffer, gaps);
    // At least a second of signal keeps the helpers from dividing by zero and lets the DFT
    // separate frequencies 2 Hz apart.
    ASSERT_GT(out.size(), 48000u);
    EXPECT_NEAR(VcAudioPeak(out), kVcAudioTone, 2.0);
    const double inputLevel = qzsysnet_vcaudio::LevelDbfs(VcAudioTone(0).data(), qzsysnet_vcaudio::kFrameSamples);
    EXPECT_NEAR(qzsysnet_vcaudio::LevelDbfs(out.data(), int32_t(out.size())), inputLevel, 1.0);
    EXPECT_EQ(gaps, 0);
}

TEST(qzsysnet_vcaudio, TenPercentLossWithReorderingLeavesNoGapAndSingleLossesComeFromFec)
{
    // Every tenth packet lost, and every seventh pair handed over swapped.
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < uint32_t(kVcAudioFrames); ++i)
    {
        order.push_back(i % 10 == 5 ? kVcAudioLost : i);
    }
    // Swaps slots 0 and 1, 7 and 8, up to 98 and 99. A loss can change its slot (14 and 15 trade
    // places), but the missing numbers stay 5, 15, up to 95, never two in a row, so the packet
    // after each one can supply its FEC copy.
    for (size_t i = 0; i + 1 < order.size(); i += 7)
    {
        std::swap(order[i], order[i + 1]);
    }
    qzsysnet_vcjitterbuffer buffer;
    int32_t gaps = 0;
    const std::vector<float> out = VcAudioThrough(order, buffer, gaps);
    EXPECT_EQ(gaps, 0); // no 20 ms without a frame once playing
    EXPECT_GT(buffer.GetRecovered(), 0u);
    EXPECT_EQ(buffer.GetRecovered(), 10u); // each single loss
    EXPECT_EQ(buffer.GetConcealed(), 0u);
    // The floor is what this codec set-up keeps with a lost frame in ten (a loss-free run reaches about 35 dB).
    EXPECT_GT(VcAudioSnr(out), 3.0);
}

TEST(qzsysnet_vcaudio, TheBufferDropsLatePacketsRefusesGarbageAndHoldsAtMostTwoHundredMilliseconds)
{
    qzsysnet_vcencoder encoder;
    const std::vector<uint8_t> packet = encoder.Encode(VcAudioTone(0).data());
    qzsysnet_vcjitterbuffer buffer;
    // Thirty pushes without a Pop make 600 ms of audio, so the buffer has to shed frames on the
    // way to keep to its cap.
    for (uint32_t i = 0; i < 30; ++i)
    {
        buffer.Push(100 + i, packet.data(), uint32_t(packet.size()));
        EXPECT_LE(buffer.GetHeldFrames(), qzsysnet_vcaudio::kMaxFrames);
    }
    std::vector<float> frame(qzsysnet_vcaudio::kFrameSamples);
    ASSERT_TRUE(buffer.Pop(frame.data()));
    EXPECT_FALSE(buffer.Push(100, packet.data(), uint32_t(packet.size()))); // played long ago
    EXPECT_EQ(buffer.GetLate(), 1u);
    const uint8_t garbage[2] = {0xFB, 0x00}; // code 3 with no frames
    EXPECT_FALSE(buffer.Push(200, garbage, sizeof(garbage)));
    EXPECT_FALSE(buffer.Push(201, packet.data(), 0));
    EXPECT_EQ(buffer.GetRefused(), 2u);
}

TEST(qzsysnet_vcaudio, OnlyFramesAboveTheThresholdAreSentAndPushToTalkHoldsThemOff)
{
    const double tone = qzsysnet_vcaudio::LevelDbfs(VcAudioTone(0).data(), qzsysnet_vcaudio::kFrameSamples);
    std::vector<float> quiet = VcAudioTone(0);
    for (float& s : quiet)
    {
        s *= 0.001f; // -60 dB
    }
    const double low = qzsysnet_vcaudio::LevelDbfs(quiet.data(), qzsysnet_vcaudio::kFrameSamples);
    const std::vector<float> silence(qzsysnet_vcaudio::kFrameSamples, 0.0f);
    const double none = qzsysnet_vcaudio::LevelDbfs(silence.data(), qzsysnet_vcaudio::kFrameSamples);

    // The tone's level is about -23 dBFS and the quiet copy's about -83. The last row shows that
    // holding off wins over a level that passes by itself.
    struct
    {
        double level;
        bool held;
        bool sent;
    } const cases[] = {{tone, false, true}, {low, false, false}, {none, false, false}, {tone, true, false}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(qzsysnet_vcaudio::ShouldSend(c.level, 0.0f, c.held), c.sent) << c.level << " " << c.held;
    }
    EXPECT_LT(qzsysnet_vcaudio::ActivationThresholdDbfs(-30.0f), qzsysnet_vcaudio::ActivationThresholdDbfs(30.0f));
    // -10 dB is an amplitude factor of about 0.316; the power factor 0.1 would read back as -20.
    EXPECT_NEAR(20.0 * std::log10(qzsysnet_vcaudio::GainOfDb(-10.0)), -10.0, 1e-5);
}

TEST(qzsysnet_vcaudio, TheMixLowersASenderByItsGainAndAMutingPlaybackIsSilent)
{
    const std::vector<float> a = VcAudioTone(0);
    std::vector<float> out(qzsysnet_vcaudio::kFrameSamples);

    // Gains in dB add up: -10 for the sender and 6 for the playback give -4. An expected -200 only
    // marks full silence, which a playback of -26 already has to reach.
    struct
    {
        double gain_db;
        double playback_db;
        bool muted;
        double expected_db; // against the sender alone at 0 dB
    } const cases[] = {{0.0, 0.0, false, 0.0},
                       {-10.0, 0.0, false, -10.0},
                       {-10.0, 6.0, false, -4.0},
                       {0.0, -26.0, false, -200.0},
                       {0.0, 0.0, true, -200.0}};

    const double alone = qzsysnet_vcaudio::LevelDbfs(a.data(), qzsysnet_vcaudio::kFrameSamples);
    for (const auto& c : cases)
    {
        // out still holds the previous row's samples, so the silent rows pass only if Mix
        // overwrites the frame.
        qzsysnet_vcaudio::Mix({{a.data(), c.gain_db, c.muted}}, c.playback_db, out.data());
        const double level = qzsysnet_vcaudio::LevelDbfs(out.data(), qzsysnet_vcaudio::kFrameSamples);
        if (c.expected_db < -100.0)
        {
            EXPECT_EQ(level, qzsysnet_vcaudio::kSilenceDbfs) << c.gain_db << " " << c.playback_db;
        }
        else
        {
            EXPECT_NEAR(level - alone, c.expected_db, 0.5) << c.gain_db << " " << c.playback_db;
        }
    }
}
