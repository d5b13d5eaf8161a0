// The cumulus field's CPU work: filling one tile, re-sorting the puffs of the largest clouds, and a frame's Draw
// with 2,048 visible clouds on the recording renderer (culling, sorts, index list, cloud infos and commands; the
// device work is not part of it). Draw runs through the indirect path (range 1) or one draw a cloud (range 0).
#include "core/memory/qzlist.h"
#include "core/numerics/qzrandomgenerator.h"
#include "core/numerics/qzvector3d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_state.h"
#include "scene/qzscene_bounds.h"
#include "scene/qzscene_cumulustesting.h"
#include "scene/sky/qzscene_cloud_cumulus.h"
#include "support/qztest_tempfolder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace
{
qzlist<qzcumulus_template> CumulusBenchTemplates()
{
    qzrandomgenerator random(0);
    qzlist<qzcumulus_template> templates;
    qzlist<float> vertices;
    qzscene_cloud_cumulus::GenerateTemplates(random, 24, 100, templates, vertices);
    return templates;
}

void qzscene_cloud_cumulus_FillTile(benchmark::State& state)
{
    const qzlist<qzcumulus_template> templates = CumulusBenchTemplates();
    qzrandomgenerator random(0);
    qzcumulus_tile tile;
    tile.instances.Reserve(200);
    const double density = double(state.range(0)) / 10.0;
    int32_t origin = 0;
    for (auto _ : state)
    {
        qzscene_cloud_cumulus::FillTile(tile, origin, 0, 2000.0, density, templates, random);
        origin += qzscene_cloud_cumulus::kTileSize;
        benchmark::DoNotOptimize(tile.instances.count);
    }
    state.counters["clouds"] = double(tile.instances.count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// A kind-3 template (99 puffs) re-sorted from a camera that moves 25 units between sorts.
void qzscene_cloud_cumulus_SortPuffs(benchmark::State& state)
{
    const qzlist<qzcumulus_template> templates = CumulusBenchTemplates();
    qzrandomgenerator random(0);
    qzcumulus_instance instance;
    qzcumulus_instance::Place(instance, 3000.0, 1000.0, 2000.0, templates[71], random);
    qzvector3d camera{0.0, 0.0, 300.0};
    for (auto _ : state)
    {
        camera.x += 25.0;
        benchmark::DoNotOptimize(qzcumulus_instance::SortPuffs(instance, camera));
    }
    state.counters["puffs"] = double(instance.puffs.count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The dense layer seen from far above: more candidates than fit, so every frame draws the 2,048 nearest.
void qzscene_cloud_cumulus_Draw(benchmark::State& state)
{
    const qztest_tempfolder folder("qzscene_cloud_cumulus_bench");
    std::error_code error;
    std::filesystem::copy(std::filesystem::path(QZ_SOURCE_DIR) / "data" / "clouds", folder.GetPath() / "clouds",
                          std::filesystem::copy_options::recursive, error);
    std::filesystem::path previous = std::filesystem::current_path(error);
    std::filesystem::current_path(folder.GetPath(), error);
    qzscene_cumulusrenderer renderer;
    if (state.range(0) == 0)
    {
        renderer.failing_programs = {"sky_cloud_mcumulus"};
    }
    qzrenderer_state ctx(qzstring_u8("global"));
    qzscene_cloud_cumulus field;
    const bool built = field.Build(&ctx, 2000.0, 1.0, 2);
    // The sprites are loaded: the field needs the folder no more.
    std::filesystem::current_path(previous, error);
    if (!built)
    {
        state.SkipWithError("the cloud sprites did not load");
        return;
    }
    field.visibility_distance = 1e6;
    qzcamera camera;
    camera.CreatePerspective(1.0, 0.75, 1.0, 100000.0, 0.0, 0.0, qzvector3d{0.0, 0.0, 60000.0},
                             qzvector3d{0.01, 0.0, -1.0}, qzvector3d{0.0, 0.0, 1.0}, false);
    qzscene_bounds::RefreshFrustum(camera);
    field.Draw(&ctx, camera, 1);
    // Two places 25 units apart: every frame re-sorts the puffs of the 50 nearest clouds.
    qzcamera other = camera;
    other.CreatePerspective(1.0, 0.75, 1.0, 100000.0, 0.0, 0.0, qzvector3d{25.0, 0.0, 60000.0},
                            qzvector3d{0.01, 0.0, -1.0}, qzvector3d{0.0, 0.0, 1.0}, false);
    qzscene_bounds::RefreshFrustum(other);
    bool even = false;
    for (auto _ : state)
    {
        renderer.ClearCalls();
        renderer.indirect_draws.clear();
        even = !even;
        field.Draw(&ctx, even ? other : camera, 1);
    }
    state.counters["visible"] = double(field.visible.count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
} // namespace

BENCHMARK(qzscene_cloud_cumulus_FillTile)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(qzscene_cloud_cumulus_SortPuffs)->Unit(benchmark::kMicrosecond);
BENCHMARK(qzscene_cloud_cumulus_Draw)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
