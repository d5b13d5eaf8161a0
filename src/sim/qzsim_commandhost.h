#pragma once
#include <cstdint>
#include <set>
#include <string>

class qzsimplayer;
struct qzsim_cloudlayers;

// What the key commands reach that lives in windows and services the flight module does not hold itself: the
// menus, the info and multiplayer windows, the flight aids, recording, the launch aids and the program modules.
// The base calls the targets the simulator reaches (windows, resets, launch aids, recording, leaving the flight);
// the multiplayer windows belong to the session code above it, which installs their handler: without one (tests,
// a program without the session code) the base logs "multiplayer windows not built yet" once and does nothing
// else, so the key is harmless. The program
// installs its own (qzsim::SetCommandHost); each target's owner overrides its operation. Render thread, at the
// command step.
class qzsim_commandhost
{
public:
    // The info windows a pilot toggles, in key-table order.
    enum class infowindow : int32_t
    {
        flight_info,
        binoculars,
        vario,
        compass,
        radio,
        model_functions,
        speed,
        radar,
    };

    // The multiplayer windows and the player tags.
    enum class multiplayer : int32_t
    {
        info,
        chat,
        player_tags,
    };

    qzsim_commandhost() = default;
    qzsim_commandhost(const qzsim_commandhost&) = delete;
    qzsim_commandhost& operator=(const qzsim_commandhost&) = delete;
    virtual ~qzsim_commandhost() = default;

    // Screens and windows.
    // The key shortcuts screen: the base asks the flight module to open "menu_keys" at its next frame
    // (qzsim::TakeScreenRequest), the flight going on the back stack so that going back returns to it.
    virtual void OpenKeyMenu();

    // The settings window at its Conditions, Wind or Simulation page; nothing while a VR back end runs, where
    // the window cannot be reached.
    virtual void OpenConditionsWindow();
    virtual void OpenWindWindow();
    virtual void OpenSimulationSettings();

    // The pilot's info-window toggle (qzsimview).
    virtual void ToggleInfoWindow(qzsimplayer& pilot, infowindow window);

    // The session code's handler of the three multiplayer commands; until one is set the base answers
    // "multiplayer windows not built yet".
    using multiplayer_handler = void (*)(multiplayer what);
    static void SetMultiplayerHandler(multiplayer_handler handler);
    virtual void OpenMultiplayer(multiplayer what);

    // The escape command's first step: cancels or closes the first open window of the simulator GUI; false when
    // none is open.
    virtual bool CancelFirstOpenWindow();

    // Leaves the flight module for the previous screen: the base asks the flight module to go back at its next
    // frame (qzsim::TakeLeaveRequest).
    virtual void LeaveFlight();

    // Escape for the recording window and the extras windows, before the key table: true when one took it.
    virtual bool EscapeWindows();

    // The menu bar and quick-launch bar show the settings and aids as they now are (the in-flight GUI's refresh).
    virtual void RefreshMenuState();

    // Flight aids and VR. The base's toggles are the simulator's own (qzsim::ToggleFlightPath, TogglePositionGuide).
    virtual void ToggleFlightPath(qzsimplayer& pilot);
    virtual void TogglePositionGuideline(qzsimplayer& pilot);

    // Recentres the headset at pilot 0's viewer and aims its view anew; nothing without a headset.
    virtual void RecenterVR();

    // The VR view looks the way the pilot's start position or photo sphere says; nothing without a headset.
    virtual void SetVRLookDirection(qzsimplayer& pilot);

    // The sky's cloud layers, centred on layers.kOrigin: the current scene rebuilds its clouds from them (nothing
    // without a scene).
    virtual void UpdateClouds(const qzsim_cloudlayers& layers);

    // Resets and launch aids.
    // Back to a start position (step positions on, 0 the current one); useAids lets a prepared launch go
    // instead; moveViewer puts the viewer there too. Asks the listeners' crash-restart veto when asked.
    virtual void ResetModel(qzsimplayer& pilot, bool moveViewer, int32_t step, bool useAids);
    virtual void DetachLaunchAids(qzsimplayer& pilot);
    virtual void GliderTow();

    // Recording and playback: stops a recording or playback, else starts recording; jumps back 5 s.
    virtual void ToggleRecording(qzsimplayer& pilot);
    virtual void JumpBackInTime(qzsimplayer& pilot);

    // Developer commands.
    // The debug-drawing switch the frame step reads (the physics debug lines).
    virtual void TogglePhysicsInfo();

    virtual void FixedViewerHere(qzsimplayer& pilot);
    virtual void MasterViewAtAircraft(qzsimplayer& pilot);
    // Launch aids off, then the aircraft is brought in front of the camera.
    virtual void MoveModelToViewer(qzsimplayer& pilot);
    // Pilot 0's aircraft loaded again where it is; one that could not keep its pose goes back to its start.
    virtual void ReloadModel();

protected:
    // Logs "<command> not built yet" the first time only: a host that leaves the target out.
    void NotBuilt(const char* command);

private:
    std::set<std::string> m_Logged;
};

namespace qzsim
{
void SetCommandHost(qzsim_commandhost* host); // not owned; null: the base's answers
qzsim_commandhost& GetCommandHost();
// The flight module's question once a frame: true once after a LeaveFlight.
bool TakeLeaveRequest();
// Its other question: the screen a command asked for, once; null when none.
const char* TakeScreenRequest();
} // namespace qzsim
