/*
 * Builds the program's sounds from numbers and writes them to disk. The Write functions hold the
 * settings and pass them to a Synthesize function, which mixes layers of sines and filtered noise
 * in doubles, scales the result with Normalise and packs it through StoreMono16 into a record for
 * SaveFile. ConvertFile fills the same kind of record from a recording instead. The music takes
 * its own path: SynthesizeTune returns float samples and WriteMusic encodes them with libsndfile.
 * Noise comes from one seeded generator per sound, so adding, removing or reordering draws changes
 * everything drawn later in that sound.
 */
#include "qzsoundmaker.h"

#include "core/numerics/qzrandomgenerator.h"
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "system/qzsoundeffect_data.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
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
    // The test keeps silence from dividing by zero.
    if (largest > 0.0)
    {
        for (double& v : samples)
        {
            // Quiet input is raised just as loud input is lowered: with a largest magnitude of
            // 0.25 and a peak of 0.9, each sample is multiplied by 3.6.
            v *= peak / largest;
        }
    }
}

// Maps a draw from 0..1 onto -1..1, so 0.25 becomes -0.5. Centring on zero gives noise without a
// constant offset, which the low-pass filters would otherwise let through.
double Uniform(qzrandomgenerator& random)
{
    return random.NextUniform() * 2.0 - 1.0;
}

// Appends one sample as two bytes, low byte first, whatever the byte order of the machine: 300
// (0x012C) is stored as 2C 01 and -2 (0xFFFE) as FE FF.
void AppendSample16(qzlist<uint8_t>& bytes, int32_t value)
{
    // Clamp before narrowing: 32768 becomes 32767 here, while a bare cast would wrap it round to
    // -32768 and be heard as a loud click.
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

// Reads a recording block by block and mixes its channels down to one, keeping its sample rate.
// The record is left untouched if the file cannot be opened or its header gives no usable sizes.
// The file handle is closed on every path after a successful open.
bool qzsoundmaker::ConvertFile(const std::string& path, qzsoundeffect_data& record)
{
    // libsndfile wants the format field zeroed before opening for reading; it then fills in the
    // rest from the file's header.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        // There is no handle to ask after a failed open, so a null one fetches the error of that
        // last attempt.
        std::fprintf(stderr, "make_sounds: cannot read '%s': %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // Float files are scaled to the 16-bit range rather than clipped.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const int channels = info.channels;
    // The channel count sizes the block and divides the sum below, so it must be at least one
    // before going on.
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
        // Counts are in frames, not single samples. The last block may be shorter than 4096
        // frames, and the call after it returns 0 and ends the loop.
        const sf_count_t frames = sf_readf_short(file, block.data(), 4096);
        if (frames <= 0)
        {
            break;
        }
        for (sf_count_t f = 0; f < frames; ++f)
        {
            // A sum of several 16-bit samples can exceed 16 bits, so it is kept in 32. Stereo
            // samples 100 and 201 give 301, then 150.5, stored as 151; their negatives give -151.
            int32_t sum = 0;
            for (int c = 0; c < channels; ++c)
            {
                // Samples are interleaved by frame: in a stereo block, channel 1 of frame 3 is at
                // index 3 * 2 + 1 = 7.
                sum += block[size_t(f) * channels + c];
            }
            // Channels are averaged, rounded half away from zero.
            AppendSample16(record.data, int32_t(std::lround(double(sum) / channels)));
        }
    }
    sf_close(file);
    // A header may promise frames that cannot be read; such an empty result counts as a failure
    // too.
    return record.data.GetCount() > 0;
}

// Makes a loop of wind: white noise through two low-pass filters in series, swelling with a slow
// sine. It generates a little more than the loop needs and uses the surplus to hide the seam.
void qzsoundmaker::SynthesizeWind(const wind& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    const uint32_t fade = settings.rate / 10; // the loop seam is cross-faded over 0.1 s
    qzrandomgenerator random(settings.seed);
    // Share of the remaining distance a one-pole low-pass covers in each sample. At a rate of
    // 44100, a cutoff of 450 Hz gives 1 - exp(-0.0641), about 0.062; a higher cutoff brings it
    // nearer to 1 and lets more treble through.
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
        // The level swings between 0.3 and 1.0. The sine completes its gusts over exactly the
        // loop's frames, so with a whole number of gusts the level at frames + i equals the level
        // at i and the seam shows no jump.
        const double gust = 0.65 + 0.35 * std::sin(2.0 * M_PI * settings.gusts * double(i) / frames);
        raw[i] = low2 * gust;
    }
    // The loop's end runs on into its start: the first samples blend in what followed the last one.
    std::vector<double> loop(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // At i = 0 the weight is all on raw[frames], the sample that directly follows the loop's
        // last one, raw[frames - 1]. By i = fade it has moved wholly to raw[i], so both joins are
        // continuous.
        const double t = i < fade ? double(i) / fade : 1.0;
        loop[i] = i < fade ? raw[i] * t + raw[frames + i] * (1.0 - t) : raw[i];
    }
    // The peak is a fraction of full scale: 0.4 puts the loudest sample at about 13107.
    Normalise(loop, settings.peak * 32767.0);
    StoreMono16(loop, settings.rate, record);
}

