/*
 * Recomputes which entries of the menu bar and the quick launch bar are shown, enabled and
 * checked. RefreshMenuBarState first has ResetMenuVisibility open and enable the entries, then
 * narrows that down by pilots, scenery and installed hooks, by the multiplayer session in
 * RefreshSession, and finally by the settings and the visual aids. Later steps overrule earlier
 * ones, so moving a step changes which condition wins. The items come from the menu bar's slots
 * and the GUI's lists, while windows and services outside are reached through g_RefreshHooks.
 */
#include "sim/gui/qzsimgui_menurefresh.h"

#include "core/qzlistener.h"
#include "gui/widgets/qzguicheckbox.h"
#include "gui/widgets/qzguiiconframe.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/dialogs/qzguipulldown.h"
#include "gui/dialogs/qzguipulldownselector.h"
#include "gui/dialogs/qzguiquicklaunch.h"
#include "gui/widgets/qzguiradiogroup.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiseparatorh.h"
#include "gui/base/qzguitext.h"
#include "shell/module_config.h"
#include "shell/qzsettings_sim.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menutexts.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_prepare.h"
#include "sim/qzsimplayer.h"
#include "sim/settings/qzsettings_simulator.h"
#include "sim/settings/qzsim_settings.h"
#include "world/qzscenery.h"
#include "world/qzsim_scenery.h"

#include <algorithm>

