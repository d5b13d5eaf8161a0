#include "qzsoundmaker.h"

#include "core/qzrandomgenerator.h"
#include "core/qzstring_path.h"
#include "file/qz2file.h"
#include "system/qzsoundeffect_data.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Scales the samples so that the largest magnitude becomes peak (silence stays silent).
void Normalise(std::vector<double>& samples, double peak)
{
    double largest = 0.0;
    for (double v : samples)
    {
        largest = std::fmax(largest, std::fabs(v));
    }
    if (largest > 0.0)
    {
        for (double& v : samples)
        {
            v *= peak / largest;
        }
    }
}

double Uniform(qzrandomgenerator& random)
{
    return random.NextUniform() * 2.0 - 1.0;
}

void AppendSample16(qzlist<uint8_t>& bytes, int32_t value)
{
    const int16_t sample = int16_t(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
    bytes.PushBack(uint8_t(uint16_t(sample) & 0xFF));
    bytes.PushBack(uint8_t(uint16_t(sample) >> 8));
}

// Stores samples already scaled to the 16-bit range as a one-channel record, each rounded half away from zero.
void StoreMono16(const std::vector<double>& samples, uint32_t rate, qzsoundeffect_data& record)
{
    record.format = "mono16";
    record.frequency = float(rate);
    record.data.Clear();
    record.data.Reserve(uint64_t(samples.size()) * 2);
    for (double v : samples)
    {
        AppendSample16(record.data, int32_t(std::lround(v)));
    }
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
        low1 += a * (Uniform(random) - low1);
        low2 += a * (low1 - low2);
    }
    for (uint32_t i = 0; i < frames + fade; ++i)
    {
        low1 += a * (Uniform(random) - low1);
        low2 += a * (low1 - low2);
        const double gust = 0.65 + 0.35 * std::sin(2.0 * M_PI * settings.gusts * double(i) / frames);
        raw[i] = low2 * gust;
    }
    // The loop's end runs on into its start: the first samples blend in what followed the last one.
    std::vector<double> loop(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double t = i < fade ? double(i) / fade : 1.0;
        loop[i] = i < fade ? raw[i] * t + raw[frames + i] * (1.0 - t) : raw[i];
    }
    Normalise(loop, settings.peak * 32767.0);
    StoreMono16(loop, settings.rate, record);
}

void qzsoundmaker::SynthesizeImpact(const impact& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    const double dt = 1.0 / settings.rate;
    qzrandomgenerator random(settings.seed);

    std::vector<double> thump(frames);
    double phase = 0.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double fall = std::exp(-double(i) * dt / settings.thump_decay);
        phase += 2.0 * M_PI * settings.thump_hz * (0.5 + 0.5 * fall) * dt;
        thump[i] = fall * std::sin(phase);
    }

    std::vector<double> noise(frames);
    const double high = std::exp(-2.0 * M_PI * settings.noise_low * dt);
    const double low = 1.0 - std::exp(-2.0 * M_PI * settings.noise_high * dt);
    double previous = 0.0;
    double passed = 0.0;
    double low1 = 0.0;
    double low2 = 0.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double white = Uniform(random);
        passed = high * (passed + white - previous);
        previous = white;
        low1 += low * (passed - low1);
        low2 += low * (low1 - low2);
        noise[i] = low2 * std::exp(-double(i) * dt / settings.noise_decay);
    }

    std::vector<double> bits(frames);
    for (uint32_t b = 0; b < settings.bits; ++b)
    {
        const uint32_t start = uint32_t(random.NextUniform() * settings.bits_spread * settings.rate);
        const double level = 0.5 + 0.5 * random.NextUniform();
        const double pitch = settings.bit_hz * (0.7 + 0.8 * random.NextUniform());
        double bitPhase = 0.0;
        for (uint32_t i = start; i < frames; ++i)
        {
            const double t = double(i - start) * dt;
            const double fade = std::exp(-t / settings.bit_decay);
            if (fade < 1e-4)
            {
                break;
            }
            double v = Uniform(random);
            if (settings.bit_hz > 0.0)
            {
                // A bubble's pitch rises as it closes.
                bitPhase += 2.0 * M_PI * pitch * (1.0 + std::fmin(t / (3.0 * settings.bit_decay), 1.0)) * dt;
                v = std::sin(bitPhase);
            }
            bits[i] += level * fade * v;
        }
    }

    Normalise(thump, settings.thump_level);
    Normalise(noise, settings.noise_level);
    Normalise(bits, settings.bit_level);
    std::vector<double> mix(frames);
    const uint32_t tail = std::min(frames, settings.rate / 20);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double in = std::fmin(double(i) * dt / settings.attack, 1.0);
        const double out = i + tail >= frames ? double(frames - 1 - i) / tail : 1.0;
        mix[i] = (thump[i] + noise[i] + bits[i]) * in * out;
    }
    Normalise(mix, settings.peak * 32767.0);
    StoreMono16(mix, settings.rate, record);
}

