#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_vulkanmodulesrenderer.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kDrawBenchDraws = 10000;
constexpr uint32_t kDrawBenchMeshes = 50;
constexpr uint32_t kDrawBenchShaders = 10;

// A surfaceless renderer on the system's Vulkan device (lavapipe on the build machine) with the built modules, a
// colour-only render pass, up to ten preloaded shaders without textures and fifty vertex buffers.
struct drawbenchworld : qztest_vulkanmodulesrenderer
{
    drawbenchworld()
    {
        if (!started)
        {
            return;
        }
        for (const auto& shader : renderer.preloaded_shaders)
        {
            if (shaders.size() < kDrawBenchShaders && shader->GetProgram().GetRecord() != nullptr &&
                !shader->HasSamplers() && shader->GetProgram().GetRecord()->description.vertex_inputs.GetCount() != 0)
            {
                shaders.push_back(shader.get());
                formats.push_back(FloatFormat(*shader));
            }
        }
        buffers.resize(kDrawBenchMeshes);
        for (qzrenderer_vulkan_buffer& buffer : buffers)
        {
            if (!renderer.CreateBuffer(buffer, 4096, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                       VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, qzstring_u8("vb_bench")))
            {
                return;
            }
        }
        ok = !shaders.empty();
    }

    ~drawbenchworld()
    {
        for (qzrenderer_vulkan_buffer& buffer : buffers)
        {
            buffer.Release();
        }
    }

    drawbenchworld(const drawbenchworld&) = delete;
    drawbenchworld& operator=(const drawbenchworld&) = delete;

    std::vector<qzxglshader*> shaders;
    std::vector<qzxglvertexformat> formats;
    std::vector<qzrenderer_vulkan_buffer> buffers;
    bool ok = false;
};

// 10,000 draws into a command list, grouped by shader, each shader's draws walking the fifty meshes in turn, as a
// sorted scene would draw: the sets and pipeline are bound once per shader, the vertex buffer once per mesh.
// Between iterations the list is replayed into a command buffer (not timed) so it starts empty again.
void qzrenderer_vulkan_RecordDraw(benchmark::State& state)
{
    drawbenchworld world;
    if (!world.ok)
    {
        state.SkipWithError("no Vulkan device with the built modules");
        return;
    }
    qzrenderer_vulkan& renderer = world.renderer;
    qzrenderer_vulkan_threadcontext& context = *renderer.main_context;
    qzrenderer_vulkan_drawcontext draw(renderer, &context, qzstring_u8("cb_bench"));
    qzrenderer_vulkan_commandlist list(qzstring_u8("dcl_bench"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = world.pass;
    VkCommandBufferAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = context.command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = nullptr;
    qzvk.vkAllocateCommandBuffers(renderer.device, &allocate, &commands);
    const uint32_t shaderCount = uint32_t(world.shaders.size());
    const uint32_t perShader = kDrawBenchDraws / shaderCount;
    uint64_t records = 0;
    for (auto _ : state)
    {
        for (uint32_t s = 0; s < shaderCount; ++s)
        {
            for (uint32_t i = 0; i < perShader; ++i)
            {
                const uint32_t mesh = i * kDrawBenchMeshes / perShader;
                renderer.RecordDraw(draw, *world.shaders[s], 1, 0, world.formats[s], world.buffers[mesh].buffer, 3, 0,
                                    nullptr, 0, 0, 0, nullptr, 0, 0);
            }
        }
        state.PauseTiming();
        records = list.GetEntryCount();
        VkCommandBufferBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        qzvk.vkBeginCommandBuffer(commands, &begin);
        list.Replay(commands);
        qzvk.vkEndCommandBuffer(commands);
        qzvk.vkResetCommandBuffer(commands, 0);
        draw.bound_vertex_buffer = nullptr;
        draw.bound_pipeline = nullptr;
        draw.bound_set_count = 0;
        state.ResumeTiming();
    }
    state.counters["shaders"] = shaderCount;
    state.counters["records"] = double(records); // of one iteration: the draws and the binds not elided
    state.SetItemsProcessed(int64_t(state.iterations()) * perShader * shaderCount);
    qzvk.vkFreeCommandBuffers(renderer.device, context.command_pool, 1, &commands);
    draw.command_list = nullptr;
}

BENCHMARK(qzrenderer_vulkan_RecordDraw)->Unit(benchmark::kMillisecond);
} // namespace