namespace
{
constexpr uint64_t kNameLimit = 31; // characters of a session player's name or model shown

// Handed out by reference through GetMenuRefreshHooks, so a hook installed later takes effect at
// the next refresh.
qzsimgui::menurefresh_hooks g_RefreshHooks;

// Items come from slots that may be empty: each operation skips a missing one.
void SetShown(qzguiobject* item, bool shown)
{
    if (item == nullptr)
    {
        return;
    }
    if (shown)
    {
        item->Open();
    }
    else
    {
        item->Close();
    }
}

void SetChecked(qzguicheckbox* box, bool checked)
{
    if (box != nullptr)
    {
        box->SetChecked(checked);
    }
}

// The entry's text item (the second part of a pull-down entry).
qzguiitem* EntryText(qzguipulldownselector* entry)
{
    // An entry with fewer than two children has no text item and answers null, which SetEntryText
    // then skips.
    return entry != nullptr && entry->GetAllChildren().count > 1 ? entry->GetAllChildren()[1] : nullptr;
}

void SetEntryText(qzguipulldownselector* entry, const qzstring& text)
{
    if (qzguiitem* item = EntryText(entry))
    {
        item->SetText(text);
    }
}

bool HasAircraft(int32_t slot)
{
    const qzsimplayer* player = qzsim::GetPlayer(slot);
    return player != nullptr && player->GetAircraft() != nullptr;
}

// Text of up to 31 characters comes back unchanged; longer text is shortened from its end, so a
// long player or model name cannot stretch the look-at entry.
qzstring Cut(const qzstring& text)
{
    if (text.GetLength() <= kNameLimit)
    {
        return text;
    }
    qzstring cut;
    text.GetSubstring(0, kNameLimit - 1, cut);
    return cut;
}

// Pairs frames and names by index and stops at the shorter list, so a frame without a name is not
// visited. Without a quick launch bar the visitor is not called.
template <typename F> void ForEachQuickLaunchIcon(F&& visit)
{
    const qzguiquicklaunch* bar = qzsimgui::GetSlots().quick_launch_bar;
    if (bar == nullptr)
    {
        return;
    }
    const auto& frames = bar->GetIconFrames();
    const auto& names = bar->GetNames();
    for (uint64_t i = 0; i < frames.count && i < names.count; ++i)
    {
        visit(frames[i], names[i]);
    }
}

// Showing entries again appends them to their menu's flow; the menus keep the order they were built in.
void RestoreOrder()
{
    if (qzguimenubar* bar = qzsimgui::GetMenuBarSlots().bar)
    {
        for (qzguipulldown* menu : bar->GetMenus())
        {
            menu->RestoreChildOrder();
        }
    }
    if (qzguiquicklaunch* launch = qzsimgui::GetSlots().quick_launch_bar)
    {
        launch->GetInnerFrame()->RestoreChildOrder();
    }
}

// Turns a session player index into a button index: -1, the own aircraft, gives button 0 and
// player 2 gives button 3. A player without a button, or one already selected, leaves the group as
// it is.
void SelectLookAt(int32_t viewed)
{
    qzguiradiogroup* group = qzsimgui::GetMenuBarSlots().lookat_group;
    if (group == nullptr)
    {
        return;
    }
    const int index = viewed < 0 ? 0 : viewed + 1;
    if (group->GetButton(index) != nullptr && group->GetSelectedIndex() != index)
    {
        group->SetSelection(index);
    }
}

// Applies the multiplayer session to the entries. It relies on RefreshMenuBarState having enabled
// both lists beforehand: it only takes items of those lists away, so a lock from an earlier
// session ends through that step and not here.
void RefreshSession()
{
    const qzsimgui::menubar_slots& slots = qzsimgui::GetMenuBarSlots();
    qzsimgui::session_state session;
    // A missing hook, a hook that answers false and a join not yet accepted by the host are all
    // treated as no session.
    const bool inSession = g_RefreshHooks.read_session && g_RefreshHooks.read_session(session) && session.connected;
    if (!inSession)
    {
        SetShown(slots.lookat_separator, false);
        for (qzguipulldownselector* entry : slots.lookat_entries)
        {
            SetShown(entry, false);
        }
        SelectLookAt(-1);
        // Outside a session hosting and joining depend on their windows having been built. The
        // use_multiplayer setting can still disable both after this method returns.
        qzguiobject_SetEnabled(slots.host, qzsimgui::GetSlots().multiplayer_host_window != nullptr);
        qzguiobject_SetEnabled(slots.join, qzsimgui::GetSlots().multiplayer_join_window != nullptr);
        qzguiobject_SetEnabled(slots.disconnect, false);
        SetEntryText(slots.disconnect, qzsimgui_TextMultiplayerLeave.GetText());
        return;
    }

    qzguiobject_SetEnabled(slots.host, false);
    qzguiobject_SetEnabled(slots.join, false);
    qzguiobject_SetEnabled(slots.disconnect, true);
    SetEntryText(slots.disconnect,
                 (session.hosting ? qzsimgui_TextMultiplayerStopServer : qzsimgui_TextMultiplayerLeave).GetText());

    SetShown(slots.lookat_separator, true);
    qzguiobject_SetEnabled(slots.lookat_separator, true);
    const int32_t count = static_cast<int32_t>(session.players.size());
    // Hides the entries from index count on. With 3 players that is 3 to 15, and the loop below
    // opens entry 3 again for player 2, leaving 4 to 15 hidden. With 16 or more players nothing is
    // hidden here.
    for (int32_t i = std::max(count, 0); i < qzsimgui::kLookAtEntries; ++i)
    {
        SetShown(slots.lookat_entries[i], false);
    }
    // Session player j on entry j + 1; entry 0 is the own aircraft; players past the fifteenth get none.
    for (int32_t j = std::min(count - 1, qzsimgui::kLookAtEntries - 2); j >= 0; --j)
    {
        // With 20 players the loop starts at min(19, 14) = 14, which lands on entry 15, the last
        // one. With no players it starts at -1 and does not run.
        const qzsimgui::session_player& player = session.players[static_cast<size_t>(j)];
        // The label is built as prefix, name, then the model in brackets: a player Ann flying Heli
        // ends in "Ann ( Heli )". While the model is not loaded, the unknown text comes before the
        // model's name.
        qzstring text = qzsimgui_TextMultiplayerLookAtPlayer.GetText();
        text.Append(Cut(player.name));
        text.Append(qzstring(" ( "));
        if (player.model_id < 0)
        {
            text.Append(qzsimgui_TextMultiplayerUnknown.GetText());
            text.Append(qzstring(" "));
        }
        text.Append(Cut(player.model));
        text.Append(qzstring(" )"));
        qzguipulldownselector* entry = slots.lookat_entries[j + 1];
        SetShown(entry, true);
        SetEntryText(entry, text);
        qzguiobject_SetEnabled(entry, true);
    }
    SetShown(slots.lookat_entries[0], true);
    SetEntryText(slots.lookat_entries[0], qzsimgui_TextMultiplayerLookAtMyself.GetText());
    // Comes after the entries are filled, so the selected button belongs to an entry that already
    // shows its player.
    SelectLookAt(session.viewed);

    for (qzguiobject* item : qzsimgui::GetSlots().session_locked)
    {
        qzguiobject_SetEnabled(item, false);
    }
    // Weather items stay usable for the simulator that runs the server and for the one that sets
    // the weather; other participants lose them.
    if (!session.hosting && !session.master)
    {
        for (qzguiobject* item : qzsimgui::GetSlots().conditions)
        {
            qzguiobject_SetEnabled(item, false);
        }
    }
    if (g_RefreshHooks.refresh_multiplayer_info)
    {
        g_RefreshHooks.refresh_multiplayer_info();
    }
}

struct shell_switches
{
    bool sun_glare = false;
    bool show_fps = false;
};

// Both switches stay false when there is no shell configuration, which leaves the sun glare and
// frame rate boxes unchecked.
shell_switches ReadShellSwitches()
{
    shell_switches switches;
    if (module_config* config = qzsim::GetConfig())
    {
        config->Read([&](const qzsettings_sim& settings) { switches.sun_glare = settings.vr_show_lens_flare; });
        config->Read([&](const qzsettings_sim& settings) { switches.show_fps = settings.graphics_show_fps; });
    }
    return switches;
}
} // namespace

