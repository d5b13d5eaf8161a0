#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector4f.h"
#include "core/strings/qzstring.h"
#include "extras/qz_extras_typename.h"
#include "gui/base/qzguiwindow.h"

#include <cstdint>

class qz_scenery_contest;

class qz_extras_scorepanel;
class qzguibutton;
class qzguicheckbox;
class qzguilistbox;
class qzguipulldownselector;
class qzguitext;
class qzsim_followedmodel;
class qzsimplayer;
class qzsoundinstance;
template <class T> class qzguislider;

// The window of every contest and flight school: Help and Start buttons, a contest selector with the Show Helpers
// box, the trainer-assist sliders, the hover-height slider and the score panel; and the state all of them share
// (the one active window, the contest timers and sounds, the hover height, the pilots' reference positions). The
// windows are made once when the simulator GUI exists and only shown and hidden; the GUI root owns them. Render
// thread only, inside the simulator's frame step, which never overlaps the compute step.
class qz_extras_base : public qzguiwindow, public qz_extras_typename
{
public:
    using slider = qzguislider<double>;

    // The windows the framework makes, in the order it makes them.
    enum class window_kind : int32_t
    {
        torque_trainer,
        hover_trainer,
        spot_landing,
        autorotation,
        pylon_race,
        air_race,
        limbo,
        balloon_pop,
        count
    };
    using window_factory = qz_extras_base* (*)();

    // The Extras menu's contest entries, in menu order.
    enum class menu_entry : int32_t
    {
        torque_trainer,
        hover_trainer,
        spot_landing,
        autorotation,
        air_race,
        pylon_race,
        limbo,
        balloon_pop,
        dynamic_soaring,
        count
    };

    // The contest sounds, in the order they load (the fail sound twice).
    enum sound : int32_t
    {
        kSoundReady,
        kSoundTimingStarted,
        kSoundSuccess,
        kSoundPenalty,
        kSoundWarning,
        kSoundFail,
        kSoundLast10Sec,
        kSoundApplause,
        kSoundFailAgain,
        kSoundRespawn,
        kSoundReadyForTurn,
        kSoundFinished,
        kSoundCount
    };

    static constexpr int32_t kPilots = 2; // pilots the framework steps
    static constexpr double kMessageSeconds = 6.0;
    static constexpr double kFullTrainerSeconds = 3.0;
    static const qzvector4f kWhite, kGreen, kRed, kYellow;

    // Everything the windows share; one for the program.
    struct shared_state
    {
        qz_extras_base* active = nullptr;
        qz_extras_base* windows[int32_t(window_kind::count)] = {};
        qzsoundinstance* sounds[kSoundCount] = {};
        double volume = 0.0;            // the contest sounds' volume, copied each frame
        double contest_countdown = 0.0; // s
        int32_t countdown_running = 0;
        double full_trainer_countdown = 0.0; // s
        int32_t full_trainer = 0;
        double contest_clock = 0.0; // s
        int32_t contest_running = 0;
        double penalty_timer[kPilots] = {}; // s
        int32_t penalty_active[kPilots] = {};
        double hover_height = 0.5; // 0..2
        qzvector3d reference_position[kPilots];
        int32_t align_to_viewer = 0; // torque trainer
        bool slow_speed_latch = false;
    };

    qz_extras_base();
    ~qz_extras_base() override;

    // The GUI operations the windows replace; overrides call these first.
    void Open() override;
    void Close() override;
    void OnChildEvent(qzguiobject* sender) override;

    // The operations the contests and trainers answer.
    virtual void Update(int32_t /*pilot*/, double /*dt*/) {}

    virtual void ResetDisplays(int32_t pilot); // failure shown, then waiting

    virtual void Start() {}

    virtual void ShowScore() {}

    virtual void Reposition(int32_t& /*resetCounter*/) { Restart(); }

    virtual void OnTrainerHook() {}

    // The Extras menu entry: opens the window; a contest that needs more (a course, an aircraft) checks it first.
    virtual void OnMenu() { Open(); }

    // The help window's topic of this window; empty: the Help button shows nothing.
    virtual qzstring GetHelpTopic() const { return qzstring(); }

    void Restart() { Start(); }

    // Each contest and trainer registers its maker; kinds without one make no window.
    static void SetWindowFactory(window_kind kind, window_factory factory);
    // Makes every window that has a maker, adds it hidden to the GUI root and loads the contest sounds.
    static void CreateWindows();
    // Shutdown: sounds released, every reference cleared; the windows themselves go with the GUI root.
    static void ReleaseSounds();
    static void ForgetWindows();

    // The Extras menu's entries, added to the current menu bar's last menu; each opens its window (one without a
    // window logs that once) or, for dynamic soaring, puts pilot 1 at the scenery's dynamic-soaring start.
    static void BuildContestsMenu();
    static qzguipulldownselector* GetMenuEntry(menu_entry which);
    static void ForgetMenuEntries();
    // Each entry enabled, or disabled with a note, by pilot 1's model and the scenery's contest objects; all
    // disabled without a model.
    static void UpdateAvailability();
    // A model change: trainers that no longer suit the model close, and so does any contest.
    static void CloseUnsuitableWindows();
    // The Escape key: the active window closes; false when none was.
    static bool EscapeActiveWindow();

    // The frame step: contest volume, then (with a window active) the timers, each pilot's autopilot state and
    // the active window's Update.
    static void UpdateAll(double dt);
    // Models to the start side by side at heading (degrees, 0 north), autopilots reset, viewers placed; viewer z
    // below -9999 means "on the ground under it". Plays the ready sound.
    static void StepContest(const qzvector3d& start, double heading, qzvector3d& viewer, int32_t viewerIndex);
    // Crashed models back to the start.
    static void RepositionModel(const qzvector3d& start, double heading);

