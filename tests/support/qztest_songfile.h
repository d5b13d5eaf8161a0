#pragma once
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile_utf8.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Song files for the music tests, written through libsndfile, and the UTF-8 to UTF-16 step of their paths.
// Tests only.
namespace qztest_songfile
{
// A mono sine of the given length at half scale; format: a libsndfile major | minor format.
inline bool WriteSine(const std::string& path, int format, double seconds, double hz = 440.0, int rate = 44100)
{
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        return false;
    }
    const sf_count_t frames = sf_count_t(std::lround(seconds * rate));
    std::vector<float> samples(static_cast<size_t>(frames));
    for (sf_count_t i = 0; i < frames; ++i)
    {
        samples[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * hz * double(i) / rate));
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

inline qzstring Path(const std::string& utf8)
{
    qzstring path;
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    qzsysfile_DecodeUtf8ToUtf16(bytes, bytes + utf8.size(), path, false);
    return path;
}
} // namespace qztest_songfile
