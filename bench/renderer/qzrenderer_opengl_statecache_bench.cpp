#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// Every state function the pipeline record can reach, doing nothing: the cost measured is the cache's own.
qzwinogl_functions MakeSilentTable()
{
    qzwinogl_functions table;
    table.glEnable = [](GLenum) {};
    table.glDisable = [](GLenum) {};
    table.glCullFace = [](GLenum) {};
    table.glDepthFunc = [](GLenum) {};
    table.glDepthMask = [](GLboolean) {};
    table.glBlendFuncSeparate = [](GLenum, GLenum, GLenum, GLenum) {};
    return table;
}

// Two records that differ in every part, as a draw list of opaque and blended objects alternates them.
void MakeRecords(qzrenderer_pipelinestate (&records)[2])
{
    records[0] = qzrenderer_pipelinestate();
    records[1].blend = qzrenderer_blendstate{1, 1, 4, 7, 1, 7};
    records[1].cull_mode = 0;
    records[1].depth_test_disabled = 0;
    records[1].depth_write_disabled = 1;
    records[1].depth_function = 1;
}

void Run(benchmark::State& state, bool changing)
{
    qzwinogl_functions table = MakeSilentTable();
    qzwinogl_functions::Install(&table);
    qzrenderer_opengl_statecache::Create();
    {
        qzrenderer_opengl renderer;
        qzrenderer_pipelinestate records[2];
        MakeRecords(records);
        uint32_t next = 0;
        for (auto _ : state)
        {
            renderer.gl_PipelineStateSet(nullptr, records[next]);
            next = changing ? next ^ 1u : next;
        }
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
    qzrenderer_opengl_statecache::Destroy();
    qzwinogl_functions::Install(nullptr);
}
} // namespace

static void qzrenderer_opengl_statecache_PipelineStateSet(benchmark::State& state)
{
    Run(state, state.range(0) != 0);
}

// Argument 0: the same record every time (nothing reaches the driver); 1: records that change every time.
BENCHMARK(qzrenderer_opengl_statecache_PipelineStateSet)->Arg(0)->Arg(1);
