/*
 * Drives the general settings window with slider changes, mouse input and key commands, and checks
 * where each change lands and when. The simulation rows and the sound switch are stored in the
 * configuration at once, the extras and vario volumes only on OK, while wind and clouds travel as
 * queued commands that change the conditions only once the queue has run. The fixture gives each
 * test its own user folder and builds the GUI on the first call of Window(), so a test can prepare
 * settings, music or scenery beforehand. Music, sound system, wind interface, scenery and hosts
 * are registered globally, and the tests take them back when done.
 */
#include "core/numerics/qzvector3d.h"
#include "file/qzmusic.h"
#include "gui/base/qzgui_root.h"
#include "gui/widgets/qzguibutton.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguilistbox.h"
#include "gui/widgets/qzguipicture.h"
#include "gui/widgets/qzguiradiobutton.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguiselectorlist.h"
#include "gui/widgets/qzguislider.h"
#include "gui/widgets/qzguitab.h"
#include "gui/widgets/qzguitabframe.h"
#include "gui/widgets/qzguivaluebox.h"
#include "physics/aero/qzwindinterface.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui_menubar.h"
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
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"
#include "world/qzwindfield_wind.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
qzstring GeneralSettingsText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string NarrowSettingsText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // Keeps the low byte of each character, so a degree sign comes out as the single byte 0xB0
        // that the expected texts contain.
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
        // The settings are loaded from this folder and later written to it, so it is created
        // before the two calls that use it.
        std::filesystem::create_directories(m_User);
        qzsim::CreateUserFolders(GeneralSettingsText(m_User));
        qzsim::LoadMainSettings(GeneralSettingsText(m_User + "/"), false, qzstring());
        // Set before the GUI is built: Window() expects the slot to hold the type this function
        // creates, and its cast gives null for another type.
        qzsimgui::GetHooks().create_general_settings_window = &qzwindowgeneralsettings_Create;
    }

    void TearDown() override
    {
        // The global pointer refers to m_Music, a member of this fixture. It must be cleared
        // before the fixture is destroyed, or it would dangle into the next test.
        qzsim::SetMusic(nullptr);
        qztest_simgui::TearDown();
    }

    qzwindowgeneralsettings& Window()
    {
        // Building is left to the first call, so what a test writes to the configuration or the
        // settings before it is in place when the widgets are made. Later calls return the same
        // window.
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
            // One byte is enough, since the player behind m_Music only records its calls and does
            // not decode the file.
            qztest_tempfolder::Write((program / song).string(), {1});
        }
        const std::string programText = program.string() + "/";
        qzlist<qzstring> saved;
        m_Music.Init(qzmusic::kModeSequential, GeneralSettingsText(programText), qzstring(), 1.0f, saved);
        qzsim::SetMusic(&m_Music);
        // No track is chosen at the start. A test that wants a selection fills this list
        // afterwards, before it opens the window.
        qzsim::GetSettings().music_list.Clear();
        // Drops whatever was recorded while starting, so that a test sees only the calls it caused
        // itself.
        m_Calls->clear();
    }

    // The window on the screen at its Sound page, laid out, so that the pointer can reach the track list.
    void ShowSoundPage(qzwindowgeneralsettings& window)
    {
        window.OpenAtTab(window.GetPageIndex(qzwindowgeneralsettings::kSoundPage));
        // Clicks are aimed at rectangles computed by the layout, so the layout has to be finished
        // before the test asks for an entry's centre.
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
        // Copies the settings out inside the reader callback. The result is a snapshot, so a test
        // has to call this again after each change it wants to see.
        config->Read([&values](const qzsettings_sim& settings) { values.Assign(settings); });
        return values;
    }

    std::string m_User;
    // Shared with the recording player inside m_Music. Members are initialised in the order of
    // declaration, so this one must stay above m_Music, whose initialiser passes it on.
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
    // An index below the count means that the list contains the tab.
    EXPECT_LT(slots.session_locked.IndexOf(tabs->GetTabs()[0]), slots.session_locked.count);
    EXPECT_LT(slots.conditions.IndexOf(tabs->GetTabs()[2]), slots.conditions.count);
    EXPECT_FALSE(window.IsFilling());
    // The flag starts out set because no selection has been handed to the player yet. The first
    // music volume change, or a click that leaves a single track selected, clears it.
    EXPECT_TRUE(window.IsPlaylistDirty());
    EXPECT_FALSE(window.IsShown());
}

