/*
 * Checks when the frame host reports music and that its compute step moves a playlist on to the
 * next song. The first test uses a fake player and a table of settings; the second decodes real
 * files through a loopback audio engine, where rendering and compute steps alternate so that
 * playback time advances with the loop and not with the clock. Both hand the music list to the
 * simulator through SetMusic before asking the host.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "file/qzmusic.h"
#include "platform/qzplatform_audio.h"
#include "sim/qzsim_frame.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_programframehost.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_audio.h"
#include "support/qztest_musicplayer.h"
#include "support/qztest_songfile.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsysmusic.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The simulator's music setting and music list for one test, put back afterwards.
class framehost_musicsetting
{
public:
    explicit framehost_musicsetting(bool on)
        : m_Was(qzsim::GetSettings().music_on)
    {
        qzsim::GetSettings().music_on = on;
    }

    ~framehost_musicsetting()
    {
        // The flag returns to its earlier value, while the music list is always cleared.
        qzsim::GetSettings().music_on = m_Was;
        qzsim::SetMusic(nullptr);
    }

private:
    bool m_Was;
};

// Creates the folder and returns its path with the trailing slash.
qzstring FrameHostMusicFolder(const qztest_tempfolder& folder, const char* name)
{
    std::filesystem::create_directories(folder.File(name));
    return qztest_songfile::Path(folder.File(name) + "/");
}
} // namespace

TEST(qzsim_programframehost, HasMusicNeedsMusicOnAPlayerAndASong)
{
    struct music_case
    {
        bool on;
        bool player;
        bool song;
        bool expected;
    };

    // All three conditions met, then each one missing alone, then none met.
    const music_case cases[] = {
        {true, true, true, true},   {false, true, true, false},   {true, false, true, false},
        {true, true, false, false}, {false, false, false, false},
    };
    qztest_tempfolder folder("qzsim_music");
    const qzstring empty = FrameHostMusicFolder(folder, "empty");
    const qzstring songs = FrameHostMusicFolder(folder, "songs");
    // Three arbitrary bytes are enough, since the song only has to be listed and the fake player
    // stands in for playback.
    qztest_tempfolder::Write(folder.File("songs/a.mp3"), {1, 2, 3});
    qzsim_programframehost host(nullptr, nullptr);
    for (const music_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.on) + std::to_string(c.player) + std::to_string(c.song));
        framehost_musicsetting setting(c.on);
        auto calls = std::make_shared<std::vector<std::string>>();
        qzmusic music(c.player ? std::make_unique<qztest_musicplayer>(calls) : nullptr);
        qzlist<qzstring> saved;
        music.Init(qzmusic::kModeOff, c.song ? songs : empty, empty, 1.0f, saved);
        qzsim::SetMusic(&music);
        EXPECT_EQ(host.HasMusic(), c.expected);
    }
    framehost_musicsetting none(true);
    EXPECT_FALSE(host.HasMusic()) << "no music list at all";
}

TEST(qzsim_programframehost, SecondSongStartsWithinAHundredComputeStepsOfTheFirstOnesEnd)
{
    qztest_tempfolder folder("qzsim_music");
    const qzstring songs = FrameHostMusicFolder(folder, "songs");
    const qzstring user = FrameHostMusicFolder(folder, "user");
    // In list order: a short first song, a longer second one.
    const int format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    ASSERT_TRUE(qztest_songfile::WriteSine(folder.File("songs/a.mp3"), format, 0.2));
    ASSERT_TRUE(qztest_songfile::WriteSine(folder.File("songs/b.mp3"), format, 1.0, 660.0));

    std::shared_ptr<qzplatform_audio> engine;
    // The engine is captured by reference because the player opens it itself, and the test needs
    // the same engine to render from.
    auto player = std::make_unique<qzsysmusic>(
        [&engine]
        {
            int32_t code = 0;
            engine = qztest_audio::OpenLoopback(code);
            return engine;
        });
    framehost_musicsetting setting(true);
    qzmusic music(std::move(player));
    qzlist<qzstring> saved;
    music.Init(qzmusic::kModeSequential, songs, user, 1.0f, saved);
    ASSERT_EQ(music.GetPlaylist().GetCount(), 2u);
    ASSERT_NE(engine, nullptr);
    qzsim::SetMusic(&music);

    qzsim_programframehost host(nullptr, nullptr);
    qzsim_frame frame;
    frame.SetHost(&host);
    int64_t firstStop = 0;
    int ended = -1;
    int second = -1;
    // A compute step for every 10 ms mixed.
    for (int step = 0; step < 400 && second < 0; ++step)
    {
        // A hundredth of the sample rate is 10 ms of sound, the same amount as the time step given
        // to the frame below.
        qztest_audio::Render(*engine, qztest_audio::kRate / 100);
        frame.ComputeStep(double(step) * 0.01);
        int64_t current = 0;
        int64_t stop = 0;
        ASSERT_TRUE(music.GetSongPositions(current, stop));
        if (step == 0)
        {
            firstStop = stop;
        }
        // The stop position still being the first song's tells its end from a position within the
        // second.
        if (ended < 0 && stop == firstStop && current >= stop)
        {
            ended = step;
        }
        // The songs differ in length, 0.2 and 1.0 seconds, so a changed stop position means that
        // the second one is loaded.
        if (stop != firstStop)
        {
            second = step;
        }
    }
    // Positions count in units of 100 ns: 0.2 s is 2000000, with 0.03 s allowed either way.
    EXPECT_NEAR(double(firstStop), 2000000.0, 300000.0);
    ASSERT_GE(ended, 0) << "the first song never ended";
    ASSERT_GE(second, 0) << "the second song never started";
    EXPECT_LE(second - ended, 100);
    EXPECT_EQ(music.GetCurrent(), 1u);
    EXPECT_TRUE(music.IsPlaying());
}
