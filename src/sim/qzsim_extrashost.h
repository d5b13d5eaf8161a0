#pragma once
#include <cstdint>

// What the simulator's listener asks of the training aids and contests: their windows, the scenery's contest
// objects and the contest sounds. The base answers "no window active" and does nothing, for a simulator run
// without the training aids and contests. The program installs the real one; tests install fakes. Render thread only.
class qzsim_extrashost
{
public:
    virtual ~qzsim_extrashost() = default;

    // Every training-aid and contest window, made once the simulator GUI exists.
    virtual void CreateWindows() {}

    // Shutdown: the scenery's contest objects leave with the settings' contest records.
    virtual void UnregisterSceneryObjects() {}

    // Shutdown: the contest sound instances are deleted and the window and contest-object pointers cleared (the
    // windows themselves go with the GUI).
    virtual void ReleaseWindowsAndSounds() {}

    // Every frame, with the step time in seconds.
    virtual void UpdateAll(double /*stepTime*/) {}

    // Whether a training-aid or contest window is active; the two operations below act on it.
    virtual bool HasActiveWindow() const { return false; }

    // The active window's answer to a crash whose automatic restart is due.
    virtual void RestartActiveAfterCrash() {}

    // The active window keeps the assist settings and the aircraft's position for the pilot, then places it.
    virtual void StoreAssistSettings(int32_t /*pilot*/) {}

    virtual void PlaceActive(int32_t /*pilot*/) {}

    // A loaded scenery: its contest objects registered with the contest records, the balloons of its balloon
    // fields made and the geometry of the pads of its two pad lists loaded.
    virtual void RegisterSceneryObjects() {}

    virtual void CreateBalloons() {}

    virtual void LoadPadGeometry() {}

    // A pilot's model changed: windows that do not suit it close.
    virtual void CloseUnsuitableWindows() {}

    // The simulator menus were refreshed: which windows may open.
    virtual void UpdateAvailability() {}

    // The Escape key, once the recording window did not take it: the active window closes. False when none was.
    virtual bool EscapeActiveWindow() { return false; }
};

namespace qzsim
{
qzsim_extrashost& GetExtrasHost();          // the installed host, else the do-nothing base
void SetExtrasHost(qzsim_extrashost* host); // not owned; null restores the base
} // namespace qzsim