TEST_F(qzwindowgeneralsettings_window, OpeningFillsTheWidgetsWithoutChangingAnySetting)
{
    config->Write(
        [](qzsettings_sim& s)
        {
            s.simulation_speed = 2.0;
            // This is the stored form of the slider's top position: it shows as 100, not as a
            // value cut off at the end of the range.
            s.crash_restart_delay = 100000000.0;
            s.transmitter_reliability = 0.75;
            s.rope_length = std::numeric_limits<double>::quiet_NaN(); // a damaged file
            s.drag_speed_ratio = 7.0;                                 // out of range
            s.sound_on = false;
        });
    config->SetSoundVolume(0.4);
    // Saving clears the changed flag. Without it the check after opening could not tell the writes
    // above from a write by the window.
    config->Save();
    ASSERT_FALSE(config->IsChanged());
    qzsettings_simulator& current = qzsim::GetSettings();
    current.extras_volume = 0.3f;
    // Not a mode the radio group can show: it falls back to its first button, while the setting
    // itself has to keep the 7. The unknown song below is treated alike: nothing is selected, but
    // the name stays in the list.
    current.music_play_mode = 7;
    current.music_list.PushBack(GeneralSettingsText("gone.mp3"));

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
    // The stored 7.0 is shown as 2.0, the top of the slider, and the configuration still counts as
    // unchanged. Clamping is for display only.
    EXPECT_EQ(window.GetDragSpeedSlider()->GetValueEditor()->GetValue(), 2.0);
    EXPECT_FALSE(window.GetSoundCheck()->IsChecked());
    EXPECT_FLOAT_EQ(window.GetSoundVolumeSlider()->GetValueEditor()->GetValue(), 0.4f);
    EXPECT_FLOAT_EQ(window.GetExtrasVolumeSlider()->GetValueEditor()->GetValue(), 0.3f);
    EXPECT_EQ(window.GetPlayModeGroup()->GetSelectedIndex(), 0);
    EXPECT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 0u);
    // The value boxes show the sliders' values and only show them.
    EXPECT_EQ(NarrowSettingsText(window.GetValueBox(2)->GetEditor()->GetText()), "75%");
    // Box and slider share one editor object, so the shown text follows the slider without any
    // copying. The box must therefore not allow editing, which is checked below.
    EXPECT_EQ(window.GetValueBox(2)->GetEditor(), window.GetReliabilitySlider()->GetValueEditor());
    EXPECT_EQ(window.GetValueBox(2)->GetEditor()->GetHitMode(), 1);
    EXPECT_FALSE(window.GetValueBox(2)->GetEditor()->IsEditable());
}

TEST_F(qzwindowgeneralsettings_window, SimulationRowsStoreAtOnceAndShowAgainOnReopening)
{
    qzwindowgeneralsettings& window = Window();
    window.Open();
    window.GetCrashDelaySlider()->SetValue(100.0);
    // The slider counts in percent and the setting is a fraction: 75 is stored as 0.75.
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
    // Close enough to the top to count as 100: it ends up as 100000000 in the settings and shows
    // as 100 after reopening, whereas 42 was stored as it is.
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
    // The default length of 20 m, shown as 20 / 0.3048 = 65.6 feet.
    EXPECT_EQ(NarrowSettingsText(rope->GetText()), "65.6 ft");
    // The slider keeps working in metres whatever the units are: 30.48 m is stored unchanged, and
    // only the text becomes 30.48 / 0.3048 = 100 ft.
    window.GetRopeSlider()->SetValue(30.48);
    EXPECT_EQ(NarrowSettingsText(window.GetValueBox(3)->GetEditor()->GetText()), "100 ft");
    EXPECT_DOUBLE_EQ(Shell().rope_length, 30.48);
    // The program's unit pass switches it back.
    qzgui_ApplyUnitSystem(0);
    EXPECT_EQ(NarrowSettingsText(rope->GetText()), "30.5 m");
}

TEST_F(qzwindowgeneralsettings_window, ExtrasVolumeCommitsOnOkOnlyAndReachesTheFile)
{
    qzwindowgeneralsettings& window = Window();
    const float before = qzsim::GetSettings().extras_volume;
    window.Open();
    window.GetExtrasVolumeSlider()->GetValueEditor()->SetValue(0.2f);
    // Moving the slider alone must not touch the setting. Cancel then drops the new value.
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
    qzsim::LoadMainSettings(GeneralSettingsText(m_User + "/"), true, qzstring());
    EXPECT_FLOAT_EQ(qzsim::GetSettings().extras_volume, 0.2f);
    EXPECT_FLOAT_EQ(qzsim::GetSettings().vario_volume, 0.1f);
}

