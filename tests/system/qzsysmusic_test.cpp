/*
 * Plays short sine songs through the music player on a loopback engine and measures the sound that
 * comes out. The usual order is PlayFile, which only loads, then SetVolume and Run, then
 * rendering, which is what moves the song forward. Because time passes only while a test renders,
 * positions and lengths can be compared with the number of frames asked for. The remaining tests
 * cover long paths, damaged files and a missing device. Positions are in units of 100 ns, so one
 * second is 10000000.
 */
#include "core/strings/qzstring.h"
#include "platform/qzplatform_audio.h"
#include "support/qztest_audio.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_songfile.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysmusic.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kOneSecond = 10000000; // 100-ns units
constexpr uint32_t kMusicChunk = 1024;   // frames mixed between two pumps: under one streaming buffer

// The music player on a loopback engine, which mixes only when the test renders.
struct loopbackmusic
{
    // The engine is empty until the player calls the opener below, so a song has to be loaded
    // before anything is rendered. The lambda keeps a pointer to this object, which therefore must
    // not be copied or moved.
    std::shared_ptr<qzplatform_audio> engine;
    qzsysmusic music{[this]
                     {
                         int32_t code = 0;
                         engine = qztest_audio::OpenLoopback(code);
                         return engine;
                     }};

    // Renders frames at the engine's rate; before each chunk the player is asked for its positions, which
    // refills its queue, so the song never runs dry however the streaming thread is scheduled.
    std::vector<float> Render(uint32_t frames)
    {
        std::vector<float> all;
        // The last chunk is cut to what is left: 2500 frames are rendered as 1024, 1024 and 452.
        for (uint32_t done = 0; done < frames; done += kMusicChunk)
        {
            int64_t current = 0;
            int64_t stop = 0;
            music.GetPositions(current, stop);
            const std::vector<float> chunk = qztest_audio::Render(*engine, std::min(kMusicChunk, frames - done));
            all.insert(all.end(), chunk.begin(), chunk.end());
        }
        return all;
    }

    // Renders until the song stands at its stop position (at most limit frames).
    std::vector<float> RenderToEnd(uint32_t limit)
    {
        std::vector<float> all;
        for (uint32_t done = 0; done < limit; done += kMusicChunk)
        {
            int64_t current = 0;
            int64_t stop = 0;
            // The positions are asked for before each chunk, which both refills the queue and
            // shows whether the song has ended. A player without a song ends the loop too.
            if (!music.GetPositions(current, stop) || current >= stop)
            {
                break;
            }
            const std::vector<float> chunk = qztest_audio::Render(*engine, kMusicChunk);
            all.insert(all.end(), chunk.begin(), chunk.end());
        }
        return all;
    }

    int64_t Current()
    {
        int64_t current = 0;
        int64_t stop = 0;
        music.GetPositions(current, stop);
        return current;
    }

    int64_t Stop()
    {
        int64_t current = 0;
        int64_t stop = 0;
        music.GetPositions(current, stop);
        return stop;
    }
};

// Interleaved stereo frames [first, last) of samples.
std::vector<float> MusicFrames(const std::vector<float>& samples, size_t first, size_t last)
{
    // The end is cut to the samples there are, and then the start to the end, so a range beyond
    // the sound gives an empty result. With 500 frames, [400, 900) becomes [400, 500) and [600,
    // 900) is empty.
    last = std::min(last, samples.size() / 2);
    first = std::min(first, last);
    return std::vector<float>(samples.begin() + std::ptrdiff_t(first * 2), samples.begin() + std::ptrdiff_t(last * 2));
}

// A 1 s 440 Hz WAV in folder.
std::string WriteMusicSine(const qztest_tempfolder& folder, const std::string& name = "sine.wav")
{
    const std::string path = folder.File(name);
    // An EXPECT is used because gtest's ASSERT macros return without a value and so do not compile
    // in a function that returns a string.
    EXPECT_TRUE(qztest_songfile::WriteSine(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0)) << path;
    return path;
}
} // namespace