// Mixes three layers into a single hit: a low thump, a burst of band-limited noise and a scatter
// of small bits. The noise layer draws first from the shared generator, so a change of length also
// moves the bits.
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
        // The pitch sinks from thump_hz towards half of it as the thump fades: 55 Hz is down to
        // about 37.6 Hz after one decay time. Adding up the phase step by step keeps the wave
        // continuous while its pitch changes.
        phase += 2.0 * M_PI * settings.thump_hz * (0.5 + 0.5 * fall) * dt;
        thump[i] = fall * std::sin(phase);
    }

    std::vector<double> noise(frames);
    // These two coefficients bound the noise band: the first belongs to a high-pass that removes
    // what is below noise_low, the second to a low-pass, applied twice, that removes what is above
    // noise_high.
    const double high = std::exp(-2.0 * M_PI * settings.noise_low * dt);
    const double low = 1.0 - std::exp(-2.0 * M_PI * settings.noise_high * dt);
    double previous = 0.0;
    double passed = 0.0;
    double low1 = 0.0;
    double low2 = 0.0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double white = Uniform(random);
        // The high-pass feeds on the change between neighbouring samples, so a steady input would
        // die away to zero. It needs the previous input, which is why that is updated only
        // afterwards.
        passed = high * (passed + white - previous);
        previous = white;
        low1 += low * (passed - low1);
        low2 += low * (low1 - low2);
        noise[i] = low2 * std::exp(-double(i) * dt / settings.noise_decay);
    }

    std::vector<double> bits(frames);
    for (uint32_t b = 0; b < settings.bits; ++b)
    {
        // Bits start at random within the first bits_spread seconds. One that starts past the end
        // adds nothing, because the loop below does not run.
        const uint32_t start = uint32_t(random.NextUniform() * settings.bits_spread * settings.rate);
        const double level = 0.5 + 0.5 * random.NextUniform();
        // Spreads the pitch over 0.7 to 1.5 times bit_hz: 500 Hz gives bubbles between 350 and 750
        // Hz.
        const double pitch = settings.bit_hz * (0.7 + 0.8 * random.NextUniform());
        double bitPhase = 0.0;
        for (uint32_t i = start; i < frames; ++i)
        {
            const double t = double(i - start) * dt;
            const double fade = std::exp(-t / settings.bit_decay);
            // The bit is inaudible by then. The limit is reached after about 9.2 decay times, or
            // 0.11 s for a decay of 0.012 s.
            if (fade < 1e-4)
            {
                break;
            }
            double v = Uniform(random);
            // With bit_hz at zero the bit stays a short tick of noise. Above zero it becomes a
            // sine that glides to twice its pitch over three decay times, 0.09 s for a decay of
            // 0.03 s.
            if (settings.bit_hz > 0.0)
            {
                // A bubble's pitch rises as it closes.
                bitPhase += 2.0 * M_PI * pitch * (1.0 + std::fmin(t / (3.0 * settings.bit_decay), 1.0)) * dt;
                v = std::sin(bitPhase);
            }
            bits[i] += level * fade * v;
        }
    }

    // Filtering and overlap leave the layers at unpredictable strengths. Bringing each to its own
    // level first makes the three level settings true proportions of the mix.
    Normalise(thump, settings.thump_level);
    Normalise(noise, settings.noise_level);
    Normalise(bits, settings.bit_level);
    std::vector<double> mix(frames);
    const uint32_t tail = std::min(frames, settings.rate / 20);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double in = std::fmin(double(i) * dt / settings.attack, 1.0);
        // Fades the last twentieth of a second down to exactly zero on the final frame, so that a
        // layer still sounding there does not end in a click.
        const double out = i + tail >= frames ? double(frames - 1 - i) / tail : 1.0;
        mix[i] = (thump[i] + noise[i] + bits[i]) * in * out;
    }
    Normalise(mix, settings.peak * 32767.0);
    StoreMono16(mix, settings.rate, record);
}