namespace qzsimgui
{
menurefresh_hooks& GetMenuRefreshHooks()
{
    return g_RefreshHooks;
}

void ResetMenuVisibility()
{
    // Collected completely before anything is closed or opened, so the menus' lists are not being
    // walked while their entries change.
    std::vector<qzguiitem*> items;
    if (qzguimenubar* bar = GetMenuBarSlots().bar)
    {
        for (qzguipulldown* menu : bar->GetMenus())
        {
            // The menu's parent is its title on the bar. It is reset along with the entries, so a
            // title hidden earlier comes back.
            items.push_back(static_cast<qzguiitem*>(menu->GetParent()));
            for (qzguiselectorframe* entry : menu->GetGroup()->GetMembers())
            {
                items.push_back(entry);
            }
        }
    }
    ForEachQuickLaunchIcon([&](qzguiiconframe* icon, const qzstring&) { items.push_back(icon); });
    // Closing the whole set before opening it makes the items rejoin their flows in collection
    // order. RestoreOrder at the end then puts back the built order, including children that were
    // not in this set.
    for (qzguiitem* item : items)
    {
        item->Close();
    }
    for (qzguiitem* item : items)
    {
        item->Open();
        item->Enable();
    }
    RestoreOrder();
}

void RefreshMenuBarState()
{
    const menubar_slots& slots = GetMenuBarSlots();
    // The slots hold null pointers until the bar is created and again after it is forgotten, so a
    // refresh at those times has nothing to work on.
    if (!IsGuiActive() || slots.bar == nullptr)
    {
        return;
    }
    const qzsettings_simulator& settings = qzsim::GetSettings();

    ResetMenuVisibility();
    // The reset enables the icon frames of the quick launch bar, while these two lists hold the
    // pictures inside them. Without these loops a picture locked during a session would stay
    // disabled after it ended.
    for (qzguiobject* item : GetSlots().session_locked)
    {
        qzguiobject_SetEnabled(item, true);
    }
    for (qzguiobject* item : GetSlots().conditions)
    {
        qzguiobject_SetEnabled(item, true);
    }
    if (g_RefreshHooks.refresh_player_windows)
    {
        g_RefreshHooks.refresh_player_windows();
    }

    const bool player2Aircraft = HasAircraft(1);
    if (slots.splitscreen != nullptr && slots.player2_info != nullptr && qzsim::GetPlayer(1) != nullptr)
    {
        qzguiobject_SetEnabled(slots.splitscreen, player2Aircraft);
        qzguiobject_SetEnabled(slots.player2_info, player2Aircraft);
    }
    if (slots.player2_info != nullptr)
    {
        qzguiobject_SetEnabled(slots.player2_info, settings.splitscreen != 0);
        if (slots.splitscreen_group != nullptr)
        {
            // The setting's value serves directly as the button index, so it has to stay within 0
            // to 3 for the group's four buttons.
            slots.splitscreen_group->SetSelection(settings.splitscreen);
        }
    }
    if (g_RefreshHooks.refresh_controller_menu)
    {
        g_RefreshHooks.refresh_controller_menu();
    }

    // A photo scenery hides the camera and conditions icons and disables the conditions entry and
    // tab. The icons are found by name, so these strings must match the ones CreateQuickLaunchBar
    // uses.
    const bool photo = qzsim::IsPhotoScenery();
    ForEachQuickLaunchIcon(
        [&](qzguiiconframe* icon, const qzstring& name)
        {
            if (name == qzstring("camera_mode") || name == qzstring("conditions"))
            {
                SetShown(icon, !photo);
            }
        });
    if (g_RefreshHooks.enable_conditions_tab)
    {
        g_RefreshHooks.enable_conditions_tab(!photo);
    }
    qzguiobject_SetEnabled(slots.set_conditions, !photo);

    // An entry whose window or editor is not part of this program stays disabled: a click must never do nothing.
    const menubar_hooks& actions = GetMenuBarHooks();
    const bool player1Aircraft = HasAircraft(0);
    qzguiobject_SetEnabled(slots.edit_aircraft, player1Aircraft && static_cast<bool>(actions.open_model_editor));
    // Plain saving needs both hooks, since it may either write the modified copy or bring up the
    // save window; saving under a new name needs the window alone.
    qzguiobject_SetEnabled(slots.save_aircraft, player1Aircraft && static_cast<bool>(actions.open_save_dialog) &&
                                                    static_cast<bool>(actions.save_modified_model));
    qzguiobject_SetEnabled(slots.save_aircraft_as, player1Aircraft && static_cast<bool>(actions.open_save_dialog));

    // On a bar without the remove entry the second pilot's windows are left alone here. Otherwise
    // they follow the aircraft: shown with one, closed without, with 1 being the second pilot's
    // slot.
    if (slots.remove_player2 != nullptr)
    {
        qzguiobject_SetEnabled(slots.remove_player2, player2Aircraft);
        const auto& windows =
            player2Aircraft ? g_RefreshHooks.show_player_windows : g_RefreshHooks.close_player_windows;
        if (windows)
        {
            windows(1);
        }
    }

    // Listeners run before the session and the settings are applied, so an entry that a listener
    // enables can still be locked by the steps below.
    qzlistener::Broadcast([](qzlistener& listener) { listener.OnRefreshMenus(); });

    RefreshSession();

    // These two settings come after RefreshSession because it enables host, join and disconnect by
    // the session alone. In front of it, their effect on those entries would be lost.
    if (!settings.use_modeleditor)
    {
        qzguiobject_SetEnabled(slots.edit_aircraft, false);
        qzguiobject_SetEnabled(slots.save_aircraft, false);
        qzguiobject_SetEnabled(slots.save_aircraft_as, false);
    }
    if (!settings.use_multiplayer)
    {
        qzguiobject_SetEnabled(slots.host, false);
        qzguiobject_SetEnabled(slots.join, false);
        qzguiobject_SetEnabled(slots.disconnect, false);
    }

    const shell_switches switches = ReadShellSwitches();
    SetChecked(slots.smoke, settings.show_smoke);
    SetChecked(slots.sun_glare, switches.sun_glare);
    SetChecked(slots.fps, switches.show_fps);
    const qzsimplayer* player1 = qzsim::GetPlayer(0);
    SetChecked(slots.position_guide, settings.show_position_guideline);
    const qzscenery* scenery = qzsim::GetScenery();
    // Without the aids that draw them the grids are their settings alone.
    const bool aids = player1 != nullptr && player1->HasVisualAids();
    // The trail, the guideline and the grids are drawn by the visual aids; without them their entries are disabled
    // (with them the session's lock above decides).
    if (!aids)
    {
        for (qzguipulldownselector* entry : {slots.flight_path_entry, slots.flight_path_clear_entry,
                                              slots.virtual_grid_entry, slots.position_guide_entry})
        {
            qzguiobject_SetEnabled(entry, false);
        }
    }
    // The grid entry needs the aids that draw it and a scenery that offers an F3A grid; a missing
    // scenery counts as one without.
    qzguiobject_SetEnabled(slots.f3a_entry, aids && scenery != nullptr && scenery->f3a_grid);
    // With aids the box shows whether the grid is really there, even if the setting says
    // otherwise: aids present, no grid and show_f3agrid on gives an unchecked box. The same
    // setting without aids gives a checked one. Without a first pilot the box is clear.
    SetChecked(slots.f3a_grid, player1 != nullptr && (player1->HasF3AGrid() || (!aids && settings.show_f3agrid)));
    SetChecked(slots.virtual_grid,
               player1 != nullptr && (player1->HasVirtualGrid() || (!aids && settings.show_virtualgrid)));
    SetChecked(slots.flight_path, player1 != nullptr && player1->GetFlightPathOption());

    // Needed a second time because RefreshSession and the photo scenery step opened items after
    // the reset had restored the order. The bar gets its event last, when the entries have their
    // final state.
    RestoreOrder();
    slots.bar->SendEvent(61, nullptr);
}
} // namespace qzsimgui
