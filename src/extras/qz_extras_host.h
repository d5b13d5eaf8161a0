#pragma once
#include "sim/qzsim_extrashost.h"

// How the simulator's listener drives the contests and flight schools: windows made once the simulator GUI stands,
// stepped every frame, told of resets, placed models, scenery loads and model changes, and forgotten (not deleted:
// the GUI root owns them) at shutdown. The program installs one (qzsim::SetExtrasHost). Render thread only.
class qz_extras_host : public qzsim_extrashost
{
public:
    void CreateWindows() override;
    void UnregisterSceneryObjects() override;
    void ReleaseWindowsAndSounds() override;
    void UpdateAll(double stepTime) override;
    bool HasActiveWindow() const override;
    void RestartActiveAfterCrash() override;
    void StoreAssistSettings(int32_t pilot) override;
    void PlaceActive(int32_t pilot) override;
    void RegisterSceneryObjects() override;
    void CreateBalloons() override;  // every balloon field's balloons, hidden
    void LoadPadGeometry() override; // every spot-landing pad, then every autorotation pad
    void CloseUnsuitableWindows() override;
    void UpdateAvailability() override;
    bool EscapeActiveWindow() override;

    // Installs a host for the program's lifetime and the Extras menu's contest entries.
    static void Install();
};
