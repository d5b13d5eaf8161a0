/*
 * Checks the sound generator: conversion of WAV files to sound records, and the glider, crash,
 * engine, contest, vario and music files it makes. The conversion tests write small WAV files
 * through libsndfile and compare samples. The others generate into a temporary folder, compare
 * with the committed files, then measure the samples for what a listener would notice: loudness,
 * pitch, decay and clicks at the ends. Helpers for power at one frequency and for sign changes
 * stand between the tests that use them.
 */
#include "core/strings/qzstring_path.h"
#include "qzsoundmaker.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsoundeffect_data.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Writes interleaved 16-bit frames as a WAV file through libsndfile.
bool WriteWav(const std::string& path, int channels, int rate, const std::vector<short>& samples)
{
    // Zeroed first so that the fields not set below hold no stray values when libsndfile reads the
    // structure.
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        return false;
    }
    // A frame holds one sample for each channel, so ten samples in two channels make five frames.
    // The sample count should be a multiple of the channels, as a rest is dropped.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    // sf_writef_short counts in frames, not samples. The result is kept until after sf_close, so
    // the file is closed whether or not the write was complete.
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

// Joins byte pairs, low byte first, into signed samples: 0x18 and 0xFC give 0xFC18, which is
// −1000.
std::vector<short> Samples(const qzsoundeffect_data& record)
{
    std::vector<short> samples;
    // Written as i + 1 < count so that an empty record gives no samples, where count − 1 would
    // wrap round, and so that an odd last byte is ignored.
    for (uint64_t i = 0; i + 1 < record.data.GetCount(); i += 2)
    {
        samples.push_back(short(uint16_t(record.data[i] | (record.data[i + 1] << 8))));
    }
    return samples;
}

// The samples of a written file, which must read back as a 22050 Hz one-channel 16-bit record.
std::vector<short> ReadMono22050(const std::string& path)
{
    qzsoundeffect_data record;
    // Expectations, not assertions, because this function returns a value and an assertion needs a
    // void one. After a failed load the samples may be few or none, so callers check the size
    // before indexing.
    EXPECT_TRUE(qzsoundeffect_data::LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), record))
        << path;
    EXPECT_EQ(std::string(record.format.GetData(), record.format.GetLength()), "mono16");
    EXPECT_EQ(record.frequency, 22050.0f);
    return Samples(record);
}
} // namespace

TEST(qzsoundmaker, ConvertsASineToTheSameSamples)
{
    qztest_tempfolder folder("qzsoundmaker");
    std::vector<short> sine;
    // 441 samples at 44100 Hz are a hundredth of a second, or 4.4 turns of the 440 Hz tone.
    for (int i = 0; i < 441; ++i)
    {
        sine.push_back(short(std::lround(20000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0))));
    }
    ASSERT_TRUE(WriteWav(folder.File("sine.wav"), 1, 44100, sine));
    qzsoundeffect_data record;
    ASSERT_TRUE(qzsoundmaker::ConvertFile(folder.File("sine.wav"), record));
    EXPECT_EQ(std::string(record.format.GetData(), record.format.GetLength()), "mono16");
    EXPECT_EQ(record.frequency, 44100.0f);
    // Exact equality: a file with one channel must pass through without scaling, resampling or
    // dither.
    EXPECT_EQ(Samples(record), sine);
}

TEST(qzsoundmaker, MixesChannelsDownToTheirRoundedMean)
{
    qztest_tempfolder folder("qzsoundmaker");
    // Five stereo frames. 1000 and −200 give 400; 3 and 0 give 1.5, rounded to 2; −3 and 0 give
    // −1.5, rounded to −2, so halves go away from zero. The two full-scale pairs add up to 65534
    // and −65536, which only come out right if the sum is wider than 16 bits.
    ASSERT_TRUE(WriteWav(folder.File("pair.wav"), 2, 8000, {1000, -200, 3, 0, -3, 0, 32767, 32767, -32768, -32768}));
    qzsoundeffect_data record;
    ASSERT_TRUE(qzsoundmaker::ConvertFile(folder.File("pair.wav"), record));
    EXPECT_EQ(record.frequency, 8000.0f);
    EXPECT_EQ(Samples(record), (std::vector<short>{400, 2, -2, 32767, -32768}));
}

