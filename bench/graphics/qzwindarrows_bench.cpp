#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_path.h"
#include "graphics/qzwindarrows.h"
#include "physics/aero/qzwindinterface.h"
#include "renderer/qzcamera.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

// One frame of the wind grid: every one of the 2,400 grid points tested, the visible ones queried for wind and
// given their matrices, with a renderer that draws nothing.
namespace
{
class null_painter : public qzwindarrows_painter
{
public:
    void Prepare(qzxglscene&, qzxglscene&, qzxglshader&, qzxglshader&) override {}

    void Begin(qzrenderer_state*, const qzcamera&) override {}

    void Draw(qzrenderer_state*, qzxglshader&, qzxglgeometry&, const float colour[4], bool) override
    {
        benchmark::DoNotOptimize(colour[3]);
    }
};

// A gentle breeze that varies over space, so the arrows differ.
class stub_wind : public qzwindinterface
{
public:
    stub_wind() { SetCurrent(this); }

    void GetWind(qzvector3d& out, double time, const qzvector3d& p, uint32_t, int32_t, double) override
    {
        out = {4.0 + std::sin(p.x * 0.01 + time), 2.0 * std::cos(p.y * 0.01), 0.5 * std::sin(p.z * 0.02)};
    }
};

qzstring_path DataPath(const char* name)
{
    const std::string path = std::string(QZ_SOURCE_DIR) + "/data/objects/helpers/" + name;
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

void BM_WindArrowsFrame(benchmark::State& state)
{
    stub_wind wind;
    qzwindarrows arrows(std::make_unique<null_painter>(), DataPath("windarrow.qzb"), DataPath("thermal.qzb"));
    if (!arrows.HasArrow())
    {
        state.SkipWithError("no arrow geometry");
        return;
    }
    qzcamera camera;
    camera.position = {10.0, 10.0, 100.0};
    camera.window_width = 2.0;
    camera.window_height = 1.5;
    double time = 0.0;
    for (auto _ : state)
    {
        arrows.DrawArrows(nullptr, camera, time);
        time += 0.01;
    }
    qzwindinterface::SetCurrent(nullptr);
}

BENCHMARK(BM_WindArrowsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
