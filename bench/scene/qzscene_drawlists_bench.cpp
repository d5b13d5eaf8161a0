/*
 * Times the adding of entries to the scene's draw lists. One patch, one transform and one object
 * serve all the entries; only the kind, the flag, the depth and the object's ID change from one to
 * the next.
 */
#include "scene/draw/qzscene_drawlists.h"
#include "xgl/geometry/qzxglpatch.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// A scenery object is enough: AddDrawEntry only reads the ID.
class benchobject : public qzscene_object
{
public:
    benchobject()
        : qzscene_object(nullptr, qzmatrix4d(), qzstring_u8("bench"), 1, false, kPartsByPatch)
    {
    }

    void GetCorners(qzscene_corners&) override {}

    void GetWorldBox(qzvector3d&, qzvector3d&) override {}

    void GetWorldSphere(qzvector3d&, double&) override {}

    bool Cull(qzcamera&, const qzcamera&, bool, bool, double, qzscene_drawlists*, int32_t) override { return true; }
};

// One collection of 10,000 entries over ten kind lists, 2,000 objects.
void qzscene_drawlists_AddDrawEntry(benchmark::State& state)
{
    constexpr int kEntries = 10000;
    qzscene_drawlists lists;
    lists.Init();
    qzxglpatch patch;
    benchobject object;
    qzmatrix4d transform;
    for (auto _ : state)
    {
        // Starting the collection is inside the timed loop, so its cost is spread over the 10,000
        // entries.
        lists.BeginCollection();
        for (int i = 0; i < kEntries; ++i)
        {
            // The IDs run from 1 to 2000 and then start again, so each comes back five times,
            // 2,000 entries apart.
            object.id = 1 + i % 2000;
            // Ten is even, so a kind is always paired with the same flag: entry 13 goes to kind 3
            // with flag 1, entry 14 to kind 4 with flag 0.
            lists.AddDrawEntry(i % 10, uint8_t(i & 1), &object, transform, double(i), &patch, patch.shader_ids, 0);
        }
        benchmark::DoNotOptimize(lists.kinds[0].opaque.entries.data);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
} // namespace

BENCHMARK(qzscene_drawlists_AddDrawEntry);