void qzsoundmaker::SynthesizeEngine(const engine& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    const double seconds = double(frames) / settings.rate;
    // Whole turns in the loop: every harmonic then ends where it began.
    const double turns = std::fmax(1.0, std::round(settings.rpm / 60.0 * seconds));
    const double turning = turns / seconds; // Hz
    qzrandomgenerator random(settings.seed);
    double phases[engine::kMaxHarmonics] = {};
    for (uint32_t h = 0; h < settings.harmonics && h < engine::kMaxHarmonics; ++h)
    {
        phases[h] = 2.0 * M_PI * random.NextUniform();
    }
    std::vector<double> tone(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double cycle = 2.0 * M_PI * turning * double(i) / settings.rate;
        double v = 0.0;
        for (uint32_t h = 0; h < settings.harmonics && h < engine::kMaxHarmonics; ++h)
        {
            v += settings.level[h] * std::sin(settings.order[h] * cycle + phases[h]);
        }
        // The flutter follows the turn, so it loops with it.
        tone[i] = v * (1.0 - settings.roughness * 0.5 * (1.0 + std::sin(cycle)));
    }

    // Noise over the loop and a tenth of a second more, the overhang blended into the start.
    const uint32_t fade = std::min(frames / 2, settings.rate / 10);
    const double a = 1.0 - std::exp(-2.0 * M_PI * settings.noise_cutoff / settings.rate);
    std::vector<double> raw(frames + fade);
    double low1 = 0.0;
    double low2 = 0.0;
    for (uint32_t i = 0; i < settings.rate / 10; ++i)
    {
        low1 += a * (Uniform(random) - low1);
        low2 += a * (low1 - low2);
    }
    for (double& v : raw)
    {
        low1 += a * (Uniform(random) - low1);
        low2 += a * (low1 - low2);
        v = low2;
    }
    std::vector<double> noise(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double t = i < fade ? double(i) / fade : 1.0;
        noise[i] = i < fade ? raw[i] * t + raw[frames + i] * (1.0 - t) : raw[i];
    }
    Normalise(noise, settings.noise_level);

    std::vector<double> mix(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        mix[i] = tone[i] + noise[i];
    }
    Normalise(mix, settings.peak * 32767.0);
    StoreMono16(mix, settings.rate, record);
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

bool qzsoundmaker::WriteCrashSounds(const std::string& folder)
{
    // On the ground: a dull thump, the crunch of the airframe, then bits of it ticking down.
    impact ground;
    ground.seed = 0x67726E64;
    ground.seconds = 0.9;
    ground.attack = 0.002;
    ground.thump_hz = 55.0;
    ground.thump_decay = 0.15;
    ground.noise_low = 150.0;
    ground.noise_high = 3000.0;
    ground.noise_decay = 0.18;
    ground.noise_level = 0.9;
    ground.bits = 14;
    ground.bits_spread = 0.5;
    ground.bit_decay = 0.012;
    ground.bit_level = 0.35;
    // Into water: a softer hit, a long bright splash and bubbles rising after it.
    impact water;
    water.seed = 0x77617472;
    water.seconds = 1.4;
    water.attack = 0.02;
    water.thump_hz = 40.0;
    water.thump_decay = 0.08;
    water.thump_level = 0.5;
    water.noise_low = 500.0;
    water.noise_high = 6000.0;
    water.noise_decay = 0.35;
    water.noise_level = 1.0;
    water.bits = 24;
    water.bits_spread = 1.0;
    water.bit_hz = 500.0;
    water.bit_decay = 0.03;
    water.bit_level = 0.25;
    qzsoundeffect_data first;
    qzsoundeffect_data second;
    SynthesizeImpact(ground, first);
    SynthesizeImpact(water, second);
    return SaveFile(folder + "/crash-ground.tsb", first) && SaveFile(folder + "/crash-water.tsb", second);
}

bool qzsoundmaker::WriteEngineSounds(const std::string& folder)
{
    const char* const layers[3] = {"low", "mid", "high"};
    for (int k = 0; k < 3; ++k)
    {
        // An electric motor: the propeller's blade pass and its double, the whine of seven pole pairs and its
        // double, over a light rush of air.
        engine motor;
        motor.seed = 0x6D6F7400 + uint32_t(k);
        motor.rpm = kMotorLayerRpm[k];
        motor.harmonics = 5;
        const uint32_t motorOrders[] = {2, 4, 7, 14, 21};
        const double motorLevels[] = {1.0, 0.35, 0.45, 0.25, 0.1};
        std::copy(std::begin(motorOrders), std::end(motorOrders), motor.order);
        std::copy(std::begin(motorLevels), std::end(motorLevels), motor.level);
        motor.noise_cutoff = 1500.0 + 500.0 * k;
        motor.noise_level = 0.25;
        motor.peak = 0.6;
        // A two-stroke fires once a turn: a buzz rich in harmonics, rough, over exhaust noise.
        engine glow;
        glow.seed = 0x676C6F00 + uint32_t(k);
        glow.rpm = kGlowLayerRpm[k];
        glow.harmonics = 12;
        for (uint32_t h = 0; h < glow.harmonics; ++h)
        {
            glow.order[h] = h + 1;
            glow.level[h] = 1.0 / std::pow(double(h + 1), 0.7);
        }
        glow.noise_cutoff = 2500.0 + 1000.0 * k;
        glow.noise_level = 0.45;
        glow.roughness = 0.3;
        glow.peak = 0.8;
        qzsoundeffect_data motorRecord;
        qzsoundeffect_data glowRecord;
        SynthesizeEngine(motor, motorRecord);
        SynthesizeEngine(glow, glowRecord);
        if (!SaveFile(folder + "/motor-" + layers[k] + ".tsb", motorRecord) ||
            !SaveFile(folder + "/glow-" + layers[k] + ".tsb", glowRecord))
        {
            return false;
        }
    }
    return true;
}
