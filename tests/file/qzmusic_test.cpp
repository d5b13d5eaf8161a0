/*
 * Tests the music list: which songs it finds, which one it plays next in each mode, and what it
 * asks of its player. The fixture puts small dummy files into a program and a user folder; Init
 * then lists them and, if a mode is on and there are songs, starts the first pick. The fake player
 * writes requests as text into m_Calls, which the fixture shares, so tests can compare whole call
 * sequences. Many of them clear that record just before the step they look at.
 */
#include "core/numerics/qzrandom.h"
#include "core/strings/qzstring.h"
#include "file/qzmusic.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_musicplayer.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
qzstring SongText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Narrowing each unit to char is exact only for ASCII names; the test with an accented name looks
// at the char16_t itself instead.
std::string NameAscii(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out += char(text.GetData()[i]);
    }
    return out;
}

std::vector<std::string> Names(const qzlist<qzstring>& list)
{
    std::vector<std::string> out;
    for (const qzstring& name : list)
    {
        out.push_back(NameAscii(name));
    }
    return out;
}

// Program and user music folders under one temporary folder, and a music list with a fake player.
class qzmusic_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.GetPath() / "program");
        std::filesystem::create_directories(m_Folder.GetPath() / "user");
        // The raw pointer has to be taken before the move. It stays usable only while m_Music
        // lives, so it must not be touched after m_Music.reset().
        auto player = std::make_unique<qztest_musicplayer>(m_Calls);
        m_Player = player.get();
        m_Music = std::make_unique<qzmusic>(std::move(player));
    }

    void AddSong(const std::string& folder, const std::string& name)
    {
        qztest_tempfolder::Write((m_Folder.GetPath() / folder / name).string(), {1, 2, 3});
    }

    // The closing slash matters: expected paths are formed by putting the song name straight after
    // it.
    std::string Folder(const std::string& folder) const { return (m_Folder.GetPath() / folder).string() + "/"; }

    void Init(int32_t mode, qzlist<qzstring>& saved, float volume = 1.0f)
    {
        // saved is both input and output: Init reads the stored playlist from it and leaves in it
        // the part that is still present.
        m_Music->Init(mode, SongText(Folder("program")), SongText(Folder("user")), volume, saved);
    }

    void Init(int32_t mode)
    {
        qzlist<qzstring> saved;
        Init(mode, saved);
    }

    // The files handed to the player, in order.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> out;
        for (const std::string& call : *m_Calls)
        {
            // rfind from position 0 matches only at the start of the call; the 9 below is the
            // length of "PlayFile " with its blank.
            if (call.rfind("PlayFile ", 0) == 0)
            {
                out.push_back(call.substr(9));
            }
        }
        return out;
    }

    qztest_tempfolder m_Folder{"qzmusic_test"};
    // Held by shared_ptr so the record outlives the player, which lets a test read the entries
    // written during destruction.
    std::shared_ptr<std::vector<std::string>> m_Calls = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<qzmusic> m_Music;
    qztest_musicplayer* m_Player = nullptr; // owned by m_Music
};
} // namespace

using qzmusic_list = qzmusic_fixture;

TEST_F(qzmusic_list, SongInBothFoldersStandsOnceAndPlaysFromUserFolder)
{
    AddSong("user", "c.mp3");
    AddSong("user", "a.mp3");
    AddSong("program", "a.mp3");
    AddSong("program", "b.mp3");
    AddSong("program", "notes.txt");
    Init(qzmusic::kModeSequential);
    // The user folder's songs come first, in name order although c.mp3 was added before a.mp3. The
    // program's a.mp3 is then dropped as a duplicate and its b.mp3 follows.
    EXPECT_EQ(Names(m_Music->GetSongs()), (std::vector<std::string>{"a.mp3", "c.mp3", "b.mp3"}));
    EXPECT_EQ(Names(m_Music->GetPlaylist()), Names(m_Music->GetSongs()));
    m_Music->PlayNextSong();
    m_Music->PlayNextSong();
    EXPECT_EQ(Played(), (std::vector<std::string>{Folder("user") + "a.mp3", Folder("user") + "c.mp3",
                                                  Folder("program") + "b.mp3"}));
}

TEST_F(qzmusic_list, SavedPlaylistKeepsPresentSongsAndShrinks)
{
    AddSong("program", "a.mp3");
    AddSong("program", "b.mp3");
    qzlist<qzstring> saved;
    for (const char* name : {"b.mp3", "x.mp3", "a.mp3"})
    {
        saved.PushBack(SongText(name));
    }
    Init(qzmusic::kModeOff, saved);
    // x.mp3 is in neither folder and drops out, while the saved order, b before a, survives
    // instead of the order by name.
    EXPECT_EQ(Names(m_Music->GetPlaylist()), (std::vector<std::string>{"b.mp3", "a.mp3"}));
    EXPECT_EQ(Names(saved), (std::vector<std::string>{"b.mp3", "a.mp3"}));
    // With the mode off no song is chosen yet: 2 is one past the last index of the two-song
    // playlist.
    EXPECT_EQ(m_Music->GetCurrent(), 2u);
}

