#pragma once
#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class qzguibutton;
class qzguicheckbox;
class qzguiloaddialog;
class qzguiokcancelframe;
class qzguirecordicon;
class qzguisavedialog;
class qzguitab;
class qzguitabframe;
class qzguitext;
class qzguitimer;
class qzsimplayer;
class qzwindowrecordinghost;
struct qzsim_recordingstatus;
template <class T> class qzguislider;

// What the recording centre's buttons and slider post: the simulator GUI's recording actions, each a command
// whose argument is the first pilot (the seek also carries the fraction). Tests may replace them.
struct qzwindowrecording_actions
{
    void (*record_start)(void* pilot) = nullptr;
    void (*record_stop)(void* pilot) = nullptr;
    void (*record_reset)(void* pilot) = nullptr;
    void (*playback_start)(void* pilot) = nullptr;
    void (*playback_stop)(void* pilot) = nullptr;
    void (*playback_pause)(void* pilot) = nullptr;
    void (*playback_resume)(void* pilot) = nullptr;
    void (*set_playback_fraction)(void* pilot, double fraction) = nullptr;
};

// The recording centre: the first pilot records a flight, plays it back, pauses, moves through it with the time
// slider, and loads, saves and deletes recordings. It never drives the recorder itself: its buttons post the
// simulator GUI's recording actions, which call the pilot's recorder and set the window's state; the recorder
// reports back through UpdateStatus. Every state change raises 37 (the menus refresh). Made once with the
// simulator GUI and kept until it goes; render thread only.
class qzwindowrecording : public qzguiwindow
{
public:
    static constexpr int32_t kStopped = 1;
    static constexpr int32_t kRecording = 2;
    static constexpr int32_t kPlaying = 4;
    static constexpr int32_t kPlaybackPaused = 5;

    using timeslider = qzguislider<double>;
    using clock = std::time_t (*)();

    qzwindowrecording();
    ~qzwindowrecording() override;

    // The simulator GUI's hooks: the one window, made with the recorder's host over it; its state; whether it holds
    // a recording to play.
    static qzguiwindow* Create();
    static void SetStateOf(qzguiwindow* window, int32_t state);
    static bool HasRecording(qzguiwindow* window);
    // The Recording menu's "Load recorded Flight": the simulator GUI's window lists the recordings in its load
    // dialog and opens it; nothing without the window.
    static void ShowLoadDialog(qzsimplayer* pilot);

    // Sets the buttons, texts and slider by the state's row, then raises 37; nothing when already in it.
    void SetState(int32_t state);
    // The recorder's report: length and position texts, the slider, the flags, then the state it implies.
    void UpdateStatus(const qzsim_recordingstatus& status);
    // Shown from now on: mouse moves anywhere bring a faded window back; the playback options apply.
    void Open() override;
    void Close() override;
    // Cancel and the close button: the recording stops and is discarded.
    void OnCancel() override;
    void OnChildEvent(qzguiobject* sender) override;

    // Fills the load dialog: recordings of the loaded scenery, then the others, disabled, with the hint.
    void RefreshList();
    // Fills the save dialog with the recordings of the loaded scenery and the first pilot's model.
    void RefreshSaveList();
    // Posts the save of the recorder's flight as the proposed name with the save dialog's description.
    void SaveRecording();
    // Posts function(pilot, first, second) with copies of both texts; false when the queue is full.
    static bool PostFileCommand(void (*function)(qzsimplayer*, const qzstring&, const qzstring&), qzsimplayer* pilot,
                                const qzstring& first, const qzstring& second);

    // "rec_<configuration>_<scenery>_<%Y%m%d_%H%M%S>", the settings' names made one plain file name.
    static qzstring MakeProposedName(const qzstring& configuration, const qzstring& scenery, const std::tm& when);
    // A settings text as part of a file name: separators, control characters, ':' and ".." become '_'.
    static qzstring MakeNamePart(const qzstring& text);

