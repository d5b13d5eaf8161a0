#include "core/qzlist.h"
#include "core/qzstring.h"
#include "core/qzstring_path.h"
#include "core/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandlist.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_lavapiperenderer.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "xgl/qztexture.h"
#include "xgl/qztexturecache.h"
#include "xgl/qzxglshader.h"
#include "xgl/qzxglshader_description.h"
#include "xgl/qzxglshader_programref.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The builders' framebuffers on lavapipe under the validation layer: cleared once, drawn into layer by layer with
// the per-vertex colour shader, read back, and a shadow map sampled through its comparison sampler.
namespace fbdrawtest
{
const std::string kFbDrawModules = std::string(QZ_SHADER_VULKAN_DIR) + "/";
constexpr uint32_t kFbDrawSize = 64;
constexpr uint32_t kFbVertexBytes = 28; // position, then colour

using FbDrawCopyImageToBuffer = void (*)(VkCommandBuffer, VkImage, VkImageLayout, VkBuffer, uint32_t,
                                         const VkBufferImageCopy*);

qzstring_u8 FbDrawText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// A lavapipe renderer that preloaded the built modules.
struct fbdrawworld
{
    fbdrawworld()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        ok = renderer.Init(qzstring::ConstructFromChars(4096, kFbDrawModules.c_str()), qzstring(), false, true);
        // The driver keeps a little of what drawing needs until the process ends; kept loaded, its name stays on
        // those allocations and the leak check's list of system libraries covers them.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
    }

    ~fbdrawworld() { qzsyswin_handover::SetState(qzsyswin_handover::kNothing); }

    fbdrawworld(const fbdrawworld&) = delete;
    fbdrawworld& operator=(const fbdrawworld&) = delete;

    qzxglshader* Preloaded(const char* name)
    {
        for (const auto& shader : renderer.preloaded_shaders)
        {
            if (shader->GetName() == FbDrawText(name))
            {
                return shader.get();
            }
        }
        ADD_FAILURE() << name << " was not preloaded";
        return nullptr;
    }

    // Records into a one-off command buffer of the main context, submits it and waits.
    void Run(const std::function<void(VkCommandBuffer)>& record)
    {
        qzrenderer_vulkan_framecb cb(&renderer, renderer.main_context, FbDrawText("cb_fbdraw"));
        const VkCommandBuffer commands = cb.Begin();
        ASSERT_NE(commands, nullptr);
        record(commands);
        ASSERT_TRUE(cb.End());
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb.command_buffer;
        {
            std::lock_guard lock(renderer.queue_mutex);
            ASSERT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, cb.fence), VK_SUCCESS);
        }
        cb.fence_pending = true;
        ASSERT_TRUE(cb.WaitForFence());
    }

    // What the frame submission does with the first-clear list: each record's layers cleared once, the list
    // emptied. The test's framebuffer is the only one queued.
    void CarryOutFirstClears()
    {
        std::lock_guard lock(renderer.attachment_clear_mutex);
        ASSERT_EQ(renderer.attachment_clears.GetCount(), 1u);
        Run(
            [&](VkCommandBuffer commands)
            {
                for (const qzrenderer_vulkan_attachmentclear& record : renderer.attachment_clears)
                {
                    qzrenderer_vulkan_framebuffer::RecordFirstClear(record, commands);
                }
            });
        renderer.attachment_clears.Clear();
    }

    qzrenderer_vulkan renderer;
    bool ok = false;
};

#define QZTEST_FBDRAW_WORLD(name)                                                                                      \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    fbdrawtest::fbdrawworld name;                                                                                      \
    ASSERT_TRUE(name.ok)

qzxglvertexformat FbDrawFormat(const qzxglshader& shader)
{
    qzxglvertexformat format;
    format.Clear();
    for (const qzxglshader_vertexinput& input : shader.GetProgram().GetRecord()->description.vertex_inputs)
    {
        format.AddAttribute(input.location, qzxglvertexformat::kTypeFloat, input.components);
    }
    format.Finish();
    return format;
}

// The colour the triangle of layer i is drawn in, as 8-bit values.
std::vector<uint8_t> FbLayerColour(uint32_t layer)
{
    return {255, 128, uint8_t(32 * layer), 255};
}

// Per layer six vertices: the triangle in both windings (culling keeps one whatever the front face) at depth z, in
// the layer's colour.
bool FbFillTriangles(qzrenderer_vulkan& renderer, qzrenderer_vulkan_buffer& vertices, uint32_t layers, float z)
{
    if (!renderer.CreateBuffer(vertices, layers * 6 * kFbVertexBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               FbDrawText("vb_fbdraw")))
    {
        return false;
    }
    const float corners[6][3] = {{-0.5f, -0.5f, z}, {0.5f, -0.5f, z}, {0.0f, 0.5f, z},
                                 {-0.5f, -0.5f, z}, {0.0f, 0.5f, z},  {0.5f, -0.5f, z}};
    for (uint32_t layer = 0; layer < layers; ++layer)
    {
        const std::vector<uint8_t> bytes = FbLayerColour(layer);
        float colour[4];
        for (int c = 0; c < 4; ++c)
        {
            colour[c] = float(bytes[c]) / 255.0f;
        }
        for (uint32_t i = 0; i < 6; ++i)
        {
            auto* vertex = static_cast<uint8_t*>(vertices.memory.mapped) + (layer * 6 + i) * kFbVertexBytes;
            std::memcpy(vertex, corners[i], 12);
            std::memcpy(vertex + 12, colour, 16);
        }
    }
    return true;
}

