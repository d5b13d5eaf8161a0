#pragma once
#include "core/qzlist.h"
#include "core/qzstring.h"
#include "gui/qzguiwindow.h"
#include "sim/settings/qzsettings_simulator.h"

#include <cstdint>

class module_config;
class qzguicheckbox;
class qzguiframe;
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

private:
    void BuildSimulationPage();
    void BuildSoundPage();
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
};

// The simulator GUI's factory: the one window, not yet on the screen.
qzguiwindow* qzwindowgeneralsettings_Create(bool first, bool second, module_config* settings);
// Opens the simulator GUI's window at a page (the menu, quick launch and key-command openers); nothing before the
// GUI is built.
void qzwindowgeneralsettings_OpenPage(qzwindowgeneralsettings::page which);