TEST_F(qzwindowgeneralsettings_window, MusicVolumeAndPlayModesReachThePlayer)
{
    StartMusic();
    // Every song chosen, as the player plays them: handing that over again changes nothing.
    for (const char* song : {"a.mp3", "b.mp3", "c.mp3"})
    {
        qzsim::GetSettings().music_list.PushBack(GeneralSettingsText(song));
    }
    qzwindowgeneralsettings& window = Window();
    window.Open();
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetMembers().count, 3u);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 3u);
    ASSERT_TRUE(m_Music.IsPlaying());
    // Opening the window or preparing the music may have left calls in the record, and the checks
    // below look at exact entries.
    m_Calls->clear();
    window.GetMusicVolumeSlider()->GetValueEditor()->SetValue(0.5f);
    // A volume change also hands the selected tracks to the player, which clears the flag. The
    // selection equals what is already playing, so the music goes on.
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_FALSE(m_Calls->empty());
    EXPECT_EQ(m_Calls->back(), "Volume " + std::to_string(qzmusic::ToPlayerVolume(0.5f)));

    m_Calls->clear();
    window.GetPlayModeGroup()->SetSelection(1); // "Loop"
    EXPECT_TRUE(m_Music.IsPlaying());
    // Changing the mode restarts the music: the song is stopped, a file is started, the volume is
    // set again, and a pause and a run follow. The volume has to be sent anew, still as the 0.5
    // chosen above.
    ASSERT_EQ(m_Calls->size(), 5u);
    EXPECT_EQ((*m_Calls)[0], "Stop");
    // Finding the prefix at position 0 means the entry starts with it. The path after it is left
    // open, as it depends on the temporary folder.
    EXPECT_EQ((*m_Calls)[1].rfind("PlayFile ", 0), 0u);
    EXPECT_EQ((*m_Calls)[2], "Volume " + std::to_string(qzmusic::ToPlayerVolume(0.5f)));
    EXPECT_EQ((*m_Calls)[3], "Pause");
    EXPECT_EQ((*m_Calls)[4], "Run");

    m_Calls->clear();
    window.GetPlayModeGroup()->SetSelection(0); // "Music off"
    EXPECT_FALSE(m_Music.IsPlaying());
    // Switching off must cause this one call and no restart.
    EXPECT_EQ(*m_Calls, (std::vector<std::string>{"Stop"}));
}

TEST_F(qzwindowgeneralsettings_window, OneTrackIsHandedOverAtOnceSeveralAtTheNextChange)
{
    StartMusic();
    qzwindowgeneralsettings& window = Window();
    ShowSoundPage(window);
    // A plain click leaves one track selected, and a single track goes to the player immediately.
    qztest_gui::Click(*Entry(window, 1));
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 1u);
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    EXPECT_EQ(NarrowSettingsText(m_Music.GetPlaylist()[0]), "b.mp3");

    // Ctrl-click a second one: nothing reaches the player until the volume changes.
    const int x = qztest_gui::CentreX(*Entry(window, 2));
    const int y = qztest_gui::CentreY(*Entry(window, 2));
    // The last argument, 0x400, marks Ctrl as held during these events. The closing move passes 0,
    // so the state does not linger into the next click.
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    EXPECT_TRUE(window.IsPlaylistDirty());
    // The window now has two tracks selected, but the player still has only "b". The dirty flag
    // records this difference until the next volume change.
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    window.GetMusicVolumeSlider()->GetValueEditor()->SetValue(0.3f);
    EXPECT_FALSE(window.IsPlaylistDirty());
    ASSERT_EQ(m_Music.GetPlaylist().GetCount(), 2u);
    EXPECT_EQ(NarrowSettingsText(m_Music.GetPlaylist()[1]), "c.mp3");

    // OK stores the selection without handing it over.
    qztest_gui::Click(*Entry(window, 0));
    // Adds the third track to "a" with Ctrl held, using the coordinates computed above. They are
    // still valid because the list has not moved.
    qzgui_MouseInput(kGuiMouseLeftDown, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseLeftUp, x, y, 0, 0x400);
    qzgui_MouseInput(kGuiMouseMove, x, y, 0, 0);
    ASSERT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    EXPECT_EQ(NarrowSettingsText(m_Music.GetPlaylist()[0]), "a.mp3"); // the single click handed "a" over
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);
    window.OnOK();
    const qzlist<qzstring>& stored = qzsim::GetSettings().music_list;
    ASSERT_EQ(stored.GetCount(), 2u);
    EXPECT_EQ(NarrowSettingsText(stored[0]), "a.mp3");
    EXPECT_EQ(NarrowSettingsText(stored[1]), "c.mp3");
    // The settings now hold two names and the player still one: OK writes the list for later but
    // leaves the running playlist alone.
    EXPECT_EQ(m_Music.GetPlaylist().GetCount(), 1u);

    // Reopening selects the stored names; positions past a shorter song list are skipped.
    window.Open();
    EXPECT_EQ(window.GetTrackList()->GetGroup()->GetSelection().count, 2u);
    // The window still shows three entries, yet there is no song list behind them any more. Each
    // selected position is then past the end and is left out, so the result is empty.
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
    // The flag is cleared even though there was no player to receive anything. The settings keep
    // volume, list and play mode as they were, since those are not stored without music.
    EXPECT_FALSE(window.IsPlaylistDirty());
    window.GetPlayModeGroup()->SetSelection(2);
    EXPECT_EQ(qzsim::GetSettings().music_volume, volume);
    EXPECT_EQ(qzsim::GetSettings().music_list.GetCount(), 0u);
    EXPECT_EQ(qzsim::GetSettings().music_play_mode, 0);
}

