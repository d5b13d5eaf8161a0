#include "file/qzmusic.h"
#include "gui/qzgui_root.h"
#include "gui/qzguicheckbox.h"
#include "gui/qzguiradiobutton.h"
#include "gui/qzguiradiogroup.h"
#include "gui/qzguiselectablegroup.h"
#include "gui/qzguiselectorframe.h"
#include "gui/qzguiselectorlist.h"
#include "gui/qzguislider.h"
#include "gui/qzguitab.h"
#include "gui/qzguitabframe.h"
#include "gui/qzguivaluebox.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzwindowgeneralsettings.h"
#include "sim/qzsim_commandhost.h"
#include "sim/qzsim_input.h"
#include "sim/qzsim_inputhost.h"
#include "sim/qzsim_music.h"
#include "sim/qzsim_userfolders.h"
#include "sim/settings/qzsim_settings.h"
#include "sim/settings/qzsim_settingsfiles.h"
#include "support/qztest_gui.h"
#include "support/qztest_musicplayer.h"
#include "support/qztest_simgui.h"
#include "system/qzsyssound_sl.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
qzstring Text(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string Narrow(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(static_cast<char>(text.GetData()[i]));
    }
    return out;
}

// An input host that reports a running VR back end.
class vr_inputhost : public qzsim_inputhost
{
public:
    bool IsVrRunning() const override { return true; }
};

// The simulator GUI built with the program's settings window, over a user folder of its own and current
// simulator settings loaded from it (defaults).
class qzwindowgeneralsettings_window : public qztest_simgui
{
protected:
    void SetUp() override
    {
        qztest_simgui::SetUp();
        m_User = folder.GetPath().string() + "/user";
        std::filesystem::create_directories(m_User);
        qzsim::CreateUserFolders(Text(m_User));
        qzsim::LoadMainSettings(Text(m_User + "/"), false, qzstring());
        qzsimgui::GetHooks().create_general_settings_window = &qzwindowgeneralsettings_Create;
    }

    void TearDown() override
    {
        qzsim::SetMusic(nullptr);
        qztest_simgui::TearDown();
    }

    qzwindowgeneralsettings& Window()
    {
        if (!qzsimgui::IsBuilt())
        {
            Build();
        }
        auto* window = dynamic_cast<qzwindowgeneralsettings*>(qzsimgui::GetSlots().general_settings_window);
        EXPECT_NE(window, nullptr);
        return *window;
    }

    // Music of three songs playing in order, with a player that records its calls.
    void StartMusic()
    {
        const std::filesystem::path program = folder.GetPath() / "music";
        std::filesystem::create_directories(program);
        for (const char* song : {"a.mp3", "b.mp3", "c.mp3"})
        {
            qztest_tempfolder::Write((program / song).string(), {1});
        }
        const std::string programText = program.string() + "/";
        qzlist<qzstring> saved;
        m_Music.Init(qzmusic::kModeSequential, Text(programText), qzstring(), 1.0f, saved);
        qzsim::SetMusic(&m_Music);
        qzsim::GetSettings().music_list.Clear();
        m_Calls->clear();
    }

    // The window on the screen at its Sound page, laid out, so that the pointer can reach the track list.
    void ShowSoundPage(qzwindowgeneralsettings& window)
    {
        window.OpenAtTab(window.GetPageIndex(qzwindowgeneralsettings::kSoundPage));
        for (int pass = 0; pass < 3; ++pass)
        {
            qztest_gui::Root().Relayout();
        }
    }

    qzguiselectorframe* Entry(qzwindowgeneralsettings& window, uint64_t index)
    {
        return window.GetTrackList()->GetGroup()->GetMembers()[index];
    }

    qzsettings_sim Shell()
    {
        qzsettings_sim values;
        config->Read([&values](const qzsettings_sim& settings) { values.Assign(settings); });
        return values;
    }

    std::string m_User;
    std::shared_ptr<std::vector<std::string>> m_Calls = std::make_shared<std::vector<std::string>>();
    qzmusic m_Music{std::make_unique<qztest_musicplayer>(m_Calls)};
};
} // namespace

TEST_F(qzwindowgeneralsettings_window, BuildsFourPagesAndJoinsTheMenuLists)
{
    qzwindowgeneralsettings& window = Window();
    EXPECT_EQ(window.GetTypeName(), "qzguiwindow");
    EXPECT_TRUE(window.IsModal());
    const qzguitabframe* tabs = window.GetTabFrame();
    ASSERT_EQ(tabs->GetTabs().count, 4u);
    EXPECT_EQ(tabs->GetCurrentIndex(), 0);
    for (int32_t page = 0; page < 4; ++page)
    {
        EXPECT_EQ(window.GetPageIndex(static_cast<qzwindowgeneralsettings::page>(page)), page);
    }
    const qzsimgui::slots& slots = qzsimgui::GetSlots();
    EXPECT_LT(slots.session_locked.IndexOf(tabs->GetTabs()[0]), slots.session_locked.count);
    EXPECT_LT(slots.conditions.IndexOf(tabs->GetTabs()[2]), slots.conditions.count);
    EXPECT_FALSE(window.IsFilling());
    EXPECT_TRUE(window.IsPlaylistDirty());
    EXPECT_FALSE(window.IsShown());
}

