#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"
#include "sim/settings/qzsettings_simulator.h"

#include <cstdint>

class module_config;
class qzguibutton;
class qzguicheckbox;
class qzguiframe;
class qzguilistbox;
class qzguipicture;
class qzguiokcancelframe;
class qzguiradiogroup;
class qzguiselectorlist;
class qzguitabframe;
template <class T> class qzguislider;
template <class T> class qzguivaluebox;

// The in-flight settings dialog: Simulation, Conditions, Wind and Sound pages. Most changes act at once (the
// simulation parameters and sound switch in the user settings, the music player, the conditions); OK commits the
// rest into the simulator settings and writes the settings files, Cancel (or the close button) puts back the
// simulator settings copied when the window opened. Made once by the simulator GUI, which owns it through the
// screen; render thread only.
class qzwindowgeneralsettings : public qzguiwindow
{
public:
    // The pages in the order their tabs stand.
    enum page : int32_t
    {
        kSimulationPage = 0,
        kConditionsPage = 1,
        kWindPage = 2,
        kSoundPage = 3,
    };

    // settings: the user settings (simulation parameters, sound); not owned, may be null (then those rows neither
    // read nor store anything).
    explicit qzwindowgeneralsettings(module_config* settings);
    ~qzwindowgeneralsettings() override;

    // Takes the backup of the current simulator settings and fills every widget from it, then opens.
    void Open() override;
    // Nothing for a negative index or a disabled tab; else that page becomes current and the window opens.
    void OpenAtTab(int32_t index);
    void FillFromSettings(const qzsettings_simulator& settings);
    // The change handler (event 36): acts on the widget that changed; nothing while the widgets are being filled.
    void OnChildEvent(qzguiobject* sender) override;
    void OnOK() override;
    void OnCancel() override;
    // The wind preview's timer (event 37).
    void OnPeriodic() override;

    // The haze and clouds of the sliders as the current conditions (posted; the backup takes them too).
    void ApplyClouds();
    // The wind of the sliders posted to the simulation; reset: the wind preset list back to "(select preset)".
    void PostWind(bool reset);
    // The green arrow from the wind that blows at pilot 1's viewer.
    void UpdateWindPreview();
    // A press on the compass rose at a pointer offset from its centre (pixels, y down): direction and speed.
    void PressRose(double dx, double dy);
    // The arrow size for a speed on a rose of that width: floor(sqrt(speed / maximum) * width), 0 for no wind.
    static int32_t ArrowSize(double speed, int32_t roseWidth);

    // The names of the selected songs, in list order; positions beyond the song list are skipped.
    void CollectSelectedTracks(qzlist<qzstring>& tracks) const;
    // The value field only shows the slider's value: no pointer, no editing.
    static void SetValueBoxDisplayOnly(qzguivaluebox<double>* box);

    int32_t GetPageIndex(page which) const { return m_PageIndex[which]; }

    bool IsFilling() const { return m_Filling; }

    bool IsPlaylistDirty() const { return m_PlaylistDirty; }

    const qzsettings_simulator& GetBackup() const { return m_Backup; }

    qzguitabframe* GetTabFrame() const { return m_Tabs; }

    qzguiokcancelframe* GetOkCancelFrame() const { return m_Buttons; }

    qzguiframe* GetPage(page which) const { return m_Pages[which]; }

    qzguislider<double>* GetSpeedSlider() const { return m_Speed; }

    qzguislider<double>* GetCrashDelaySlider() const { return m_CrashDelay; }

    qzguislider<double>* GetReliabilitySlider() const { return m_Reliability; }

    qzguislider<double>* GetRopeSlider() const { return m_Rope; }

    qzguislider<double>* GetDragSpeedSlider() const { return m_DragSpeed; }

    qzguivaluebox<double>* GetValueBox(int32_t row) const { return m_ValueBoxes[row]; }

    qzguicheckbox* GetSoundCheck() const { return m_SoundOn; }

    qzguislider<float>* GetSoundVolumeSlider() const { return m_SoundVolume; }

    qzguislider<float>* GetExtrasVolumeSlider() const { return m_ExtrasVolume; }

    qzguislider<float>* GetVarioVolumeSlider() const { return m_VarioVolume; }

    qzguislider<float>* GetMusicVolumeSlider() const { return m_MusicVolume; }

    qzguicheckbox* GetRestartMusicCheck() const { return m_RestartMusic; }

    qzguiselectorlist* GetTrackList() const { return m_Tracks; }

    qzguiradiogroup* GetPlayModeGroup() const { return m_PlayMode; }

    static constexpr int32_t kSimulationRows = 5;
    static constexpr double kMaximumWindSpeed = 30.0; // m/s, the speed slider's end and the rose's rim

    qzguislider<double>* GetTimeSlider() const { return m_Time; }

    qzguilistbox* GetWeatherPresets() const { return m_WeatherPresets; }

    qzguislider<double>* GetHazeSlider() const { return m_Haze; }

