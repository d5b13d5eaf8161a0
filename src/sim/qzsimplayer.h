#pragma once
#include "core/memory/qzfunction.h"
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "sim/settings/config_player.h"
#include "sim/views/qzview_around.h"
#include "sim/views/qzview_fixed.h"
#include "sim/views/qzview_follow.h"
#include "sim/views/qzview_follow_fixed.h"
#include "sim/views/qzview_free.h"
#include "sim/views/qzview_hud.h"
#include "sim/views/qzview_no_model.h"
#include "sim/views/qzviewcontroller.h"

#include <cstdint>
#include <memory>

class rcsim_vrholder;
class module_config;
class qzcollision;
class qzcontroller_rc;
class qzscenery;
class qzmessagepump;
class qzscenemodel;
class qzscenemodel_recording;
class qzsim_followedmodel;
class qzsim_visualaids;
class qzview_master;
class qzview_master_around_model;
class qzview_model;
class start_position;
struct qzmatrix3d;

// One person flying: the aircraft slot, the camera views with the lists the view keys cycle through, the
// viewer position on the ground, the controller and the per-pilot record. Two exist (slot 0 the user, slot 1
// the second pilot), made at simulator start. Render thread only.
class qzsimplayer
{
public:
    using view_list = qzlist<qzview*, 8>;

    qzsimplayer(int32_t slot, module_config* config); // config: not owned, may be null
    ~qzsimplayer();
    qzsimplayer(const qzsimplayer&) = delete;
    qzsimplayer& operator=(const qzsimplayer&) = delete;

    // Rebuilds the views for a newly loaded aircraft; the master views are made the first time only.
    void CreateModelViews(qzcollision* collision);
    void SelectView(qzview* view);

    void SelectFixedView() { SelectView(&m_ViewFixed); }

    void SelectFollowView() { SelectView(&m_ViewFollow); }

    void SelectAroundView() { SelectView(&m_ViewAround); }

    // The cockpit key: when the current cockpit view is active, on to the next of that list (wrapping); then
    // the current cockpit view becomes active.
    void SelectNextListView();

    // locked: the viewer stays at point (a photo sphere); else the viewer moves there and follows the model.
    void SetFixedViewerPosition(const qzvector3d& point, bool locked);
    // Any index lands on a photo sphere of the scenery (0 with fewer than two).
    void SelectViewerPosition(int32_t index);
    // Where the pilot stands: the photo sphere, else the current (or first) start position's viewer point.
    qzvector3d GetViewerPosition() const;
    // Puts the fixed viewer back at viewer (or on the current photo sphere) and takes up the active view again.
    qzvector3d ResetViewerPosition(const qzvector3d& viewer);
    // Key commands: the standing viewer steps 0.25 m sideways or back and forth; other views step or dolly.
    void MoveViewerSideways(double dx, double dy);
    void MoveViewerForward(double d);
    // Stands the viewer at the start position nearest to where the aircraft will be in 2 s.
    void MoveViewerToModel();
    // Brings the aircraft to the camera: 4 reaches ahead along its horizontal look, at its height and heading
    // along it; flying at 1.3 x its minimum speed when the camera is at least 2 reaches off the ground (or water)
    // there, else set down on the ground at rest. Launch aids are the caller's.
    void MoveModelToViewer();
    // The fixed viewer stands where the active camera is (lock cleared) and becomes active; when it already is
    // active and no reset moved it, the next press only arms the move.
    void FixedViewerHere();
    // The master view comes above and behind the aircraft when it is not active, then becomes active.
    void MasterViewAtAircraft();

    // Set by a reset: the fixed-viewer-here command moves the viewer even while the fixed view is active.
    bool IsFixedViewReposition() const { return m_FixedViewReposition; }

    void SetFixedViewReposition(bool reposition) { m_FixedViewReposition = reposition; }

    // Called with the start position MoveViewerToModel chose, to place the launch helpers there; the
    // placement code installs it.
    void SetStartPositionHook(qzfunction<void(const start_position&)> hook) { m_StartPositionHook = std::move(hook); }

