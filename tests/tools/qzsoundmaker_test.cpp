#include "core/qzstring_path.h"
#include "qzsoundmaker.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsoundeffect_data.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Writes interleaved 16-bit frames as a WAV file through libsndfile.
bool WriteWav(const std::string& path, int channels, int rate, const std::vector<short>& samples)
{
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        return false;
    }
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

std::vector<short> Samples(const qzsoundeffect_data& record)
{
    std::vector<short> samples;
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
    for (int i = 0; i < 441; ++i)
    {
        sine.push_back(short(std::lround(20000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0))));
    }
    ASSERT_TRUE(WriteWav(folder.File("sine.wav"), 1, 44100, sine));
    qzsoundeffect_data record;
    ASSERT_TRUE(qzsoundmaker::ConvertFile(folder.File("sine.wav"), record));
    EXPECT_EQ(std::string(record.format.GetData(), record.format.GetLength()), "mono16");
    EXPECT_EQ(record.frequency, 44100.0f);
    EXPECT_EQ(Samples(record), sine);
}

TEST(qzsoundmaker, MixesChannelsDownToTheirRoundedMean)
{
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(WriteWav(folder.File("pair.wav"), 2, 8000, {1000, -200, 3, 0, -3, 0, 32767, 32767, -32768, -32768}));
    qzsoundeffect_data record;
    ASSERT_TRUE(qzsoundmaker::ConvertFile(folder.File("pair.wav"), record));
    EXPECT_EQ(record.frequency, 8000.0f);
    EXPECT_EQ(Samples(record), (std::vector<short>{400, 2, -2, 32767, -32768}));
}

TEST(qzsoundmaker, RefusesWhatItCannotRead)
{
    qztest_tempfolder folder("qzsoundmaker");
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
        ASSERT_GT(samples.size(), 22050u);
        short peak = 0;
        for (short s : samples)
        {
            peak = std::max<short>(peak, short(std::abs(s)));
        }
        EXPECT_GT(peak, 10000) << "audible, normalised wind";
        EXPECT_LT(std::abs(samples.front() - samples.back()), 3000) << "the loop seam is smooth";
    }
}

TEST(qzsoundmaker, CrashSoundsHitAtOnceDecayAndEndInSilence)
{
    qztest_tempfolder folder("qzsoundmaker");
    ASSERT_TRUE(qzsoundmaker::WriteCrashSounds(folder.GetPath().string()));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "sound";
    double crossings[2] = {};
    int index = 0;
    for (const char* name : {"crash-ground.tsb", "crash-water.tsb"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qztest_tempfolder::Read(folder.File(name)), qztest_tempfolder::Read((data / name).string()));
        const std::vector<short> samples = ReadMono22050(folder.File(name));
        ASSERT_GT(samples.size(), 22050u / 2);
        const size_t quarter = samples.size() / 4;
        double first = 0.0;
        double last = 0.0;
        int earlyPeak = 0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double s = samples[i];
            (i < quarter ? first : last) += i < quarter || i >= 3 * quarter ? s * s : 0.0;
            if (i < 22050 / 10)
            {
                earlyPeak = std::max(earlyPeak, std::abs(int(samples[i])));
            }
            if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            {
                crossings[index] += 1.0 / double(samples.size());
            }
        }
        EXPECT_GT(earlyPeak, 25000) << "loud within the first 0.1 s";
        EXPECT_LT(last, 0.1 * first) << "the last quarter is far quieter than the first";
        EXPECT_LT(std::abs(samples.front()), 200) << "no click at the start";
        for (size_t i = samples.size() - 22050 / 100; i < samples.size(); ++i)
        {
            EXPECT_LT(std::abs(samples[i]), 200) << "fades out: sample " << i;
        }
        ++index;
    }
    EXPECT_GT(crossings[1], 1.5 * crossings[0]) << "the splash is brighter than the crunch";
}
