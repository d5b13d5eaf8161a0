// The voice path's cost per 20 ms frame on the voice thread: encoding a frame of speech-like sound and decoding it
// from a jitter buffer, and mixing 1, 7 or 15 senders into the playback frame.
#include "net/qzsysnet_vcaudio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace
{
// A 200 Hz voice with its first harmonics, slowly swelling, at about -20 dBFS.
std::vector<float> BenchVoiceFrame(int32_t frame)
{
    std::vector<float> samples(qzsysnet_vcaudio::kFrameSamples);
    for (int32_t i = 0; i < qzsysnet_vcaudio::kFrameSamples; ++i)
    {
        // Time runs on across frames: sample 0 of frame 1 comes one sample period after the last
        // sample of frame 0, so consecutive frames join without a jump in phase.
        const double t = double(frame * qzsysnet_vcaudio::kFrameSamples + i) / qzsysnet_vcaudio::kSampleRate;
        // The swell goes between 0.2 and 1.0 of full level, three times a second.
        const double swell = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
        {
            value += std::sin(2.0 * std::numbers::pi * 200.0 * harmonic * t) / harmonic;
        }
        samples[size_t(i)] = float(0.05 * swell * value);
    }
    return samples;
}
} // namespace

static void BM_VoiceEncodeAndDecodeFrame(benchmark::State& state)
{
    std::vector<std::vector<float>> frames;
    for (int32_t frame = 0; frame < 50; ++frame)
    {
        // Fifty frames of 20 ms make one second, which holds whole cycles of both the 3 Hz swell
        // and the 200 Hz voice, so going from frame 49 back to frame 0 is also seamless.
        frames.push_back(BenchVoiceFrame(frame));
    }
    qzsysnet_vcencoder encoder;
    qzsysnet_vcjitterbuffer buffer;
    std::vector<float> out(qzsysnet_vcaudio::kFrameSamples);
    uint32_t sequence = 0;
    uint64_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t> packet = encoder.Encode(frames[sequence % frames.size()].data());
        bytes += packet.size();
        // The sequence number picks the frame first and is raised only here, so after the loop it
        // equals the number of packets sent and serves as the divisor for the average packet size.
        buffer.Push(sequence++, packet.data(), uint32_t(packet.size()));
        buffer.Pop(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_packet"] = double(bytes) / double(sequence);
}

BENCHMARK(BM_VoiceEncodeAndDecodeFrame);

static void BM_VoiceMixSenders(benchmark::State& state)
{
    const int32_t senders = int32_t(state.range(0));
    std::vector<std::vector<float>> frames;
    std::vector<qzsysnet_vcaudio::mix_input> inputs;
    for (int32_t i = 0; i < senders; ++i)
    {
        frames.push_back(BenchVoiceFrame(i));
    }
    for (int32_t i = 0; i < senders; ++i)
    {
        qzsysnet_vcaudio::mix_input input;
        // The input holds only a pointer to the samples, so the frames must outlive the list of
        // inputs.
        input.frame = frames[size_t(i)].data();
        // Gains repeat over 0, -3, -6 and -9 dB; sender 5, for example, gets -3 dB.
        input.gain_db = -double(i % 4) * 3.0;
        inputs.push_back(input);
    }
    std::vector<float> out(qzsysnet_vcaudio::kFrameSamples);
    for (auto _ : state)
    {
        qzsysnet_vcaudio::Mix(inputs, 0.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_VoiceMixSenders)->Arg(1)->Arg(7)->Arg(15);
