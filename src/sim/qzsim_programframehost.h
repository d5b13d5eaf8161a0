#pragma once
#include "core/numerics/qzvector3d.h"
#include "sim/qzsim_framehost.h"

class module_config;
class qzflighttimes;
class qzsoundinstance;
class qzscene;
class qzsimplayer;
class qzsysasm_stickmover;

// The program's answers to the simulator frame for what exists so far: the clock, the pilots whose aircraft is in
// the scene, mouse steering and its pause hint, the controllers, sound on and off, the settings the frame reads,
// the GUI's frame step and modal state, the crash reset with the launch aids, the command queue, the contacts between
// models, the aircraft's air data, the thermals near pilot 0, the flight-time tables, the fixed view's options, and
// the sounds: the listener, the aircraft's airflow and sound objects, the crash sounds and the second physics
// group's sound objects, and the stick mover's values. The rest keeps the base's "absent" answers. Installed
// with the scene by the simulator's start-up. Frame steps on the render thread, compute-step operations on the compute
// thread.
class qzsim_programframehost : public qzsim_framehost
{
public:
    // config: not owned, null for the settings' defaults. scene: not owned, null for no pilot in flight.
    qzsim_programframehost(module_config* config, qzscene* scene);

    void SetScene(qzscene* scene) { m_Scene = scene; }

    // The tables the frame adds flown seconds to (not owned; null: nothing is counted).
    void SetFlightTimes(qzflighttimes* aircraftTimes, qzflighttimes* sceneryTimes)
    {
        m_AircraftTimes = aircraftTimes;
        m_SceneryTimes = sceneryTimes;
    }

    double GetClock() const override;     // s, the shell's clock, as the frame's now
    bool IsWindowActive() const override; // the shell's window has the focus: the mouse hint waits for it
    // The multiplayer session's frame step, which the session code installs (none: no session step).
    static void SetNetworkStep(void (*step)(double frameStamp));
    void UpdateNetwork(double frameStamp) override;
    void UpdateGui(double frameStamp) override;
    bool IsModalOpen() const override;
    int32_t GetMouseSteeringPlayer() const override;
    void ShowMouseHint(int32_t slot) override;
    void RemoveMouseHints() override;
    int32_t GetInputState() const override;
    int32_t GetActivePilots(qzsim_activepilot* pilots) override;
    // The user's unit system (US when units is not 0) to every unit-following value model of the GUI.
    void ApplyUnits() override;
    // With a headset: one pilot only, and pilot 0's view aimed from its viewer position.
    void PrepareVR() override;
    bool IsSoundOn() const override;
    // Music on in the simulator settings, a music list with a player and at least one song.
    bool HasMusic() const override;
    // The next song once the current one has ended (compute thread; the music list locks itself).
    void CheckMusic() override;
    void SilenceSound() override;
    void ResumeSound() override;
    // Pilot 0's aircraft is the sound system's origin; the listener sits at the active view. A VR head is not
    // followed yet: the active view stands in for it.
    void UpdateSoundListener(void* headMountedDisplay) override;
    // The pilot's snapshot ring, visual aids and recorder, then the aircraft's sounds (silent while the pilot plays a
    // recording back): airflow, then its sound objects. The variometer stays silent until its window exists.
    void UpdatePilot(const qzsim_activepilot& pilot, bool paused) override;
    // The ground height, wind and stall state of the aircraft at its telemetry body, when it has both. The stall
    // state stands still while the aircraft is halted.
    void UpdateAirData(const qzsim_activepilot& pilot, double frameStamp, double physicsTime) override;
    // Physics seconds to the aircraft's folder name, the name the aircraft picker looks up.
    void AddFlightTime(const qzsim_activepilot& pilot, double seconds) override;
    void AddSceneryTime(double frameTime) override; // to the loaded scenery's name
    // Thermals live on and rise near pilot 0's aircraft, on ground that faces the scene's light.
    void UpdateWind(const qzsim_activepilot& pilot0) override;
    // The fixed view's auto zoom and height dependence from the settings, and the scenery's ground-from-above flag,
    // which the menus may have changed since the aircraft loaded.
    void UpdateFixedViewOptions(const qzsim_activepilot& pilot) override;
    // A placed aircraft starts its trail afresh.
    void ClearFlightPath(const qzsim_activepilot& pilot) override;
    void PlayCrashSound(bool water, const qzscenemodel& aircraft) override;
    void UpdateGroupOneSounds() override;
    void UpdateControllers() override;
    // The stick mover is fed pilot 0's controller: for each stick code 1 to 4 (throttle or pitch, elevator or nick,
    // rudder or tail rotor, aileron or roll) of the aircraft's kind, and the display mode of pilot 0's shown
    // transmitter window. False without stick mover or pilot 0; without controller the sticks centre.
    bool GetStickValues(double* values, int32_t& transmitterMode) override;
    void SetStickMoverPositions(const double* positions) override;
    double GetCrashRestartDelay() const override;
    // The pilot's reset as the reposition key makes it: a prepared launch starts, else back to the start.
    void ResetModel(const qzsim_activepilot& pilot) override;
    void ExecuteCommands() override; // the simulator's command queue
    qzscenemodel* GetLauncher() override;
    double GetLaunchTime() const override;
    double GetSimulationSpeed() const override;
    void BeginMouseSteering() override;
    void PairHulls(qzcontactsolver* a, qzcontactsolver* b) override; // the models' contacts with each other
    // The pilot's model functions window follows a new aircraft or controller, and whatever a just-closed modal
    // window (the controller set-up) changed, when the pilot has a controller; the shown model is the playback model
    // while one plays, else the aircraft. A model without input functions is shown too, and once more when its
    // table fills.
    void UpdateInstruments(const qzsim_activepilot& pilot, bool modalJustClosed) override;
    // Whose simulation time moves the ocean: the own (no session, or this simulator is its master), the master's
    // (time set), or none known (a client of a session without a master).
    enum class mastertime : int32_t
    {
        own,
        master,
        unknown,
    };

    // The session code's answer (none installed: always the own time).
    static void SetMasterTimeSource(mastertime (*source)(double& time));
    // The scenery's water rises and falls with the running time (base + delta sin(0.5 t)): the drawn ocean and
    // the level the floats and swimmers read follow it. The own time moves it only while the simulation runs
    // (neither modal nor paused); a session's client follows the master's time, and keeps the level without one.
    void UpdateWaterLevel(double simulationTime, bool modal, bool paused) override;

protected:
    // The simulator's crash sound for water or ground, or null (not loaded, or no simulator).
    virtual qzsoundinstance* GetCrashSound(bool water) const;

private:
    module_config* m_Config = nullptr;
    qzscene* m_Scene = nullptr;
    qzflighttimes* m_AircraftTimes = nullptr; // not owned
    qzflighttimes* m_SceneryTimes = nullptr;  // not owned
    const void* m_WaterScenery = nullptr;     // the scenery whose ocean level was last set; only compared
    qzvector3d m_Listener;         // m, where the last frame put the listener; zero without pilot 0's aircraft
    bool m_FunctionsShown[2] = {}; // a pilot's last refreshed model had input functions
};

namespace qzsim
{
// The rebuild of a pilot's model functions window, installed by the window's maker; none: nothing to rebuild.
void SetModelFunctionsRefresh(void (*refresh)(qzsimplayer& pilot));
// The stick mover the frame feeds (not owned; null: none), set by the front end's services. The frame's use of it is
// under the same mutex, so the front end may take it away and delete it once this returns.
void SetStickMover(qzsysasm_stickmover* mover);
qzsysasm_stickmover* GetStickMover();
} // namespace qzsim