// Makes an engine loop from harmonics of the turning speed plus filtered noise. The tone closes on
// itself by fitting whole turns; the noise has no period and needs a cross-fade.
void qzsoundmaker::SynthesizeEngine(const engine& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    // Taken from the rounded frame count rather than the setting, so the turns fit the samples
    // actually stored.
    const double seconds = double(frames) / settings.rate;
    // Whole turns in the loop: every harmonic then ends where it began.
    const double turns = std::fmax(1.0, std::round(settings.rpm / 60.0 * seconds));
    // The speed is bent slightly to fit: 5000 rpm over one second is 83.33 turns, rounded to 83,
    // so the loop runs at 83 Hz or 4980 rpm. A longer loop comes closer to the speed asked for.
    const double turning = turns / seconds; // Hz
    qzrandomgenerator random(settings.seed);
    // Random starting phases keep the harmonics from all crossing zero together and piling up into
    // one sharp peak per turn.
    double phases[engine::kMaxHarmonics] = {};
    for (uint32_t h = 0; h < settings.harmonics && h < engine::kMaxHarmonics; ++h)
    {
        phases[h] = 2.0 * M_PI * random.NextUniform();
    }
    std::vector<double> tone(frames);
    // Roughness sets how far the level dips once a turn: at 0.3 it moves between 1.0 and 0.7.
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double cycle = 2.0 * M_PI * turning * double(i) / settings.rate;
        double v = 0.0;
        for (uint32_t h = 0; h < settings.harmonics && h < engine::kMaxHarmonics; ++h)
        {
            // An order is a multiple of the turning speed: order 14 at 83 Hz sounds at 1162 Hz.
            // Orders must be whole numbers for the loop to close.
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
    // A tenth of a second of discarded output lets the filters settle before any noise is kept.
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
    // The tone is not normalised, so noise_level is measured against the harmonic levels as given.
    Normalise(noise, settings.noise_level);

    std::vector<double> mix(frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        mix[i] = tone[i] + noise[i];
    }
    Normalise(mix, settings.peak * 32767.0);
    StoreMono16(mix, settings.rate, record);
}

// Builds a short cue from up to kMaxTones notes and, if asked for, a layer of noise shaped either
// as a crowd clapping or as a single swell.
void qzsoundmaker::SynthesizeCue(const cue& settings, qzsoundeffect_data& record)
{
    const uint32_t frames = uint32_t(std::lround(settings.seconds * settings.rate));
    const double dt = 1.0 / settings.rate;
    qzrandomgenerator random(settings.seed);
    std::vector<double> mix(frames);

    for (uint32_t n = 0; n < settings.tones && n < cue::kMaxTones; ++n)
    {
        const tone& note = settings.tone_list[n];
        const uint32_t first = uint32_t(std::lround(note.start * settings.rate));
        const uint32_t length = uint32_t(std::lround(note.seconds * settings.rate));
        // Ratio of the end pitch to the start, 1 for a steady note. Raising it to the elapsed
        // share glides by equal musical steps: from 440 to 196 Hz the midpoint is about 294 Hz,
        // not 318.
        const double glide = note.end_hz > 0.0 ? note.end_hz / note.hz : 1.0;
        // The largest sum the partials could reach. Dividing by it keeps a note within its level
        // however many it has: three partials with a rolloff of 1.5 add up to about 1.55.
        double weights = 0.0;
        for (uint32_t h = 1; h <= note.partials; ++h)
        {
            weights += 1.0 / std::pow(double(h), note.rolloff);
        }
        double phase = 0.0;
        for (uint32_t i = 0; i < length && first + i < frames; ++i)
        {
            const double t = double(i) * dt;
            const double hz = note.hz * std::pow(glide, t / note.seconds);
            phase += 2.0 * M_PI * hz * dt;
            double v = 0.0;
            // Harmonics above 0.45 of the rate would fold back as stray lower tones.
            for (uint32_t h = 1; h <= note.partials && h * hz < 0.45 * settings.rate; ++h)
            {
                v += std::sin(h * phase) / std::pow(double(h), note.rolloff);
            }
            const double rise = std::fmin(t / note.attack, 1.0);
            // A decay of zero means a held note. Otherwise the fall starts only once the attack is
            // over, so the note reaches its full level first.
            const double fall = note.decay > 0.0 ? std::exp(-std::fmax(t - note.attack, 0.0) / note.decay) : 1.0;
            // The last 20 ms ramp down to zero, which stops held notes without a click.
            const double end = std::fmin((note.seconds - t) / 0.02, 1.0);
            mix[first + i] += note.level * rise * fall * end * v / weights;
        }
    }

    if (settings.noise_level > 0.0)
    {
        // Strikes are drawn before the noise, so their times do not depend on the cue's length.
        std::vector<double> strikes(frames);
        for (uint32_t c = 0; c < settings.claps; ++c)
        {
            // Strikes fall in the first nine tenths of the cue, which keeps the index in range and
            // lets the applause thin out. Two strikes on one frame add up.
            const uint32_t at = uint32_t(random.NextUniform() * 0.9 * frames);
            strikes[at] += 0.4 + 0.6 * random.NextUniform();
        }
        // Multiplying by this once per frame gives the exponential fall of all earlier strikes
        // together, without following each clap on its own.
        const double strikeFall = std::exp(-dt / settings.clap_decay);
        double struck = 0.0;
        double previous = 0.0;
        double passed = 0.0;
        double low1 = 0.0;
        double low2 = 0.0;
        std::vector<double> noise(frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const double part = double(i) / frames;
            // Moves both edges of the noise band together. With a sweep of 4, a band of 200 to 900
            // Hz is at 400 to 1800 Hz halfway and 800 to 3600 Hz at the end.
            const double sweep = std::pow(settings.noise_sweep, part);
            const double high = std::exp(-2.0 * M_PI * settings.noise_low * sweep * dt);
            const double low =
                1.0 - std::exp(-2.0 * M_PI * std::fmin(settings.noise_high * sweep, 0.45 * settings.rate) * dt);
            const double white = Uniform(random);
            passed = high * (passed + white - previous);
            previous = white;
            low1 += low * (passed - low1);
            low2 += low * (low1 - low2);
            double level = 0.0;
            if (settings.claps > 0)
            {
                // A crowd: each strike a clap, over a faint bed of the many further away.
                struck = struck * strikeFall + strikes[i];
                // The crowd grows over the first 5% and dies away over the last 40%: 0.1 s and 0.8
                // s of a two-second cue.
                const double crowd = std::fmin(part / 0.05, 1.0) * std::fmin((1.0 - part) / 0.4, 1.0);
                level = crowd * (0.15 + struck);
            }
            else
            {
                // The squared sine is zero at both ends and full in the middle, so the whoosh
                // starts and stops smoothly.
                const double swell = std::sin(M_PI * part);
                level = swell * swell;
            }
            noise[i] = low2 * level;
        }
        Normalise(noise, settings.noise_level);
        for (uint32_t i = 0; i < frames; ++i)
        {
            mix[i] += noise[i];
        }
    }

    // Fades of 2 ms in and 20 ms out over the whole mix also cover notes cut off by the end of the
    // cue.
    const uint32_t fadeIn = settings.rate / 500;
    const uint32_t fadeOut = std::min(frames, settings.rate / 50);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double in = i < fadeIn ? double(i) / fadeIn : 1.0;
        const double out = i + fadeOut >= frames ? double(frames - 1 - i) / fadeOut : 1.0;
        mix[i] *= in * out;
    }
    // Levels of notes and noise therefore matter only against each other; how loud the finished
    // cue is depends on its peak alone.
    Normalise(mix, settings.peak * 32767.0);
    StoreMono16(mix, settings.rate, record);
}