TEST(qzsoundmaker, RefusesWhatItCannotRead)
{
    qztest_tempfolder folder("qzsoundmaker");
    // Starts like a WAV file but ends after seven bytes, so refusing it takes more than a look at
    // the first four. The second name is never written at all.
    qztest_tempfolder::Write(folder.File("noise.wav"), {'R', 'I', 'F', 'F', 1, 2, 3});
    qzsoundeffect_data record;
    EXPECT_FALSE(qzsoundmaker::ConvertFile(folder.File("noise.wav"), record));
    EXPECT_FALSE(qzsoundmaker::ConvertFile(folder.File("absent.wav"), record));
}

TEST(qzsoundmaker, RegeneratesTheCheckedInGliderSoundsByteForByte)
{
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteGliderSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";
    for (const char* name : {"glider.tsb", "glider2.tsb"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File(name));
        ASSERT_GT(made.size(), 1000u);
        EXPECT_EQ(made, qztest_tempfolder::Read((data / name).string()));

        const std::vector<short> samples = ReadMono22050(folder.File(name));
        // More than one second of sound, which also makes front() and back() below valid.
        ASSERT_GT(samples.size(), 22050u);
        short peak = 0;
        for (short s : samples)
        {
            peak = std::max<short>(peak, short(std::abs(s)));
        }
        EXPECT_GT(peak, 10000) << "audible, normalised wind";
        // In a loop the last sample is followed by the first, so a large step between them would
        // be heard as a click at each pass. 3000 is about 9% of full scale.
        EXPECT_LT(std::abs(samples.front() - samples.back()), 3000) << "the loop seam is smooth";
    }
}

TEST(qzsoundmaker, CrashSoundsHitAtOnceDecayAndEndInSilence)
{
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteCrashSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";
    // One entry for each sound in the order of the names below: [0] for the ground, [1] for the
    // water.
    double crossings[2] = {};
    int index = 0;
    for (const char* name : {"crash-ground.tsb", "crash-water.tsb"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read((data / name).string()));
        const std::vector<short> samples = ReadMono22050(folder.File(name));
        // More than half a second. The window of the last 220 samples below relies on it, as a
        // shorter sound would make the unsigned start wrap round.
        ASSERT_GT(samples.size(), 22050u / 2);
        const size_t quarter = samples.size() / 4;
        double first = 0.0;
        double last = 0.0;
        int earlyPeak = 0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            // Adds up energy as squared samples: the first quarter goes to first, the last to
            // last, and the middle half adds zero. With 16000 samples these are 0 to 3999 and
            // 12000 to 15999. If the size isn't a multiple of four, the last part takes up to
            // three samples more.
            const double s = samples[i];
            (i < quarter ? first : last) += i < quarter || i >= 3 * quarter ? s * s : 0.0;
            // The first 2205 samples are the first tenth of a second; a loud peak there means the
            // hit comes at once.
            if (i < 22050 / 10)
            {
                earlyPeak = std::max(earlyPeak, std::abs(int(samples[i])));
            }
            // Zero counts as positive, so a step from 5 to 0 is no crossing while one from 0 to −5
            // is.
            if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            {
                // Adding 1/size makes the total a share of the samples, so two sounds of different
                // length can be compared.
                crossings[index] += 1.0 / double(samples.size());
            }
        }
        EXPECT_GT(earlyPeak, 25000) << "loud within the first 0.1 s";
        EXPECT_LT(last, 0.1 * first) << "the last quarter is far quieter than the first";
        EXPECT_LT(std::abs(samples.front()), 200) << "no click at the start";
        // Each of the last 220 samples, about 10 ms, is checked, since a single quiet last sample
        // could be a chance crossing of zero.
        for (size_t i = samples.size() - 22050 / 100; i < samples.size(); ++i)
        {
            EXPECT_LT(std::abs(samples[i]), 200) << "fades out: sample " << i;
        }
        ++index;
    }
    // A sound with more high frequencies changes sign more often, so the rate of crossings serves
    // as a measure of brightness.
    EXPECT_GT(crossings[1], 1.5 * crossings[0]) << "the splash is brighter than the crunch";
}

