#pragma once
#include "sim/qzsim_resetservices.h"

#include <cstdint>

class qzscenemodel;

// The launch aids of the running simulator over the auxiliary models start-up placed in the main object: the
// aero-tow rope between two aircraft, the winch (normal or large) with its pulley, and the hand launcher. A reset
// asks for them through the reset services, which this class answers; the program installs it at start-up. Every
// operation does nothing when the model it needs is missing. Render thread only, between compute steps.
class qzsim_launchaids : public qzsim_resetservices
{
public:
    bool SetUpWinch(qzsimplayer& pilot, const start_position& start) override;
    bool HasLaunchAids(const qzsimplayer& pilot) const override;
    void RemoveLaunchAids(qzsimplayer& pilot) override;
    void FreeLauncher() override;
    void PlaceLauncher(const qzmatrix4d& pose) override;
    bool AttachToLauncher(qzsimplayer& pilot) override;
    void HideLauncher() override;
    // The switches of the pilot's controller back to rest, the throttle too: a placed model starts at idle.
    void ResetControllerSwitches(qzsimplayer& pilot, bool airborne) override;
    // On the pilot's console through the input host.
    // Stops the pilot's vario timer and sets it to zero.
    void ClearFlightTimer(qzsimplayer& pilot) override;
    void ShowConsoleMessage(qzsimplayer& pilot, const qzstring& text, const qzvector4d& colour,
                            double seconds) override;
    // The menu bar and quick-launch bar through the installed command host.
    void RefreshMenu() override;
};

namespace qzsim
{
// The pilot's aircraft as the scene holds it; null without the main object's scene or an aircraft in it.
qzscenemodel* GetSceneAircraft(const qzsimplayer& pilot);
// The auxiliary model of that index (qzsim_main::kRope...) when it loaded with its model; else null.
qzscenemodel* GetAuxiliaryModel(int32_t index);

// The pilot's aircraft waits for its launch: in the launcher's hand, or on a winch not yet pulling.
bool IsLaunchPrepared(const qzsimplayer& pilot);
// Connects pilot 0's and pilot 1's aircraft by the tow rope at the glider's tow start.
void GliderTow();
// Links the rope between the two aircraft's tow hooks (a glider's winch hook when it has none); false, with the
// console texts, when either refuses.
bool ConnectTowRope(qzscenemodel* first, qzscenemodel* second);
// Unlinks and hides the winch in use; every active pilot's aircraft is off the winch afterwards.
void ReleaseWinch();
// Detaches every aid from the aircraft and hides the aid's model; the aircraft stays where it is.
void RemoveLaunchAids(qzscenemodel* aircraft);
// Resets the pilot at a dynamic-soaring start and posts the wind of its wind setting.
void DynamicSoaringStart(qzsimplayer& pilot);
// Components of the aircraft that are receivers (or derive from one).
int32_t CountReceivers(const qzscenemodel* aircraft);
// The conditions command: values in the posting order (speed, direction, variation, turbulence, thermals,
// thermal maximum height) into the current conditions and the scenery's wind.
void SetWind(double speed, double direction, double variation, double turbulence, double thermals,
             double thermalMaxHeight);
} // namespace qzsim