    // Feeds the views from the followed model and updates the active one; dt: the frame's physics time (s).
    void UpdateViews(double dt, double aspect);
    // The active view's camera with its tag; VR eyes are not built here.
    qzcamera BuildCamera() const;
    // The camera of a headset's eye (0 the desktop mirror, 1 left, 2 right) while a VR system runs: the head tracks
    // from the fixed view's levelled look, or from any other view's camera; without VR the camera above. photo:
    // the pilot stands in a photo sphere (fixed view).
    qzcamera BuildCamera(rcsim_vrholder* vr, int32_t eye, bool photo) const;

    // The aids drawn for this pilot (not owned; null: none). The trail and guideline follow the aircraft each
    // frame; one grid at a time stands where it was put.
    void SetVisualAids(qzsim_visualaids* aids) { m_VisualAids = aids; }

    bool HasVisualAids() const { return m_VisualAids != nullptr; }

    void SetFlightPathOption(bool shown) { m_FlightPathOption = shown; }

    bool GetFlightPathOption() const { return m_FlightPathOption; }

    // The trail starts afresh from the aircraft's next position; the cleared mark stays for the menus.
    void ClearFlightPath();

    bool IsTrailCleared() const { return m_TrailCleared; }

    // frameTime in s, the frame the trail samples over.
    void UpdateVisualAids(double frameTime);
    // Builds or removes the guideline under the aircraft.
    void ShowGuideline(bool shown);
    void ShowVirtualGrid(const qzvector3d& point);
    void ShowF3AGrid(const qzvector3d& point, double angle);
    void HideVirtualGrid();
    void HideF3AGrid();

    bool HasVirtualGrid() const { return m_VirtualGrid; }

    bool HasF3AGrid() const { return m_F3AGrid; }

    // Chooses the aircraft's start position among the scenery's: mode 0 an ordinary start, else one of these mode
    // bits; the walk begins at the current position (keep) or step positions past it and steps by step (0: that
    // one only). False with the walk's first position current and a warning when none suits; false with nothing
    // changed without scenery, start positions or aircraft. Positions with non-finite values are never taken.
    bool SelectStartPosition(int32_t mode, int32_t step, bool keep);
    // Puts the aircraft at a pose (rotation columns forward, side and up; translation the position, kept inside
    // the world) with these velocities, resetting its model; an airborne aircraft's speed is held between its
    // minimum and maximum. Without aircraft only the fixed view is selected.
    void PlaceModel(const qzmatrix4d& pose, const qzvector3d& velocity, const qzvector3d& angularVelocity,
                    bool keepCubeMap);
    // The aircraft where a mouse drag takes it: in the launcher's hand while it waits there (the launcher turns
    // with it), on the ground where it touches (lowered by heightOffset, m), else let go at its release speed.
    void PlaceHeldModel(const qzvector3d& position, const qzmatrix3d& rotation, double heightOffset);
    // Back to a start position (null: (10, 0, 0), heading east): moved forward clear of the other pilot, set down
    // on the ground, and put on the winch or in the launcher's hand where the position and the aircraft say so.
    void ResetPosition(const start_position* start);
    // ResetPosition at the current (else the first) start position, then the viewer stands at viewer.
    void ResetToStartPosition(const qzvector3d& viewer);
    // A hand-launched or winched model without gear is let go: aids off, thrown 2 m up at its launch speed.
    void RemoveLaunchAids();
    // Lifts the aircraft by height (m) and sends it off at 1.3 × its minimum speed along its nose.
    void RaiseModel(double height);
    // The pilot's reset (qzsimplayer_launch.cpp). With useAids a prepared launch starts instead when there is one
    // (the winch, the launcher's throw); else the aircraft goes back to a start position, step positions on
    // (0: the current one), with the viewer moved there too when moveViewer is set.
    void ResetModel(bool moveViewer, int32_t step, bool useAids);
    // Places the start position's winch (and pulley) and hooks the aircraft on; false when it has none or the
    // aircraft cannot take it.
    bool SetupWinch(const start_position& start);
    void AttachWinch();
    void StartWinch();
    // Puts the aircraft into the launcher's hand; nothing for an aircraft without a launch hook.
    void AttachHandLauncher();
    void StartHandLaunch();
    // The launcher takes the rotation where it stands; position becomes where the aircraft's hook sits in its
    // hand. False, with position unchanged, without launcher.
    bool HoldInLauncherHand(const qzmatrix3d& rotation, qzvector3d& position);
    // Posts the winch message for the next command run: "Winch started!" when started, else how to start it.
    void PostWinchMessage(bool started);
    // The posted command: context the pilot, value nonzero when the winch started.
    static void ShowWinchMessage(void* context, double value);