TEST_F(qzwindowgeneralsettings_window, EnableSoundSwitchesTheSoundSystem)
{
    // Lets OpenAL Soft start without an audio device. It has to be set before Init, which opens
    // the output.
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
    // The states are read into locals between the steps and compared at the end, after the global
    // pointer to the local sound object has been withdrawn and the object shut down.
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
    // A disabled tab is not skipped in favour of another one: the call does nothing, and the
    // window stays closed. The indices -1 and 9 below, outside the four pages, have the same
    // effect.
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
    // Read before the input host is put back, because vr is a local object that must not stay
    // registered. The same command opens the window as soon as the VR host is gone.
    const bool openedInVr = window.IsShown();
    qzsim::SetInputHost(nullptr);
    EXPECT_FALSE(openedInVr);
    qzsim::GetCommandHost().OpenSimulationSettings();
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(window.GetTabFrame()->GetCurrentIndex(), 0);
}

namespace
{
// The wind interface of a scenery without terrain: everywhere the landed wind field's base wind.
class base_wind : public qzwindinterface
{
public:
    // Registers itself for as long as the object lives, so the scope of the local variable decides
    // how long the GUI finds a wind.
    base_wind() { qzwindinterface::SetCurrent(this); }

    ~base_wind() override { qzwindinterface::SetCurrent(nullptr); }

    void GetWind(qzvector3d& out, double, const qzvector3d&, uint32_t, int32_t, double) override
    {
        const qzwindfield_settings& s = qzwindfield_GetSettings();
        out = {s.wind.x, s.wind.y, s.wind.z};
    }
};

// The rose's laid-out rectangle on the Wind page.
qzguiarea ShowWindPage(qzwindowgeneralsettings& window)
{
    window.OpenAtTab(window.GetPageIndex(qzwindowgeneralsettings::kWindPage));
    for (int pass = 0; pass < 3; ++pass)
    {
        qztest_gui::Root().Relayout();
    }
    return window.GetRose()->GetAbsoluteRect();
}
} // namespace