// Serialises the record into memory first, then hands the complete bytes over to be compressed and
// written to the path.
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
    // The second file is not attempted if the first fails.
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
        // A seed of its own gives each layer different noise and starting phases.
        motor.seed = 0x6D6F7400 + uint32_t(k);
        motor.rpm = kMotorLayerRpm[k];
        motor.harmonics = 5;
        const uint32_t motorOrders[] = {2, 4, 7, 14, 21};
        const double motorLevels[] = {1.0, 0.35, 0.45, 0.25, 0.1};
        // The copy takes its length from the source array, so harmonics above must be kept equal
        // to the number of entries in both lists.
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
            // Higher harmonics weaken slowly: the second has 0.62 of the first's level and the
            // twelfth still 0.18, which makes the buzz.
            glow.level[h] = 1.0 / std::pow(double(h + 1), 0.7);
        }
        glow.noise_cutoff = 2500.0 + 1000.0 * k;
        glow.noise_level = 0.45;
        glow.roughness = 0.3;
        glow.peak = 0.8;
        // A model turbine: the compressor's blade-pass whine and its double over the spool's own hum, under the
        // broad roar of the exhaust, which grows with the speed.
        engine turbine;
        turbine.seed = 0x74757200 + uint32_t(k);
        turbine.rpm = kTurbineLayerRpm[k];
        turbine.harmonics = 3;
        const uint32_t turbineOrders[] = {kTurbineWhineOrder, 2 * kTurbineWhineOrder, 1};
        const double turbineLevels[] = {1.0, 0.3, 0.2};
        std::copy(std::begin(turbineOrders), std::end(turbineOrders), turbine.order);
        std::copy(std::begin(turbineLevels), std::end(turbineLevels), turbine.level);
        turbine.noise_cutoff = 2500.0 + 1500.0 * k;
        turbine.noise_level = 0.5 + 0.15 * k;
        turbine.peak = 0.8;
        qzsoundeffect_data motorRecord;
        qzsoundeffect_data glowRecord;
        qzsoundeffect_data turbineRecord;
        SynthesizeEngine(motor, motorRecord);
        SynthesizeEngine(glow, glowRecord);
        SynthesizeEngine(turbine, turbineRecord);
        // Stops at the first failure; files saved before it stay in the folder.
        if (!SaveFile(folder + "/motor-" + layers[k] + ".tsb", motorRecord) ||
            !SaveFile(folder + "/glow-" + layers[k] + ".tsb", glowRecord) ||
            !SaveFile(folder + "/turbine-" + layers[k] + ".tsb", turbineRecord))
        {
            return false;
        }
    }
    return true;
}