    const start_position* GetStartPosition() const { return m_StartPosition; }

    bool IsAircraftLoaded() const { return m_AircraftLoaded; }

    void SetAircraftLoaded(bool loaded) { m_AircraftLoaded = loaded; }

    void SetCubeMapCountdown(int32_t frames) { m_CubeMapCountdown = frames; }

    double GetCrashTimer() const { return m_CrashTimer; }

    void SetCrashTimer(double seconds) { m_CrashTimer = seconds; }

    int32_t GetFollowedParticipant() const { return m_FollowedParticipant; }

    void SetFollowedParticipant(int32_t index) { m_FollowedParticipant = index; }

    // Where a followed multiplayer participant's model is: the session code's source answers by the
    // participant's index; false (it left, or has no model) puts the views back on the own aircraft.
    struct participant_pose
    {
        qzvector3d position;
        qzvector3d velocity;
        qzquaterniond orientation;
        double reach = 0.0; // m
    };

    using participant_source = bool (*)(int32_t index, participant_pose& pose);

    static void SetParticipantSource(participant_source source) { s_ParticipantSource = source; }

    // The pilot's slot in a multiplayer session (its network link); -1 while not in one. With a source installed
    // (the session code's: its client object's own player id) the source answers, else the plain field.
    using network_slot_source = int32_t (*)(int32_t pilotSlot);

    static void SetNetworkSlotSource(network_slot_source source) { s_NetworkSlotSource = source; }

    int32_t GetNetworkSlot() const
    {
        return s_NetworkSlotSource != nullptr ? s_NetworkSlotSource(m_Slot) : m_NetworkSlot;
    }

    void SetNetworkSlot(int32_t slot) { m_NetworkSlot = slot; }

    void SetPlayingBack(bool playingBack) { m_PlayingBack = playingBack; }

    // Recording and playback. The recorder exists once an aircraft was loaded for this pilot.
    static constexpr int32_t kRecorderPlaying = 1;
    static constexpr int32_t kRecorderRecording = 2;
    static constexpr int32_t kRecorderStopped = 4;
    static constexpr double kJumpBackSeconds = 5.0;

    // For a newly loaded aircraft: the recorder made when missing, its snapshot ring refilled.
    void CreateRecorder();
    void DeleteRecorder();
    void StartRecording();
    // Ends a recording (the playback model loaded for the aircraft, hidden) or a playback; nothing without aircraft.
    void StopRecordingOrPlayback();
    void StartPlayback();
    // Playback paused goes on where it stands, and the simulation with it, as StartPlayback starts it: a paused
    // simulation would leave the playing model standing.
    void ResumePlayback();
    // The model the recording plays on; false, with the message window, when it cannot be loaded.
    bool LoadPlaybackModel(const qzstring& base, const qzstring& name, const qzstring& paintScheme, double scaling);
    // Loads the file and sets up a paused playback; the pilot's state is left as it was when the file or its model
    // cannot be loaded.
    void LoadRecording(const qzstring& path);
    // Once a frame unless paused: samples the recording from the frame's messages of the scene, or plays the
    // playback on; now and dt in s.
    void UpdateRecorder(double now, double dt, const qzmessagepump& frameMessages);
    // The frame step's snapshot of the aircraft for jumping back.
    void UpdateSnapshots(double now);
    void JumpBackInTime(double now);
    void SetPlaybackViewOptions(bool lookAtPlaybackModel, bool hideOwnModel);
    // The playback model is taken out of the scene (with the pilot's aircraft).
    void RemovePlaybackModel();

