#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"

#include <cstdint>
#include <vector>

// Makes the menu bar, the Controller menu, the quick launch bar and the settings window's Conditions tab agree with
// the simulation: which entries are shown, enabled and checked and what the multiplayer entries read. Keeps no
// state: every refresh recomputes everything from the pilots, the scene, the scenery, the settings and the
// multiplayer session. Render thread only.
namespace qzsimgui
{
// One other player of a multiplayer session as the menus show it.
struct session_player
{
    qzstring name;
    qzstring model;
    int32_t model_id = -1; // negative while the player's model is not loaded
};

// What the refresh reads of pilot 1's multiplayer client.
struct session_state
{
    bool connected = false; // the host accepted the join: the own player id is not negative
    bool hosting = false;   // this simulator runs the session's server
    bool master = false;    // this simulator sets the session's weather and wind
    int32_t viewed = -1;    // the player pilot 1's camera looks at; -1 the own aircraft
    std::vector<session_player> players;
};

// What the refresh reaches in windows and services other parts build; an empty hook is skipped.
struct menurefresh_hooks
{
    // Fills the session; false (no session) without a multiplayer client.
    qzfunction<bool(session_state& session)> read_session;
    // Both pilots' info windows and their menu entries.
    qzfunction<void()> refresh_player_windows;
    // A pilot's info windows shown as its settings say, or its eight info windows closed.
    qzfunction<void(int32_t slot)> show_player_windows;
    qzfunction<void(int32_t slot)> close_player_windows;
    qzfunction<void()> refresh_controller_menu;
    // The general settings window's Conditions tab.
    qzfunction<void(bool enabled)> enable_conditions_tab;
    // Pilot 1's multiplayer info window: its values, then its texts.
    qzfunction<void()> refresh_multiplayer_info;
};

menurefresh_hooks& GetMenuRefreshHooks();

// The simulator GUI's menu refresh (its refresh hook); nothing while the GUI is inactive or has no menu bar.
void RefreshMenuBarState();
// Its first step: every menu title, every entry of the bar's pull-downs (not of their sub-menus) and every
// quick-launch icon shown and enabled.
void ResetMenuVisibility();
} // namespace qzsimgui