TEST_F(qzwindowgeneralsettings_window, OpeningFillsTheWidgetsWithoutChangingAnySetting)
{
    config->Write(
        [](qzsettings_sim& s)
        {
            s.simulation_speed = 2.0;
            s.crash_restart_delay = 100000000.0;
            s.transmitter_reliability = 0.75;
            s.rope_length = std::numeric_limits<double>::quiet_NaN(); // a damaged file
            s.drag_speed_ratio = 7.0;                                 // out of range
            s.sound_on = false;
        });
    config->SetSoundVolume(0.4);
    config->Save();
    ASSERT_FALSE(config->IsChanged());
    qzsettings_simulator& current = qzsim::GetSettings();
    current.extras_volume = 0.3f;
    current.music_play_mode = 7;
    current.music_list.PushBack(Text("gone.mp3"));

    qzwindowgeneralsettings& window = Window();
    window.Open();
    EXPECT_TRUE(window.IsShown());
    EXPECT_FALSE(config->IsChanged());
    EXPECT_EQ(current.extras_volume, 0.3f);
    EXPECT_EQ(current.music_play_mode, 7);
    EXPECT_EQ(current.music_list.GetCount(), 1u);
    EXPECT_DOUBLE_EQ(window.GetSpeedSlider()->GetValueEditor()->GetValue(), 2.0);
    EXPECT_EQ(window.GetCrashDelaySlider()->GetValueEditor()->GetValue(), 100.0);
    EXPECT_EQ(window.GetReliabilitySlider()->GetValueEditor()->GetValue(), 75.0);
    EXPECT_EQ(window.GetRopeSlider()->GetValueEditor()->GetValue(), 10.0); // not a number: the minimum
    EXPECT_EQ(window.GetDragSpeedSlider()->GetValueEditor()->GetValue(), 2.0);
    EXPECT_FALSE(window.GetSoundCheck()->IsChecked());
    EXPECT_FLOAT_EQ(window.GetSoundVolumeSlider()->GetValueEditor()->GetValue(), 0.4f);
    EXPECT_FLOAT_EQ(window.GetExtrasVolumeSlider()->GetValueEditor()->GetValue(), 0.3f);
    EXPECT_EQ(window.GetPlayModeGroup()->GetSelectedIndex(), 0);
    EXPECT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 0u);
    // The value boxes show the sliders' values and only show them.
    EXPECT_EQ(Narrow(window.GetValueBox(2)->GetEditor()->GetText()), "75%");
    EXPECT_EQ(window.GetValueBox(2)->GetEditor(), window.GetReliabilitySlider()->GetValueEditor());
    EXPECT_EQ(window.GetValueBox(2)->GetEditor()->GetHitMode(), 1);
    EXPECT_FALSE(window.GetValueBox(2)->GetEditor()->IsEditable());
}

TEST_F(qzwindowgeneralsettings_window, SimulationRowsStoreAtOnceAndShowAgainOnReopening)
{
    qzwindowgeneralsettings& window = Window();
    window.Open();
    window.GetCrashDelaySlider()->SetValue(100.0);
    window.GetReliabilitySlider()->SetValue(75.0);
    window.GetSpeedSlider()->SetValue(2.5);
    window.GetDragSpeedSlider()->SetValue(0.75);
    window.GetRopeSlider()->SetValue(35.0);
    EXPECT_TRUE(config->IsChanged());
    qzsettings_sim stored = Shell();
    EXPECT_EQ(stored.crash_restart_delay, 100000000.0);
    EXPECT_DOUBLE_EQ(stored.transmitter_reliability, 0.75);
    EXPECT_DOUBLE_EQ(stored.simulation_speed, 2.5);
    EXPECT_DOUBLE_EQ(stored.drag_speed_ratio, 0.75);
    EXPECT_DOUBLE_EQ(stored.rope_length, 35.0);

    window.GetCrashDelaySlider()->SetValue(42.0);
    EXPECT_EQ(Shell().crash_restart_delay, 42.0);
    window.GetCrashDelaySlider()->SetValue(99.6);
    window.OnCancel(); // these act at once: Cancel keeps them
    window.Open();
    EXPECT_EQ(Shell().crash_restart_delay, 100000000.0);
    EXPECT_EQ(window.GetCrashDelaySlider()->GetValueEditor()->GetValue(), 100.0);
    EXPECT_EQ(window.GetReliabilitySlider()->GetValueEditor()->GetValue(), 75.0);
}