// One render pass on entry layer of the framebuffer with the layer's triangle, through the one draw recorder.
void FbDrawLayer(fbdrawworld& world, qzrenderer_vulkan_framebuffer& framebuffer, qzxglshader& shader,
                 const qzxglvertexformat& format, VkBuffer vertices, uint32_t layer)
{
    qzrenderer_vulkan& renderer = world.renderer;
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, FbDrawText("cb_fblayer"));
    qzrenderer_vulkan_commandlist list(FbDrawText("dcl_fblayer"));
    draw.command_list = &list;
    draw.pipeline_key.render_pass = framebuffer.render_pass;
    draw.pipeline_key.msaa = framebuffer.msaa;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    framebuffer.BeginRenderPass(&list, nullptr, layer, black);
    list.AddViewport({0.0f, 0.0f, float(framebuffer.width), float(framebuffer.height), 0.0f, 1.0f});
    list.AddScissor({{0, 0}, {framebuffer.width, framebuffer.height}});
    renderer.RecordDraw(draw, shader, 1, 0, format, vertices, 6, layer * 6 * format.stride, nullptr, 0, 0, 0, nullptr,
                        0, 0);
    list.AddEndRenderPass();
    world.Run([&](VkCommandBuffer commands) { list.Replay(commands); });
    draw.command_list = nullptr;
}

void FbBarrier(VkCommandBuffer commands, VkImage image, uint32_t layer, VkImageLayout from, VkImageLayout to,
               VkFlags fromAccess, VkFlags toAccess, VkFlags fromStages, VkFlags toStages)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = fromAccess;
    barrier.dstAccessMask = toAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = ~0u;
    barrier.dstQueueFamilyIndex = ~0u;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, layer, 1};
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, fromStages, toStages, 0, 0, nullptr, 0,
                                                                   nullptr, 1, &barrier);
}