namespace qzsoundmaker_testing
{
// Power of the samples at one frequency (Goertzel), per sample.
double PowerAt(const std::vector<short>& samples, double frequency, double rate)
{
    // The frequency as an angle in radians for each sample; 22050 Hz at a rate of 88200 would be a
    // quarter turn.
    const double w = 2.0 * M_PI * frequency / rate;
    double s1 = 0.0;
    double s2 = 0.0;
    for (short x : samples)
    {
        // A resonator tuned to w: s1 and s2 are its last two states, and they build up only when
        // the input holds that frequency.
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Gives the squared magnitude from the two last states, divided by the number of samples. For
    // a steady tone this still grows with the length, so compare only values from the same
    // samples, as the tests do. The samples must not be empty, or this is 0/0.
    return (s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / double(samples.size());
}
} // namespace qzsoundmaker_testing

// Each layer is heard at its speed: its strongest line sits at the speed's first harmonic, far above the noise
// between the harmonics; and it loops without a click.
TEST(qzsoundmaker, EngineLayersRegenerateLoopAndSoundAtTheirSpeeds)
{
    using namespace qzsoundmaker_testing;
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteEngineSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";
    // In the order of the generator's layer tables, because k indexes both these names and the
    // speeds.
    const char* const layers[3] = {"low", "mid", "high"};
    for (int k = 0; k < 3; ++k)
    {
        // The motor's first line is the propeller's blade pass (two a turn), the glow engine's its firing.
        // The turbine's is its compressor's whine.
        const std::pair<std::string, double> engines[] = {
            {std::string("motor-") + layers[k] + ".tsb", 2.0 * qzsoundmaker::kMotorLayerRpm[k] / 60.0},
            {std::string("glow-") + layers[k] + ".tsb", qzsoundmaker::kGlowLayerRpm[k] / 60.0},
            {std::string("turbine-") + layers[k] + ".tsb",
             qzsoundmaker::kTurbineWhineOrder * qzsoundmaker::kTurbineLayerRpm[k] / 60.0}};
        for (const auto& [name, line] : engines)
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read((data / name).string()));
            const std::vector<short> samples = ReadMono22050(folder.File(name));
            // With one second of sound, a line at a whole number of hertz makes whole turns in the
            // loop and so meets itself at the seam.
            ASSERT_EQ(samples.size(), 22050u) << "a one-second loop";
            // At 6000 turns a minute, for instance, the motor's line would be 2 × 6000 / 60 = 200
            // Hz and the glow engine's 100 Hz.
            const double on = PowerAt(samples, line, 22050.0);
            // 1.5 and 0.75 times the line are not multiples of it: for 200 Hz they are 300 and 150
            // Hz. Little power there shows that the sound is tied to its speed and isn't broad
            // noise.
            EXPECT_GT(on, 20.0 * PowerAt(samples, 1.5 * line, 22050.0));
            EXPECT_GT(on, 20.0 * PowerAt(samples, 0.75 * line, 22050.0));
            // The step from the last sample round to the first is no larger than the loop's usual steps.
            int largest = 0;
            // Starts at 1 because each step looks back one sample.
            for (size_t i = 1; i < samples.size(); ++i)
            {
                largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
            }
            EXPECT_LE(std::abs(samples.front() - samples.back()), largest);
        }
    }
}