    static void StoreAssistSettings(qz_extras_base* window, int32_t pilot);
    static void StartFullTrainer();
    static void UpdateFullTrainer(qz_extras_base* window, int32_t pilot);
    static void ShowCountdownText(qz_extras_base* window, int32_t pilot);
    static void SetPilotWaiting(int32_t pilot);
    static void SetPilotTraining(int32_t pilot);
    static void ShowTimeRemaining(qz_extras_base* window);
    static qzstring ShowTime(double value); // " 12.3"
    static void ThrottleHold(int32_t pilot, bool on, double speedFactor);

    // A sound of "sound/"; a missing file leaves the handle null.
    static void LoadSound(qzsoundinstance*& handle, const char* fileName);
    // Plays once at the contest volume; nothing for a null handle or without a sound system.
    static void PlaySound(int32_t which);
    // To the console for 6 s (pilot: who it is for while two fly).
    static void ShowMessage(const qzstring& text, const qzvector4f& colour, int32_t pilot);

    static shared_state& GetShared();

    // The pilot's model in the scene; null without the pilot or a model.
    static qzsim_followedmodel* GetPilotModel(const qzsimplayer* player);
    static qzsim_followedmodel* GetPilotModel(int32_t pilot);
    // A number in a printf format of one double, as a text for the score lines.
    static qzstring FormatNumber(const char* format, double value);
    // Opens or closes a part of the window; nothing for null.
    static void ShowItem(qzguiitem* item, bool shown);
    // Where the pilot looks from: the active view's last camera, else the one the pilot would build now.
    static void GetPilotEye(const qzsimplayer& player, qzvector3d& position, qzvector3d& forward);

    // The framework's texts that the contests show too.
    enum class base_text : int32_t
    {
        press_start,
        winner_is,
        winner,
        two_players,
        player,
    };
    static const qzstring& GetBaseText(base_text which);

    static qz_extras_base* GetActive() { return GetShared().active; }

    static qz_extras_base* GetWindow(window_kind kind);

    // Line 1 of the pilot's block (pilot index 0 or 1).
    void SetStatusLine(int32_t pilot, const qzstring& text, const qzvector4f& colour);

    qz_extras_scorepanel* GetScorePanel() const { return m_ScorePanel; }

    qzguibutton* GetStartButton() const { return m_StartButton; }

    qzguibutton* GetHelpButton() const { return m_HelpButton; }

    qzguilistbox* GetContestList() const { return m_ContestList; }

    qzguiframe* GetContestRow() const { return m_ContestRow; }

    qzguicheckbox* GetShowHelpers() const { return m_ShowHelpers; }

    qzguiitem* GetShowHelpersRow() const { return m_ShowHelpersRow; } // the label and the check box

    qzguiframe* GetAssistGroup() const { return m_AssistGroup; }

    qzguiframe* GetAssistTable() const { return m_AssistTable; }

    // The label and slider of an assist channel (one with a display text); all start hidden.
    void ShowAssistChannel(int32_t channel, bool shown);
    slider* GetAssistSlider(int32_t channel) const;
    qzguitext* GetAssistLabel(int32_t channel) const;

    slider* GetHoverSlider() const { return m_HoverSlider; }

protected:
    // The flight schools' window: no contest row and no header, only each pilot's status line.
    void ShowStatusLinesOnly();
    // The flight schools' start for each active pilot: the assist levels taken from the sliders, the pilot in
    // training and the trainer in full control for its first seconds.
    void BeginTraining();
    // The window's title, a blank and the name of pilot 1's model (the title alone without one).
    void SetTitleWithModel(const qzstring& title);
    // A contest's title: its name, a blank, then the two-players text while two fly, else pilot 1's model's name.
    void SetContestTitle(const qzstring& name);
    // The score panel of a round: a block for each of the pilots, the first header and pilot lines shown.
    void ShowScoreLines(int32_t pilots, int32_t headerLines, int32_t pilotLines);
    // The end of a scored round: with two pilots the higher total wins (a tie goes to pilot 1, both at nothing name
    // no winner); the result, pilot 1's total alone, is the contest's new best when it beats it.
    void AnnounceResult(qz_scenery_contest& contest, int32_t pilots);
    // The flight schools' menu opening: nothing without pilot 1's model or while shown; else the hover height back
    // to 0.5, the base open, the title and the transmitter window, which the trainer's sticks show in.
    void OpenFlightSchool(const qzstring& title);

private:
    void Build();
    void FitAssistTable();
    // The natural width (pixels) at which the title shows whole before the title bar's buttons; 0 without a title
    // or before it was laid out.
    int GetTitleWidth() const;

    qzguibutton* m_StartButton = nullptr; // all GUI children of the window
    qzguibutton* m_HelpButton = nullptr;
    qzguiframe* m_ContestRow = nullptr;
    qzguilistbox* m_ContestList = nullptr;
    qzguicheckbox* m_ShowHelpers = nullptr;
    qzguiitem* m_ShowHelpersRow = nullptr; // child of the contest row
    qzguiframe* m_AssistGroup = nullptr;
    qzguiframe* m_AssistTable = nullptr;
    slider* m_AssistSliders[16] = {}; // null for channels without a display text
    qzguitext* m_AssistLabels[16] = {};
    slider* m_HoverSlider = nullptr;
    qz_extras_scorepanel* m_ScorePanel = nullptr;
};
