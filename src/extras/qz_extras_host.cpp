/*
 * Connects the simulator's listener to the contests and flight schools. Install hands one host
 * object to the simulator and sets the menu bar's hooks; from then on the simulator calls the
 * virtual methods. Most forward to the static functions of qz_extras_base or act on its active
 * window, while the scenery methods work on the current qz_scenery_extras and do nothing when
 * there is none. The host keeps no state of its own.
 */
#include "extras/qz_extras_host.h"

#include "extras/qz_contest_airrace.h"
#include "extras/qz_contest_balloon.h"
#include "extras/qz_contest_heli_precision.h"
#include "extras/qz_contest_limbo.h"
#include "extras/qz_contest_pylonrace.h"
#include "extras/qz_contest_spotlanding.h"
#include "extras/qz_extras_base.h"
#include "extras/qz_flightschool_airplane.h"
#include "extras/qz_flightschool_heli.h"
#include "extras/qz_scenery_balloonfield.h"
#include "extras/qz_scenery_extras.h"
#include "extras/qz_scenery_landingpad.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

void qz_extras_host::CreateWindows()
{
    qz_extras_base::CreateWindows();
}

void qz_extras_host::UnregisterSceneryObjects()
{
    // Passes the same high-score settings as RegisterSceneryObjects, so the two calls mirror each
    // other.
    if (const qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        contests->Unregister(qzsim::GetSettings().hiscores);
    }
}

void qz_extras_host::ReleaseWindowsAndSounds()
{
    qz_extras_base::ReleaseSounds();
    qz_extras_base::ForgetWindows();
    qz_extras_base::ForgetMenuEntries();
    // This window is made through its own menu bar hook and not by CreateWindows, so its reference
    // has to be dropped separately.
    qz_contest_heli_precision::ForgetWindow();
}

void qz_extras_host::UpdateAll(double stepTime)
{
    qz_extras_base::UpdateAll(stepTime);
}

bool qz_extras_host::HasActiveWindow() const
{
    return qz_extras_base::GetActive() != nullptr;
}

void qz_extras_host::RestartActiveAfterCrash()
{
    if (qz_extras_base* active = qz_extras_base::GetActive())
    {
        int32_t counter = 0; // the listener counts the request itself
        // The base Reposition ignores the counter and restarts the round; an override may change
        // it, but the value ends with this call.
        active->Reposition(counter);
    }
}

void qz_extras_host::StoreAssistSettings(int32_t pilot)
{
    qz_extras_base::StoreAssistSettings(qz_extras_base::GetActive(), pilot);
}

// The pilot index is left unnamed because OnTrainerHook takes none: the active window gets the
// same call for either pilot.
void qz_extras_host::PlaceActive(int32_t)
{
    if (qz_extras_base* active = qz_extras_base::GetActive())
    {
        active->OnTrainerHook();
    }
}

void qz_extras_host::RegisterSceneryObjects()
{
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        contests->Register(qzsim::GetSettings().hiscores);
    }
}

void qz_extras_host::CreateBalloons()
{
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        for (qz_scenery_balloonfield* field : contests->balloon_fields)
        {
            qz_scenery_extras::CreateBalloons(*field);
        }
    }
}

void qz_extras_host::LoadPadGeometry()
{
    if (qz_scenery_extras* contests = qz_scenery_extras::GetCurrent())
    {
        for (qz_scenery_landingpad* pad : contests->spot_landings)
        {
            qz_scenery_extras::LoadPadGeometry(*pad);
        }
        for (qz_scenery_landingpad* pad : contests->autorot_landings)
        {
            qz_scenery_extras::LoadPadGeometry(*pad);
        }
    }
}

void qz_extras_host::CloseUnsuitableWindows()
{
    qz_extras_base::CloseUnsuitableWindows();
}

void qz_extras_host::UpdateAvailability()
{
    qz_extras_base::UpdateAvailability();
}

bool qz_extras_host::EscapeActiveWindow()
{
    return qz_extras_base::EscapeActiveWindow();
}

void qz_extras_host::Install()
{
    // A function-local static lives until the program exits, so the pointer given to SetExtrasHost
    // stays valid, and a second Install would reuse the same object.
    static qz_extras_host host;
    qz_contest_spotlanding::Install();
    qzsim::SetExtrasHost(&host);
    qz_contest_pylonrace::Install();
    qz_contest_airrace::Install();
    // Assigning the lambda adds no entries yet; they are built when the menu bar calls the hook,
    // as BuildContestsMenu needs a current menu bar with a menu in it.
    qzsimgui::GetMenuBarHooks().add_contest_entries = [] { qz_extras_base::BuildContestsMenu(); };
    qz_flightschool_airplane::Install();
    qz_flightschool_heli::Install();
    qz_contest_limbo::Install();
    qz_contest_balloon::Install();
    qzsimgui::GetMenuBarHooks().create_heli_precision_window = [] { qz_contest_heli_precision::CreateWindow(); };
}