namespace
{
// Equal-tempered pitches of the cues, Hz.
constexpr double kG4 = 392.00;
constexpr double kC5 = 523.25;
constexpr double kE5 = 659.26;
constexpr double kG5 = 783.99;
constexpr double kC6 = 1046.50;
constexpr double kE6 = 1318.51;

// Sets the fields that differ from note to note. Attack and end_hz keep their defaults, so callers
// that need others change them in tone_list afterwards.
qzsoundmaker::tone Note(double start, double seconds, double hz, double decay, uint32_t partials, double rolloff,
                        double level = 1.0)
{
    qzsoundmaker::tone note;
    note.start = start;
    note.seconds = seconds;
    note.hz = hz;
    note.decay = decay;
    note.partials = partials;
    note.rolloff = rolloff;
    note.level = level;
    return note;
}

qzsoundmaker::cue Cue(uint32_t seed, double seconds, std::initializer_list<qzsoundmaker::tone> notes)
{
    qzsoundmaker::cue cue;
    cue.seed = seed;
    cue.seconds = seconds;
    for (const qzsoundmaker::tone& note : notes)
    {
        // Notes beyond kMaxTones are dropped silently, which keeps the index inside the array.
        if (cue.tones < qzsoundmaker::cue::kMaxTones)
        {
            cue.tone_list[cue.tones++] = note;
        }
    }
    return cue;
}
} // namespace