namespace qzsoundmaker_testing
{
// Sign changes per second over [from, to) of the samples: twice the pitch of a tone.
double CrossingsPerSecond(const std::vector<short>& samples, size_t from, size_t to)
{
    // Needs from < to, as the count is divided by their distance. A 440 Hz tone crosses zero twice
    // a turn and gives about 880.
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    }
    return crossings * 22050.0 / double(to - from);
}
} // namespace qzsoundmaker_testing

// Short cues that the program can load, each starting and ending without a click; the few with a shape to them
// have it: the ready chime rises, the fail tone falls, the buzzer sits low, the applause lasts.
TEST(qzsoundmaker, ContestSoundsRegenerateAsShortCues)
{
    using namespace qzsoundmaker_testing;
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteContestSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";

    // What is asked of one cue: its name, the limits of its length in seconds, and the way its
    // pitch should move.
    struct expected
    {
        const char* name;
        double minSeconds, maxSeconds;
        int pitchTrend; // +1 higher in the second half, -1 lower, 0 not checked
    };

    // clang-format off
    const expected cases[] = {
        {"contest_ready", 0.3, 1.0, +1},         {"contest_timing_started", 0.05, 0.5, 0},
        {"contest_success", 0.3, 1.0, 0},        {"contest_penalty", 0.2, 1.0, 0},
        {"contest_warning", 0.15, 0.6, 0},       {"contest_fail", 0.3, 1.0, -1},
        {"contest_last_10sec", 0.02, 0.3, 0},    {"contest_applause", 1.5, 2.5, 0},
        {"contest_respawn", 0.3, 1.0, 0},        {"contest_ready_for_turn", 0.2, 1.0, 0},
        {"contest_finished", 1.0, 2.0, 0},
    };
    // clang-format on
    ASSERT_EQ(std::size(cases), std::size(qzsoundmaker::kContestSounds));
    // Keeps the samples in the order of the cases, as the checks after the loop pick cues by
    // index.
    std::vector<std::vector<short>> heard;
    for (size_t k = 0; k < std::size(cases); ++k)
    {
        const expected& c = cases[k];
        SCOPED_TRACE(c.name);
        // The list above must follow the generator's order, so moving an entry in one of them
        // means moving it in the other.
        EXPECT_EQ(std::string(qzsoundmaker::kContestSounds[k]), c.name);
        const std::string name = std::string(c.name) + ".tsb";
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File(name));
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, qztest_tempfolder::Read((data / name).string()));

        const std::vector<short> samples = ReadMono22050(folder.File(name));
        const double seconds = double(samples.size()) / 22050.0;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        // Makes sure that front(), back() and the pitch windows below have samples to work on.
        ASSERT_GT(samples.size(), 100u);
        int peak = 0;
        for (short s : samples)
        {
            peak = std::max(peak, std::abs(int(s)));
        }
        EXPECT_GT(peak, 10000) << "audible";
        EXPECT_LT(std::abs(samples.front()), 200) << "no click at the start";
        EXPECT_LT(std::abs(samples.back()), 200) << "no click at the end";
        if (c.pitchTrend != 0)
        {
            // Compares the first quarter with the whole second half, leaving the second quarter
            // out as a transition. With 8820 samples these are 0 to 2204 and 4410 to 8819.
            const size_t half = samples.size() / 2;
            const double early = CrossingsPerSecond(samples, 0, half / 2);
            const double late = CrossingsPerSecond(samples, half, samples.size());
            // The trend's sign turns a fall into a positive number, so one test serves both ways.
            // From 1000 crossings a second, +1 needs more than 1200 later and −1 fewer than 800.
            EXPECT_GT(c.pitchTrend * (late - early), 0.2 * early) << early << " then " << late;
        }
        heard.push_back(samples);
    }
    // The buzzer's strongest line lies far below the timing beep's.
    EXPECT_GT(PowerAt(heard[3], 110.0, 22050.0), 10.0 * PowerAt(heard[3], 880.0, 22050.0));
    EXPECT_GT(PowerAt(heard[1], 880.0, 22050.0), 10.0 * PowerAt(heard[1], 110.0, 22050.0));
}

