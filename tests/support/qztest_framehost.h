/*
 * Lets a test run simulator-frame code against canned answers and then check what the code did.
 * The test fills the public fields, hands the host to the code, and afterwards reads the call list
 * and the fields that gather arguments. Plain queries such as the clock, the input state or the
 * sound switch leave no entry in the list, so reading them does not disturb an expected sequence.
 * The list grows until the test clears it.
 */
#pragma once
#include "scene/models/qzscenemodel.h"
#include "sim/qzsim_framehost.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A simulator-frame host that records every call by name (with the pilot slot where there is one) and answers
// from its public fields. Tests only.
class qztest_framehost : public qzsim_framehost
{
public:
    double GetClock() const override { return clock; }

    // The comma operator makes the entry first and then yields the field, which keeps a recorded
    // query to one expression.
    bool IsWindowActive() const override { return Note("IsWindowActive"), window_active; }

    int32_t GetMouseSteeringPlayer() const override { return Note("GetMouseSteeringPlayer"), mouse_pilot; }

    void ShowMouseHint(int32_t slot) override { Note("ShowMouseHint", slot); }

    void RemoveMouseHints() override { Note("RemoveMouseHints"); }

    void UpdateGui(double) override { Note("UpdateGui"); }

    void ExecuteCommands() override
    {
        Note("ExecuteCommands");
        if (command)
        {
            // Runs after the entry is made, so calls it causes on the host are listed behind
            // ExecuteCommands. It may change the fields, and later queries in the same frame then
            // see the new values.
            command();
        }
    }

    bool IsModalOpen() const override { return Note("IsModalOpen"), modal; }

    int32_t GetInputState() const override { return input_state; }

    int32_t GetActivePilots(qzsim_activepilot* out) override
    {
        // Entries of out past the listed pilots keep what the caller had there: with one pilot,
        // out[1] is untouched and the result is 1.
        for (size_t i = 0; i < pilots.size() && i < 2; ++i)
        {
            out[i] = pilots[i];
        }
        return int32_t(pilots.size());
    }

    bool IsSoundOn() const override { return sound_on; }

    void SilenceSound() override { Note("SilenceSound"); }

    void ResumeSound() override { Note("ResumeSound"); }

    void UpdateSoundListener(void*) override { Note("UpdateSoundListener"); }

    void UpdateAirData(const qzsim_activepilot& pilot, double, double) override { Note("UpdateAirData", pilot.slot); }

    void UpdateNetwork(double) override { Note("UpdateNetwork"); }

    void UpdateControllers() override { Note("UpdateControllers"); }

    bool GetStickValues(double* values, int32_t& mode) override
    {
        Note("GetStickValues");
        // Without a stick mover both outputs stay unwritten, yet the call is in the list.
        if (!stick_mover)
        {
            return false;
        }
        for (int32_t i = 0; i < 4; ++i)
        {
            values[i] = stick_values[i];
        }
        mode = transmitter_mode;
        return true;
    }

    void SetStickMoverPositions(const double* p) override
    {
        Note("SetStickMoverPositions");
        // Replaces the positions of the call before; p must point to at least four values.
        stick_positions.assign(p, p + 4);
    }

    void UpdatePilot(const qzsim_activepilot& pilot, bool) override { Note("UpdatePilot", pilot.slot); }

    void AddFlightTime(const qzsim_activepilot& pilot, double seconds) override
    {
        Note("AddFlightTime", pilot.slot);
        // One sum over all pilots; whose time it was shows in the call list alone.
        flight_time += seconds;
    }

    void PlayCrashSound(bool water, const qzscenemodel&) override
    {
        Note("PlayCrashSound");
        crash_sounds.push_back(water ? "crash-water.wav" : "crash-ground.wav");
    }

    double GetCrashRestartDelay() const override { return restart_delay; }

    void ResetModel(const qzsim_activepilot& pilot) override
    {
        Note("ResetModel", pilot.slot);
        // The pilot reference is const but the aircraft behind its pointer is changed, so a test
        // that gets here needs a pilot with an aircraft set.
        pilot.aircraft->state.status = 0;
    }

    void UpdateGroupOneSounds() override { Note("UpdateGroupOneSounds"); }

    void UpdateInstruments(const qzsim_activepilot& pilot, bool modalJustClosed) override
    {
        Note("UpdateInstruments", pilot.slot);
        // One value per UpdateInstruments entry, in the same order, so the two lists can be
        // matched.
        modal_closed.push_back(modalJustClosed);
    }

    void ClearFlightPath(const qzsim_activepilot& pilot) override { Note("ClearFlightPath", pilot.slot); }

    void UpdateWaterLevel(double, bool, bool) override { Note("UpdateWaterLevel"); }

    void AddSceneryTime(double) override { Note("AddSceneryTime"); }

    double GetSimulationSpeed() const override { return speed; }

    void UpdateWind(const qzsim_activepilot& pilot) override { Note("UpdateWind", pilot.slot); }

    qzscenemodel* GetLauncher() override { return Note("GetLauncher"), launcher; }

    double GetLaunchTime() const override { return launch_time; }

    void UpdateInputDevices() override { Note("UpdateInputDevices"); }

    bool HasMusic() const override { return music; }

    void CheckMusic() override { Note("CheckMusic"); }

    // Keeps the pointers in argument order and makes no entry in the call list.
    void PairHulls(qzcontactsolver* a, qzcontactsolver* b) override { pairs.emplace_back(a, b); }

    void ApplyUnits() override { Note("ApplyUnits"); }

    void UpdateFixedViewOptions(const qzsim_activepilot& pilot) override { Note("UpdateFixedViewOptions", pilot.slot); }

    void PrepareVR() override { Note("PrepareVR"); }

    void BeginMouseSteering() override { Note("BeginMouseSteering"); }

    double clock = 0.0;
    bool window_active = true;
    int32_t mouse_pilot = -1;
    bool modal = false;
    int32_t input_state = 0;
    std::vector<qzsim_activepilot> pilots;
    bool sound_on = false;
    bool stick_mover = false;
    double stick_values[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t transmitter_mode = 0;
    std::vector<double> stick_positions;
    double flight_time = 0.0;
    std::vector<std::string> crash_sounds;
    double restart_delay = 3.0;
    std::vector<bool> modal_closed;
    double speed = 1.0;
    qzscenemodel* launcher = nullptr;
    double launch_time = 0.0;
    bool music = false;
    std::vector<std::pair<qzcontactsolver*, qzcontactsolver*>> pairs;
    std::function<void()> command;
    // Mutable because const queries add entries too.
    mutable std::vector<std::string> calls;

private:
    // A negative slot means the call has none and gives the bare name; slot 0 is written out, as
    // in "UpdatePilot 0".
    void Note(const char* name, int32_t slot = -1) const
    {
        calls.push_back(slot < 0 ? std::string(name) : std::string(name) + " " + std::to_string(slot));
    }
};