bool qzsoundmaker::WriteContestSounds(const std::string& folder)
{
    // Bells: few harmonics falling fast, decaying. Beeps: pure and held. Buzzer and brass: many harmonics.
    cue cues[std::size(kContestSounds)];
    // The position in this array selects the file name from kContestSounds, so the two must stay
    // in the same order.
    cues[0] = Cue(0x72647900, 0.55, {Note(0.0, 0.35, kC5, 0.15, 3, 1.5), Note(0.18, 0.37, kG5, 0.15, 3, 1.5)});
    cues[1] = Cue(0x74696D00, 0.16, {Note(0.0, 0.16, 880.0, 0.0, 1, 1.0)});
    cues[2] = Cue(0x73756300, 0.62,
                  {Note(0.0, 0.3, kC5, 0.2, 4, 1.2), Note(0.08, 0.3, kE5, 0.2, 4, 1.2),
                   Note(0.16, 0.3, kG5, 0.2, 4, 1.2), Note(0.24, 0.38, kC6, 0.2, 4, 1.2)});
    // Two saw-like buzzes a few hertz apart beat against each other, a harsh rasp.
    cues[3] = Cue(0x70656E00, 0.4, {Note(0.0, 0.4, 110.0, 0.0, 24, 1.0), Note(0.0, 0.4, 116.0, 0.0, 24, 1.0, 0.7)});
    cues[4] = Cue(0x776E6700, 0.26, {Note(0.0, 0.09, kE6, 0.0, 1, 1.0), Note(0.16, 0.1, kE6, 0.0, 1, 1.0)});
    cues[5] = Cue(0x66616900, 0.6, {Note(0.0, 0.6, 440.0, 0.6, 3, 1.5)});
    cues[5].tone_list[0].end_hz = 196.0;
    cues[6] = Cue(0x74636B00, 0.07, {Note(0.0, 0.07, 1760.0, 0.03, 1, 1.0)});
    cues[6].tone_list[0].attack = 0.001;
    cues[7] = Cue(0x61706C00, 2.0, {});
    cues[7].noise_level = 1.0;
    cues[7].noise_low = 700.0;
    cues[7].noise_high = 4500.0;
    // No notes here, only noise: 180 strikes over the first 1.8 s, about a hundred a second, blur
    // into applause.
    cues[7].claps = 180;
    cues[7].peak = 0.6;
    // A whoosh rising in pitch, and a soft bell as it passes.
    cues[8] = Cue(0x72737000, 0.7, {Note(0.35, 0.35, kC6, 0.12, 2, 2.0, 0.5)});
    // The noise swell peaks halfway through the cue, at 0.35 s, the moment the bell strikes.
    cues[8].noise_level = 1.0;
    cues[8].noise_low = 200.0;
    cues[8].noise_high = 900.0;
    cues[8].noise_sweep = 4.0;
    cues[9] = Cue(0x74726E00, 0.45, {Note(0.0, 0.45, kE5, 0.18, 2, 2.0)});
    cues[9].peak = 0.5;
    // Two short calls on the fifth below, then the major chord held and dying away, in brass-like tones.
    cues[10] = Cue(0x666E7300, 1.45,
                   {Note(0.0, 0.12, kG4, 0.0, 8, 1.0, 0.6), Note(0.15, 0.12, kG4, 0.0, 8, 1.0, 0.6),
                    Note(0.3, 1.15, kC5, 0.7, 8, 1.0, 0.5), Note(0.3, 1.15, kE5, 0.7, 8, 1.0, 0.4),
                    Note(0.3, 1.15, kG5, 0.7, 8, 1.0, 0.4)});
    // Brass speaks more slowly than a bell, hence the longer attack. Slots past the last note are
    // set as well, but SynthesizeCue does not read them.
    for (tone& note : cues[10].tone_list)
    {
        note.attack = 0.02;
    }
    for (size_t k = 0; k < std::size(kContestSounds); ++k)
    {
        qzsoundeffect_data record;
        SynthesizeCue(cues[k], record);
        if (!SaveFile(folder + "/" + kContestSounds[k] + ".tsb", record))
        {
            return false;
        }
    }
    return true;
}