    // 0 cumulus altitude, 1 cumulus density, 2 cirrus altitude, 3 cirrus density.
    qzguislider<double>* GetCloudSlider(int32_t index) const { return m_Clouds[index]; }

    qzguivaluebox<double>* GetCloudBox(int32_t index) const { return m_CloudBoxes[index]; }

    qzguibutton* GetRefreshButton() const { return m_Refresh; }

    qzguicheckbox* GetWindfieldCheck() const { return m_ShowWindfield; }

    qzguilistbox* GetWindPresets() const { return m_WindPresets; }

    // 0 speed, 1 direction, 2 variation, 3 turbulence, 4 thermals.
    qzguislider<double>* GetWindSlider(int32_t index) const { return m_Wind[index]; }

    qzguivaluebox<double>* GetWindBox(int32_t index) const { return m_WindBoxes[index]; }

    qzguibutton* GetDefaultWindButton() const { return m_DefaultWind; }

    qzguipicture* GetRose() const { return m_Rose; }

    qzguipicture* GetPreviewArrow() const { return m_PreviewArrow; }

    qzguipicture* GetAverageArrow() const { return m_AverageArrow; }

private:
    void BuildSimulationPage();
    void BuildSoundPage();
    void BuildConditionsPage();
    void BuildWindPage();
    void FillConditions(const qzsettings_simulator& settings);
    // The change handler's part for the two pages: true when sender was one of their widgets.
    bool OnConditionsChange(qzguiobject* sender, qzsettings_simulator& working, bool& assignBack);
    // OK's part: clouds when changed, the wind, then time, haze and the wind-field switch into next.
    void CommitConditions(qzsettings_simulator& next);
    void SizeAverageArrow();
    int32_t RoseWidth() const;
    // Under the test switch: the window's and the Cancel button's rectangles, y from the top, and the blue arrow's
    // angle, when they changed.
    void LogLayout();
    void FillTrackList(const qzsettings_simulator& settings);
    void FillSimulationRows();
    // The selected tracks to the music player's playlist; the dirty flag cleared.
    void HandOverPlaylist();
    int32_t SelectedPlayMode() const;
    void StoreSimulationRow(const qzguiobject* slider);

    module_config* m_Settings = nullptr; // not owned
    qzsettings_simulator m_Backup;
    bool m_Filling = false;
    bool m_PlaylistDirty = true;
    bool m_PressingRose = false;             // while a rose press sets the wind sliders
    qzguiokcancelframe* m_Buttons = nullptr; // widgets: children of the window's tree
    qzguitabframe* m_Tabs = nullptr;
    qzguiframe* m_Pages[4] = {};
    int32_t m_PageIndex[4] = {0, 1, 2, 3};
    qzguislider<double>* m_Speed = nullptr;
    qzguislider<double>* m_CrashDelay = nullptr;
    qzguislider<double>* m_Reliability = nullptr;
    qzguislider<double>* m_Rope = nullptr;
    qzguislider<double>* m_DragSpeed = nullptr;
    qzguivaluebox<double>* m_ValueBoxes[kSimulationRows] = {};
    qzguicheckbox* m_SoundOn = nullptr;
    qzguislider<float>* m_SoundVolume = nullptr;
    qzguislider<float>* m_ExtrasVolume = nullptr;
    qzguislider<float>* m_VarioVolume = nullptr;
    qzguislider<float>* m_MusicVolume = nullptr;
    qzguicheckbox* m_RestartMusic = nullptr;
    qzguiselectorlist* m_Tracks = nullptr;
    qzguiradiogroup* m_PlayMode = nullptr; // an attached child object
    qzguislider<double>* m_Time = nullptr;
    qzguilistbox* m_WeatherPresets = nullptr;
    qzguislider<double>* m_Haze = nullptr;
    qzguislider<double>* m_Clouds[4] = {};
    qzguivaluebox<double>* m_CloudBoxes[4] = {};
    qzguibutton* m_Refresh = nullptr;
    qzguicheckbox* m_ShowWindfield = nullptr;
    qzguilistbox* m_WindPresets = nullptr;
    qzguislider<double>* m_Wind[5] = {};
    qzguivaluebox<double>* m_WindBoxes[5] = {};
    qzguibutton* m_DefaultWind = nullptr;
    qzguipicture* m_Rose = nullptr;         // the rose's children: the green arrow, then the blue one on top
    qzguipicture* m_PreviewArrow = nullptr; // green
    qzguipicture* m_AverageArrow = nullptr; // blue
    int32_t m_LoggedLayout[9] = {};         // the rectangles and the blue arrow's angle (degrees) last logged
};

// The simulator GUI's factory: the one window, not yet on the screen.
qzguiwindow* qzwindowgeneralsettings_Create(bool first, bool second, module_config* settings);
// Opens the simulator GUI's window at a page (the menu, quick launch and key-command openers); nothing before the
// GUI is built.
void qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::page which);
