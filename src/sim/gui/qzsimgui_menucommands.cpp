/*
 * Connects clicks in the menu bar and quick launch bar to the simulator GUI. Pickers are reached
 * through the menu bar's hooks and windows through the GUI's slots, both looked up at the moment
 * of the call, so a bar may be built before they are filled. The two Post functions defer their
 * work to a posted command instead of running it inside the click.
 */
#include "sim/gui/qzsimgui_menucommands.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguiwindow.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/qzsim_menucommands.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"

namespace
{
void OpenSlot(qzguiwindow* window)
{
    if (window != nullptr)
    {
        window->SendEvent(32, nullptr);
    }
}
} // namespace

namespace qzsimgui::menucommands
{
void AddSessionLocked(qzguiobject* item)
{
    GetSlots().session_locked.PushBack(item);
}

void AddConditions(qzguiobject* item)
{
    GetSlots().conditions.PushBack(item);
}

void OpenAircraftPicker(int32_t pilot)
{
    const menubar_hooks& hooks = GetMenuBarHooks();
    if (hooks.open_aircraft_picker)
    {
        hooks.open_aircraft_picker(pilot);
    }
}

void OpenSceneryPicker()
{
    const menubar_hooks& hooks = GetMenuBarHooks();
    if (hooks.open_scenery_picker)
    {
        // The hook receives a reference to this local string, so a picker that needs the name
        // after the call must copy it.
        const qzstring scenery = qzsim::GetSettings().scenery;
        hooks.open_scenery_picker(scenery);
    }
}

void OpenRecordingCentre()
{
    OpenSlot(GetSlots().recording_window);
}

void OpenMultiplayerHost()
{
    OpenSlot(GetSlots().multiplayer_host_window);
}

void OpenMultiplayerJoin()
{
    OpenSlot(GetSlots().multiplayer_join_window);
}

void PostRemovePlayer2Aircraft()
{
    PostCall(&qzsim::RemovePlayer2Aircraft);
}

void PostLoadRecording(qzsimplayer* pilot)
{
    // The lambda captures nothing, so the pilot travels as the context pointer and must still
    // exist when the command runs. The hook is looked up then too, not at posting time.
    PostCallPtr(
        [](void* context)
        {
            const menubar_hooks& hooks = GetMenuBarHooks();
            if (hooks.load_recording)
            {
                hooks.load_recording(static_cast<qzsimplayer*>(context));
            }
        },
        pilot);
}
} // namespace qzsimgui::menucommands