bool qzsoundmaker::WriteVarioSounds(const std::string& folder)
{
    // Each loops as it stands: the notes start and end inside the cue, which ends in its own silence.
    cue cues[std::size(kVarioSounds)];
    // The length of the cue sets the beat when looped: a 0.16 s beep in 0.4 s repeats 2.5 times a
    // second. As above, the order must match the list of names.
    cues[0] = Cue(0x76617200, 0.4, {Note(0.0, 0.16, 740.0, 0.0, 2, 2.0)});
    cues[1] = Cue(0x76617300, 1.0, {Note(0.0, 0.8, 330.0, 0.0, 2, 2.0)});
    cues[1].tone_list[0].attack = 0.05;
    cues[2] = Cue(0x76616800, 1.0, {Note(0.0, 0.04, 520.0, 0.01, 1, 1.0)});
    cues[2].peak = 0.25;
    // Beeps at 0 and 0.15 s in a 0.3 s cue stay evenly spaced across the loop's seam.
    cues[3] = Cue(0x76617700, 0.3, {Note(0.0, 0.08, 1400.0, 0.0, 3, 1.5), Note(0.15, 0.08, 1400.0, 0.0, 3, 1.5)});
    for (size_t k = 0; k < std::size(kVarioSounds); ++k)
    {
        qzsoundeffect_data record;
        SynthesizeCue(cues[k], record);
        if (!SaveFile(folder + "/" + kVarioSounds[k] + ".tsb", record))
        {
            return false;
        }
    }
    return true;
}

namespace
{
// The tune's score: semitones above A3 (220 Hz) per eighth note, -99 a rest; melody over a bass of half bars.
constexpr int kTuneRest = -99;
// One round is 32 eighths. The bass below must cover the same time, 8 notes of 4 eighths, or it
// would stop early or run into the next round.
constexpr int kTuneMelody[] = {
    3, 7, 10, 7,  12, 10, 7,  kTuneRest, 5, 8, 12, 8, 15, 12,        10, kTuneRest,
    3, 7, 10, 12, 15, 14, 12, 10,        8, 7, 5,  7, 3,  kTuneRest, 3,  kTuneRest,
};
constexpr int kTuneBass[] = {-9, -9, -4, -4, -7, -2, -9, -9}; // one a half bar

// Twelve semitones double the frequency: 3 gives about 261.6 Hz and -9 half of that, 130.8 Hz.
double TunePitch(int semitones)
{
    return 220.0 * std::pow(2.0, semitones / 12.0);
}

// A plucked tone: a few harmonics, a quick rise and an exponential fall, cut off softly at its end.
void AddTuneNote(std::vector<double>& mix, uint32_t rate, double start, double seconds, double hz, double level,
                 double decay)
{
    const uint32_t first = uint32_t(std::lround(start * rate));
    const uint32_t length = uint32_t(std::lround(seconds * rate));
    const double dt = 1.0 / rate;
    // Notes are added onto what is already there, so they may overlap, and whatever reaches past
    // the end of the mix is dropped.
    for (uint32_t i = 0; i < length && first + i < mix.size(); ++i)
    {
        const double t = i * dt;
        const double phase = 2.0 * M_PI * hz * t;
        const double v = std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
        const double rise = std::fmin(t / 0.008, 1.0);
        const double end = std::fmin((seconds - t) / 0.02, 1.0);
        mix[first + i] += level * rise * end * std::exp(-t / decay) * v;
    }
}
} // namespace

