/*
 * Runs the simulator's start-up and shutdown as fixed sequences of calls on a host, which does the
 * actual work. Start-up turns the settings into a quality record, builds main object and scene,
 * sets up shadows, and then loads pilots, scenery, helper models and aircraft before the GUI.
 * Shutdown saves first and then releases. Between the two, the shadow set-up and an atomic request
 * flag persist, so that any thread can ask for new shadow maps and the render thread can collect
 * the request.
 */
#include "sim/qzsim_startup.h"

#include "core/qzlistener.h"
#include "shell/qzsettings_sim.h"
#include "sim/qzsim_startuphost.h"
#include "sim/settings/qzsettings_simulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Outlives a single start-up and remembers the values last used, until ResetShadowSetup puts the
// defaults back.
qzsim_shadowsetup g_ShadowSetup;
// Set on any thread, taken on the render thread.
std::atomic<bool> g_ShadowInitRequested{false};

struct helpermodel
{
    const char* name;
    const char* folder;
};

// The pulley ships with the winch.
constexpr helpermodel kHelperModels[qzsim::helpermodels::kCount] = {{"rope", "objects/rope/"},
                                                                    {"winch", "objects/winch/"},
                                                                    {"winch_large", "objects/winch_large/"},
                                                                    {"pulley", "objects/winch/"},
                                                                    {"launcher", "objects/launcher/"}};
} // namespace

qzsim::startupresult qzsim::Startup(qzsim_startuphost& host, const qzsettings_sim& shell,
                                    const qzsettings_simulator& simulator, void* vrHolder)
{
    startupresult result;
    host.ShowSmoke(simulator.show_smoke);
    // Not a number counts as silence.
    host.SetMasterVolume(std::isnan(shell.sound_volume) ? 0.0 : std::clamp(shell.sound_volume, 0.0, 1.0));
    host.ClearCommandQueue();

    // Switched off before the quality is worked out and then set from it, so a value left by an
    // earlier start-up has no effect in between.
    host.SetLowTextures(false);
    result.quality = qzsim_quality::FromSettings(shell);
    host.SetLowTextures(result.quality.low_textures);

    host.CreateMainObject(vrHolder, result.quality.hdr_option);
    // The order is fixed by kUsbValues: four cable values, then three for the adapter.
    const int32_t usb[qzsim_startuphost::kUsbValues] = {simulator.usb_cable_pulse_min, simulator.usb_cable_pulse_max,
                                                        simulator.usb_cable_pulse_mul, simulator.usb_cable_pulse_len,
                                                        simulator.usb_padlink_min,     simulator.usb_padlink_max,
                                                        simulator.usb_padlink_mul};
    host.SearchDevices(usb);
    host.LoadFlightTimes(qzstring("flighttime_aircraft"));
    host.LoadFlightTimes(qzstring("flighttime_scenery"));
    host.StartMusic();
    host.CreateScene();

    host.ApplyQuality(result.quality);
    // Every start-up makes a new scene, which has no maps yet: an unchanged setting still sets them up for it.
    g_ShadowSetup.Update(result.quality, true);
    host.InitShadows(g_ShadowSetup.cascade_count, g_ShadowSetup.map_size);
    // The new scene's maps were just set up: a pending request has nothing left to do.
    TakeShadowInitRequest();

    host.CreatePilot(0);
    host.CreatePilot(1);
    host.LoadScenery(simulator.scenery);
    // The index ties kHelperModels to the ids, so both must keep the same order. A helper that
    // fails to load gets the host's -1 and the start-up goes on.
    for (int32_t i = 0; i < helpermodels::kCount; ++i)
    {
        result.helpers.ids[i] = host.LoadHelperModel(i, qzstring::ConstructFromChars(64, kHelperModels[i].name),
                                                     qzstring::ConstructFromChars(64, kHelperModels[i].folder));
    }

    // Slot 0 is loaded without asking, slot 1 only when its pilot has a model set.
    host.LoadAircraft(0);
    if (host.HasModelSetting(1))
    {
        host.LoadAircraft(1);
    }
    // Counts the aircraft really present: if slot 1 has a model setting but its load fails, the
    // count is 1 and the GUI is made for one player.
    result.player_count = host.HasAircraft(1) ? 2 : 1;
    host.SetPlayerCount(result.player_count);

    host.CreateGui(vrHolder != nullptr, result.player_count);
    host.RebuildControllers();
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        if (host.HasAircraft(slot))
        {
            host.PlacePilot(slot, simulator.show_position_guideline, simulator.show_virtualgrid);
        }
    }
    host.FinishStartup();
    return result;
}

void qzsim::RequestShadowInit()
{
    // A flag and not a count: three requests before the next take lead to one set-up.
    g_ShadowInitRequested = true;
}

bool qzsim::TakeShadowInitRequest()
{
    // Reads and clears in one atomic step; with a separate read and write, a request arriving
    // between them would be lost.
    return g_ShadowInitRequested.exchange(false);
}

void qzsim::ResetShadowSetup()
{
    g_ShadowSetup = qzsim_shadowsetup();
    g_ShadowInitRequested = false;
}

void qzsim::Shutdown(qzsim_startuphost& host)
{
    // Done at the start because DestroyGui, the last step, takes the windows away.
    host.StorePlayerWindowPositions(0);
    host.StorePlayerWindowPositions(1);
    // Listeners are told while pilots, scenery and main object still exist, and before the saves
    // below.
    qzlistener::Broadcast([](qzlistener& listener) { listener.OnShutdown(); });
    host.ForgetContestWindows();
    host.SaveFlightTimes(qzstring("flighttime_scenery"));
    host.SaveFlightTimes(qzstring("flighttime_aircraft"));
    host.SaveMainSettings();
    host.SaveSceneryConditions();
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // A pilot whose aircraft never loaded keeps the player file it had.
        if (host.HasAircraft(slot))
        {
            // The player file must be written before the removal, as the host saves only for a
            // pilot with an aircraft.
            host.SavePlayerFile(slot);
            host.RemoveAircraft(slot);
        }
        // Outside the test, since start-up creates both pilots even when only one has an aircraft.
        host.DestroyPilot(slot);
    }
    // Scenery goes before the main object, because releasing that also releases the scene whose
    // objects the unloading clears.
    host.UnloadScenery();
    host.ReleaseMainObject();
    host.ReleaseShaderCache();
    host.DestroyNetwork();
    host.SaveAndDestroyControllers();
    host.DestroyGui();
}
