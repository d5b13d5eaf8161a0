#pragma once
#include "platform/qzplatform_audio.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Loopback rendering for the sound tests: an engine that mixes only when asked, float stereo at 48 kHz, and
// the measurements taken on what it mixed. Tests only.
namespace qztest_audio
{
constexpr uint32_t kRate = 48000;

inline std::shared_ptr<qzplatform_audio> OpenLoopback(int32_t& code)
{
    std::shared_ptr<qzplatform_audio> engine = std::make_shared<qzplatform_audio>();
    code = engine->OpenLoopback(kRate);
    return code == 0 ? engine : nullptr;
}

// Interleaved left/right frames.
inline std::vector<float> Render(qzplatform_audio& engine, uint32_t frames)
{
    std::vector<float> samples(size_t(frames) * 2, 0.0f);
    engine.Render(samples.data(), frames);
    return samples;
}

inline double Rms(const std::vector<float>& samples, int channel)
{
    double sum = 0.0;
    const size_t frames = samples.size() / 2;
    for (size_t i = 0; i < frames; ++i)
    {
        sum += double(samples[i * 2 + channel]) * samples[i * 2 + channel];
    }
    return frames > 0 ? std::sqrt(sum / double(frames)) : 0.0;
}

inline int ZeroCrossings(const std::vector<float>& samples, int channel)
{
    int count = 0;
    for (size_t i = 2 + channel; i < samples.size(); i += 2)
    {
        if ((samples[i - 2] < 0.0f) != (samples[i] < 0.0f))
        {
            ++count;
        }
    }
    return count;
}

// A whole number of periods of a sine as signed 16-bit little-endian bytes, so it loops without a seam.
inline std::vector<uint8_t> SineBytes16(double frequency, uint32_t rate, uint32_t periods, double amplitude = 0.5)
{
    const uint32_t frames = uint32_t(std::lround(rate / frequency * periods));
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        const int16_t s = int16_t(std::lround(v * 32767.0));
        bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return bytes;
}
} // namespace qztest_audio