// Renders the score twice over the same bass and returns samples within -0.7..0.7.
void qzsoundmaker::SynthesizeTune(uint32_t rate, std::vector<float>& samples)
{
    constexpr double kEighth = 0.25; // s: 120 beats a minute
    constexpr int kRounds = 2;
    const int eighths = int(std::size(kTuneMelody));
    // Two rounds of 32 eighths at 0.25 s make 16 s, and the extra half second gives the last notes
    // room to ring out: 16.5 s.
    const double seconds = kRounds * eighths * kEighth + 0.5;
    std::vector<double> mix(size_t(std::lround(seconds * rate)));
    for (int round = 0; round < kRounds; ++round)
    {
        const double at = round * eighths * kEighth;
        for (int k = 0; k < eighths; ++k)
        {
            if (kTuneMelody[k] != kTuneRest)
            {
                // The second round an octave up, softer.
                const int pitch = kTuneMelody[k] + 12 * round;
                // Each note lasts 1.6 eighths, 0.4 s, and so rings 0.15 s into the next.
                AddTuneNote(mix, rate, at + k * kEighth, kEighth * 1.6, TunePitch(pitch), round == 0 ? 0.5 : 0.35,
                            0.25);
            }
        }
        for (size_t b = 0; b < std::size(kTuneBass); ++b)
        {
            AddTuneNote(mix, rate, at + double(b) * 4.0 * kEighth, 4.0 * kEighth, TunePitch(kTuneBass[b]), 0.6, 0.6);
        }
    }
    Normalise(mix, 0.7);
    // The end fades out over its last half second.
    const size_t fade = size_t(rate / 2);
    // Counts back from the end: the last sample is multiplied by zero, and earlier ones keep more
    // and more of their level.
    for (size_t i = 0; i < fade && i < mix.size(); ++i)
    {
        mix[mix.size() - 1 - i] *= double(i) / double(fade);
    }
    samples.assign(mix.begin(), mix.end());
}

// Encodes the tune as an MP3 under a temporary name and renames it when complete, so a failed
// encoding does not replace an existing tune with a broken one.
bool qzsoundmaker::WriteMusic(const std::string& folder)
{
    std::vector<float> samples;
    SynthesizeTune(kTuneRate, samples);
    const std::string path = folder + "/" + kTuneName;
    const std::string temporary = path + ".tmp";
    SF_INFO info = {};
    info.channels = 1;
    info.samplerate = int(kTuneRate);
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "make_sounds: cannot write '%s': %s\n", temporary.c_str(), sf_strerror(nullptr));
        return false;
    }
    // A constant rate keeps the file the same size whatever the tune holds.
    int mode = SF_BITRATE_MODE_CONSTANT;
    // Both encoder settings must be given before any samples are written.
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    double level = 0.6;
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    const sf_count_t frames = sf_count_t(samples.size());
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // Closing writes out what the encoder still holds, so it has to come before the rename.
    sf_close(file);
    // The rename is tried only after a full write. If either fails, the temporary file is removed.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "make_sounds: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}