TEST_F(qzwindowgeneralsettings_window, RosePressesSetTheWindAndPostItOnce)
{
    qzsceneryconditions& conditions = qzsim::GetSettings().conditions;
    // Set before the window opens, so the sliders start from these values. A press on the rose
    // changes direction and speed only, and three different numbers reveal a mix-up among the
    // others.
    conditions.wind_variation = 0.15;
    conditions.wind_turbulence = 0.25;
    conditions.wind_thermals = 0.35;
    qzwindowgeneralsettings& window = Window();
    const qzguiarea rose = ShowWindPage(window);
    ASSERT_GT(rose.width, 0);
    const int cx = rose.x + rose.width / 2;
    const int cy = rose.y + rose.height / 2;
    // Changed after opening on purpose: the command must keep the height as it is now, not bring
    // back the one from when the window was filled.
    conditions.wind_thermal_max_height = 1234.0;

    struct press_case
    {
        const char* name;
        int x, y;
        double direction, speed;
        const char* shown;
    };

    // GUI y grows upwards, as north does on the rose. A press sets the side the wind comes from: the direction
    // slider, its box and the arrow name it, and the wind the model feels blows from there through the centre.
    const int r = rose.width / 2 - 1;
    // Speed grows with the square of the distance from the centre: half the radius gives a quarter
    // of 30, which is 7.5. Directions run clockwise from north. The slider holds west as -90,
    // while the box shows it as 270.
    const press_case presses[] = {
        {"centre", cx, cy, 0.0, 0.0, "0\xB0"},
        {"N rim", cx, cy + r, 0.0, 30.0, "0\xB0"},
        {"E rim", cx + r, cy, 90.0, 30.0, "90\xB0"},
        {"S rim", cx, cy - r, 180.0, 30.0, "180\xB0"},
        {"W rim", cx - r, cy, -90.0, 30.0, "270\xB0"},
        {"half way to N", cx, cy + rose.width / 4, 0.0, 7.5, "0\xB0"},
    };
    for (const press_case& p : presses)
    {
        SCOPED_TRACE(p.name);
        // Empties the queue, so the count after the press shows just the commands of this press.
        // Pressing and releasing together must post one, not two.
        RunQueue();
        const uint64_t before = Pending();
        qzgui_MouseInput(kGuiMouseMove, p.x, p.y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftDown, p.x, p.y, 0, 0);
        qzgui_MouseInput(kGuiMouseLeftUp, p.x, p.y, 0, 0);
        EXPECT_EQ(Pending(), before + 1);
        EXPECT_NEAR(window.GetWindSlider(1)->GetValueEditor()->GetValue(), p.direction, 0.5);
        EXPECT_NEAR(window.GetWindSlider(0)->GetValueEditor()->GetValue(), p.speed, 0.5);
        EXPECT_EQ(NarrowSettingsText(window.GetWindBox(1)->GetEditor()->GetText()), p.shown);
        EXPECT_EQ(window.GetAverageArrow()->GetWidth(),
                  qzwindowgeneralsettings::ArrowSize(window.GetWindSlider(0)->GetValueEditor()->GetValue(), 256));
        // The arrow turns about the rose's centre.
        qztest_gui::Root().Relayout();
        const qzguiarea arrow = window.GetAverageArrow()->GetAbsoluteRect();
        // One pixel of tolerance, because the halves of odd sizes are rounded down.
        EXPECT_NEAR(arrow.x + arrow.width / 2, cx, 1);
        EXPECT_NEAR(arrow.y + arrow.height / 2, cy, 1);
        EXPECT_NEAR(window.GetAverageArrow()->angle, p.direction, 0.5);
        RunQueue();
        const qzsceneryconditions& set = qzsim::GetSettings().conditions;
        // The conditions change only when the queued command has run, which is why RunQueue comes
        // before these checks.
        EXPECT_NEAR(set.wind_direction, p.direction, 0.5);
        EXPECT_NEAR(set.wind_speed, p.speed, 0.5);
        EXPECT_DOUBLE_EQ(set.wind_variation, 0.15);
        EXPECT_DOUBLE_EQ(set.wind_turbulence, 0.25);
        EXPECT_DOUBLE_EQ(set.wind_thermals, 0.35);
        EXPECT_EQ(set.wind_thermal_max_height, 1234.0);
        // A press on the centre means no wind, so there is no direction to compare.
        if (p.speed > 0.0)
        {
            // x east, y north: the felt wind points from the pressed side back through the centre.
            qzwindfield_SetWind(set.wind_speed, set.wind_direction, 0.0, 0.0, 0.0);
            const qzwindfield_settings& felt = qzwindfield_GetSettings();
            // The dot product of the wind with the vector from centre to press. For the east rim
            // that vector is (r, 0) and a wind from the east has a negative x, so the product is
            // negative.
            const double along = felt.wind.x * (p.x - cx) + felt.wind.y * (p.y - cy);
            // The cross product, divided below by the length of the press vector, is the part of
            // the wind that blows sideways. It may reach 5% of the speed, to allow for whole
            // pixels.
            const double across = felt.wind.x * (p.y - cy) - felt.wind.y * (p.x - cx);
            EXPECT_LT(along, 0.0);
            EXPECT_NEAR(across / std::hypot(p.x - cx, p.y - cy), 0.0, 0.05 * p.speed);
            // The wind field is global, so it is set back to calm before the next case.
            qzwindfield_SetWind(0, 0, 0, 0, 0);
        }
    }

    // Held and moved, the press repeats and keeps adjusting.
    qzgui_MouseInput(kGuiMouseMove, cx, cy + rose.width / 2 - 1, 0, 0);
    qzgui_MouseInput(kGuiMouseLeftDown, cx, cy + rose.width / 2 - 1, 0, 0);
    EXPECT_NEAR(window.GetWindSlider(1)->GetValueEditor()->GetValue(), 0.0, 0.5);
    qzgui_MouseInput(kGuiMouseMove, cx + rose.width / 2 - 1, cy, 0, 0);
    // Moving the pointer is not enough: the held press repeats as GUI time passes. Twelve steps of
    // 0.06 s advance the clock by 0.72 s, after which the direction has followed the pointer from
    // north to east.
    double now = qzgui_Time;
    for (int i = 0; i < 12; ++i)
    {
        now += 0.06;
        qzgui_Update(&now);
    }
    EXPECT_NEAR(window.GetWindSlider(1)->GetValueEditor()->GetValue(), 90.0, 0.5);
    qzgui_MouseInput(kGuiMouseLeftUp, cx + rose.width / 2 - 1, cy, 0, 0);
}