TEST_F(qzmusic_list, SequentialModeWrapsAround)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    {
        AddSong("program", name);
    }
    Init(qzmusic::kModeSequential);
    std::vector<uint64_t> picks = {m_Music->GetCurrent()};
    for (int i = 0; i < 4; ++i)
    {
        m_Music->PlayNextSong();
        picks.push_back(m_Music->GetCurrent());
    }
    EXPECT_EQ(picks, (std::vector<uint64_t>{0, 1, 2, 0, 1}));
}

TEST_F(qzmusic_list, RandomModeNeverRepeatsAnIndex)
{
    for (const char* name : {"a.mp3", "b.mp3"})
    {
        AddSong("program", name);
    }
    // The fixed seed makes runs repeatable. With two songs and no repeats the picks must
    // alternate, which is why 200 steps land on index 0 exactly 100 times.
    qzrandom_generator.Seed(20261213);
    Init(qzmusic::kModeRandom);
    uint64_t previous = m_Music->GetCurrent();
    int seen[2] = {0, 0};
    for (int i = 0; i < 200; ++i)
    {
        m_Music->PlayNextSong();
        ASSERT_LT(m_Music->GetCurrent(), 2u);
        ASSERT_NE(m_Music->GetCurrent(), previous);
        previous = m_Music->GetCurrent();
        ++seen[previous];
    }
    EXPECT_EQ(seen[0], 100);
}

TEST_F(qzmusic_list, RandomModeWithOneSongAlwaysPlaysIt)
{
    AddSong("user", "only.mp3");
    Init(qzmusic::kModeRandom);
    // The rule against repeats must give way when there is no other song. Five steps plus the song
    // started by Init make six files.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(m_Music->GetCurrent(), 0u);
        m_Music->PlayNextSong();
    }
    EXPECT_EQ(Played().size(), 6u);
}

TEST_F(qzmusic_list, StartRunsThePlayerOnceWithTheVolume)
{
    AddSong("program", "a.mp3");
    qzlist<qzstring> saved;
    Init(qzmusic::kModeSequential, saved, 0.5f);
    EXPECT_TRUE(m_Music->IsPlaying());
    EXPECT_TRUE(m_Music->IsSongLoaded());
    m_Music->Start(); // already playing: nothing
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"PlayFile " + Folder("program") + "a.mp3", "Stop", "Rewind",
                                                  "Volume -693", "Pause", "Run"}));
    m_Music->SetMode(qzmusic::kModeOff);
    EXPECT_FALSE(m_Music->IsPlaying());
    EXPECT_EQ(m_Calls->back(), "Stop");
    // Deleting the list must first call Release on the player and then destroy it, so the two
    // entries stand in this order.
    m_Music.reset();
    EXPECT_EQ(m_Calls->back(), "Deleted");
    EXPECT_EQ((*m_Calls)[m_Calls->size() - 2], "Release");
}

TEST_F(qzmusic_list, ApplyPlayModeStopsOrPlaysTheNextSongInOneStep)
{
    AddSong("program", "a.mp3");
    AddSong("program", "b.mp3");
    qzlist<qzstring> saved;
    Init(qzmusic::kModeOff, saved, 0.5f);
    m_Calls->clear();
    m_Music->ApplyPlayMode(qzmusic::kModeSequential);
    EXPECT_TRUE(m_Music->IsPlaying());
    EXPECT_EQ(m_Music->GetMode(), qzmusic::kModeSequential);
    ASSERT_EQ(m_Calls->size(), 4u);
    EXPECT_EQ((*m_Calls)[0].rfind("PlayFile ", 0), 0u); // no file loaded yet: the first Stop leaves no record
    EXPECT_EQ((*m_Calls)[1], "Volume -693");
    EXPECT_EQ((*m_Calls)[2], "Pause");
    EXPECT_EQ((*m_Calls)[3], "Run");

    m_Calls->clear();
    m_Music->ApplyPlayMode(qzmusic::kModeRandom);
    // A file is loaded now, so the same steps as before follow a recorded Stop: five calls instead
    // of four.
    ASSERT_EQ(m_Calls->size(), 5u);
    EXPECT_EQ((*m_Calls)[0], "Stop");
    EXPECT_EQ((*m_Calls)[1].rfind("PlayFile ", 0), 0u);

    m_Calls->clear();
    m_Music->ApplyPlayMode(7); // not a mode: off
    EXPECT_FALSE(m_Music->IsPlaying());
    EXPECT_EQ(m_Music->GetMode(), qzmusic::kModeOff);
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"Stop"}));
}