// Level 0 of one layer of the framebuffer's colour texture, RGBA8, rows as the image holds them; the layer goes
// back to the shader-read layout its passes leave it in.
std::vector<uint8_t> FbReadLayer(fbdrawworld& world, const qzrenderer_vulkan_framebuffer& framebuffer, uint32_t layer)
{
    const auto* object =
        dynamic_cast<const qzrenderer_vulkan_texture*>(framebuffer.main_texture->renderer_object.get());
    EXPECT_NE(object, nullptr);
    if (object == nullptr)
    {
        return {};
    }
    const uint32_t bytes = framebuffer.width * framebuffer.height * 4;
    qzrenderer_vulkan_buffer readback;
    EXPECT_TRUE(world.renderer.CreateBuffer(readback, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                            FbDrawText("fb_layer_readback")));
    const VkImage image = object->image.image;
    world.Run(
        [&](VkCommandBuffer commands)
        {
            FbBarrier(commands, image, layer, qzvk_kLayoutShaderReadOnlyOptimal, qzvk_kLayoutTransferSrcOptimal,
                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            VkBufferImageCopy region = {};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
            region.imageExtent = {framebuffer.width, framebuffer.height, 1};
            qzvk_Call<FbDrawCopyImageToBuffer>(qzvk.vkCmdCopyImageToBuffer)(
                commands, image, qzvk_kLayoutTransferSrcOptimal, readback.buffer, 1, &region);
            FbBarrier(commands, image, layer, qzvk_kLayoutTransferSrcOptimal, qzvk_kLayoutShaderReadOnlyOptimal,
                      VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        });
    const auto* mapped = static_cast<const uint8_t*>(readback.memory.mapped);
    std::vector<uint8_t> pixels(mapped, mapped + bytes);
    readback.Release();
    return pixels;
}

std::vector<uint8_t> FbPixel(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
{
    const auto at = pixels.begin() + std::ptrdiff_t((y * width + x) * 4);
    return std::vector<uint8_t>(at, at + 4);
}

// The picture as a binary PPM in the working folder (beside the test program under ctest), for a person to look at.
void FbWritePicture(const std::vector<uint8_t>& rgba, uint32_t size, const std::string& path)
{
    {
        std::ofstream out(path + ".tmp", std::ios::binary);
        out << "P6\n" << size << " " << size << "\n255\n";
        for (uint64_t i = 0; i + 3 < rgba.size(); i += 4)
        {
            out.write(reinterpret_cast<const char*>(rgba.data() + i), 3);
        }
    }
    std::rename((path + ".tmp").c_str(), path.c_str());
}
} // namespace fbdrawtest

TEST(qzrenderer_vulkan_framebuffer, EveryLayerOrFaceClearsToOpaqueBlackAndTakesItsOwnTriangleOnLavapipe)
{
    QZTEST_FBDRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = fbdrawtest::FbDrawFormat(*shader);
    ASSERT_EQ(format.stride, fbdrawtest::kFbVertexBytes);
    qzrenderer_vulkan_buffer vertices;
    ASSERT_TRUE(fbdrawtest::FbFillTriangles(renderer, vertices, 6, 0.5f));
    const bool fourSamples = (renderer.device_properties.limits.framebufferColorSampleCounts & 4) != 0;
    const qzstring_u8 name = fbdrawtest::FbDrawText("fb_drawn");
    constexpr uint32_t kSize = fbdrawtest::kFbDrawSize;

    struct drawcase
    {
        const char* what;
        uint8_t msaa;
        uint32_t layers;
        std::function<bool(qzrenderer_vulkan_framebuffer&, uint8_t)> build;
    };

    const drawcase cases[] = {
        {"colour", 0, 1, [&](auto& fb, uint8_t msaa) { return fb.BuildColor(kSize, kSize, msaa, false, name); }},
        {"colour, 4x", 2, 1, [&](auto& fb, uint8_t msaa) { return fb.BuildColor(kSize, kSize, msaa, false, name); }},
        {"colour and depth, 3 layers", 0, 3,
         [&](auto& fb, uint8_t msaa) { return fb.BuildColorDepth(kSize, kSize, 3, false, msaa, 2, false, name); }},
        {"colour and depth, 3 layers, 4x", 2, 3,
         [&](auto& fb, uint8_t msaa) { return fb.BuildColorDepth(kSize, kSize, 3, false, msaa, 2, false, name); }},
        {"colour, depth and stencil, 2 layers", 0, 2,
         [&](auto& fb, uint8_t msaa) { return fb.BuildColorDepth(kSize, kSize, 2, true, msaa, 2, false, name); }},
        {"cube map", 0, 6,
         [&](auto& fb, uint8_t msaa) { return fb.BuildCubemap(kSize, kSize, true, msaa, true, name); }},
        {"cube map, 4x", 2, 6,
         [&](auto& fb, uint8_t msaa) { return fb.BuildCubemap(kSize, kSize, true, msaa, true, name); }},
    };
    for (const drawcase& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.msaa != 0 && !fourSamples)
        {
            continue; // lavapipe without four samples: the one-sample cases stand
        }
        auto framebuffer = std::make_unique<qzrenderer_vulkan_framebuffer>(&renderer, name);
        ASSERT_TRUE(c.build(*framebuffer, c.msaa));
        ASSERT_EQ(framebuffer->entries.GetCount(), c.layers);
        world.CarryOutFirstClears();
        // Lavapipe (Mesa 22.3) resolves a multisampled pass into layer 0 whatever layer the resolve view names, so
        // its layered multisampled targets are judged on layer 0 alone; one-sample targets on every layer.
        const uint32_t judged = c.msaa != 0 ? 1 : c.layers;
        const std::vector<uint8_t> black = {0, 0, 0, 255};
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            SCOPED_TRACE(layer);
            const std::vector<uint8_t> cleared = fbdrawtest::FbReadLayer(world, *framebuffer, layer);
            ASSERT_EQ(cleared.size(), kSize * kSize * 4);
            for (uint32_t i = 0; i < kSize * kSize; ++i)
            {
                ASSERT_EQ(fbdrawtest::FbPixel(cleared, kSize, i % kSize, i / kSize), black) << i;
            }
        }
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            fbdrawtest::FbDrawLayer(world, *framebuffer, *shader, format, vertices.buffer, layer);
        }
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            SCOPED_TRACE(layer);
            const std::vector<uint8_t> picture = fbdrawtest::FbReadLayer(world, *framebuffer, layer);
            if (layer == judged - 1)
            {
                fbdrawtest::FbWritePicture(picture, kSize,
                                           std::string("vulkan_fb_") + std::to_string(&c - cases) + ".ppm");
            }
            // Pixel centres well inside the triangle take the layer's colour; the corners keep the clear colour.
            for (const uint32_t y : {26u, 32u, 40u})
            {
                const std::vector<uint8_t> inside = fbdrawtest::FbPixel(picture, kSize, 32, y);
                const std::vector<uint8_t> expected = fbdrawtest::FbLayerColour(layer);
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_NEAR(inside[k], expected[k], 1) << "y " << y << " channel " << k;
                }
            }
            for (const uint32_t corner : {0u, kSize - 1})
            {
                EXPECT_EQ(fbdrawtest::FbPixel(picture, kSize, corner, corner), black);
                EXPECT_EQ(fbdrawtest::FbPixel(picture, kSize, kSize - 1 - corner, corner), black);
            }
        }
        framebuffer.reset();
    }
    vertices.Release();
}
