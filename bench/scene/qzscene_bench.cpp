#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_passmask.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace
{
constexpr int kColumns = 128;
constexpr int kRows = 125;          // 16,000 meshes
constexpr double kExtent = 20000.0; // m on each side

// A 10 m cube.
std::unique_ptr<qzxglgeometry> MakeCube()
{
    qzxglpatch patch(qzstring_u8("cube"));
    patch.vertex_attrib_offset[qzxglpatch::kKindPosition] = 0;
    patch.vertex_attrib_size[qzxglpatch::kKindPosition] = 3;
    patch.vf_size = 3;
    for (int corner = 0; corner < 8; ++corner)
    {
        patch.vertices.PushBack((corner & 1) != 0 ? 5.0f : -5.0f);
        patch.vertices.PushBack((corner & 2) != 0 ? 5.0f : -5.0f);
        patch.vertices.PushBack((corner & 4) != 0 ? 10.0f : 0.0f);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = 1;
    qzlist<qzxglpatch> patches;
    patches.PushBack(std::move(patch));
    return std::make_unique<qzxglgeometry>(qzstring_u8("cube"), qzmatrix4d(), patches);
}

// 16,000 static meshes on a regular grid over 20 km × 20 km in one kind list, and a camera standing in the middle
// looking along +x with a 60° field of view and a 100 km far plane.
struct scenery
{
    explicit scenery(int32_t kindList)
    {
        for (int row = 0; row < kRows; ++row)
        {
            for (int column = 0; column < kColumns; ++column)
            {
                qzmatrix4d transform;
                transform.m[12] = (column + 0.5) * kExtent / kColumns - kExtent / 2;
                transform.m[13] = (row + 0.5) * kExtent / kRows - kExtent / 2;
                scene.AddObject(kindList,
                                new qzscene_object_mesh(cube.get(), transform, qzscene_object::kKindMasks[kindList],
                                                        true, qzscene_object::kPartsByPatch, false));
            }
        }
        camera.CreatePerspective(0.57735, 0.75, 0.1, 100000.0, 0.0, 0.0, qzvector3d{0.0, 0.0, 20.0},
                                 qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.0, 0.0, 1.0}, false);
    }

    ~scenery()
    {
        for (const qzlist<qzscene_object*>& list : scene.kind_lists)
        {
            while (list.count != 0)
            {
                scene.RemoveObject(list.data[0]->id);
            }
        }
    }

    std::unique_ptr<qzxglgeometry> cube = MakeCube();
    qzscene scene{nullptr};
    qzcamera camera;
};

uint64_t Entries(const qzscene_drawlists& lists)
{
    uint64_t count = 0;
    for (const qzscene_drawlists::kind_lists& kind : lists.kinds)
    {
        count += kind.opaque.entries.count + kind.blended.entries.count;
    }
    return count;
}

// Argument 0: every mesh asked one by one (kind list 0 is walked object by object); 1: the meshes are static
// scenery (kind list 1) reached through the cell grid. Items are the scenery's meshes.
void qzscene_CullObjects(benchmark::State& state)
{
    const bool grid = state.range(0) != 0;
    scenery world(grid ? 1 : 0);
    if (grid)
    {
        world.scene.BuildCellGrid(false);
    }
    for (auto _ : state)
    {
        world.scene.CullObjects(world.camera, 0xFF, false, world.camera, 0.0, world.scene.main_drawlists);
        benchmark::DoNotOptimize(world.scene.main_drawlists.kinds[0].opaque.entries.data);
    }
    state.counters["entries"] = double(Entries(world.scene.main_drawlists));
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// The grid over the 16,000 meshes, built anew each time; items are meshes sorted into cells.
void qzscene_BuildCellGrid(benchmark::State& state)
{
    scenery world(1);
    for (auto _ : state)
    {
        world.scene.BuildCellGrid(false);
        benchmark::DoNotOptimize(world.scene.cell_count);
    }
    state.counters["cells"] = double(world.scene.cell_count);
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// The shadow depth pass of one view: four cascades over the same meshes as casting scenery objects (kind list 3,
// through the grid) under a sun at 45°, on the recording renderer. Items are the draw entries of the four splits.
void qzscene_RenderDepthmap(benchmark::State& state)
{
    qztest_recordingrenderer renderer;
    scenery world(3);
    qzscene& scene = world.scene;
    scene.BuildCellGrid(false);
    scene.lights.PushBack(
        qzscene_light{qzvector3d{0.5, 0.5, 0.70710678}, qzvector4d{1.0, 1.0, 1.0, 1.0}, qzvector4d{}});
    scene.shadow_split_count = 4;
    scene.shadow_map_size = 2048;
    scene.shadow->Init(4, 2048);
    // A depth target stands in for the device's (the recording renderer makes none).
    scene.shadow->framebuffer.attachment_kind = qzrenderer_framebuffer::kDepthAttachment;
    scene.shadow->framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
    qzrenderer::SetCurrent(&renderer);
    qzrenderer_state ctx{qzstring_u8("global")};
    scene.DepthmapSetupSplits(world.camera, qzscene_passmask::kMainView);
    uint64_t entries = 0;
    for (auto _ : state)
    {
        scene.RenderDepthmap(scene.shadow, &ctx, world.camera, qzscene_passmask::kMainView, false, nullptr, 0);
        entries = 0;
        for (const qzscene_shadowsplit& split : scene.shadow->splits)
        {
            entries += Entries(*split.draw_lists);
        }
        benchmark::DoNotOptimize(entries);
    }
    qzrenderer::SetCurrent(nullptr);
    state.counters["entries"] = double(entries);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(entries));
}
} // namespace

BENCHMARK(qzscene_CullObjects)->Arg(0)->Arg(1);
BENCHMARK(qzscene_BuildCellGrid);
BENCHMARK(qzscene_RenderDepthmap);
