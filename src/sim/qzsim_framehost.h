#pragma once
#include <cstdint>

class qzcontactsolver;
class qzscenemodel;

// A pilot whose aircraft is in the scene, as the frame step sees it.
struct qzsim_activepilot
{
    int32_t slot = 0;                 // 0 the user, 1 the second pilot
    qzscenemodel* aircraft = nullptr; // never null for an active pilot
};

// What the simulator frame asks of the parts of the program around it: the GUI, commands, sound, devices,
// network, recorder, pilots and scenery. Each operation here is the "absent" answer (nothing to do, no pilot, no
// device), so a test or a partial program overrides only what it has. The program derives its host from this and
// installs it; tests record the calls. Frame steps and activation on the render thread, compute-step operations on the
// compute thread (never at the same time).
class qzsim_framehost
{
public:
    virtual ~qzsim_framehost() = default;

    virtual double GetClock() const { return 0.0; } // s, the shell's monotonic clock

    virtual bool IsWindowActive() const { return true; }

    // Mouse steering: the slot of the first active pilot steering with the mouse, -1 without one.
    virtual int32_t GetMouseSteeringPlayer() const { return -1; }

    // Shows the "press the left button" console text on the pilot's console and ends mouse steering.
    virtual void ShowMouseHint(int32_t /*slot*/) {}

    virtual void RemoveMouseHints() {}

    virtual void UpdateGui(double /*frameStamp*/) {}

    virtual void ExecuteCommands() {}

    virtual bool IsModalOpen() const { return false; }

    virtual int32_t GetInputState() const { return 0; } // 0, 5 and 6 let the simulation run

    // Fills at most two pilots whose aircraft is loaded; returns their count.
    virtual int32_t GetActivePilots(qzsim_activepilot* /*pilots*/) { return 0; }

    virtual bool IsSoundOn() const { return false; } // the setting, read under the settings mutex

    virtual void SilenceSound() {} // when active: stop every sound and become inactive

    virtual void ResumeSound() {} // when inactive: become active again

    virtual void UpdateSoundListener(void* /*headMountedDisplay*/) {}

    virtual void UpdateAirData(const qzsim_activepilot& /*pilot*/, double /*frameStamp*/, double /*physicsTime*/) {}

    virtual void UpdateNetwork(double /*frameStamp*/) {}

    virtual void UpdateControllers() {}

    // Stick mover: false without a device or pilot 0; else the four stick-axis values of pilot 0 (controller or
    // trainer autopilot) and the transmitter window's mode (0 when the window is closed).
    virtual bool GetStickValues(double* /*values*/, int32_t& /*transmitterMode*/) { return false; }

    virtual void SetStickMoverPositions(const double* /*positions*/) {} // under the stick mover's mutex

    // Visual aids, the snapshot ring, the recorder (unless paused) and the aircraft sounds of one pilot.
    virtual void UpdatePilot(const qzsim_activepilot& /*pilot*/, bool /*paused*/) {}

    virtual void AddFlightTime(const qzsim_activepilot& /*pilot*/, double /*seconds*/) {}

    virtual void PlayCrashSound(bool /*water*/, const qzscenemodel& /*aircraft*/) {}

    virtual double GetCrashRestartDelay() const { return 3.0; } // s, the setting

    virtual void ResetModel(const qzsim_activepilot& /*pilot*/) {}

    virtual void UpdateGroupOneSounds() {}

    virtual void UpdateInstruments(const qzsim_activepilot& /*pilot*/, bool /*modalJustClosed*/) {}

    virtual void ClearFlightPath(const qzsim_activepilot& /*pilot*/) {}

    virtual void UpdateWaterLevel(double /*simulationTime*/, bool /*modal*/, bool /*paused*/) {}

    virtual void AddSceneryTime(double /*frameTime*/) {}

    virtual double GetSimulationSpeed() const { return 1.0; } // the setting

    virtual void UpdateWind(const qzsim_activepilot& /*pilot0*/) {}

    virtual qzscenemodel* GetLauncher() { return nullptr; }

    virtual double GetLaunchTime() const { return 0.0; } // s of simulation time

    // Compute step.
    virtual void UpdateInputDevices() {}

    virtual bool HasMusic() const { return false; } // music on, a player with at least one song

    virtual void CheckMusic() {} // next song when the current one has ended

    virtual void PairHulls(qzcontactsolver* /*a*/, qzcontactsolver* /*b*/) {}

    // Activation.
    virtual void ApplyUnits() {}

    virtual void UpdateFixedViewOptions(const qzsim_activepilot& /*pilot*/) {}

    virtual void PrepareVR() {}

    virtual void BeginMouseSteering() {}
};
