/*
 * Times the terrain wind field in four ways: generating its maps, loading them from a cache file,
 * computing the wind at a point, and answering a repeated query. Each benchmark builds a collision
 * world from triangles first and a field over it next, because the field probes that world for
 * heights. The two query benchmarks share a ridge scene that also sets the wind and collects
 * points where eddies are felt. Setup and teardown stay outside the timed loops.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/qzcollision_benchterrain.h"
#include "world/qzwindfield.h"
#include "world/qzwindfield_mapcache.h"
#include "world/qzwindfield_wind.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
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
    // The sides are 1124 - 100 = 1024 m. At 3 m that would be 341.3 cells; the 513 nodes expected
    // below make 512 cells, the next power of two.
    auto* field = qzmemory_Create<qzwindfield>(origin, far, &world, 3.0f);
    if (field->m_NX[0] != 513 || field->m_NY[0] != 513)
    {
        // No return is needed: after an error set before the loop, the loop runs no iterations and
        // the cleanup below still happens.
        state.SkipWithError("unexpected grid");
    }
    for (auto _ : state)
    {
        field->GenerateMap();
        benchmark::DoNotOptimize(field->GetHeights(0)[0]);
    }
    // One item is one level-0 node, 513 x 513 = 263,169 for each iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(field->m_NX[0]) * int64_t(field->m_NY[0]));
    // The field goes before the object and the world, since it was built with the world's address.
    qzmemory_Destroy(field);
    world.RemoveObject(object);
}

// The same field's maps read back from the user's cache, as every load of its scenery after the first does.
void qzwindfield_mapcache_Load(benchmark::State& state)
{
    qzfile::RegisterTypes();
    const std::vector<qzcollision_worldtriangle> triangles = MakeLargeTerrain();
    auto* object = new qzcollision_object();
    object->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false);
    qzcollision world;
    world.AddObject(object);
    world.Update({5000.0, 5000.0, 5000.0});
    const float origin[3] = {100.0f, 100.0f, 0.0f};
    const float far[2] = {1124.0f, 1124.0f};
    auto* field = qzmemory_Create<qzwindfield>(origin, far, &world, 3.0f);
    // Run once, untimed, so that Save has maps to write.
    field->GenerateMap();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qzwindfield_mapcache_bench_" + std::to_string(::getpid()) + ".twd"))
            .string();
    // The same cache object saves and loads, so both work with the same path, name and numbers.
    const qzwindfield_mapcache cache(qzstring::ConstructFromChars(path.size(), path.c_str()), qzstring("bench.tsc"), 1,
                                     2);
    if (!cache.Save(*field))
    {
        state.SkipWithError("cache not written");
    }
    for (auto _ : state)
    {
        if (cache.Load(*field) != qzwindfield_mapcache::status::loaded)
        {
            state.SkipWithError("cache not read");
            // Inside the loop the error alone does not end the current pass. Break rather than
            // return, so that the file, field and object are still cleaned up.
            break;
        }
        benchmark::DoNotOptimize(field->GetHeights(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field->m_NX[0]) * int64_t(field->m_NY[0]));
    // With an error code the removal does not throw, even when Save failed and there is no file.
    std::error_code error;
    std::filesystem::remove(path, error);
    qzmemory_Destroy(field);
    world.RemoveObject(object);
}

// A ridge 60 m high and 100 m half-width across a 1024 m square field at 3 m (ten levels), the wind blowing
// across it at 10 m/s with gusts and turbulence; the query points lie in the lee, where the rotor codes act.
class ridge_scene
{
public:
    ridge_scene()
    {
        const std::vector<qzcollision_worldtriangle> triangles = MakeBenchTerrain(131, 8.0,
                                                                                  [](double x, double)
                                                                                  {
                                                                                      const double u =
                                                                                          (x - 400.0) / 100.0;
                                                                                      // A bell profile with its crest at x = 400: 60 m
                                                                                      // there, 30 m at x = 500 (u = 1) and about 3.5 m at
                                                                                      // x = 800 (u = 4).
                                                                                      return 60.0 / (1.0 + u * u);
                                                                                  });
        m_Object = new qzcollision_object();
        m_Object->BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4.0, 4.0, 40.0}, false);
        m_World.AddObject(m_Object);
        m_World.Update({5000.0, 5000.0, 5000.0});
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float far[2] = {1024.0f, 1024.0f};
        field = qzmemory_Create<qzwindfield>(origin, far, &m_World, 3.0f);
        field->GenerateMap();
        qzwindfield_InitTurbulence();
        qzwindfield_SetWind(10.0, 270.0, 0.5, 1.0, 1.0);
        // Scans the lee side from 20 m behind the crest, 15 heights (5 to 75 m) at each x, and
        // stops at 64 points.
        for (double x = 420.0; x < 800.0 && points.size() < 64; x += 3.0)
        {
            for (double z = 5.0; z < 80.0 && points.size() < 64; z += 5.0)
            {
                // The field's origin is zero, so these field coordinates are also world
                // coordinates and can be stored for GetWind as they are.
                const qzvector3f rel = {float(x), 512.0f, float(z)};
                qzwindfield_column column;
                field->AnalyseColumn(rel, {1.0f, 0.0f, 0.0f}, column);
                const qzvector3f eddy = field->AddEddies(column, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
                // Keeps a point only if its column has a layer and the eddies change the wind
                // there noticeably; other points would leave the rotor code out of the
                // measurement.
                if (column.layer >= 0 && std::abs(eddy.x) + std::abs(eddy.y) + std::abs(eddy.z) > 0.01f)
                {
                    points.push_back({x, 512.0, z});
                }
            }
        }
    }

    ~ridge_scene()
    {
        qzmemory_Destroy(field);
        m_World.RemoveObject(m_Object);
    }

    // A copy would share the field and the object, and both destructors would release them.
    ridge_scene(const ridge_scene&) = delete;
    ridge_scene& operator=(const ridge_scene&) = delete;

    qzwindfield* field = nullptr;
    std::vector<qzvector3d> points; // in the rotor

private:
    qzcollision m_World;
    qzcollision_object* m_Object = nullptr;
};

// A query that misses the cache (id -1, as the wind display asks): the whole column, upstream walk and rotors.
void qzwindfield_GetWindComputed(benchmark::State& state)
{
    const ridge_scene scene;
    // Checks that the scene really exercises the expensive path before timing it. An early return
    // is fine here, as the scene's destructor cleans up.
    if (scene.field->m_LevelCount != 10 || scene.points.size() < 16)
    {
        state.SkipWithError("no ten-level field or no rotor");
        return;
    }
    double time = 0.0;
    size_t i = 0;
    qzvector3d out;
    for (auto _ : state)
    {
        qzwindfield_GetWind(time, scene.points[i], out, 0, -1, 0.001);
        benchmark::DoNotOptimize(out);
        time += 0.001;
        // Steps through the points and wraps to the first after the last, so the figure is an
        // average over the rotor.
        i = i + 1 < scene.points.size() ? i + 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// A component's query inside its tolerance: one comparison and a copy.
void qzwindfield_GetWindCached(benchmark::State& state)
{
    const ridge_scene scene;
    qzvector3d out;
    // Fills the cache entry for id 7 before timing. The loop asks at the same position with the
    // same id, 1.0 later, so it finds this result.
    qzwindfield_GetWind(1.0, {450.0, 512.0, 20.0}, out, 0, 7, 1.0e9);
    for (auto _ : state)
    {
        qzwindfield_GetWind(2.0, {450.0, 512.0, 20.0}, out, 0, 7, 0.001);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(qzwindfield_GenerateMap)->Unit(benchmark::kMillisecond);
BENCHMARK(qzwindfield_mapcache_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(qzwindfield_GetWindComputed)->Unit(benchmark::kMicrosecond);
BENCHMARK(qzwindfield_GetWindCached)->Unit(benchmark::kNanosecond);
