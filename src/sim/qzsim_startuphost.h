#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

struct qzsim_quality;

// What the simulator's start-up and shutdown ask of the parts of the program around them: the main object,
// music, scene, pilots, scenery, launch aids, GUI, controllers and network. Each operation here is the "absent"
// answer (nothing done, nothing loaded), so tests and partial hosts override only what they use. The program
// derives its host from this and installs it; tests record the calls. Render thread, while no frame runs.
class qzsim_startuphost
{
public:
    static constexpr int32_t kUsbValues = 7; // cable pulse min, max, mul, len; adapter min, max, mul

    virtual ~qzsim_startuphost() = default;

    // Start-up.
    virtual void ShowSmoke(bool /*show*/) {}

    virtual void SetMasterVolume(double /*volume*/) {}

    virtual void ClearCommandQueue() {}

    virtual void SetLowTextures(bool /*on*/) {}

    // Releases the previous main object and builds a new one holding the VR holder and the HDR option.
    virtual void CreateMainObject(void* /*vrHolder*/, uint8_t /*hdrOption*/) {}

    virtual void SearchDevices(const int32_t (&/*usb*/)[kUsbValues]) {}

    virtual void LoadFlightTimes(const qzstring& /*name*/) {}

    // Replaces the music player and its playback holder, the old holder stopped first.
    virtual void StartMusic() {}

    // Replaces the scene (the old one released after the new one exists).
    virtual void CreateScene() {}

    virtual void ApplyQuality(const qzsim_quality& /*quality*/) {} // detail values and water flags

    virtual void InitShadows(int32_t /*cascades*/, int32_t /*mapSize*/) {}

    // Replaces the pilot of the slot and reads its player file.
    virtual void CreatePilot(int32_t /*slot*/) {}

    virtual void LoadScenery(const qzstring& /*name*/) {}

    // Loads launch aid index (0 rope ... 4 launcher), hidden and with physics off; returns its scene-model ID or -1
    // when it failed.
    virtual int32_t LoadHelperModel(int32_t /*index*/, const qzstring& /*name*/, const qzstring& /*folder*/)
    {
        return -1;
    }

    virtual bool HasModelSetting(int32_t /*slot*/) const { return false; } // the pilot's `model` is not empty

    virtual void LoadAircraft(int32_t /*slot*/) {}

    virtual bool HasAircraft(int32_t /*slot*/) const { return false; } // the pilot's aircraft is in the scene

    virtual void SetPlayerCount(int32_t /*count*/) {}

    virtual void CreateGui(bool /*vr*/, int32_t /*players*/) {} // windows, screen rectangle, pilots' windows, menus

    virtual void RebuildControllers() {} // rebuild, then refresh the assignments

    // Start position (the scenery's first, or a chosen one), aircraft and viewer reset, guideline and grid.
    virtual void PlacePilot(int32_t /*slot*/, bool /*guideline*/, bool /*grid*/) {}

    virtual void FinishStartup() {} // menu state, the simulator's shader program

    // Shutdown.
    virtual void StorePlayerWindowPositions(int32_t /*slot*/) {}

    virtual void ForgetContestWindows() {}

    virtual void SaveFlightTimes(const qzstring& /*name*/) {}

    virtual void SaveMainSettings() {}

    virtual void SaveSceneryConditions() {}

    // Writes the pilot's player file (its record and start position); only for a pilot with an aircraft.
    virtual void SavePlayerFile(int32_t /*slot*/) {}

    virtual void RemoveAircraft(int32_t /*slot*/) {} // the aircraft and the pilot's playback model

    virtual void DestroyPilot(int32_t /*slot*/) {}

    virtual void UnloadScenery() {} // clears the scene's scenery objects first

    virtual void ReleaseMainObject() {} // the main object, then the scene

    virtual void ReleaseShaderCache() {}

    virtual void DestroyNetwork() {}

    virtual void SaveAndDestroyControllers() {}

    virtual void DestroyGui() {}
};