    // The own aircraft is not in a playing recording, so it is not heard meanwhile.
    bool IsAircraftSilent() const { return m_RecorderState == kRecorderPlaying; }

    qzscenemodel_recording* GetRecorder() const { return m_Recorder.get(); }

    // The size scaling the aircraft was loaded with, which a recording keeps.
    void SetAircraftSizeScaling(double scaling) { m_AircraftSizeScaling = scaling; }

    double GetAircraftSizeScaling() const { return m_AircraftSizeScaling; }

    int32_t GetRecorderState() const { return m_RecorderState; }

    int32_t GetPlaybackModelId() const { return m_PlaybackModelId; }

    double GetPlaybackPosition() const { return m_PlaybackPosition; }

    void SetPlaybackPosition(double seconds) { m_PlaybackPosition = seconds; }

    double GetPlaybackLength() const { return m_PlaybackLength; }

    void SetPlaybackLength(double seconds) { m_PlaybackLength = seconds; }

    bool IsPlaybackPaused() const { return m_PlaybackPaused; }

    void SetPlaybackPaused(bool paused) { m_PlaybackPaused = paused; }

    bool IsLookingAtPlaybackModel() const { return m_LookAtPlaybackModel; }

    bool IsOwnModelHidden() const { return m_HideOwnModel; }

    double GetJumpBackTarget() const { return m_JumpBackTarget; }

    double GetJumpBackRequestTime() const { return m_JumpBackRequestTime; }

    // Binds the aircraft's receiver to controller and remembers the controller's id.
    void SetController(qzcontroller_rc* controller);
    qzsim_followedmodel* GetAircraft() const; // null without one
    int32_t GetAircraftFlags() const;         // 0 without aircraft

    // A new aircraft, like a new controller, changes the pilot's control functions (the model functions window
    // refreshes).
    void SetAircraftId(int32_t id)
    {
        m_FunctionsChanged = m_FunctionsChanged || id != m_AircraftId;
        m_AircraftId = id;
    }

    // Whether the aircraft or the controller changed since the last call, which clears the flag.
    bool TakeFunctionsChanged()
    {
        const bool changed = m_FunctionsChanged;
        m_FunctionsChanged = false;
        return changed;
    }

    void SetStartPosition(const start_position* start) { m_StartPosition = start; }

    int32_t GetSlot() const { return m_Slot; }

    int32_t GetAircraftId() const { return m_AircraftId; }

    int32_t GetViewerPositionIndex() const { return m_ViewerPositionIndex; }

    // The horizontal way the pilot faces in a headset (unit; (0, 0, 1) when none could be worked out).
    const qzvector3d& GetVrLookDirection() const { return m_VrLookDirection; }

    void SetVrLookDirection(const qzvector3d& direction) { m_VrLookDirection = direction; }

    int32_t GetCubeMapCountdown() const { return m_CubeMapCountdown; }

    qzview* GetActiveView() const { return m_ActiveView; }

    const view_list& GetAllViews() const { return m_AllViews; }

    const view_list& GetListA() const { return m_ListA; }

    const view_list& GetListB() const { return m_ListB; }

    const view_list& GetListC() const { return m_ListC; }

    qzview_follow& GetFollowView() { return m_ViewFollow; }

    qzview_fixed& GetFixedView() { return m_ViewFixed; }

    // The fixed view's auto zoom and height dependence from config (their defaults without one), and the current
    // scenery's ground-from-above flag.
    void ApplyFixedViewOptions(module_config* config);

    qzview_follow_fixed& GetFollowFixedView() { return m_ViewFollowFixed; }

    qzview_master* GetMasterView() const { return m_Master.get(); }

    config_player& GetConfig() { return m_Config; }