TEST_F(qzmusic_list, ConvertsVolumeToHundredthsOfDecibel)
{
    // The units follow 1000 times the natural logarithm with the fraction cut off, not rounded: ln
    // 0.1 is about -2.3026, giving -2302. The floor of -10000 covers 0, which has no finite
    // logarithm, and very small volumes: 0.0005 would otherwise give about -7600.
    const std::pair<float, int32_t> cases[] = {{0.0005f, -10000}, {0.0f, -10000},  {1.0f, 0},
                                               {0.5f, -693},      {0.001f, -6907}, {0.1f, -2302}};
    for (const auto& [volume, units] : cases)
    {
        SCOPED_TRACE(volume);
        EXPECT_EQ(qzmusic::ToPlayerVolume(volume), units);
    }
}

TEST_F(qzmusic_list, NothingToPlayTurnsModeOffInOneLogLine)
{
    qztest_logcapture log;
    Init(qzmusic::kModeSequential);
    EXPECT_EQ(m_Music->GetMode(), qzmusic::kModeOff);
    EXPECT_FALSE(m_Music->IsPlaying());
    EXPECT_TRUE(m_Calls->empty());
    EXPECT_EQ(log.Count("(0 mp3 files found)  (playlist = 0 songs)off\n"), 1) << log.GetText();
    m_Music->PlayNextSong();
    m_Music->Start();
    EXPECT_TRUE(m_Calls->empty());
}

TEST_F(qzmusic_list, InitReportsCountsAndModeOnOneLine)
{
    AddSong("program", "a.mp3");
    AddSong("user", "b.mp3");
    qztest_logcapture log;
    Init(qzmusic::kModeRandom);
    EXPECT_EQ(log.Count("(2 mp3 files found)  (playlist = 2 songs)play songs randomly\n"), 1) << log.GetText();
}

TEST_F(qzmusic_list, MissingFoldersAndNonLatinNamesAreHarmless)
{
    AddSong("user", "caf\xc3\xa9.mp3");              // Latin-1 range: kept
    AddSong("user", "\xe9\x9f\xb3\xe6\xa5\xbd.mp3"); // beyond Latin-1: left out by the listing
    qzlist<qzstring> saved;
    m_Music->Init(qzmusic::kModeSequential, SongText(Folder("absent")), SongText(Folder("user")), 1.0f, saved);
    ASSERT_EQ(m_Music->GetSongs().GetCount(), 1u);
    // The two UTF-8 bytes of the accented letter must become the single unit 0xE9, at index 3
    // after "caf".
    EXPECT_EQ(m_Music->GetSongs()[0].GetData()[3], char16_t(0xE9));
    EXPECT_TRUE(m_Music->IsPlaying());

    qzmusic other(std::make_unique<qztest_musicplayer>(m_Calls));
    other.Init(qzmusic::kModeRandom, SongText(Folder("nowhere")), SongText(""), 1.0f, saved);
    EXPECT_EQ(other.GetMode(), qzmusic::kModeOff);
}

TEST_F(qzmusic_list, ComputeAndRenderThreadsMayCallAtOnce)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
    {
        AddSong("program", name);
    }
    Init(qzmusic::kModeSequential);
    std::thread compute(
        [&]
        {
            for (int i = 0; i < 500; ++i)
            {
                m_Music->PlayNextSong();
            }
        });
    for (int i = 0; i < 500; ++i)
    {
        m_Music->SetMode(i % 2 == 0 ? qzmusic::kModeRandom : qzmusic::kModeSequential);
        m_Music->Start();
    }
    compute.join();
    // Which song comes last depends on timing, so only the range is checked: the index must name
    // one of the three songs.
    EXPECT_LT(m_Music->GetCurrent(), 3u);
}

TEST_F(qzmusic_list, ReplacedPlaylistPlaysFromItsFirstSongOrStops)
{
    AddSong("program", "a.mp3");
    AddSong("program", "b.mp3");
    AddSong("program", "c.mp3");
    qzlist<qzstring> saved;
    Init(qzmusic::kModeSequential, saved, 0.5f);
    ASSERT_TRUE(m_Music->IsPlaying());

    qzlist<qzstring> list;
    list.PushBack(SongText("c.mp3"));
    list.PushBack(SongText("b.mp3"));
    m_Calls->clear();
    EXPECT_TRUE(m_Music->ReplacePlaylist(list));
    // a.mp3 was playing since Init, so Stop comes first. Then index 0 of the new list, c.mp3,
    // starts at once with the volume kept from Init.
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"Stop", "PlayFile " + Folder("program") + "c.mp3", "Volume -693",
                                                  "Pause", "Run"}));
    EXPECT_EQ(Names(m_Music->GetPlaylist()), (std::vector<std::string>{"c.mp3", "b.mp3"}));
    EXPECT_EQ(m_Music->GetCurrent(), 0u);
    EXPECT_TRUE(m_Music->IsPlaying());

    m_Calls->clear();
    EXPECT_FALSE(m_Music->ReplacePlaylist(list)); // the same list: the song goes on
    EXPECT_TRUE(m_Calls->empty());

    EXPECT_TRUE(m_Music->ReplacePlaylist(qzlist<qzstring>()));
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"Stop"}));
    EXPECT_FALSE(m_Music->IsPlaying());
    m_Music->PlayNextSong(); // nothing left to play
    EXPECT_EQ(m_Calls->size(), 1u);
}