TEST_F(qzwindowgeneralsettings_window, RopeLengthShowsFeetInUsUnitsAndStoresMetres)
{
    config->Write([](qzsettings_sim& s) { s.units = 1; });
    qzwindowgeneralsettings& window = Window();
    window.Open();
    qzguivalue<double>* rope = window.GetRopeSlider()->GetValueEditor();
    EXPECT_EQ(Narrow(rope->GetText()), "65.6 ft");
    window.GetRopeSlider()->SetValue(30.48);
    EXPECT_EQ(Narrow(window.GetValueBox(3)->GetEditor()->GetText()), "100 ft");
    EXPECT_DOUBLE_EQ(Shell().rope_length, 30.48);
    // The program's unit pass switches it back.
    qzgui_ApplyUnitSystem(0);
    EXPECT_EQ(Narrow(rope->GetText()), "30.5 m");
}

TEST_F(qzwindowgeneralsettings_window, ExtrasVolumeCommitsOnOkOnlyAndReachesTheFile)
{
    qzwindowgeneralsettings& window = Window();
    const float before = qzsim::GetSettings().extras_volume;
    window.Open();
    window.GetExtrasVolumeSlider()->GetValueEditor()->SetValue(0.2f);
    EXPECT_EQ(qzsim::GetSettings().extras_volume, before);
    window.OnCancel();
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(qzsim::GetSettings().extras_volume, before);

    window.Open();
    window.GetExtrasVolumeSlider()->GetValueEditor()->SetValue(0.2f);
    window.GetVarioVolumeSlider()->GetValueEditor()->SetValue(0.1f);
    window.OnOK();
    EXPECT_FALSE(window.IsShown());
    EXPECT_FLOAT_EQ(qzsim::GetSettings().extras_volume, 0.2f);
    EXPECT_FLOAT_EQ(qzsim::GetSettings().vario_volume, 0.1f);
    // The file written on OK already holds the committed values.
    qzsim::GetSettings().extras_volume = 0.9f;
    qzsim::LoadMainSettings(Text(m_User + "/"), true, qzstring());
    EXPECT_FLOAT_EQ(qzsim::GetSettings().extras_volume, 0.2f);
    EXPECT_FLOAT_EQ(qzsim::GetSettings().vario_volume, 0.1f);
}

TEST_F(qzwindowgeneralsettings_window, MusicVolumeAndPlayModesReachThePlayer)
{
    StartMusic();
    // Every song chosen, as the player plays them: handing that over again changes nothing.
    for (const char* song : {"a.mp3", "b.mp3", "c.mp3"})
    {
        qzsim::GetSettings().music_list.PushBack(Text(song));
    }
    qzwindowgeneralsettings& window = Window();
    window.Open();
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetMembers().count, 3u);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 3u);
    ASSERT_TRUE(m_Music.IsPlaying());
    m_Calls->clear();
    window.GetMusicVolumeSlider()->GetValueEditor()->SetValue(0.5f);
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_FALSE(m_Calls->empty());
    EXPECT_EQ(m_Calls->back(), "Volume " + std::to_string(qzmusic::ToPlayerVolume(0.5f)));

    m_Calls->clear();
    window.GetPlayModeGroup()->SetSelection(1); // "Loop"
    EXPECT_TRUE(m_Music.IsPlaying());
    ASSERT_EQ(m_Calls->size(), 5u);
    EXPECT_EQ((*m_Calls)[0], "Stop");
    EXPECT_EQ((*m_Calls)[1].rfind("PlayFile ", 0), 0u);
    EXPECT_EQ((*m_Calls)[2], "Volume " + std::to_string(qzmusic::ToPlayerVolume(0.5f)));
    EXPECT_EQ((*m_Calls)[3], "Pause");
    EXPECT_EQ((*m_Calls)[4], "Run");

    m_Calls->clear();
    window.GetPlayModeGroup()->SetSelection(0); // "Music off"
    EXPECT_FALSE(m_Music.IsPlaying());
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"Stop"}));
}