TEST(qzsoundmaker, TuneRegeneratesAsAnMp3OfSixteenSecondsThatStartsAndEndsQuietly)
{
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteMusic(folder.GetPath().string()));
    const std::string made = folder.File(qzsoundmaker::kTuneName);
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "music";
    const std::vector<uint8_t> bytes = qztest_tempfolder::Read(made);
    ASSERT_GT(bytes.size(), 10000u);
    EXPECT_EQ(bytes, qztest_tempfolder::Read((data / qzsoundmaker::kTuneName).string()));
    // No file with the extra .tmp ending may stay beside the finished tune.
    EXPECT_FALSE(std::filesystem::exists(made + ".tmp"));

    // Read back as the music player reads it.
    SF_INFO info = {};
    // For reading, libsndfile fills the structure from the file, and it wants the format field to
    // be zero beforehand.
    SNDFILE* file = sf_open(made.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The format value also holds the encoding and byte order; the mask leaves just the container
    // type.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, int(qzsoundmaker::kTuneRate));
    // One float for each frame is enough only because the tune has one channel, as expected above.
    std::vector<float> samples(size_t(info.frames));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    // Closed before the assertion below, which would otherwise leave the handle open when it
    // fails.
    sf_close(file);
    ASSERT_EQ(read, info.frames);
    const double seconds = double(read) / info.samplerate;
    EXPECT_GT(seconds, 15.0);
    EXPECT_LT(seconds, 20.0);
    // Loud enough throughout its first 15 s to be heard as music, each second of it.
    const size_t second = size_t(info.samplerate);
    // Fifteen windows of one second each. Each is judged alone, so that a silent gap can't hide
    // behind a loud passage in an overall mean.
    for (size_t at = 0; at + second <= 15 * second; at += second)
    {
        double sum = 0.0;
        for (size_t i = at; i < at + second; ++i)
        {
            sum += double(samples[i]) * samples[i];
        }
        // Root mean square on a scale where full level is 1.
        EXPECT_GT(std::sqrt(sum / double(second)), 0.05) << "second " << at / second;
    }
    EXPECT_LT(std::fabs(samples.front()), 0.02) << "no click at the start";
    EXPECT_LT(std::fabs(samples.back()), 0.02) << "no click at the end";
}

TEST(qzsoundmaker, VarioTonesRegenerateAsLoopsFromHighBeepsToALowTone)
{
    using namespace qzsoundmaker_testing;
    qztest_tempfolder folder("qzsoundmaker_vario");
    ASSERT_TRUE(qzsoundmaker::WriteVarioSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";
    std::vector<std::vector<short>> heard;
    // The checks after the loop address these sounds by position, so the order of kVarioSounds
    // matters to them.
    for (const char* name : qzsoundmaker::kVarioSounds)
    {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".tsb";
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File(file));
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, qztest_tempfolder::Read((data / file).string()));
        const std::vector<short> samples = ReadMono22050(folder.File(file));
        // Also makes the two ends readable and the power measurement below valid.
        ASSERT_GT(samples.size(), 1000u);
        // Loops: silent at both ends, so the seam makes no click.
        EXPECT_LT(std::abs(samples.front()), 200);
        EXPECT_LT(std::abs(samples.back()), 200);
        heard.push_back(samples);
    }
    // The climb beeps lie above the sink tone, the warning above both.
    EXPECT_GT(PowerAt(heard[0], 740.0, 22050.0), 10.0 * PowerAt(heard[0], 330.0, 22050.0));
    // heard[1] is the sink tone, strong at 330 Hz and weak at the climb beeps' 740 Hz.
    EXPECT_GT(PowerAt(heard[1], 330.0, 22050.0), 10.0 * PowerAt(heard[1], 740.0, 22050.0));
    // heard[3] is the warning. heard[2] gets no pitch check and is held by the file comparison,
    // its length and its ends.
    EXPECT_GT(PowerAt(heard[3], 1400.0, 22050.0), 10.0 * PowerAt(heard[3], 330.0, 22050.0));
}