TEST_F(qzwindowgeneralsettings_window, ArrowSizesAndThePreviewFollowTheWind)
{
    qzwindowgeneralsettings& window = Window();
    // The size grows with the square root of the speed, the reverse of the rose's rule: 256 *
    // sqrt(7.5 / 30) = 128, and 256 * sqrt(1 / 30) = 46.7 is cut to 46. Zero, negative and
    // non-numeric speeds give no arrow.
    const std::pair<double, int32_t> sizes[] = {{0.0, 0}, {30.0, 256}, {7.5, 128}, {1.0, 46}, {-3.0, 0}};
    for (const auto& [speed, size] : sizes)
    {
        EXPECT_EQ(qzwindowgeneralsettings::ArrowSize(speed, 256), size) << speed;
    }
    EXPECT_EQ(qzwindowgeneralsettings::ArrowSize(std::numeric_limits<double>::quiet_NaN(), 256), 0);

    // Without a wind interface the green arrow points to 0 with size 0.
    window.UpdateWindPreview();
    EXPECT_EQ(window.GetPreviewArrow()->angle, 0.0f);
    EXPECT_EQ(window.GetPreviewArrow()->GetWidth(), 0);

    // With the wind field's base wind, after the posted command ran: both arrows agree.
    base_wind wind;
    window.Open();
    for (double direction : {0.0, 90.0, -90.0, 180.0})
    {
        SCOPED_TRACE(direction);
        window.GetWindSlider(1)->SetValue(direction);
        window.GetWindSlider(0)->SetValue(12.0);
        window.GetWindSlider(3)->SetValue(0.0); // no turbulence
        // The sliders only post the wind. Without running the queue, the conditions copied below
        // would still be the old ones.
        RunQueue();
        const qzsceneryconditions& set = qzsim::GetSettings().conditions;
        // What the scenery hands its wind service from the conditions the command set.
        qzwindfield_SetWind(set.wind_speed, set.wind_direction, set.wind_variation, set.wind_turbulence,
                            set.wind_thermals);
        window.UpdateWindPreview();
        // The angles may differ by whole turns. Adding 720 keeps the remainder from going
        // negative, and the next line takes the shorter way round: -90 against 270 gives 0, and
        // 359.5 counts as 0.5.
        double difference = std::fmod(window.GetPreviewArrow()->angle - window.GetAverageArrow()->angle + 720.0, 360.0);
        difference = std::min(difference, 360.0 - difference);
        EXPECT_LT(difference, 1.0);
        EXPECT_EQ(window.GetPreviewArrow()->GetWidth(), qzwindowgeneralsettings::ArrowSize(12.0, 256));
    }
    qzwindfield_SetWind(0, 0, 0, 0, 0);
}

