/*
 * Times one radar window drawing synthetic runways and traffic. The fixture starts the GUI,
 * painter, scene and pilot, fills two file-scope lists, and installs two functions through which
 * the radar obtains copies of them. Only then does it create and open the window, so that the
 * timed loop has nothing to do but call DrawContents. The destructor takes the functions out again
 * before it shuts the GUI down and empties the scene.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "gui/base/qzgui_root.h"
#include "gui/base/qzguiframe.h"
#include "menu/qzpaint.h"
#include "menu/qzpaint_shellpainter.h"
#include "scene/models/qzscenemodel.h"
#include "scene/qzscene.h"
#include "sim/gui/qzguiviewwindow_radar.h"
#include "sim/qzsim_main.h"
#include "sim/qzsim_players.h"
#include "sim/qzsim_runways.h"
#include "sim/qzsimplayer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace
{
// The sources are installed as plain function pointers, which carry no object with them, so the
// data they hand out has to live at file scope rather than in the fixture.
std::vector<qzsim_runway> s_RadarBenchRunways;
std::vector<qzguiviewwindow_radar::traffic> s_RadarBenchTraffic;

void RadarBenchRunways(std::vector<qzsim_runway>& out)
{
    // Assignment replaces whatever out held and copies each runway together with its outline
    // points, so the caller may change its copy freely.
    out = s_RadarBenchRunways;
}

void RadarBenchTraffic(std::vector<qzguiviewwindow_radar::traffic>& out)
{
    out = s_RadarBenchTraffic;
}

// A started GUI in the data folder, the simulator's painter and pilot 1 flying, the radar open over 20 runways with
// outlines, and 15 other aircraft of a session (16 blips with the pilot's own, some beyond the circle). Without a
// renderer the painter builds its batches and command lists only.
class bench_radar
{
public:
    bench_radar()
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
        aircraft->state.orientation = {0.96592583, 0.0, 0.0, 0.25881905};
        m_Pilot.SetAircraftId(aircraft->id);
        qzsim::SetPlayer(0, &m_Pilot);
        for (int i = 0; i < 20; ++i)
        {
            // The centres lie on a circle of radius 150 around the origin. The last angle, 19 *
            // 0.31 = 5.89, is below a full turn of 6.28, so no centre falls on an earlier one.
            const double a = i * 0.31;
            qzsim_runway runway;
            runway.centre = {150.0 * std::cos(a), 150.0 * std::sin(a), 0.0};
            runway.direction = {std::cos(a * 2.0), std::sin(a * 2.0), 0.0};
            // The direction turned by -90° in the ground plane: (1, 0) gives (0, -1). Both vectors
            // have unit length, so the offsets below are true distances.
            runway.axis = {runway.direction.y, -runway.direction.x, 0.0};
            runway.length = 200.0;
            runway.width = 20.0;
            for (const double along : {-100.0, 100.0})
            {
                for (const double across : {-10.0, 10.0})
                {
                    // The sign flips at the far end so that the corners come out in order as
                    // (-100, -10), (-100, 10), (100, 10), (100, -10), along and across. Without
                    // the flip the last two would swap and the outline would cross itself. The
                    // offsets are half the length and width set above.
                    const double side = along < 0.0 ? across : -across; // around the outline
                    runway.outline.push_back({runway.centre.x + runway.direction.x * along + runway.axis.x * side,
                                              runway.centre.y + runway.direction.y * along + runway.axis.y * side,
                                              0.0});
                }
            }
            s_RadarBenchRunways.push_back(runway);
        }
        for (int i = 0; i < 15; ++i)
        {
            qzguiviewwindow_radar::traffic other;
            const double a = i * 0.7;
            // The first ten stand at 20, 30 and so on up to 110 from the origin; the last five are
            // put at 3000, far outside, to exercise the out-of-range case.
            const double distance = i < 10 ? 20.0 + 10.0 * i : 3000.0;
            other.position = {distance * std::cos(a), distance * std::sin(a), 30.0};
            // At right angles to the position, with a speed of 20, so each aircraft circles the
            // origin clockwise seen from above: at a = 0 it stands on +x and flies towards -y.
            other.velocity = {20.0 * std::sin(a), -20.0 * std::cos(a), 0.0};
            other.colour[1] = 0.5f;
            s_RadarBenchTraffic.push_back(other);
        }
        qzsim_runways::SetSource(&RadarBenchRunways);
        qzguiviewwindow_radar::SetTrafficSource(&RadarBenchTraffic);
        radar = new qzguiviewwindow_radar(&m_Pilot, m_Shell.get());
        static_cast<qzguiframe*>(qzgui_Root)->AddFreeChild(radar, 1, {});
        radar->Open();
        qzguiframe* content = radar->GetContentArea();
        content->SetSize(256, 256);
        content->UpdateAbsoluteRect();
    }

    ~bench_radar()
    {
        // Both sources are static settings that outlive this object, so they are reset here. The
        // pilot and the painter are still alive when the GUI shuts down, as the radar was given
        // pointers to both.
        qzsim_runways::SetSource(nullptr);
        qzguiviewwindow_radar::SetTrafficSource(nullptr);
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

    // A copy would run the same process-wide teardown a second time, while the player slot and
    // m_Main->scene point at the members of the first object.
    bench_radar(const bench_radar&) = delete;
    bench_radar& operator=(const bench_radar&) = delete;

    qzguiviewwindow_radar* radar = nullptr; // the root's

private:
    std::filesystem::path m_Previous;
    std::unique_ptr<qzpaint> m_Paint;
    std::unique_ptr<qzpaint_shellpainter> m_Shell;
    std::unique_ptr<qzsim_main> m_Main;
    qzscene m_Scene{nullptr};
    qzsimplayer m_Pilot{0, nullptr};
};

// The radar's frame: the runways' copies through the seam, the mapping, and the painter's batches and commands
// (played to no renderer, then rewound). Items are radar frames drawn.
void qzguiviewwindow_radar_DrawContents(benchmark::State& state)
{
    bench_radar bench;
    for (auto _ : state)
    {
        bench.radar->DrawContents();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(qzguiviewwindow_radar_DrawContents);
} // namespace