    qzcontroller_rc* GetController() const { return m_Controller; }

private:
    // Ground under a point from the scenery's collision, never below its water; 0 without scenery.
    static double QueryGround(double x, double y, double z, bool fromAbove);
    qzscenemodel* FindSceneModel(int32_t id) const; // through the aircraft host; null without one
    void ShowAircraft(bool shown);
    void ResetViewerAtActiveView();
    void SendRecordingStatus();
    void StopPlaybackSounds(); // the playback model's sound objects
    // Tells the console, once for each start and model, that the scenery has no start of the aircraft's kind.
    void SayNoStartOfKind(qzsim_followedmodel& aircraft);

    int32_t m_Slot = 0;
    int32_t m_AircraftId = -1; // scene-model id; -1 without aircraft
    bool m_FunctionsChanged = false;
    int32_t m_CubeMapCountdown = 0;
    int32_t m_ViewerPositionIndex = 0;
    int32_t m_FollowedParticipant = -1; // multiplayer participant the views follow; -1: own aircraft
    int32_t m_NetworkSlot = -1;
    qzvector3d m_VrLookDirection{0.0, 1.0, 0.0};
    static inline network_slot_source s_NetworkSlotSource = nullptr;
    static inline participant_source s_ParticipantSource = nullptr;
    double m_CrashTimer = 0.0;  // s since the aircraft crashed
    bool m_PlayingBack = false; // a recording is playing
    std::unique_ptr<qzscenemodel_recording> m_Recorder;
    int32_t m_RecorderState = kRecorderStopped;
    double m_AircraftSizeScaling = 1.0;
    int32_t m_PlaybackModelId = -1; // scene-model id; -1 none
    qzstring m_PlaybackModelName;   // what the playback model was loaded as
    double m_PlaybackModelScaling = 1.0;
    double m_PlaybackPosition = 0.0; // s
    double m_PlaybackLength = 0.0;   // s; while recording the recorded length
    bool m_PlaybackPaused = false;
    bool m_LookAtPlaybackModel = true;
    bool m_HideOwnModel = false;
    double m_JumpBackTarget = 0.0;        // s of simulation time
    double m_JumpBackRequestTime = -1e10; // s; far back: the next press starts from now
    bool m_AircraftLoaded = false;
    const start_position* m_StartPosition = nullptr; // the scenery's; null: its first
    // The start and model the console last said "no start of this kind" for, so that restarts do not repeat it.
    const start_position* m_KindWarningStart = nullptr;
    const void* m_KindWarningModel = nullptr;
    qzcontroller_rc* m_Controller = nullptr; // not owned
    module_config* m_Settings = nullptr;     // not owned
    qzviewcontroller m_ViewController;
    view_list m_AllViews;
    view_list m_ListA; // fixed to the model: follow-fixed, no-model, the model views
    view_list m_ListB; // chasing: follow, no-model, HUD
    view_list m_ListC; // from outside: around, fixed
    qzview* m_ActiveView = nullptr;
    qzview* m_LastA = nullptr;
    qzview* m_LastB = nullptr;
    qzview* m_LastC = nullptr;
    qzview_around m_ViewAround;
    qzview_follow m_ViewFollow;
    qzview_follow_fixed m_ViewFollowFixed{qzview::kZoomMinimum, qzview::kZoomMaximum};
    qzview_no_model m_ViewNoModel;
    qzview_hud m_ViewHud;
    qzlist<qzview_model*, 4> m_ModelViews; // owned, rebuilt with every aircraft
    qzlist<uint64_t, 4> m_ModelViewKeys;   // the camera each model view shows
    qzview_fixed m_ViewFixed{qzview::kZoomMinimum, qzview::kZoomMaximum};
    qzview_free m_ViewFree;
    std::unique_ptr<qzview_master> m_Master;
    std::unique_ptr<qzview_master_around_model> m_MasterAround;
    config_player m_Config;
    qzfunction<void(const start_position&)> m_StartPositionHook;
    qzsim_visualaids* m_VisualAids = nullptr; // not owned
    bool m_FlightPathOption = false;          // the key command's choice
    bool m_FlightPathShown = false;           // what the trail shows
    bool m_TrailCleared = false;
    bool m_VirtualGrid = false; // which grid stands, if any
    bool m_F3AGrid = false;
    bool m_FixedViewReposition = false;
};
