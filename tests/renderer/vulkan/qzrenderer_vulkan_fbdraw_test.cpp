/*
 * Draws into framebuffers made by the renderer's own builders on a software Vulkan device and
 * judges them by what is read back. A draw world supplies the renderer, submissions and first
 * clears. Helper functions fill a vertex buffer, record one layer's pass and copy a layer to host
 * memory, while a compute pipeline samples a depth array through its comparison sampler. The order
 * matters in the drawing tests: build, carry out the queued first clears, draw, then read or
 * probe. The last test draws nothing and checks what the framebuffer record makes, queues and
 * refuses.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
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
#include "support/qztest_ppm.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkandrawworld.h"
#include "support/qztest_vulkanrun.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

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
// At 64 pixels a side the triangle's corners at clip -0.5 and 0.5 fall on pixel edges 16 and 48,
// which leaves a wide margin of clear colour at the corners.
constexpr uint32_t kFbDrawSize = 64;
// Three floats of position (12 bytes) and four of colour (16 bytes) make 28. FbFillTriangles
// writes this layout by hand, so a test must check the shader's format stride against it before
// drawing.
constexpr uint32_t kFbVertexBytes = 28; // position, then colour

qzstring_u8 FbDrawText(const char* text)
{
    return qzstring_u8::ConstructFromCString(text);
}

// The lavapipe draw world (its render pass unused here), with the submissions the framebuffer tests need.
struct fbdrawworld : qztest_vulkandrawworld
{
    // Records into a one-off command buffer of the main context, submits it and waits.
    void Run(const std::function<void(VkCommandBuffer)>& record)
    {
        // Because this waits for the device, callers may capture locals by reference in the
        // recording function and may read mapped memory or destroy the objects used as soon as it
        // returns.
        qztest_RunCommands(renderer, record, renderer.main_context, "cb_fbdraw");
    }

    // What the frame submission does with the first-clear list: each record's layers cleared once, the list
    // emptied. The test's framebuffer is the only one queued.
    void CarryOutFirstClears()
    {
        // The lock is held from the count to the emptying of the list, since a record queued in
        // between would be dropped without its layers having been cleared.
        std::lock_guard lock(renderer.attachment_clear_mutex);
        // A gtest ASSERT returns from the enclosing function, which is why this method returns
        // void. The count of one also shows that the framebuffer of an earlier case has left
        // nothing behind in the list.
        ASSERT_EQ(renderer.attachment_clears.GetCount(), 1u);
        Run(
            [&](VkCommandBuffer commands)
            {
                for (const qzrenderer_vulkan_attachmentclear& record : renderer.attachment_clears)
                {
                    qzrenderer_vulkan_framebuffer::RecordFirstClear(record, commands);
                }
            });
        // The list is emptied only after the clears have run on the device. The next framebuffer
        // built in the same world then finds it empty, and the count above holds again.
        renderer.attachment_clears.Clear();
    }
};

// This has to be a macro: GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which
// must be the test itself, and the world has to be declared in the test's own scope. The device
// check comes first so that no world is built where there is no lavapipe.
#define QZTEST_FBDRAW_WORLD(name)                                                                                      \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    fbdrawtest::fbdrawworld name;                                                                                      \
    ASSERT_TRUE(name.ok)

// The colour the triangle of layer i is drawn in, as 8-bit values.
std::vector<uint8_t> FbLayerColour(uint32_t layer)
{
    // Only blue varies with the layer, in steps of 32: layer 0 gives 0, layer 1 gives 32 and layer
    // 5 gives 160. That is far more than the tolerance of 1 used in the comparison, so a triangle
    // that lands in the wrong layer shows. The value fits a byte up to layer 7 (224); layer 8
    // would wrap to 0.
    return {255, 128, uint8_t(32 * layer), 255};
}

// Per layer six vertices: the triangle in both windings (culling keeps one whatever the front face) at depth z,
// and with a stride of kFbVertexBytes in the layer's colour (a stride of 12: positions alone).
bool FbFillTriangles(qzrenderer_vulkan& renderer, qzrenderer_vulkan_buffer& vertices, uint32_t layers, float z,
                     uint32_t stride = kFbVertexBytes)
{
    // Six layers at the full stride need 6 * 6 * 28 = 1008 bytes; one layer of bare positions
    // needs 6 * 12 = 72. The memory is host-visible and coherent, so the plain copies below need
    // no flush.
    if (!renderer.CreateBuffer(vertices, layers * 6 * stride, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               FbDrawText("vb_fbdraw")))
    {
        return false;
    }
    // The second three corners are the first three with the last two exchanged, which turns the
    // winding round.
    const float corners[6][3] = {{-0.5f, -0.5f, z}, {0.5f, -0.5f, z}, {0.0f, 0.5f, z},
                                 {-0.5f, -0.5f, z}, {0.0f, 0.5f, z},  {0.5f, -0.5f, z}};
    for (uint32_t layer = 0; layer < layers; ++layer)
    {
        const std::vector<uint8_t> bytes = FbLayerColour(layer);
        float colour[4];
        for (int c = 0; c < 4; ++c)
        {
            // Scaled so that an 8-bit target gives the byte back: 128 / 255 is about 0.502, which
            // is stored as 128 again.
            colour[c] = float(bytes[c]) / 255.0f;
        }
        for (uint32_t i = 0; i < 6; ++i)
        {
            // Vertices lie packed by layer, then by corner. Vertex 3 of layer 2 at stride 28
            // starts at byte (2 * 6 + 3) * 28 = 420. FbDrawLayer derives its offset from the same
            // arrangement.
            auto* vertex = static_cast<uint8_t*>(vertices.memory.mapped) + (layer * 6 + i) * stride;
            std::memcpy(vertex, corners[i], 12);
            // With a stride of 12 the colour would run over the following vertices and past the
            // end of the buffer, so it is written only where the stride has room for it.
            if (stride >= kFbVertexBytes)
            {
                std::memcpy(vertex + 12, colour, 16);
            }
        }
    }
    return true;
}

// One render pass on entry layer of the framebuffer with the layer's triangle, through the one draw recorder.
void FbDrawLayer(fbdrawworld& world, qzrenderer_vulkan_framebuffer& framebuffer, qzxglshader& shader,
                 const qzxglvertexformat& format, VkBuffer vertices, uint32_t layer)
{
    qzrenderer_vulkan& renderer = world.renderer;
    // The draw is recorded in two stages: first into a command list on the host, then replayed
    // into a real command buffer by Run. The list lives until Run returns, so capturing it by
    // reference is enough.
    qzrenderer_vulkan_drawcontext draw(renderer, renderer.main_context, FbDrawText("cb_fblayer"));
    qzrenderer_vulkan_commandlist list(FbDrawText("dcl_fblayer"));
    draw.command_list = &list;
    // A pipeline can only be used in a render pass compatible with the one it was made for and at
    // the same sample count, so both are taken from the framebuffer before RecordDraw needs the
    // key.
    draw.pipeline_key.render_pass = framebuffer.render_pass;
    draw.pipeline_key.msaa = framebuffer.msaa;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    framebuffer.BeginRenderPass(&list, nullptr, layer, black);
    // The viewport's depth range of 0 to 1 leaves clip z unchanged, so a triangle at z 0.5 is
    // stored as depth 0.5. The shadow test's probes count on that.
    list.AddViewport({0.0f, 0.0f, float(framebuffer.width), float(framebuffer.height), 0.0f, 1.0f});
    list.AddScissor({{0, 0}, {framebuffer.width, framebuffer.height}});
    // Six vertices are drawn from the layer's own part of the buffer: layer 2 at stride 28 starts
    // at byte 2 * 6 * 28 = 336. The buffer must have been filled for at least layer + 1 layers.
    renderer.RecordDraw(draw, shader, 1, 0, format, vertices, 6, layer * 6 * format.stride, nullptr, 0, 0, 0, nullptr,
                        0, 0);
    list.AddEndRenderPass();
    world.Run([&](VkCommandBuffer commands) { list.Replay(commands); });
    // The list was declared after the draw context and is therefore destroyed before it; clearing
    // the pointer keeps the context from holding a dead list in its destructor.
    draw.command_list = nullptr;
}

// Level 0 of one layer of the framebuffer's colour texture, RGBA8, rows as the image holds them; the layer goes
// back to the shader-read layout its passes leave it in.
std::vector<uint8_t> FbReadLayer(fbdrawworld& world, const qzrenderer_vulkan_framebuffer& framebuffer, uint32_t layer)
{
    const auto* object =
        dynamic_cast<const qzrenderer_vulkan_texture*>(framebuffer.main_texture->renderer_object.get());
    // ASSERT cannot be used in a function that returns a value, so the failure is noted here and
    // an empty vector is returned, which the caller's size check then catches.
    EXPECT_NE(object, nullptr);
    if (object == nullptr)
    {
        return {};
    }
    VkBufferImageCopy region = {};
    // The copy and the layout change below both name mip level 0 and this one array layer, so the
    // other layers keep their layout. For a cube map the layer is the face.
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
    region.imageExtent = {framebuffer.width, framebuffer.height, 1};
    // Four bytes a pixel, so a 64 by 64 layer comes back as 16384 bytes.
    return qztest_ReadSampledImage(world.renderer, world.renderer.main_context, object->image.image,
                                   {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, layer, 1}, {region},
                                   framebuffer.width * framebuffer.height * 4);
}

std::vector<uint8_t> FbPixel(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
{
    // Rows are tightly packed at four bytes a pixel: x 32, y 26 at width 64 starts at byte (26 *
    // 64 + 32) * 4 = 6784. The caller must have checked the size of the pixels, as nothing is
    // checked here.
    const auto at = pixels.begin() + std::ptrdiff_t((y * width + x) * 4);
    return std::vector<uint8_t>(at, at + 4);
}

} // namespace fbdrawtest

// Each case goes through the same steps with a fresh framebuffer: build, clear, read all judged
// layers, draw all of them, then read them again. The vertex buffer and shader are shared by all
// the cases.
TEST(qzrenderer_vulkan_framebuffer, EveryLayerOrFaceClearsToOpaqueBlackAndTakesItsOwnTriangleOnLavapipe)
{
    QZTEST_FBDRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzxglshader* shader = world.Preloaded("simple_vcolor");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    // The triangles are written as position and then colour at 28 bytes a vertex, so a shader with
    // another stride would read them wrongly.
    ASSERT_EQ(format.stride, fbdrawtest::kFbVertexBytes);
    qzrenderer_vulkan_buffer vertices;
    // Filled for six layers, the most a case has (the cube map's faces); cases with fewer layers
    // use the first ones.
    ASSERT_TRUE(fbdrawtest::FbFillTriangles(renderer, vertices, 6, 0.5f));
    // Bit 4 in the sample count mask is the one for four samples.
    const bool fourSamples = (renderer.device_properties.limits.framebufferColorSampleCounts & 4) != 0;
    const qzstring_u8 name = fbdrawtest::FbDrawText("fb_drawn");
    constexpr uint32_t kSize = fbdrawtest::kFbDrawSize;

    // One way to build a framebuffer. The layer count is what the builder is expected to make, one
    // entry for each layer or face. The msaa value is handed to the builder: 0 in the one-sample
    // cases and 2 in those named 4x.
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
        // FbDrawLayer picks an entry by its layer number, so there must be exactly one entry for
        // each expected layer before the loops below run over them.
        ASSERT_EQ(framebuffer->entries.GetCount(), c.layers);
        world.CarryOutFirstClears();
        // Lavapipe (Mesa 22.3) resolves a multisampled pass into layer 0 whatever layer the resolve view names, so
        // its layered multisampled targets are judged on layer 0 alone; one-sample targets on every layer.
        const uint32_t judged = c.msaa != 0 ? 1 : c.layers;
        const std::vector<uint8_t> black = {0, 0, 0, 255};
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            SCOPED_TRACE(layer);
            // Read before anything is drawn, so the black found here comes from the queued first
            // clear and not from the clear colour FbDrawLayer hands to its pass.
            const std::vector<uint8_t> cleared = fbdrawtest::FbReadLayer(world, *framebuffer, layer);
            ASSERT_EQ(cleared.size(), kSize * kSize * 4);
            for (uint32_t i = 0; i < kSize * kSize; ++i)
            {
                ASSERT_EQ(fbdrawtest::FbPixel(cleared, kSize, i % kSize, i / kSize), black) << i;
            }
        }
        // All judged layers are drawn before the first of them is read back. A draw that went to
        // the wrong layer would thus overwrite or miss another layer's colour and be seen below.
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            fbdrawtest::FbDrawLayer(world, *framebuffer, *shader, format, vertices.buffer, layer);
        }
        for (uint32_t layer = 0; layer < judged; ++layer)
        {
            SCOPED_TRACE(layer);
            const std::vector<uint8_t> picture = fbdrawtest::FbReadLayer(world, *framebuffer, layer);
            // Only the last judged layer is kept as a picture, one for each case. The number in
            // its name is the case's place in the table, got from the address of c, so c has to
            // stay a reference: the one-sample cube map writes vulkan_fb_5.ppm.
            if (layer == judged - 1)
            {
                qztest_WritePpm(picture, kSize, kSize,
                                (std::string("vulkan_fb_") + std::to_string(&c - cases) + ".ppm").c_str());
            }
            // Pixel centres well inside the triangle take the layer's colour; the corners keep the clear colour.
            for (const uint32_t y : {26u, 32u, 40u})
            {
                // The triangle spans rows 16 to 48 and narrows to a point at column 32. At row 40,
                // the pixel centre 40.5 leaves it 16 * (48 - 40.5) / 32 = 3.75 pixels on each side
                // of the middle, so column 32 is covered.
                const std::vector<uint8_t> inside = fbdrawtest::FbPixel(picture, kSize, 32, y);
                const std::vector<uint8_t> expected = fbdrawtest::FbLayerColour(layer);
                for (int k = 0; k < 4; ++k)
                {
                    // One step of difference is allowed for the rounding from float to 8 bits.
                    EXPECT_NEAR(inside[k], expected[k], 1) << "y " << y << " channel " << k;
                }
            }
            for (const uint32_t corner : {0u, kSize - 1})
            {
                // The two lines together visit all four corners: corner 0 gives (0, 0) and (63,
                // 0), and corner 63 gives (63, 63) and (0, 63).
                EXPECT_EQ(fbdrawtest::FbPixel(picture, kSize, corner, corner), black);
                EXPECT_EQ(fbdrawtest::FbPixel(picture, kSize, kSize - 1 - corner, corner), black);
            }
        }
        // The framebuffer goes before the next case builds its own under the same name.
        framebuffer.reset();
    }
    vertices.Release();
}

namespace fbdrawtest
{
// The probe module's words; empty when it cannot be read.
std::vector<uint32_t> FbProbeModule()
{
    std::ifstream in(QZ_FB_SHADOW_PROBE, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SPIR-V is handed to Vulkan as aligned 32-bit words, so the bytes are copied into a vector of
    // words. A tail of fewer than four bytes is dropped, and a file that cannot be opened gives no
    // bytes and so no words.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// The layer's messages (each a line at the left margin and its indented lines) less those whose first line
// names the message identifier.
std::string FbLayerLogWithout(const std::string& log, const std::string& identifier)
{
    std::string kept;
    // Whether lines are kept carries over from a message's first line to the indented lines after
    // it. Given a message naming the identifier, its indented line and then another message, only
    // the last one is returned.
    bool keeping = true;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        // The newline stays with its line, so the kept text is put together unchanged. A last line
        // without a newline ends at the end of the log, which also ends the loop.
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        // Any line that does not begin with a space starts a new message, and that includes a
        // blank line, which is kept as it cannot hold the identifier.
        if (!line.empty() && line[0] != ' ')
        {
            keeping = line.find(identifier) == std::string::npos;
        }
        if (keeping)
        {
            kept += line;
        }
        start = end;
    }
    return kept;
}

// One probe of a depth array: texel coordinates, layer, reference depth, and the comparison's expected outcome.
struct shadowprobe
{
    float u;
    float v;
    float layer;
    float reference;
    float expected;
};

// Runs the probe module over the texture's view and comparison sampler; the outcome of each probe.
std::vector<float> FbRunProbes(fbdrawworld& world, const qzrenderer_vulkan_texture& texture,
                               const std::vector<shadowprobe>& probes)
{
    using CreateModule =
        VkResult (*)(VkDevice, const VkShaderModuleCreateInfo*, const VkAllocationCallbacks*, VkShaderModule*);
    using DestroyModule = void (*)(VkDevice, VkShaderModule, const VkAllocationCallbacks*);
    // The function makes a compute pipeline for a single use: module, set layout, pipeline layout
    // and pipeline, then one descriptor set and one buffer. Failures are noted with EXPECT because
    // the function returns a value.
    qzrenderer_vulkan& renderer = world.renderer;
    const VkDevice device = renderer.device;
    const std::vector<uint32_t> words = FbProbeModule();
    EXPECT_FALSE(words.empty());
    VkShaderModuleCreateInfo moduleInfo = {};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    moduleInfo.codeSize = words.size() * 4;
    moduleInfo.pCode = words.data();
    VkShaderModule module = nullptr;
    EXPECT_EQ(qzvk_Call<CreateModule>(qzvk.vkCreateShaderModule)(device, &moduleInfo, nullptr, &module), VK_SUCCESS);
    // The binding numbers and types must agree with the probe module's declarations and with the
    // two descriptor writes below: the depth array with its sampler at 0, the probe block at 1.
    const VkDescriptorSetLayoutBinding bindings[2] = {
        {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
    };
    VkDescriptorSetLayoutCreateInfo setInfo = {};
    setInfo.sType = qzvk_kTypeDescriptorSetLayoutCreateInfo;
    setInfo.bindingCount = 2;
    setInfo.pBindings = bindings;
    VkDescriptorSetLayout setLayout = nullptr;
    EXPECT_EQ(qzvk_Call<PFN_vkCreateDescriptorSetLayout>(qzvk.vkCreateDescriptorSetLayout)(device, &setInfo, nullptr,
                                                                                           &setLayout),
              VK_SUCCESS);
    VkPipelineLayoutCreateInfo layoutInfo = {};
    layoutInfo.sType = qzvk_kTypePipelineLayoutCreateInfo;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    VkPipelineLayout pipelineLayout = nullptr;
    EXPECT_EQ(qzvk_Call<PFN_vkCreatePipelineLayout_qz>(qzvk.vkCreatePipelineLayout)(device, &layoutInfo, nullptr,
                                                                                    &pipelineLayout),
              VK_SUCCESS);
    VkComputePipelineCreateInfo pipelineInfo = {};
    pipelineInfo.sType = qzvk_kTypeComputePipelineCreateInfo;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = module;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = pipelineLayout;
    pipelineInfo.basePipelineIndex = -1;
    VkPipeline pipeline = nullptr;
    EXPECT_EQ(qzvk_Call<PFN_vkCreateComputePipelines_qz>(qzvk.vkCreateComputePipelines)(
                  device, nullptr, 1, &pipelineInfo, nullptr, &pipeline),
              VK_SUCCESS);
    VkDescriptorSet set = nullptr;
    EXPECT_EQ(renderer.AllocateDescriptorSet(set, setLayout), VK_SUCCESS);

    // The probe block: eight vec4 probes, then eight float results.
    constexpr uint32_t kProbeBytes = 8 * 16 + 8 * 4;
    // The size is 8 * 16 + 8 * 4 = 160 bytes, with the results starting at byte 128. One
    // host-visible buffer carries the probes in and the results out.
    qzrenderer_vulkan_buffer block;
    EXPECT_TRUE(renderer.CreateBuffer(block, kProbeBytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      FbDrawText("ssb_shadow_probes")));
    auto* mapped = static_cast<float*>(block.memory.mapped);
    // Results start at zero, so a probe the shader did not answer reads as 0 and fails wherever
    // the expected outcome is 1.
    std::memset(mapped, 0, kProbeBytes);
    for (size_t i = 0; i < probes.size() && i < 8; ++i)
    {
        // The expected outcome stays on the host; the shader gets only the four values it needs,
        // packed as one vec4.
        const float probe[4] = {probes[i].u, probes[i].v, probes[i].layer, probes[i].reference};
        std::memcpy(mapped + i * 4, probe, 16);
    }
    // The descriptor promises that the image is in the shader-read layout when the shader samples
    // it. This holds for each layer probed, so the first clear alone must already have brought an
    // undrawn layer there.
    const VkDescriptorImageInfo image = {texture.sampler, texture.view, qzvk_kLayoutShaderReadOnlyOptimal};
    const VkDescriptorBufferInfo buffer = {block.buffer, 0, kProbeBytes};
    VkWriteDescriptorSet writes[2] = {};
    for (VkWriteDescriptorSet& write : writes)
    {
        write.sType = qzvk_kTypeWriteDescriptorSet;
        write.dstSet = set;
        write.descriptorCount = 1;
    }
    writes[0].dstBinding = 0;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    writes[0].pImageInfo = &image;
    writes[1].dstBinding = 1;
    writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[1].pBufferInfo = &buffer;
    // The set is written before it is bound, since changing it after the bind would make the
    // recorded command buffer invalid.
    qzvk_Call<PFN_vkUpdateDescriptorSets_qz>(qzvk.vkUpdateDescriptorSets)(device, 2, writes, 0, nullptr);
    world.Run(
        [&](VkCommandBuffer commands)
        {
            qzvk_Call<PFN_vkCmdBindPipeline>(qzvk.vkCmdBindPipeline)(commands, qzvk_kBindPointCompute, pipeline);
            qzvk_Call<PFN_vkCmdBindDescriptorSets>(qzvk.vkCmdBindDescriptorSets)(
                commands, qzvk_kBindPointCompute, pipelineLayout, 0, 1, &set, 0, nullptr);
            // One work group for each probe: six probes dispatch 6 by 1 by 1.
            qzvk_Call<PFN_vkCmdDispatch>(qzvk.vkCmdDispatch)(commands, uint32_t(probes.size()), 1, 1);
            // Waiting for the submission does not by itself make shader writes visible to the
            // host, even in coherent memory; this barrier does, so the mapped results can be read
            // after Run.
            VkMemoryBarrier barrier = {};
            barrier.sType = qzvk_kTypeMemoryBarrier;
            barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
            barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
            qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(
                commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr,
                0, nullptr);
        });
    // The results begin 32 floats in, after eight probes of four floats. They are copied out here
    // because the mapping goes with the buffer released below.
    const std::vector<float> results(mapped + 32, mapped + 32 + probes.size());
    // Run has already waited, so nothing here is still in use by the device. The set goes back
    // before the layout it was made from is destroyed.
    renderer.FreeDescriptorSet(set);
    block.Release();
    qzvk_Call<PFN_vkDestroyPipeline_qz>(qzvk.vkDestroyPipeline)(device, pipeline, nullptr);
    qzvk_Call<PFN_vkDestroyPipelineLayout_qz>(qzvk.vkDestroyPipelineLayout)(device, pipelineLayout, nullptr);
    qzvk_Call<PFN_vkDestroyDescriptorSetLayout>(qzvk.vkDestroyDescriptorSetLayout)(device, setLayout, nullptr);
    qzvk_Call<DestroyModule>(qzvk.vkDestroyShaderModule)(device, module, nullptr);
    return results;
}
} // namespace fbdrawtest

TEST(qzrenderer_vulkan_framebuffer, AShadowMapComparesReversedDepthThroughItsSamplerOnLavapipe)
{
    if (std::string(QZ_FB_SHADOW_PROBE).empty())
    {
        GTEST_SKIP() << "no probe module (glslangValidator missing at configuration)";
    }
    QZTEST_FBDRAW_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    // The shadow casters' shader: depth alone, no colour.
    qzxglshader* shader = world.Preloaded("depth_onlynotex");
    ASSERT_NE(shader, nullptr);
    const qzxglvertexformat format = qztest_vulkandrawworld::FloatFormat(*shader);
    // FbFillTriangles writes positions alone at this stride, which is the whole vertex for a
    // shader that writes only depth.
    ASSERT_EQ(format.stride, 12u);
    qzrenderer_vulkan_buffer vertices;
    // The caster at depth 0.5 (identity matrices: clip z is the stored depth).
    ASSERT_TRUE(fbdrawtest::FbFillTriangles(renderer, vertices, 1, 0.5f, format.stride));
    const qzstring_u8 name = fbdrawtest::FbDrawText("fb_shadow");
    auto framebuffer = std::make_unique<qzrenderer_vulkan_framebuffer>(&renderer, name);
    // Two layers, one to be drawn into and one to be left as the first clear made it, so the
    // probes can tell a cast shadow from an empty map.
    ASSERT_TRUE(framebuffer->BuildDepthArray(32, 32, 2, name));
    world.CarryOutFirstClears();
    // Only layer 0 is drawn, and the vertex buffer was filled for that one layer only.
    fbdrawtest::FbDrawLayer(world, *framebuffer, *shader, format, vertices.buffer, 0);
    const auto* texture =
        dynamic_cast<const qzrenderer_vulkan_texture*>(framebuffer->main_texture->renderer_object.get());
    ASSERT_NE(texture, nullptr);

    // Reversed depth: nearer is greater, the clear (0) is the far plane, and a point is lit (1) where its depth is
    // greater than the map's.
    const float centre = 16.5f / 32.0f;
    const float corner = 1.5f / 32.0f;
    // The first two probes stand 0.01 to either side of the caster's 0.5, so a comparison turned
    // the wrong way round swaps their outcomes. The fifth, 0 against a cleared 0, tells greater
    // from greater-or-equal.
    const std::vector<fbdrawtest::shadowprobe> probes = {
        {centre, centre, 0.0f, 0.51f, 1.0f}, // in front of the caster
        {centre, centre, 0.0f, 0.49f, 0.0f}, // behind it: in shadow
        {corner, corner, 0.0f, 0.49f, 1.0f}, // beside it: nothing cast
        {centre, centre, 1.0f, 0.49f, 1.0f}, // the layer drawn into by nobody: cleared to the far plane
        {centre, centre, 1.0f, 0.0f, 0.0f},  // exactly at the far plane: not greater
        {corner, corner, 1.0f, 0.001f, 1.0f},
    };
    const std::vector<float> results = fbdrawtest::FbRunProbes(world, *texture, probes);
    ASSERT_EQ(results.size(), probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // An exact comparison is right here: at a texel centre one texel decides the outcome,
        // which is then exactly 0 or 1.
        EXPECT_EQ(results[i], probes[i].expected) << "probe " << i;
    }
    // The framebuffer and the vertices are let go before the layer's log is taken, so that a
    // message raised by doing so is judged as well.
    framebuffer.reset();
    vertices.Release();
    // The shader completion declares a colour output in every pixel stage, the depth-only ones included, and the
    // layer warns of it for a pass without colour; only that warning is let through here.
    EXPECT_EQ(fbdrawtest::FbLayerLogWithout(qztest_vulkan::TakeLayerLog(),
                                            "UNASSIGNED-CoreValidation-Shader-OutputNotConsumed"),
              "");
}

TEST(qzrenderer_vulkan_framebuffer, TheRecordSlotsBuildThroughTheBuildersAndRefuseWhatTheDeviceCannotTake)
{
    QZTEST_LAVAPIPE_START(start);
    // The framebuffer records below are created without naming a renderer, so the one under test
    // has to be made the current one first.
    qzrenderer::SetCurrent(&start.renderer);

    // A destructor resets the current renderer on each way out of the test, a failed ASSERT
    // included. It is declared after the renderer and so runs before the renderer is destroyed,
    // which leaves no pointer to a dead one.
    struct noCurrentAfter
    {
        ~noCurrentAfter() { qzrenderer::SetCurrent(nullptr); }
    } restore;

    qztest_logcapture log;
    const auto text = [](const char* chars) { return qzstring_u8::ConstructFromCString(chars); };
    {
        // The framebuffers live in this inner block so that they are all gone when the list of
        // pending clears is checked after it.
        qzrenderer_framebuffer shadow;
        ASSERT_TRUE(shadow.Create(nullptr, text("fbs_shadow"), 64, 64, 3, qzrenderer_framebuffer::kDepthAttachment, 23,
                                  3, false, false, false, false));
        const auto* object = dynamic_cast<const qzrenderer_vulkan_framebuffer*>(shadow.GetObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->entries.GetCount(), 3u);
        // The depth texture is found in the texture cache under the framebuffer's name with
        // _attachment_depth added, and it must be the same object as the one the record holds.
        EXPECT_EQ(shadow.GetDepthTexture(),
                  qztexturecache::Find(qzstring_path::ConstructFromView("fbs_shadow_attachment_depth")).Get());

        qzrenderer_framebuffer scene;
        ASSERT_TRUE(scene.Create(nullptr, text("fbs_scene"), 64, 32, 2, qzrenderer_framebuffer::kColorAttachment, 9, 0,
                                 true, false, false, false));
        object = dynamic_cast<const qzrenderer_vulkan_framebuffer*>(scene.GetObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->color_format, VkFormat(97));
        EXPECT_EQ(object->entries.GetCount(), 2u);
        EXPECT_EQ(object->level_count, 1u); // built without the texture flag: no mipmaps
        // The scene sets the first of the four closing flags and gets a depth texture beside its
        // colour; the next framebuffer leaves that flag off and must have none.
        EXPECT_FALSE(object->depth_texture.IsEmpty());

        qzrenderer_framebuffer plain;
        ASSERT_TRUE(plain.Create(nullptr, text("fbs_plain"), 16, 16, 1, qzrenderer_framebuffer::kColorAttachment, 2, 0,
                                 false, false, false, true));
        object = dynamic_cast<const qzrenderer_vulkan_framebuffer*>(plain.GetObject());
        ASSERT_NE(object, nullptr);
        // With the last flag set the mip chain is complete: 16, 8, 4, 2 and 1 make five levels.
        EXPECT_EQ(object->level_count, 5u);
        EXPECT_TRUE(object->depth_texture.IsEmpty());

        qzrenderer_framebuffer cube;
        ASSERT_TRUE(cube.CreateCubemap(nullptr, text("fbs_cube"), 32, 32));
        object = dynamic_cast<const qzrenderer_vulkan_framebuffer*>(cube.GetObject());
        ASSERT_NE(object, nullptr);
        // One entry for each face. The six levels below follow from the side of 32: 32, 16, 8, 4,
        // 2, 1.
        EXPECT_EQ(object->entries.GetCount(), 6u);
        EXPECT_EQ(object->level_count, 6u); // cube maps are made with mipmaps

        // One pending record for each of the four framebuffers made so far. No frame has been
        // submitted that would have carried them out.
        EXPECT_EQ(start.renderer.attachment_clears.GetCount(), 4u);

        qzrenderer_framebuffer huge;
        // A width of 1 << 20 is 1048576 pixels, more than the device takes. Creation has to return
        // false, leave the record without an object and log the refused size.
        EXPECT_FALSE(huge.Create(nullptr, text("fbs_huge"), 1 << 20, 64, 1, qzrenderer_framebuffer::kColorAttachment, 2,
                                 0, true, false, false, false));
        EXPECT_EQ(huge.GetObject(), nullptr);
        EXPECT_TRUE(log.Contains("(framebuffer 'fbs_huge' of 1048576x64 with 1 layers refused")) << log.GetText();
    }
    // Destroying a framebuffer whose first clear is still pending must take its record out of the
    // list; otherwise a later submission would clear an image that no longer exists.
    EXPECT_TRUE(start.renderer.attachment_clears.IsEmpty());
    EXPECT_FALSE(log.Contains("not built yet")) << log.GetText();
}
