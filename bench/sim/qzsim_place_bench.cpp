#include "../physics/qzcollision_benchterrain.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

qzvector3d Turn(const qzvector3d& p, const qzvector3d& pivot, double angle, const qzvector3d& axis)
{
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(angle, axis);
    const qzvector3d d = {p.x - pivot.x, p.y - pivot.y, p.z - pivot.z};
    return {r.m[0] * d.x + r.m[3] * d.y + r.m[6] * d.z + pivot.x, r.m[1] * d.x + r.m[4] * d.y + r.m[7] * d.z + pivot.y,
            r.m[2] * d.x + r.m[5] * d.y + r.m[8] * d.z + pivot.z};
}

// Three wheels that rest level on (0, 0), (1, 0) and (0.5, 1) under the origin, given to the search tipped up
// by almost the largest tip and roll it tries, with wheels so big that the drop takes nearly all its steps too:
// every stage runs close to its 1000 steps.
qzsim_groundmodel WorstCaseModel()
{
    const double r = 0.895;
    const double angle = 59.4 * kPi / 180.0;
    const qzvector3d a = {0.0, 0.0, -0.5};
    qzvector3d b = {1.0, 0.0, -0.5};
    qzvector3d c = {0.5, 1.0, -0.5};
    // Undo the roll about the line through a and b, then the tip about the vertical plane's axis through a;
    // each turn goes the way that lifts the wheel.
    c = Turn(c, a, -angle, qzvector3d{1.0, 0.0, 0.0});
    if (c.z < a.z)
    {
        c = Turn(c, a, 2.0 * angle, qzvector3d{1.0, 0.0, 0.0});
    }
    const qzvector3d up = Turn(b, a, -angle, qzvector3d{0.0, 1.0, 0.0});
    const double sign = up.z > a.z ? -1.0 : 1.0;
    b = Turn(b, a, sign * angle, qzvector3d{0.0, 1.0, 0.0});
    c = Turn(c, a, sign * angle, qzvector3d{0.0, 1.0, 0.0});

    qzsim_groundmodel model;
    model.name = "worst case";
    model.half_diagonal = 0.5;
    model.contact_points.PushBack(qzvector4d{a.x, a.y, a.z, r});
    model.contact_points.PushBack(qzvector4d{b.x, b.y, b.z, r});
    model.contact_points.PushBack(qzvector4d{c.x, c.y, c.z, r});
    return model;
}

void qzsim_PlaceModelOnGround(benchmark::State& state)
{
    // 256 x 256 vertices of 1 m cells, gently rolling.
    const std::vector<qzcollision_worldtriangle> triangles =
        MakeBenchTerrain(256, 1.0, [](double x, double y) { return 0.002 * std::sin(x / 20.0) * std::cos(y / 30.0); });
    qzcollision_object* object = new qzcollision_object();
    object->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, qzvector3d{4, 4, 40}, false);
    qzcollision world;
    world.AddObject(object);
    world.Update(qzvector3d{5000, 5000, 5000});
    qzcollision_SetCurrent(&world);

    const qzsim_groundmodel model = WorstCaseModel();
    qzmatrix4d pose;
    pose.m[12] = 128.0;
    pose.m[13] = 128.0;
    pose.m[14] = 10.0;
    qzmatrix4d placed;
    int64_t placedCount = 0;
    for (auto _ : state)
    {
        placedCount += qzsim::PlaceModelOnGround(model, pose, placed) ? 1 : 0;
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placedCount) / double(state.iterations());
    qzcollision_SetCurrent(nullptr);
    world.RemoveObject(object);
}
} // namespace

BENCHMARK(qzsim_PlaceModelOnGround)->Unit(benchmark::kMillisecond);