TEST_F(qzmusic_list, SongEndCheckStartsTheNextSongOnlyWhenTheCurrentOneIsDone)
{
    struct check_case
    {
        bool known;
        int64_t current; // 100-ns units
        int64_t stop;
        bool next;
    };

    // 10000 units are 1 ms and 10000000 are one second. A position below 1 ms counts as a song
    // that never began, so the next one starts; exactly 1 ms counts as playing.
    const check_case cases[] = {
        {true, 5000000, 10000000, false}, // half-way
        {true, 10000, 10000000, false},   // 1 ms played
        {true, 9999, 10000000, true},     // not even 1 ms: it never started
        {true, 10000000, 10000000, true}, // at the end
        {true, 12000000, 10000000, true}, // past it
        {false, 5000000, 10000000, true}, // the player cannot tell
    };
    AddSong("program", "a.mp3");
    AddSong("program", "b.mp3");
    qzlist<qzstring> saved;
    Init(qzmusic::kModeSequential, saved, 0.5f);
    for (const check_case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.current) + (c.known ? "" : " unknown"));
        // Pausing first gives the later IsPaused check its meaning: the next song must clear the
        // pause. The record is cleared only after this, so calls made by pausing do not count.
        m_Music->PauseSong();
        m_Player->SetPositions(c.known, c.current, c.stop);
        const uint64_t before = m_Music->GetCurrent();
        m_Calls->clear();
        m_Music->CheckSongEnd();
        if (!c.next)
        {
            EXPECT_TRUE(m_Calls->empty());
            EXPECT_EQ(m_Music->GetCurrent(), before);
            continue;
        }
        const std::string song = Folder("program") + (before == 0 ? "b.mp3" : "a.mp3");
        EXPECT_EQ(*m_Calls, (std::vector<std::string>{"PlayFile " + song, "Volume -693", "Pause", "Run"}));
        EXPECT_FALSE(m_Music->IsPaused());
        EXPECT_TRUE(m_Music->IsPlaying());
    }
}

TEST_F(qzmusic_list, RestartSongRewindsThePlayingOrPausedSongAndLeavesAStoppedOneStopped)
{
    enum class state
    {
        playing,
        paused,
        stopped,
    };

    struct restart_case
    {
        state before;
        std::vector<std::string> calls;
    };

    // A playing song only jumps back and runs on, and a stopped one jumps back without being run.
    // A paused one must also be started again, with the volume set anew.
    const restart_case cases[] = {
        {state::playing, {"Rewind"}},
        {state::paused, {"Rewind", "Volume -693", "Pause", "Run"}},
        {state::stopped, {"Rewind"}},
    };
    AddSong("program", "a.mp3");
    for (const restart_case& c : cases)
    {
        SCOPED_TRACE(int(c.before));
        qzlist<qzstring> saved;
        // Init runs again on the same list for each case, which brings it back to playing whatever
        // state the case before left behind.
        Init(qzmusic::kModeSequential, saved, 0.5f);
        if (c.before == state::paused)
        {
            m_Music->PauseSong();
        }
        else if (c.before == state::stopped)
        {
            // Switching the mode off stops the song but keeps it loaded, which is why a Rewind is
            // still expected.
            m_Music->SetMode(qzmusic::kModeOff);
        }
        const bool playing = m_Music->IsPlaying();
        const uint64_t song = m_Music->GetCurrent();
        m_Calls->clear();
        m_Music->RestartSong();
        EXPECT_EQ(*m_Calls, c.calls);
        EXPECT_FALSE(m_Music->IsPaused());
        EXPECT_EQ(m_Music->IsPlaying(), playing);
        EXPECT_EQ(m_Music->GetCurrent(), song); // the same song, not the next one
    }
}

TEST_F(qzmusic_list, RestartSongWithoutASongDoesNothing)
{
    // No songs were added, so no file was handed to the player and there is nothing to rewind.
    Init(qzmusic::kModeOff);
    m_Calls->clear();
    m_Music->RestartSong();
    EXPECT_TRUE(m_Calls->empty());
    EXPECT_FALSE(m_Music->IsSongLoaded());
}
