#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"

#include <cstdint>

class qzscenemodel;
class qzsimplayer;

// One model for the scene's model loader: what to load, where to look and how to scale it.
struct qzsim_modelrequest
{
    qzstring geometry;      // the geometry's name; also the information file's and the scene model's
    qzstring configuration; // the definition's name; may be empty
    qzlist<qzstring> search_folders;
    qzlist<qzstring> paint_folders;
    qzstring sound_folder;
    double size_scale = 1.0;
    double mass_scale = 1.0;
    double stall_scale = 1.0;
    bool geometry_required = true;
    bool sounds = true;
    bool preview_texture = true;
    bool verbose = false;
};

// What loading aircraft and objects asks of the scene and of parts that come later (load screen, recorder,
// flight times, launch aids). The simulator installs the scene's implementation; the base loads nothing.
// Render thread, while the compute step is idle.
class qzsim_aircrafthost
{
public:
    virtual ~qzsim_aircrafthost() = default;

    // The scene model's id, not yet in the scene; -1 when nothing loaded (the loader logged why).
    virtual int32_t LoadModel(const qzsim_modelrequest&) { return -1; }

    // Likewise, building collision meshes the geometries lack.
    virtual int32_t LoadModelWithCollision(const qzsim_modelrequest&) { return -1; }

    virtual void AddSceneModel(int32_t /*id*/, bool /*group0*/, bool /*group1*/, bool /*cubeMap*/, bool /*pilot0*/) {}

    virtual void RemoveSceneModel(int32_t) {}

    virtual void SetDisplayOnly(int32_t) {}

    virtual void SetPilot0AircraftId(int32_t) {}

    virtual void InitWaterSplash(int32_t) {}

    virtual void RemoveLaunchAids(int32_t) {}

    // The load screen shows the text; calls nest, the screen stays until the last End.
    virtual void BeginLoadScreen(const qzstring&) {}

    virtual void EndLoadScreen() {}

    virtual void StopRecordingOrPlayback(qzsimplayer&) {}

    virtual void CreateRecorder(qzsimplayer&) {}

    virtual void SaveAircraftFlightTimes() {}

    // The scene model of the ID, added or only loaded; null when none has it.
    virtual qzscenemodel* FindSceneModel(int32_t /*id*/) const { return nullptr; }
};

namespace qzsim
{
qzsim_aircrafthost& GetAircraftHost();          // the installed host, else the do-nothing base
void SetAircraftHost(qzsim_aircrafthost* host); // not owned; null restores the base
bool IsScreenshotMode();                        // the screenshot mode's flag, off at start
void SetScreenshotModeFlag(bool on);            // without a message or a change to the aircraft
} // namespace qzsim
