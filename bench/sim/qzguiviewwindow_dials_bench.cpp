/*
 * Times the drawing of three instrument windows as one figure. The fixture's constructor builds
 * what they draw from: a GUI root, a painter, a scene with one aircraft, and a pilot in player
 * slot 0 who is tied to that aircraft by its id. The loop then calls DrawContents on each window
 * and nothing else, so the set-up stays out of the timing. The GUI, the player slot, the current
 * simulator and the working folder are process-wide, which is why the destructor resets them.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiframe.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_compass.h"
#include "sim/gui/qzguiviewwindow_speed.h"
#include "sim/gui/qzguiviewwindow_vario.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsimplayer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
// A started GUI in the data folder, the simulator's painter with its display font and pilot 1 flying, with the
// compass, vario and speedometer open. Without a renderer the painter builds its batches and command lists only.
class bench_dials
{
public:
    bench_dials()
    {
        std::error_code error;
        m_Previous = std::filesystem::current_path(error);
        std::filesystem::current_path(QZ_DATA_DIR, error);
        qzgui_Init();
        qzgui_Viewport.width = 1280;
        qzgui_Viewport.height = 1024;
        m_Paint = std::make_unique<qzpaint>(qzstring("en"), true, false, false, false);
        m_Shell = std::make_unique<qzpaint_shellpainter>(*m_Paint);
        m_Main = std::make_unique<qzsim_main>(800, 600);
        qzsim_main::SetCurrent(m_Main.get());
        m_Main->scene = &m_Scene;
        auto* aircraft = new qzscenemodel(&m_Scene, qzstring_u8("aircraft"));
        m_Scene.AddSceneModel(aircraft, 0, 0, 0, 0);
        aircraft->radius = 1.0;
        aircraft->state.position = {10.0, 20.0, 40.0};
        aircraft->state.velocity = {25.0, 3.0, 1.5};
        aircraft->state.vario = 1.5;
        // The values are cos 15° and sin 15°, so the quaternion has unit length; read with the
        // scalar part first, it is a turn of 30° about z. Keep the length at 1 when changing the
        // angle.
        aircraft->state.orientation = {0.96592583, 0.0, 0.0, 0.25881905};
        m_Pilot.SetAircraftId(aircraft->id);
        qzsim::SetPlayer(0, &m_Pilot);
        windows[0] = Add(new qzguiviewwindow_compass(&m_Pilot, m_Shell.get()));
        auto* vario = new qzguiviewwindow_vario(&m_Pilot, m_Shell.get());
        vario->ApplyUnits(false);
        windows[1] = Add(vario);
        windows[2] = Add(new qzguiviewwindow_speed(&m_Pilot, m_Shell.get()));
    }

    // The order matters: the player slot and the windows hold pointers to m_Pilot and m_Shell, so
    // both are let go while those members still exist. The scene is emptied next, and m_Main
    // forgets it because m_Scene is destroyed before m_Main.
    ~bench_dials()
    {
        qzsim::SetPlayer(0, nullptr);
        qzgui_Shutdown();
        while (!m_Scene.models.IsEmpty())
        {
            m_Scene.RemoveSceneModel(m_Scene.models[m_Scene.models.count - 1]);
        }
        m_Main->scene = nullptr;
        qzsim_main::SetCurrent(nullptr);
        std::error_code error;
        std::filesystem::current_path(m_Previous, error);
    }

    bench_dials(const bench_dials&) = delete;
    bench_dials& operator=(const bench_dials&) = delete;

    qzguiviewwindow* windows[3] = {}; // the root's

private:
    static qzguiviewwindow* Add(qzguiviewwindow* window)
    {
        // The window joins the root before it is opened, and its content is sized after that. The
        // rectangle is updated by hand because the timed loop runs no step that would do it.
        static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(window, 1, {});
        window->Open();
        qzguiframe* content = window->GetContentArea();
        content->SetSize(256, 256);
        content->UpdateAbsoluteRect();
        return window;
    }

    std::filesystem::path m_Previous;
    // m_Shell is built on *m_Paint, so it must stay declared after it to be destroyed first.
    std::unique_ptr<qzpaint> m_Paint;
    std::unique_ptr<qzpaint_shellpainter> m_Shell;
    std::unique_ptr<qzsim_main> m_Main;
    qzscene m_Scene{nullptr};
    qzsimplayer m_Pilot{0, nullptr};
};

// Each dial's frame: reading the aircraft, the needle mappings and texts, and the painter's batches and commands
// (played to no renderer, then rewound). Items are dials drawn.
void qzguiviewwindow_dials_DrawContents(benchmark::State& state)
{
    bench_dials bench;
    for (auto _ : state)
    {
        for (qzguiviewwindow* window : bench.windows)
        {
            window->DrawContents();
        }
    }
    // The 3 is the length of bench.windows: 1000 iterations count as 3000 dials. Change both
    // together.
    state.SetItemsProcessed(state.iterations() * 3);
}

BENCHMARK(qzguiviewwindow_dials_DrawContents);
} // namespace
