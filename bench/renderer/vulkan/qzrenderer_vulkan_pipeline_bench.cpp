#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipelinekey.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// A program with state.range(0) pipelines whose keys differ in the last compared fields only (the vertex format's
// words): every lookup walks the list and compares each key field by field. Looks up each key in turn, so on
// average half the list is walked. No device: the records hold no pipeline objects.
void qzrenderer_vulkan_pipelinecache_GetGraphicsPipeline(benchmark::State& state)
{
    qzrenderer_vulkan renderer;
    qzrenderer_vulkan_pipelinecache cache(renderer);
    qzxglshader_description description;
    qzxglshader_programref program =
        qzxglshader_programref::MakeShared(7, qzstring_u8("bench_program"), description, nullptr);
    std::vector<qzrenderer_vulkan_pipelinekey> keys(size_t(state.range(0)));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        keys[i].program = program.GetRecord();
        keys[i].vertex_format.Clear();
        keys[i].vertex_format.AddAttribute(0, 2, 3);
        keys[i].vertex_format.Finish();
        keys[i].vertex_format.attributes[7] = uint32_t(i);
        cache.programs[7].PushBack(std::make_unique<qzrenderer_vulkan_pipeline>(renderer, keys[i], "graphics"));
    }
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cache.GetGraphicsPipeline(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

BENCHMARK(qzrenderer_vulkan_pipelinecache_GetGraphicsPipeline)->Arg(50)->Arg(200);
} // namespace