    // The actions posted from now on; null restores the simulator GUI's.
    static void SetActions(const qzwindowrecording_actions* actions);
    static const qzwindowrecording_actions& GetActions();

    // The clock of the proposed name (tests fix it); null takes std::time.
    void SetClock(clock now) { m_Clock = now; }

    int32_t GetState() const { return m_State; }

    bool IsRecordingAvailable() const { return m_Available; }

    bool IsRecordingUnsaved() const { return m_Unsaved; }

    const qzstring& GetProposedName() const { return m_ProposedName; }

    qzguiloaddialog* GetLoadDialog() const { return m_LoadDialog; }

    qzguisavedialog* GetSaveDialog() const { return m_SaveDialog; }

    qzguitext* GetInfoLine() const { return m_InfoLine; }

    qzguitext* GetStatusText() const { return m_StatusText; }

    qzguitext* GetPositionText() const { return m_PositionText; }

    qzguitext* GetLengthText() const { return m_LengthText; }

    qzguitabframe* GetTransport() const { return m_Transport; }

    // 0 Rec, 1 Play, 2 Pause, 3 Stop.
    qzguitab* GetTransportTab(int index) const { return m_Tabs[index]; }

    qzguirecordicon* GetTransportIcon(int index) const { return m_Icons[index]; }

    timeslider* GetTimeSlider() const { return m_Slider; }

    qzguibutton* GetSaveButton() const;

    qzguibutton* GetLoadButton() const { return m_LoadButton; }

    qzguiokcancelframe* GetButtonRow() const { return m_Buttons; }

    qzguicheckbox* GetLookAtBox() const { return m_LookAt; }

    qzguicheckbox* GetHideBox() const { return m_Hide; }

    qzguitimer* GetFadeTimer() const { return m_FadeTimer; }

    qzguitimer* GetBlinkTimer() const { return m_BlinkTimer; }

    // Whether a transport tab shows its pressed look.
    bool IsPressed(int index) const;

private:
    void BuildLayout();
    qzguitab* MakeTab(int index, const qzstring& text);
    // The table's row of the current state.
    void ApplyState(bool entering);
    void SetTab(int index, bool enabled, bool pressed);
    void SetTimeValue(double fraction);
    void ApplyViewOptions();
    void OnTransport(int index);
    // Post one action with the first pilot; nothing without a pilot or room in the queue.
    static void PostAction(void (*action)(void*));
    static void PostSeek(double fraction);
    // Under the test switch: the window's and its content's rectangles when they changed.
    void LogLayout();

    int32_t m_State = 0;
    bool m_Available = false; // the recorder holds a recording longer than 0.01 s
    bool m_Unsaved = false;   // made here and neither saved nor replaced by a loaded one
    qzstring m_ProposedName;
    clock m_Clock = nullptr;
    qzguiloaddialog* m_LoadDialog = nullptr; // owned by the GUI root
    qzguisavedialog* m_SaveDialog = nullptr; // owned by the GUI root
    qzguitext* m_InfoLine = nullptr;         // the rest are children of the window
    qzguitext* m_StatusText = nullptr;
    qzguitext* m_PositionText = nullptr;
    qzguitext* m_LengthText = nullptr;
    qzguitabframe* m_Transport = nullptr;
    qzguitab* m_Tabs[4] = {};
    qzguirecordicon* m_Icons[4] = {};
    timeslider* m_Slider = nullptr;
    qzguiokcancelframe* m_Buttons = nullptr;
    qzguibutton* m_LoadButton = nullptr;
    qzguicheckbox* m_LookAt = nullptr;
    qzguicheckbox* m_Hide = nullptr;
    qzguitimer* m_FadeTimer = nullptr;             // the window's
    qzguitimer* m_BlinkTimer = nullptr;            // the status text's
    std::string m_LoggedLayout;                    // the last layout line; empty while none is logged
    std::unique_ptr<qzwindowrecordinghost> m_Host; // installed while the window lives, when Create made it
};
