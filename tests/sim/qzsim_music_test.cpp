/*
 * Checks that changing the simulator's playlist updates both the stored setting and the running
 * music. The fixture fills a temporary folder with two songs, starts music on a player that
 * records its calls, and registers it with the simulator. Tests then pass a list to
 * SetMusicPlaylist and compare the setting, the recorded calls and the playing state. The settings
 * and the registered music outlive a single test, so each test resets them first.
 */
#include "file/qzmusic.h"
#include "sim/qzsim_music.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "support/qztest_musicplayer.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
qzlist<qzstring> List(const std::vector<std::string>& names)
{
    qzlist<qzstring> list;
    for (const std::string& name : names)
    {
        list.PushBack(qzstring::ConstructFromChars(name.size(), name.c_str()));
    }
    return list;
}

// Music of two songs playing in order, installed as the simulator's music while the fixture lives.
struct music_fixture
{
    music_fixture()
    {
        const std::filesystem::path program = folder.GetPath() / "program";
        std::filesystem::create_directories(program);
        qztest_tempfolder::Write((program / "a.mp3").string(), {1});
        qztest_tempfolder::Write((program / "b.mp3").string(), {1});
        const std::string programText = program.string() + "/";
        qzlist<qzstring> saved;
        music.Init(qzmusic::kModeSequential, qzstring::ConstructFromChars(programText.size(), programText.c_str()),
                   qzstring(), 1.0f, saved);
        qzsim::SetMusic(&music);
        qzsim::GetSettings().music_list.Clear();
        // Drops anything recorded during Init, so tests see only the calls their own playlist
        // change causes.
        calls->clear();
    }

    // Runs before the members are destroyed, so the simulator never keeps a pointer to dead music.
    ~music_fixture() { qzsim::SetMusic(nullptr); }

    qztest_tempfolder folder{"qzsim_music_test"};
    // Must stay declared above music, whose initialiser copies this pointer into the player.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    qzmusic music{std::make_unique<qztest_musicplayer>(calls)};
};
} // namespace

TEST(qzsim_music, WithoutMusicNothingIsStoredAndNoSongsAreOffered)
{
    qzsim::SetMusic(nullptr);
    qzsim::GetSettings().music_list.Clear();
    qzsim::SetMusicPlaylist(List({"a.mp3"}));
    EXPECT_EQ(qzsim::GetSettings().music_list.GetCount(), 0u);
    EXPECT_EQ(qzsim::GetMusicPlaylist().GetCount(), 0u);
}

TEST(qzsim_music, SamePlaylistAgainOnlyStoresTheSetting)
{
    music_fixture f;
    EXPECT_EQ(qzsim::GetMusicPlaylist().GetCount(), 2u); // the songs to choose from
    qzsim::SetMusicPlaylist(List({"a.mp3", "b.mp3"}));
    EXPECT_EQ(qzsim::GetSettings().music_list.GetCount(), 2u);
    EXPECT_TRUE(f.calls->empty());
    EXPECT_TRUE(f.music.IsPlaying());
}

TEST(qzsim_music, EmptyPlaylistStopsPlayback)
{
    music_fixture f;
    // Starts from one song, so a count of 0 afterwards proves the empty list was stored.
    qzsim::GetSettings().music_list = List({"b.mp3"});
    qzsim::SetMusicPlaylist(qzlist<qzstring>());
    EXPECT_EQ(qzsim::GetSettings().music_list.GetCount(), 0u);
    EXPECT_EQ(*f.calls, (std::vector<std::string>{"Stop"}));
    EXPECT_FALSE(f.music.IsPlaying());
}
