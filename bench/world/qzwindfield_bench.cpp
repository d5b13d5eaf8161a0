#include "core/qzmemory.h"
#include "physics/qzcollision.h"
#include "physics/qzcollision_benchterrain.h"
#include "physics/qzcollision_object.h"
#include "world/qzwindfield.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A 1024 m square field at 3 m resolution: 513 x 513 level-0 nodes, one height probe each, ten levels.
void qzwindfield_GenerateMap(benchmark::State& state)
{
    const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
    auto* object = new qzcollision_object();
    object->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false);
    qzcollision world;
    world.AddObject(object);
    world.Update({5000.0, 5000.0, 5000.0});
    const float origin[3] = {100.0f, 100.0f, 0.0f};
    const float far[2] = {1124.0f, 1124.0f};
    auto* field = qzmemory_Create<qzwindfield>(origin, far, &world, 3.0f);
    if (field->m_NX[0] != 513 || field->m_NY[0] != 513)
    {
        state.SkipWithError("unexpected grid");
    }
    for (auto _ : state)
    {
        field->GenerateMap();
        benchmark::DoNotOptimize(field->GetHeights(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field->m_NX[0]) * int64_t(field->m_NY[0]));
    qzmemory_Destroy(field);
    world.RemoveObject(object);
}
} // namespace

BENCHMARK(qzwindfield_GenerateMap)->Unit(benchmark::kMillisecond);
