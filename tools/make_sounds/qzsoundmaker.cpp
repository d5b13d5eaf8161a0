#include "qzsoundmaker.h"

#include "core/qzrandomgenerator.h"
#include "core/qzstring_path.h"
#include "file/qz2file.h"
#include "system/qzsoundeffect_data.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
void AppendSample16(qzlist<uint8_t>& bytes, int32_t value)
{
    const int16_t sample = int16_t(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
    bytes.PushBack(uint8_t(uint16_t(sample) & 0xFF));
    bytes.PushBack(uint8_t(uint16_t(sample) >> 8));
}
} // namespace

bool qzsoundmaker::ConvertFile(const std::string& path, qzsoundeffect_data& record)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "make_sounds: cannot read '%s': %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // Float files are scaled to the 16-bit range rather than clipped.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const int channels = info.channels;
    if (channels < 1 || info.frames < 1 || info.samplerate < 1)
    {
        std::fprintf(stderr, "make_sounds: '%s' holds no frames\n", path.c_str());
        sf_close(file);
        return false;
    }
    record.format = "mono16";
    record.frequency = float(info.samplerate);
    record.data.Clear();
    std::vector<short> block(size_t(channels) * 4096);
    for (;;)
    {
        const sf_count_t frames = sf_readf_short(file, block.data(), 4096);
        if (frames <= 0)
        {
            break;
        }
        for (sf_count_t f = 0; f < frames; ++f)
        {
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c)
            {
                sum += block[size_t(f) * channels + c];
            }
            // Channels are averaged, rounded half away from zero.
            AppendSample16(record.data, int32_t(std::lround(double(sum) / channels)));
        }
    }
    sf_close(file);
    return record.data.GetCount() > 0;
}

void qzsoundmaker::SynthesizeWind(const wind& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    const uint32_t fade = settings.rate / 10; // the loop seam is cross-faded over 0.1 s
    qzrandomgenerator random(settings.seed);
    const double a = 1.0 - std::exp(-2.0 * M_PI * settings.cutoff / settings.rate);
    std::vector<double> raw(frames + fade);
    double low1 = 0.0;
    double low2 = 0.0;
    // Run the filters in first so the loop does not begin with their silent start.
    for (uint32_t i = 0; i < settings.rate; ++i)
    {
        low1 += a * ((random.NextUniform() * 2.0 - 1.0) - low1);
        low2 += a * (low1 - low2);
    }
    for (uint32_t i = 0; i < frames + fade; ++i)
    {
        low1 += a * ((random.NextUniform() * 2.0 - 1.0) - low1);
        low2 += a * (low1 - low2);
        const double gust = 0.65 + 0.35 * std::sin(2.0 * M_PI * settings.gusts * double(i) / frames);
        raw[i] = low2 * gust;
    }
    // The loop's end runs on into its start: the first samples blend in what followed the last one.
    std::vector<double> loop(frames);
    double peak = 0.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double t = i < fade ? double(i) / fade : 1.0;
        loop[i] = i < fade ? raw[i] * t + raw[frames + i] * (1.0 - t) : raw[i];
        peak = std::fmax(peak, std::fabs(loop[i]));
    }
    const double scale = peak > 0.0 ? settings.peak * 32767.0 / peak : 0.0;
    record.format = "mono16";
    record.frequency = float(settings.rate);
    record.data.Clear();
    record.data.Reserve(uint64_t(frames) * 2);
    for (double v : loop)
    {
        AppendSample16(record.data, int32_t(std::lround(v * scale)));
    }
}

bool qzsoundmaker::SaveFile(const std::string& path, qzsoundeffect_data& record)
{
    qzlist<uint8_t> inner;
    qz2file::WriteObjectRecord(inner, qztyped_pointer{&qztype::Get<qzsoundeffect_data>(), &record});
    return qz2file::SaveCompressed(qzstring_path::ConstructFromChars(path.size(), path.c_str()), inner);
}

bool qzsoundmaker::WriteGliderSounds(const std::string& folder)
{
    // A low rush for the airflow and a thinner, brighter one for speed.
    wind rush;
    rush.seed = 0x6C696465;
    rush.seconds = 2.0;
    rush.cutoff = 450.0;
    rush.gusts = 2;
    wind whistle;
    whistle.seed = 0x77686973;
    whistle.seconds = 1.5;
    whistle.cutoff = 1400.0;
    whistle.gusts = 3;
    whistle.peak = 0.4;
    qzsoundeffect_data first;
    qzsoundeffect_data second;
    SynthesizeWind(rush, first);
    SynthesizeWind(whistle, second);
    return SaveFile(folder + "/glider.tsb", first) && SaveFile(folder + "/glider2.tsb", second);
}