TEST_F(qzwindowgeneralsettings_window, WeatherAndWindPresetsMoveTheSliders)
{
    qzsettings_simulator& current = qzsim::GetSettings();
    // Leaves the list with just the preset made here, so that its entry is at a known position.
    current.condition_presets.Clear();
    qzsceneryconditions preset;
    preset.name = GeneralSettingsText("stormy");
    preset.visibility = 0.4;
    preset.clouds.cumulus_density = 0.7;
    preset.clouds.cumulus_height = 1500.0;
    preset.clouds.cirrus_density = 0.3;
    preset.clouds.cirrus_height = 99999.0; // out of range: clamped
    current.condition_presets.PushBack(preset);
    current.conditions.wind_speed = 4.0;
    current.conditions.wind_direction = 45.0;
    current.conditions.wind_thermal_max_height = 2500.0;

    // Not deleted by this test: SetScenery takes ownership, and the call with null at the end
    // frees it.
    auto* scenery = new qzscenery(GeneralSettingsText("test"), GeneralSettingsText("scenery/"));
    wind_setting gale;
    gale.name = GeneralSettingsText("gale");
    gale.speed = 80.0; // beyond the slider: clamped
    gale.direction = -120.0;
    gale.variation = 0.3;
    gale.turbulence = 0.4;
    gale.thermals = 0.1;
    scenery->wind_settings.PushBack(gale);
    qzsim::SetScenery(scenery);

    qzwindowgeneralsettings& window = Window();
    window.Open();
    qzguilistbox* weather = window.GetWeatherPresets();
    qzguiselectablegroup* weatherGroup = weather->GetList()->GetGroup();
    // Entry 0 stands for no preset and is the anchor at first. The preset itself follows at index
    // 1, and the wind list below is built the same way.
    ASSERT_EQ(weatherGroup->GetMembers().count, 2u);
    EXPECT_EQ(weatherGroup->GetAnchor(), weatherGroup->GetMembers()[0]);
    RunQueue();
    const uint64_t before = Pending();
    weatherGroup->Select(weatherGroup->GetMembers()[1]);
    EXPECT_DOUBLE_EQ(window.GetCloudSlider(0)->GetValueEditor()->GetValue(), 1500.0);
    EXPECT_DOUBLE_EQ(window.GetCloudSlider(1)->GetValueEditor()->GetValue(), 0.7);
    EXPECT_DOUBLE_EQ(window.GetCloudSlider(2)->GetValueEditor()->GetValue(), 12000.0);
    EXPECT_DOUBLE_EQ(window.GetCloudSlider(3)->GetValueEditor()->GetValue(), 0.3);
    EXPECT_DOUBLE_EQ(window.GetHazeSlider()->GetValueEditor()->GetValue(), 0.4);
    EXPECT_EQ(NarrowSettingsText(window.GetCloudBox(1)->GetEditor()->GetText()), "70%");
    // Choosing a weather preset posts the clouds without waiting for OK, unlike a move of a single
    // cloud slider.
    EXPECT_EQ(Pending(), before + 1); // the clouds, at once
    EXPECT_EQ(weatherGroup->GetAnchor(), weatherGroup->GetMembers()[1]);
    RunQueue();
    // The clouds command kept the wind and thermal height of the current conditions.
    EXPECT_EQ(current.conditions.clouds.cumulus_density, 0.7);
    EXPECT_EQ(current.conditions.clouds.cumulus_mediocris_density, 0.0);
    EXPECT_EQ(current.conditions.wind_speed, 4.0);
    EXPECT_EQ(current.conditions.wind_direction, 45.0);
    EXPECT_EQ(current.conditions.wind_thermal_max_height, 2500.0);
    // Refreshing also puts the list back on entry 0, as the sliders are no longer tied to the
    // preset.
    window.GetRefreshButton()->SendEvent(5, nullptr);
    EXPECT_EQ(weatherGroup->GetAnchor(), weatherGroup->GetMembers()[0]);
    EXPECT_EQ(current.conditions.wind_speed, 4.0);

    qzguiselectablegroup* windGroup = window.GetWindPresets()->GetList()->GetGroup();
    ASSERT_EQ(windGroup->GetMembers().count, 2u);
    windGroup->Select(windGroup->GetMembers()[1]);
    EXPECT_EQ(windGroup->GetAnchor(), windGroup->GetMembers()[1]);
    // The preset's 80 is limited to the slider's maximum of 30. Its direction of -120 is kept, and
    // the box shows it as -120 + 360 = 240.
    EXPECT_DOUBLE_EQ(window.GetWindSlider(0)->GetValueEditor()->GetValue(), 30.0);
    EXPECT_DOUBLE_EQ(window.GetWindSlider(1)->GetValueEditor()->GetValue(), -120.0);
    EXPECT_EQ(NarrowSettingsText(window.GetWindBox(1)->GetEditor()->GetText()), "240\xB0");
    RunQueue();
    EXPECT_EQ(current.conditions.wind_direction, -120.0);
    EXPECT_EQ(current.conditions.wind_turbulence, 0.4);
    // A slider change afterwards resets the list.
    window.GetWindSlider(4)->SetValue(0.9);
    EXPECT_EQ(windGroup->GetAnchor(), windGroup->GetMembers()[0]);

    // Cancel keeps the wind set before a cloud refresh.
    window.GetRefreshButton()->SendEvent(5, nullptr);
    RunQueue();
    window.OnCancel();
    EXPECT_NEAR(current.conditions.wind_thermals, 0.9, 1e-12);
    EXPECT_EQ(current.conditions.wind_thermal_max_height, 2500.0);
    // Anything still queued is dropped before the scenery goes away, so that no later run can act
    // on it.
    qzsim::GetCommandQueue().Clear();
    qzsim::SetScenery(nullptr); // deletes it
}

