#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector4d.h"

class qzsimplayer;
class qzstring;
class start_position;

// What resetting a pilot's aircraft asks of parts that sit elsewhere or come later: the launch aids (winch and
// hand launcher), the controller's switches, the console and the flight-information window. The simulator
// installs an implementation; the base does nothing and answers "not attached", so a reset still puts the
// aircraft down and throws a model without gear. Render thread only.
class qzsim_resetservices
{
public:
    virtual ~qzsim_resetservices() = default;

    // Winch launch set up at the start position; false when it has none or none can be made.
    virtual bool SetUpWinch(qzsimplayer&, const start_position&) { return false; }

    virtual bool HasLaunchAids(const qzsimplayer&) const { return false; }

    virtual void RemoveLaunchAids(qzsimplayer&) {}

    // The launcher: freed from the model it holds (every pilot's hand-launch flag cleared), stood at a pose,
    // the pilot's aircraft attached to it (true when its hand-launch flag is then set), or hidden.
    virtual void FreeLauncher() {}

    virtual void PlaceLauncher(const qzmatrix4d&) {}

    virtual bool AttachToLauncher(qzsimplayer&) { return false; }

    virtual void HideLauncher() {}

    virtual void ResetControllerSwitches(qzsimplayer&, bool /*airborne*/) {}

    virtual void ShowConsoleMessage(qzsimplayer&, const qzstring&, const qzvector4d& /*colour*/, double /*s*/) {}

    virtual void ClearFlightTimer(qzsimplayer&) {}

    virtual void RefreshMenu() {}
};

namespace qzsim
{
qzsim_resetservices& GetResetServices();              // the installed services, else the do-nothing base
void SetResetServices(qzsim_resetservices* services); // not owned; null restores the base
} // namespace qzsim
