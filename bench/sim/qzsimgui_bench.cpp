/*
 * Times one full refresh of the simulator's menus at a heavy load. Two pilots with aircraft, a
 * fifteen-player session and the menu hooks are put in place, and the windows are created once.
 * Only the refresh itself is timed. The hooks and player slots are global and point at locals of
 * the benchmark, so it must clear them before it returns.
 */
#include "core/strings/qzstring.h"
#include "sim/gui/qzsimgui.h"
#include "sim/gui/qzsimgui_menubar.h"
#include "sim/gui/qzsimgui_menurefresh.h"
#include "sim/gui/qzsimgui_quicklaunch.h"
#include "sim/qzsim_fakemodel.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// The whole menu refresh with both pilots flying and a session of fifteen other players, the most it lists.
void qzsimgui_RefreshMenuState(benchmark::State& state)
{
    qzsim_fakescene scene;
    scene.models[1];
    // Ids 1 and 2 are the ones the two pilots are given below.
    scene.models[2];
    qzsimplayer pilots[2] = {{0, nullptr}, {1, nullptr}};
    pilots[0].SetAircraftId(1);
    pilots[1].SetAircraftId(2);
    qzsim::SetPlayer(0, &pilots[0]);
    qzsim::SetPlayer(1, &pilots[1]);
    qzsim::SetActivePlayerCount(2);

    qzsimgui::session_state session;
    session.connected = true;
    session.viewed = 3;
    for (int i = 0; i < 15; ++i)
    {
        const std::string name = "player" + std::to_string(i);
        // Players 0, 4, 8 and 12 get -1 as the last value, the other eleven their own index.
        session.players.push_back(
            {qzstring::ConstructFromChars(name.size(), name.c_str()), qzstring("trainer40"), i % 4 == 0 ? -1 : i});
    }
    // Captures the local session by reference, so the hook must be reset before this function
    // ends.
    qzsimgui::GetMenuRefreshHooks().read_session = [&](qzsimgui::session_state& out)
    {
        out = session;
        return true;
    };
    qzsimgui::hooks& hooks = qzsimgui::GetHooks();
    hooks.create_menu_bar = &qzsimgui::CreateMenuBarForGui;
    hooks.forget_menu_slots = &qzsimgui::ClearMenuBarSlots;
    hooks.create_quick_launch_bar = &qzsimgui::CreateQuickLaunchBar;
    hooks.refresh_menu_state = &qzsimgui::RefreshMenuBarState;
    // Runs after the hooks are filled, so the bar functions are in place for it.
    qzsimgui::CreateWindows(false, nullptr, nullptr);

    for (auto _ : state)
    {
        qzsimgui::RefreshMenuState();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));

    qzsimgui::DestroyWindows();
    qzsimgui::GetHooks() = qzsimgui::hooks{};
    qzsimgui::GetMenuRefreshHooks() = qzsimgui::menurefresh_hooks{};
    qzsim::SetActivePlayerCount(1);
    qzsim::SetPlayer(0, nullptr);
    qzsim::SetPlayer(1, nullptr);
}

BENCHMARK(qzsimgui_RefreshMenuState)->Unit(benchmark::kMicrosecond);
} // namespace