TEST_F(qzwindowgeneralsettings_window, OkPostsTheCloudsOnlyWhenTheyChanged)
{
    qzsettings_simulator& current = qzsim::GetSettings();
    // These values can be shown and posted as they are, so the clouds the window puts together
    // equal the current ones and OK finds nothing to send. A height outside the slider's range
    // would be clamped and count as a change.
    current.conditions.clouds.cumulus_mediocris_density = 0.0;
    current.conditions.clouds.cumulus_mediocris_height = 0.0;
    current.conditions.clouds.cumulus_height = 1000.0;
    current.conditions.clouds.cirrus_height = 8000.0;
    qzwindowgeneralsettings& window = Window();
    window.Open();
    window.GetHazeSlider()->SetValue(0.5);
    window.GetTimeSlider()->SetValue(0.25);
    RunQueue();
    uint64_t before = Pending();
    window.OnOK();
    EXPECT_EQ(Pending(), before + 1); // the wind only
    // Checked before the queue runs: OK writes haze and time of day directly, and only wind and
    // clouds go through commands.
    EXPECT_EQ(current.conditions.visibility, 0.5);
    EXPECT_EQ(current.time_of_day, 0.25);
    RunQueue();

    window.Open();
    // A small step in density, relative to the current value, so that it is a change whatever the
    // default is.
    window.GetCloudSlider(1)->SetValue(window.GetCloudSlider(1)->GetValueEditor()->GetValue() + 0.02);
    EXPECT_EQ(Pending(), 0u); // the cloud sliders wait
    window.OnOK();
    EXPECT_EQ(Pending(), 2u); // the clouds, then the wind
    RunQueue();
}

TEST_F(qzwindowgeneralsettings_window, UsUnitsShowKnotsFeetAndPercent)
{
    config->Write([](qzsettings_sim& s) { s.units = 1; });
    qzsettings_simulator& current = qzsim::GetSettings();
    current.conditions.wind_speed = 10.0;
    current.conditions.clouds.cumulus_height = 3048.0;
    current.conditions.clouds.cumulus_density = 0.9;
    qzwindowgeneralsettings& window = Window();
    window.Open();
    // 10 m/s is 19.4 knots and 3048 m is 10000 feet. Only the text is converted; the check of the
    // slider below still finds 10.0.
    EXPECT_EQ(NarrowSettingsText(window.GetWindBox(0)->GetEditor()->GetText()), "19.4 kn");
    EXPECT_EQ(NarrowSettingsText(window.GetCloudBox(0)->GetEditor()->GetText()), "10000 ft");
    EXPECT_EQ(NarrowSettingsText(window.GetCloudBox(1)->GetEditor()->GetText()), "90%");
    EXPECT_EQ(window.GetWindSlider(0)->GetValueEditor()->GetValue(), 10.0);
    // The direction wraps rather than stopping at the ends.
    window.GetWindSlider(1)->SetValue(190.0);
    EXPECT_DOUBLE_EQ(window.GetWindSlider(1)->GetValueEditor()->GetValue(), -170.0);
    EXPECT_EQ(NarrowSettingsText(window.GetWindBox(1)->GetEditor()->GetText()), "190\xB0");
}

TEST_F(qzwindowgeneralsettings_window, TheProgramsMenuOpensItsTabs)
{
    qzsimgui::InstallProgramHooks();
    qzwindowgeneralsettings& window = Window();
    const std::pair<qzsimgui::settingstab, int32_t> tabs[] = {{qzsimgui::settingstab::wind, 2},
                                                              {qzsimgui::settingstab::sound, 3},
                                                              {qzsimgui::settingstab::conditions, 1},
                                                              {qzsimgui::settingstab::simulation, 0}};
    for (const auto& [tab, index] : tabs)
    {
        SCOPED_TRACE(index);
        qzsimgui::OpenSettingsAtTab(tab);
        EXPECT_TRUE(window.IsShown());
        EXPECT_EQ(window.GetTabFrame()->GetCurrentIndex(), index);
        // Closed after each round, so that IsShown in the next one proves the call opened the
        // window.
        window.OnCancel();
    }
}

TEST_F(qzwindowgeneralsettings_window, AFullCommandArenaLeavesTheWidgetsShowingTheNewValues)
{
    config->Write([](qzsettings_sim& s) { s.units = 7; }); // not 0 or 1: shown as US units
    qzwindowgeneralsettings& window = Window();
    window.Open();
    // Leaves no room for another command, so each post below fails. The pending count must stay
    // the same, while the widgets still take the new values.
    FillQueue();
    const uint64_t pending = Pending();
    window.GetWindSlider(0)->SetValue(12.0);
    // 50 to the right of the centre and none up is due east, hence the 90 degrees below. The speed
    // it gives replaces the 12 set just before.
    window.PressRose(50.0, 0.0);
    window.GetRefreshButton()->SendEvent(5, nullptr);
    window.OnOK();
    EXPECT_EQ(Pending(), pending);
    EXPECT_NEAR(window.GetWindSlider(1)->GetValueEditor()->GetValue(), 90.0, 1e-9);
    // 2500 * 30 / (256 * 256 / 4) = 4.58 m/s, in knots.
    EXPECT_EQ(NarrowSettingsText(window.GetWindBox(0)->GetEditor()->GetText()), "8.9 kn");
    // The queue is global, and what FillQueue put there must not be left for the next test.
    qzsim::GetCommandQueue().Clear();
}