TEST(qzsysmusic, SineInEachFormatLastsOneSecondAndPlaysToItsEndAt440Hz)
{
    struct format_case
    {
        const char* name;
        int format;
        // The 300000 given for MP3 allows 30 ms either way; the other formats must match to the
        // unit.
        int64_t tolerance; // 100-ns units
    };

    // MP3 frames carry the encoder's padding; its gapless header usually takes it off again.
    const format_case cases[] = {
        {"sine.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
        {"sine.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        {"sine.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
        {"sine.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 300000},
    };
    qztest_tempfolder folder("qzsysmusic");
    for (const format_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(qztest_songfile::WriteSine(path, c.format, 1.0));
        loopbackmusic m;
        m.music.PlayFile(qztest_songfile::Path(path));
        ASSERT_TRUE(m.music.HasFile());
        EXPECT_NEAR(double(m.Stop()), double(kOneSecond), double(c.tolerance));
        EXPECT_EQ(m.Current(), 0);
        m.music.SetVolume(0);
        // Pausing a song that has not started must not keep Run from starting it.
        m.music.Pause();
        m.music.Run();
        // The limit of three seconds ends the loop if the song never reaches its stop position.
        const std::vector<float> heard = m.RenderToEnd(3 * qztest_audio::kRate);
        EXPECT_EQ(m.Current(), m.Stop());
        // The song's own length of sound, give or take the last chunk.
        EXPECT_NEAR(double(heard.size() / 2), double(qztest_audio::kRate), double(kMusicChunk + 64));
        // 0.8 s from the middle: two crossings a period.
        const std::vector<float> middle = MusicFrames(heard, qztest_audio::kRate / 10, qztest_audio::kRate * 9 / 10);
        // A 440 Hz tone crosses zero 704 times in 0.8 s, and 704 / 2 / 0.8 gives 440 again.
        const double hz = qztest_audio::ZeroCrossings(middle, 0) / 2.0 / 0.8;
        EXPECT_NEAR(hz, 440.0, 2.0);
    }
}

TEST(qzsysmusic, PauseThenRunGoesOnWhereItStopped)
{
    qztest_tempfolder folder("qzsysmusic");
    loopbackmusic m;
    m.music.PlayFile(qztest_songfile::Path(WriteMusicSine(folder)));
    m.music.SetVolume(0);
    m.music.Run();
    m.Render(qztest_audio::kRate / 4);
    const int64_t before = m.Current();
    // A quarter of a second was rendered, and the position may be off by 10 ms.
    EXPECT_NEAR(double(before), 0.25 * kOneSecond, 0.01 * kOneSecond);

    m.music.Pause();
    const std::vector<float> paused = m.Render(qztest_audio::kRate / 4);
    EXPECT_EQ(m.Current(), before);
    // The first 256 frames are left out, so sound still dying away at the pause does not count.
    EXPECT_LT(qztest_audio::Rms(MusicFrames(paused, 256, paused.size()), 0), 1e-4);

    m.music.Run();
    const std::vector<float> resumed = m.Render(qztest_audio::kRate / 10);
    // The distance is measured from the position at the pause; a song that started over would give
    // a negative one.
    EXPECT_NEAR(double(m.Current() - before), 0.1 * kOneSecond, 0.01 * kOneSecond);
    EXPECT_GT(qztest_audio::Rms(MusicFrames(resumed, 256, resumed.size()), 0), 0.1);
}

TEST(qzsysmusic, VolumeOfMinus2000GivesATenthOfTheLevelOf0)
{
    qztest_tempfolder folder("qzsysmusic");
    const qzstring path = qztest_songfile::Path(WriteMusicSine(folder));
    double rms[2] = {};
    // The volume works in hundredths of a decibel: -2000 is -20 dB, an amplitude of 10^(-20 / 20)
    // = 0.1.
    const int32_t volumes[2] = {0, -2000};
    for (int i = 0; i < 2; ++i)
    {
        // Each volume gets a new player and starts the song from the beginning, so both levels are
        // measured over the same part of the tone.
        loopbackmusic m;
        m.music.PlayFile(path);
        m.music.SetVolume(volumes[i]);
        m.music.Run();
        const std::vector<float> heard = m.Render(qztest_audio::kRate / 2);
        rms[i] = qztest_audio::Rms(MusicFrames(heard, qztest_audio::kRate / 10, qztest_audio::kRate * 4 / 10), 0);
    }
    // Rules out silence first, since the next line divides by this level.
    ASSERT_GT(rms[0], 0.1);
    EXPECT_NEAR(rms[1] / rms[0], 0.1, 0.001);
}

TEST(qzsysmusic, PlayFileStopsThePlayingSongAndASecondReleaseDoesNothing)
{
    qztest_tempfolder folder("qzsysmusic");
    const qzstring path = qztest_songfile::Path(WriteMusicSine(folder));
    loopbackmusic m;
    m.music.PlayFile(path);
    m.music.Run();
    m.Render(qztest_audio::kRate / 5);
    // Makes sure that the first song is really under way; otherwise the silence after the second
    // PlayFile would prove nothing.
    ASSERT_GT(m.Current(), 0);

    // The new song is loaded, not running: nothing of the old one goes on.
    m.music.PlayFile(path);
    const std::vector<float> after = m.Render(qztest_audio::kRate / 10);
    EXPECT_LT(qztest_audio::Rms(MusicFrames(after, 256, after.size()), 0), 1e-4);
    EXPECT_EQ(m.Current(), 0);

    // The log is captured from here on, so it covers both releases and the Run without a song,
    // none of which may write a line.
    qztest_logcapture log;
    m.music.Release();
    EXPECT_FALSE(m.music.HasFile());
    int64_t current = 1;
    int64_t stop = 1;
    EXPECT_FALSE(m.music.GetPositions(current, stop));
    m.music.Release();
    m.music.Run();
    EXPECT_FALSE(m.music.HasFile());
    EXPECT_EQ(log.GetText(), "");
}

TEST(qzsysmusic, LongPathsAndCharactersAboveFFPlay)
{
    qztest_tempfolder folder("qzsysmusic");
    const std::string base = folder.GetPath().string();
    // Folders of up to 200 bytes until the whole path is 300 characters long.
    std::string longPath = base;
    const std::string name = "/song.wav";
    while (longPath.size() + name.size() < 300)
    {
        // The room is what remains for this folder's name after its slash and "/song.wav". From a
        // base of 40 characters the first pass has room for 250, takes 200 and reaches 241; the
        // second takes 49 and reaches 291, and the nine of the file name make 300.
        const size_t room = 300 - longPath.size() - name.size() - 1;
        longPath += "/" + std::string(std::min<size_t>(room, 200), 'd');
    }
    std::filesystem::create_directories(longPath);
    longPath += name;
    ASSERT_EQ(longPath.size(), 300u);

    // The literal is split after \xBC because a hex escape runs on over every hex digit, and the
    // "b" that follows is one.
    const char* const paths[] = {longPath.c_str(), "Flug \xC3\xBC"
                                                   "ber den Wolken \xE9\xA3\x9B\xE8\xA1\x8C.wav"};
    for (const char* path : paths)
    {
        // The long path is already absolute; the other is a bare file name and is put into the
        // test folder.
        const std::string full = path[0] == '/' ? std::string(path) : folder.File(path);
        SCOPED_TRACE(full);
        ASSERT_TRUE(qztest_songfile::WriteSine(full, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0));
        loopbackmusic m;
        qztest_logcapture log;
        m.music.PlayFile(qztest_songfile::Path(full));
        EXPECT_TRUE(m.music.HasFile());
        EXPECT_EQ(log.GetText(), "");
        EXPECT_EQ(m.Stop(), kOneSecond);
        m.music.Run();
        const std::vector<float> heard = m.Render(qztest_audio::kRate / 5);
        EXPECT_GT(qztest_audio::Rms(MusicFrames(heard, qztest_audio::kRate / 10, heard.size()), 0), 0.1);
    }
}

TEST(qzsysmusic, BadFilesLogTheirLineAndLeaveThePlayerFitForTheNextSong)
{
    qztest_tempfolder folder("qzsysmusic");
    const std::string good = WriteMusicSine(folder, "good.wav");
    const std::string text = "this is no song at all, only a line of text that goes on for a while";
    // The name gives no hint of a sound format, and the content is plain text.
    qztest_tempfolder::Write(folder.File("notes.dat"), std::vector<uint8_t>(text.begin(), text.end()));
    qztest_tempfolder::Write(folder.File("empty.mp3"), {});
    std::filesystem::create_directories(folder.File("folder.mp3"));
    // A Core Audio file whose description chunk is shorter than the format's 32 bytes. (A damaged Ogg file says
    // the same, but the library keeps a Vorbis record of it for good.)
    qztest_tempfolder::Write(folder.File("short.caf"),
                             {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c', 0, 0, 0, 0, 0, 0,
                              0,   16,  0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0, 0, 0, 0, 0, 0});

    struct bad_case
    {
        const char* name;
        const char* line;
    };

    const bad_case cases[] = {
        {"missing.mp3", "an object or name was not found"},
        {"folder.mp3", "an object or name was not found"},
        {"notes.dat", "media type of this file not recognized"},
        {"empty.mp3", "render file failed"},
        {"short.caf", "file format invalid"},
    };
    // One player goes through all the cases, so anything a bad file leaves behind would show in
    // the good song loaded right after it.
    loopbackmusic m;
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        qztest_logcapture log;
        m.music.PlayFile(qztest_songfile::Path(path));
        // The line must appear exactly once, with the full path in it.
        EXPECT_EQ(log.Count("ERROR:  '" + path + "' = " + c.line + "\n"), 1) << log.GetText();
        EXPECT_FALSE(m.music.HasFile());
        int64_t current = 1;
        int64_t stop = 1;
        EXPECT_FALSE(m.music.GetPositions(current, stop));
        // Run without a song has to do nothing, and must not disturb the song loaded next.
        m.music.Run();

        m.music.PlayFile(qztest_songfile::Path(good));
        EXPECT_TRUE(m.music.HasFile());
        EXPECT_EQ(m.Stop(), kOneSecond);
        m.music.Release();
    }
}

TEST(qzsysmusic, SongThatStopsDecodingHalfWayEndsThereWithALine)
{
    qztest_tempfolder folder("qzsysmusic");
    const std::string whole = folder.File("whole.mp3");
    ASSERT_TRUE(qztest_songfile::WriteSine(whole, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1.0));
    std::vector<uint8_t> bytes = qztest_tempfolder::Read(whole);
    // Only the end is cut away, so the start is still a proper MP3 and the file loads; the decoder
    // runs out later, during play.
    bytes.resize(bytes.size() / 2);
    const std::string half = folder.File("half.mp3");
    qztest_tempfolder::Write(half, bytes);

    loopbackmusic m;
    qztest_logcapture log;
    m.music.PlayFile(qztest_songfile::Path(half));
    ASSERT_TRUE(m.music.HasFile());
    m.music.Run();
    m.RenderToEnd(3 * qztest_audio::kRate);
    // Read after the song has ended, when the stop position has to agree with the place where the
    // sound broke off.
    const int64_t stop = m.Stop();
    EXPECT_EQ(m.Current(), stop);
    // The bounds are wide because half of the bytes need not hold exactly half of the sound.
    EXPECT_GT(stop, kOneSecond / 10);
    EXPECT_LT(stop, kOneSecond * 8 / 10);
    EXPECT_EQ(log.Count("'" + half + "' ends after "), 1) << log.GetText();
    m.music.Release();
    // The player must also take a whole song after one that broke off.
    m.music.PlayFile(qztest_songfile::Path(whole));
    EXPECT_TRUE(m.music.HasFile());
}

TEST(qzsysmusic, WithoutADeviceTheSongLoadsSilently)
{
    qztest_tempfolder folder("qzsysmusic");
    const std::string path = WriteMusicSine(folder);
    // Counts how often the player asks for a device; here it never gets one.
    int opened = 0;
    qzsysmusic music(
        [&opened]() -> std::shared_ptr<qzplatform_audio>
        {
            ++opened;
            return nullptr;
        });
    qztest_logcapture log;
    music.PlayFile(qztest_songfile::Path(path));
    // The missing device is reported, yet the song stays loaded and its length is known.
    EXPECT_EQ(log.Count("ERROR:  '" + path + "' = audio was not rendered\n"), 1) << log.GetText();
    EXPECT_TRUE(music.HasFile());
    // Both start at values other than the expected ones, so the checks below hold only if
    // GetPositions writes them.
    int64_t current = 1;
    int64_t stop = 0;
    EXPECT_TRUE(music.GetPositions(current, stop));
    EXPECT_EQ(current, 0);
    EXPECT_EQ(stop, kOneSecond);
    // A device may appear later: the next song asks again.
    music.PlayFile(qztest_songfile::Path(path));
    EXPECT_EQ(opened, 2);
}