TEST_F(qzwindowgeneralsettings_window, OneTrackIsHandedOverAtOnceSeveralAtTheNextChange)
{
    StartMusic();
    qzwindowgeneralsettings& window = Window();
    ShowSoundPage(window);
    qztest_gui::Click(*Entry(window, 1));
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 1u);
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    EXPECT_EQ(Narrow(m_Music.GetPlaylist()[0]), "b.mp3");

    // Ctrl-click a second one: nothing reaches the player until the volume changes.
    const int x = qztest_gui::CentreX(*Entry(window, 2));
    const int y = qztest_gui::CentreY(*Entry(window, 2));
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    EXPECT_TRUE(window.IsPlaylistDirty());
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    window.GetMusicVolumeSlider()->GetValueEditor()->SetValue(0.3f);
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_EQ(m_Music.GetPlaylist().GetCount(), 2u);
    EXPECT_EQ(Narrow(m_Music.GetPlaylist()[1]), "c.mp3");

    // OK stores the selection without handing it over.
    qztest_gui::Click(*Entry(window, 0));
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    EXPECT_EQ(Narrow(m_Music.GetPlaylist()[0]), "a.mp3"); // the single click handed "a" over
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    window.OnOK();
    const qzlist<qzstring>& stored = qzsim::GetSettings().music_list;
    ASSERT_EQ(stored.GetCount(), 2u);
    EXPECT_EQ(Narrow(stored[0]), "a.mp3");
    EXPECT_EQ(Narrow(stored[1]), "c.mp3");
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);

    // Reopening selects the stored names; positions past a shorter song list are skipped.
    window.Open();
    EXPECT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    qzsim::SetMusic(nullptr);
    qzlist<qzstring> tracks;
    window.CollectSelectedTracks(tracks);
    EXPECT_EQ(tracks.GetCount(), 0u);
}

TEST_F(qzwindowgeneralsettings_window, WithoutMusicOnlyThePlaylistFlagMoves)
{
    qzsim::SetMusic(nullptr);
    qzwindowgeneralsettings& window = Window();
    window.Open();
    const float volume = qzsim::GetSettings().music_volume;
    window.GetMusicVolumeSlider()->GetValueEditor()->SetValue(0.9f);
    EXPECT_FALSE(window.IsPlaylistDirty());
    window.GetPlayModeGroup()->SetSelection(2);
    EXPECT_EQ(qzsim::GetSettings().music_volume, volume);
    EXPECT_EQ(qzsim::GetSettings().music_list.GetCount(), 0u);
    EXPECT_EQ(qzsim::GetSettings().music_play_mode, 0);
}

TEST_F(qzwindowgeneralsettings_window, EnableSoundSwitchesTheSoundSystem)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    qzsyssound_sl sound;
    if (!sound.Init())
    {
        GTEST_SKIP() << "no OpenAL null output";
    }
    qzsyssound::SetCurrent(&sound);
    qzwindowgeneralsettings& window = Window();
    window.Open();
    ASSERT_TRUE(window.GetSoundCheck()->IsChecked());
    window.GetSoundCheck()->SetChecked(false);
    const bool offEnabled = sound.IsEnabled();
    const bool offStored = Shell().sound_on;
    window.GetSoundCheck()->SetChecked(true);
    const bool onEnabled = sound.IsEnabled();
    const bool onStored = Shell().sound_on;
    window.GetSoundVolumeSlider()->GetValueEditor()->SetValue(0.25f);
    const double master = sound.GetMasterVolume();
    qzsyssound::SetCurrent(nullptr);
    sound.Shutdown();
    EXPECT_FALSE(offEnabled);
    EXPECT_FALSE(offStored);
    EXPECT_TRUE(onEnabled);
    EXPECT_TRUE(onStored);
    EXPECT_NEAR(master, 0.25, 1e-6);
    EXPECT_NEAR(config->GetSoundVolume(), 0.25, 1e-6);
}

TEST_F(qzwindowgeneralsettings_window, OpenAtTabSkipsDisabledTabsAndKeyCommandsOpenPages)
{
    qzwindowgeneralsettings& window = Window();
    const int32_t conditions = window.GetPageIndex(qzwindowgeneralsettings::kConditionsPage);
    window.GetTabFrame()->GetTabs()[static_cast<uint64_t>(conditions)]->Disable();
    window.OpenAtTab(conditions);
    EXPECT_FALSE(window.IsShown());
    window.OpenAtTab(-1);
    window.OpenAtTab(9);
    EXPECT_FALSE(window.IsShown());
    window.OpenAtTab(window.GetPageIndex(qzwindowgeneralsettings::kSoundPage));
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetTabFrame()->GetCurrentIndex(), 3);
    window.OnCancel();

    // The key commands F3 and F4 through the base command host; nothing with VR running.
    qzsim::SetCommandHost(nullptr);
    qzsim::GetCommandHost().OpenWindWindow();
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetTabFrame()->GetCurrentIndex(), 2);
    window.OnCancel();
    vr_inputhost vr;
    qzsim::SetInputHost(&vr);
    qzsim::GetCommandHost().OpenSimulationSettings();
    const bool openedInVr = window.IsShown();
    qzsim::SetInputHost(nullptr);
    EXPECT_FALSE(openedInVr);
    qzsim::GetCommandHost().OpenSimulationSettings();
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetTabFrame()->GetCurrentIndex(), 0);
}
