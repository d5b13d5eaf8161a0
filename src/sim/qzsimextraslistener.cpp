/*
 * Hands the simulator's events to the extras host, which each handler that needs it fetches anew,
 * so the listener keeps no state of its own. Scenery objects are registered when a scenery has
 * loaded and unregistered at shutdown.
 */
#include "sim/qzsimextraslistener.h"

#include "sim/qzsim_extrashost.h"

void qzsimextraslistener::OnCreateWindows()
{
    qzsim::GetExtrasHost().CreateWindows();
}

void qzsimextraslistener::OnShutdown()
{
    // The scenery objects are unregistered before the windows and sounds are released.
    qzsim_extrashost& host = qzsim::GetExtrasHost();
    host.UnregisterSceneryObjects();
    host.ReleaseWindowsAndSounds();
}

void qzsimextraslistener::OnFrame(double advanced, double)
{
    qzsim::GetExtrasHost().UpdateAll(advanced);
}

void qzsimextraslistener::OnResetRequest(int32_t* counter)
{
    qzsim_extrashost& host = qzsim::GetExtrasHost();
    // Without an active window the counter stays as it is, so this listener does not hold up the
    // normal restart.
    if (host.HasActiveWindow())
    {
        host.RestartActiveAfterCrash();
        if (counter != nullptr)
        {
            ++*counter;
        }
    }
}

void qzsimextraslistener::OnModelPlaced(int32_t pilot)
{
    qzsim_extrashost& host = qzsim::GetExtrasHost();
    if (host.HasActiveWindow())
    {
        // The assist settings are stored before PlaceActive, so they are the ones from before the
        // window's own placement.
        host.StoreAssistSettings(pilot);
        host.PlaceActive(pilot);
    }
}

void qzsimextraslistener::OnSceneryDefinition(qztree*)
{
}

void qzsimextraslistener::OnSceneryLoaded()
{
    qzsim_extrashost& host = qzsim::GetExtrasHost();
    host.RegisterSceneryObjects();
    host.CreateBalloons();
    host.LoadPadGeometry();
}

void qzsimextraslistener::OnModelChange()
{
    qzsim_extrashost& host = qzsim::GetExtrasHost();
    host.CloseUnsuitableWindows();
    // Whatever loaded the model, the Extras menu offers what suits it; the menu refresh of the caller that follows
    // (when there is one) finds it so.
    host.UpdateAvailability();
}

void qzsimextraslistener::OnRefreshMenus()
{
    qzsim::GetExtrasHost().UpdateAvailability();
}
