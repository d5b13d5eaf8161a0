/*
 * Measures the sphere test of a view frustum, built once from a perspective camera, against a
 * fixed set of random spheres. Each iteration tests the whole set and adds the hits to one running
 * total, which also keeps the results in use.
 */
#include "renderer/qzcamera.h"
#include "renderer/qzfrustum.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// A scene-like load: 4096 spheres of 0.5 to 20 m scattered over 2 km around a camera looking over them; about a
// quarter lie inside the view.
void qzfrustum_IsSphereInside(benchmark::State& state)
{
    qzcamera camera;
    camera.CreatePerspective(0.7, 0.5625, 0.1, 20000.0, 0.0, 0.0, qzvector3d{0.0, 0.0, 2.0},
                             qzvector3d{1.0, 0.2, -0.05}, qzvector3d{0.0, 0.0, 1.0}, false);
    qzfrustum frustum;
    frustum.SetFromCamera(camera);

    struct sphere
    {
        qzvector3d centre;
        double radius;
    };

    // The fixed seed gives each run the same spheres, and the braces below draw x, y, z and radius
    // in that order. Heights are scaled to within 50 m.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    std::uniform_real_distribution<double> size(0.5, 20.0);
    std::vector<sphere> spheres(4096);
    for (sphere& s : spheres)
    {
        s = sphere{qzvector3d{coordinate(random), coordinate(random), coordinate(random) * 0.05}, size(random)};
    }

    int64_t visible = 0;
    for (auto _ : state)
    {
        for (const sphere& s : spheres)
        {
            visible += frustum.IsSphereInside(s.centre, s.radius) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(spheres.size()));
    // The total covers all iterations, so it is divided by iterations times spheres.
    state.counters["visible_share"] = double(visible) / double(state.iterations() * spheres.size());
}

BENCHMARK(qzfrustum_IsSphereInside);
} // namespace
