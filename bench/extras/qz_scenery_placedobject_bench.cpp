#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzvector3f.h"
#include "extras/qz_scenery_gate.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// A 100 x 100 vertex pad of 40 x 40 m laid on a 400 m square of sloped terrain in 2 m cells (80,000 triangles),
// turned 30 degrees; the scale of 1 leaves the pad's size alone from one placing to the next. No scene: the
// renderer's share of placing is not measured here.
void qz_scenery_placedobject_PlaceOnGround(benchmark::State& state)
{
    const qz_scenery_placedobject_slope slope = {0.1, 0.05, 2.0};
    const std::vector<qzcollision_worldtriangle> triangles = MakeSlopeTerrain(slope, 200.0, 2.0);
    qzcollision_object* terrain = new qzcollision_object();
    terrain->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, qzvector3d{4, 4, 40}, false);
    qzcollision world;
    world.AddObject(terrain);
    world.Update(qzvector3d{5000, 5000, 5000});
    qzcollision_SetCurrent(&world);

    const std::unique_ptr<qzxglgeometry> pad = MakeGridGeometry("pad", 100, 100, 40.0, 40.0);
    const uint64_t vertices = pad->patch_list[0].GetVertexCount();
    const qzmatrix3f turn = qz_scenery_gate::HeadingRotationF(30.0f);
    qz_scenery_placedobject placed;
    for (auto _ : state)
    {
        placed.PlaceOnGround(pad.get(), {10.0f, -20.0f, float(slope.Height(10.0, -20.0))}, turn, {1, 1, 1}, 0.0f);
        benchmark::DoNotOptimize(placed.GetCollisionObject());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices));

    placed.Destroy();
    qzcollision_SetCurrent(nullptr);
    world.RemoveObject(terrain);
}

BENCHMARK(qz_scenery_placedobject_PlaceOnGround)->Unit(benchmark::kMillisecond);
} // namespace
