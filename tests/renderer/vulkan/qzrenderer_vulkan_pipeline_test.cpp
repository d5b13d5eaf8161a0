/*
 * Checks how a pipeline key, which gathers program, layout, render pass, vertex format and
 * fixed-function state, becomes a Vulkan pipeline and how long that pipeline lives. Most tests
 * start a pipelineworld, let Key build a working key from a preloaded shader, change some fields
 * and hand it to the main context's cache. The renderer's live_pipelines and the cache's
 * CountPipelines then tell whether a pipeline was made, found or purged. Other tests call the
 * translation and hash functions directly, without a device. Pipelines have to be purged before
 * their render pass is destroyed, an order that both the helper and the framebuffer test rely on.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_bindings.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_descriptors.h"
#include "renderer/vulkan/qzrenderer_vulkan_framebuffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipeline.h"
#include "renderer/vulkan/qzrenderer_vulkan_pipelinekey.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "renderer/vulkan/qzvk_api_pipelines.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_vulkan.h"
#include "support/qztest_vulkanrenderpass.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace
{
const std::string kPipelineModules = std::string(QZ_SHADER_VULKAN_DIR) + "/";

// A shader of the given name without an interface: the compute test shader's program.
class pipelinetestshader : public qzxglshader
{
public:
    explicit pipelinetestshader(const char* name)
        : qzxglshader(qzstring_u8::ConstructFromCString(name), qzstring_u8::ConstructFromCString(name))
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }
};

// A colour-only render pass of one sample, as a framebuffer of the scene would have.
VkRenderPass PipelineTestPass(VkDevice device)
{
    VkRenderPass pass = qztest_ColourRenderPass(device);
    // An ASSERT would not compile here, because it returns without a value. A failure is recorded
    // and the null handle goes back to the caller.
    EXPECT_NE(pass, nullptr);
    return pass;
}

// The vertex format that feeds every input of the description as floats.
qzxglvertexformat PipelineTestFormat(const qzxglshader_description& description)
{
    qzxglvertexformat format;
    format.Clear();
    for (const qzxglshader_vertexinput& input : description.vertex_inputs)
    {
        // The input's location serves as the attribute's semantic. The order of the inputs sets
        // the order of the attributes in the vertex.
        format.AddAttribute(input.location, qzxglvertexformat::kTypeFloat, input.components);
    }
    format.Finish();
    return format;
}

// A lavapipe renderer that preloaded the built modules, with three render passes.
struct pipelineworld
{
    pipelineworld()
    {
        // The handover state is static and outlives a single world, so it is set back both before
        // Init and in the destructor.
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        ok = renderer.Init(qzstring::ConstructFromChars(4096, kPipelineModules.c_str()), qzstring(), false, true);
        // Without a device no pass can be made. The passes then stay null and the destructor skips
        // them.
        if (ok)
        {
            for (VkRenderPass& pass : passes)
            {
                pass = PipelineTestPass(renderer.device);
            }
        }
    }

    // The body runs before the renderer member is destroyed, so the device is still there for the
    // purge and for destroying the passes.
    ~pipelineworld()
    {
        // The pipelines of the passes go with them, as a framebuffer's going purges them.
        for (VkRenderPass pass : passes)
        {
            // A pass is null when Init failed, or when a test has given it to a framebuffer that
            // destroys it.
            if (pass != nullptr)
            {
                renderer.PurgePipelinesForRenderPass(pass);
                qzvk.vkDestroyRenderPass(renderer.device, pass, nullptr);
            }
        }
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }

    // A copy would destroy the same render passes a second time.
    pipelineworld(const pipelineworld&) = delete;
    pipelineworld& operator=(const pipelineworld&) = delete;

    // Searches the preloaded shaders by name. The record belongs to the shader's program, so it
    // must not be used after the renderer is gone. An unknown name fails the test but does not
    // stop it, and gives null.
    const qzxglshader_program* Program(const char* name)
    {
        for (const auto& shader : renderer.preloaded_shaders)
        {
            if (shader->GetName() == qzstring_u8::ConstructFromCString(name))
            {
                return shader->GetProgram().GetRecord();
            }
        }
        ADD_FAILURE() << name << " was not preloaded";
        return nullptr;
    }

    // The key of a draw of the preloaded shader into pass 0, its layout made by the binding scheme.
    qzrenderer_vulkan_pipelinekey Key(const char* name)
    {
        qzrenderer_vulkan_pipelinekey key;
        const qzxglshader_program* record = Program(name);
        if (record == nullptr)
        {
            // Program has already recorded the failure, so the key goes back as constructed.
            return key;
        }
        qzrenderer_vulkan_threadcontext& context = *renderer.main_context;
        // The order of this array is the set numbering: common uniforms are set 0, and the texture
        // and custom sets follow only if the shader has them. A shader with custom uniforms but no
        // textures therefore gets the custom layout at index 1, not 2.
        VkDescriptorSetLayout sets[3] = {context.common_uniform_set_layout};
        uint32_t count = 1;
        const qzxglshader_description& description = record->description;
        if (qzrenderer_vulkan_bindings::TextureSet(description) != qzrenderer_vulkan_bindings::kNoSet)
        {
            // The texture set layout depends on the shader's samplers, so it is looked up by them
            // and made on first use. The other two layouts are fixed ones of the context.
            sets[count++] =
                qzrenderer_vulkan_setlayout_FindOrCreate(renderer, context.texture_sets->layouts, description.samplers)
                    ->layout;
        }
        if (qzrenderer_vulkan_bindings::CustomSet(description) != qzrenderer_vulkan_bindings::kNoSet)
        {
            sets[count++] = context.custom_uniform_set_layout;
        }
        // 128 bytes is the push constant size that Vulkan guarantees on every device. The compute
        // tests use the same range and stages.
        const VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
        key.program = record;
        key.pipeline_layout = context.pipeline_layouts->GetPipelineLayout(sets, count, range);
        key.render_pass = passes[0];
        key.vertex_format = PipelineTestFormat(description);
        return key;
    }

    // The cache belongs to the main thread context, so it exists only after a successful Init.
    qzrenderer_vulkan_pipelinecache& Cache() { return *renderer.main_context->pipelines; }

    qzrenderer_vulkan renderer;
    // The result of Init. A test must check it before using Key or Cache, which go through the
    // main context.
    bool ok = false;
    // Starts as null handles, which the destructor takes as nothing to destroy.
    VkRenderPass passes[3] = {};
};

// This has to be a macro: GTEST_SKIP and ASSERT_TRUE return from the function they stand in, so in
// a helper they would not end the test. It declares the world as a local of the test, and the
// caller supplies the last semicolon.
#define QZTEST_PIPELINE_WORLD(name)                                                                                    \
    if (!qztest_vulkan::HasLavapipe())                                                                                 \
    {                                                                                                                  \
        GTEST_SKIP() << "no lavapipe";                                                                                 \
    }                                                                                                                  \
    pipelineworld name;                                                                                                \
    ASSERT_TRUE(name.ok)

// Builds a description whose inputs differ in semantic and place alone, as the other two arguments
// are the same for each. The order of the list matters, since attribute locations are given by
// place.
qzxglshader_description PipelineDescription(std::initializer_list<uint8_t> semantics)
{
    qzxglshader_description description;
    for (const uint8_t semantic : semantics)
    {
        description.AddVertexInput(semantic, 3, 2);
    }
    return description;
}
} // namespace

TEST(qzrenderer_vulkan_pipeline, TheProjectsModulesMakePipelinesWithTheLayerQuiet)
{
    QZTEST_PIPELINE_WORLD(world);
    for (const char* name : {"simple_vcolor", "screen_texture", "font"})
    {
        SCOPED_TRACE(name);
        const qzrenderer_vulkan_pipelinekey key = world.Key(name);
        ASSERT_NE(key.pipeline_layout, nullptr);
        EXPECT_NE(world.Cache().GetGraphicsPipeline(key), nullptr);
    }
    // This program is not taken from the preloaded shaders but created here by name, with the
    // shader object supplying its empty interface.
    pipelinetestshader compute("test_compute_fill");
    qzxglshader_programref program;
    ASSERT_TRUE(world.renderer.gl_ProgramCreate(qzstring_u8("test_compute_fill"), {}, program, compute, true));
    qzrenderer_vulkan_pipelinekey key;
    key.program = program.GetRecord();
    const VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
    // A compute program here has the context's storage layout as its single set, in place of the
    // common, texture and custom sets that Key puts together.
    key.pipeline_layout = world.renderer.main_context->pipeline_layouts->GetPipelineLayout(
        &world.renderer.main_context->storage_set_layout, 1, range);
    EXPECT_NE(world.Cache().GetComputePipeline(key), nullptr);
    // Three graphics pipelines from the loop and one compute pipeline.
    EXPECT_EQ(world.renderer.live_pipelines.load(), 4);
}

TEST(qzrenderer_vulkan_pipeline, KeysFindTheirPipelineOrMakeOne)
{
    QZTEST_PIPELINE_WORLD(world);

    struct key_case
    {
        const char* name;
        // Edits a copy of the base key, so the changes of one case do not reach the next.
        std::function<void(qzrenderer_vulkan_pipelinekey&)> change;
        bool same; // finds the base key's pipeline
    };

    const key_case cases[] = {
        {"the same key", [](qzrenderer_vulkan_pipelinekey&) {}, true},
        {"another viewport",
         [](qzrenderer_vulkan_pipelinekey& k)
         {
             // The viewport fields take no part in the lookup, so the draw still finds the base
             // pipeline.
             k.viewport[2] = 640;
             k.viewport_value = 2.0f;
         },
         true},
        // The layout key has no component type: four bytes and a packed word at one offset share it.
        {"other component types at the same offsets",
         [](qzrenderer_vulkan_pipelinekey& k)
         {
             // Bits 8 to 15 of the packed attribute hold the component type. Only they are
             // replaced, so the offset stays as it was, and the changed format still has to get a
             // pipeline of its own.
             k.vertex_format.attributes[1] =
                 (k.vertex_format.attributes[1] & 0xFFFF00FFu) | (uint32_t(qzxglvertexformat::kTypeByte) << 8);
         },
         false},
        {"strips with restart",
         [](qzrenderer_vulkan_pipelinekey& k)
         {
             // Primitive 2 is the triangle strip, the one topology in the state table below for
             // which restart is switched on.
             k.primitive = 2;
             k.primitive_restart = 1;
         },
         false},
        {"depth compare equal", [](qzrenderer_vulkan_pipelinekey& k) { k.raster.depth_function = 1; }, false},
        {"stencil where equal to 0x80",
         [](qzrenderer_vulkan_pipelinekey& k)
         {
             k.stencil_enable = 1;
             k.stencil_mode = 1;
             k.stencil_reference = 0x80;
         },
         false},
        {"blend code 9",
         [](qzrenderer_vulkan_pipelinekey& k)
         {
             // Code 9 is past the named blend factors and translates to VK_BLEND_FACTOR_ONE, but
             // blending is switched on as well, so the state differs from the base.
             k.raster.blend.blend_enabled = 1;
             k.raster.blend.source_color = 9;
         },
         false},
    };
    const qzrenderer_vulkan_pipelinekey base = world.Key("simple_vcolor");
    const VkPipeline first = world.Cache().GetGraphicsPipeline(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(world.renderer.live_pipelines.load(), 1);
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzrenderer_vulkan_pipelinekey key = base;
        c.change(key);
        // Pipelines of earlier cases stay in the cache, so the count is read afresh for each case.
        // It starts at 1 and the five differing cases bring it to 6.
        const int32_t before = world.renderer.live_pipelines.load();
        const VkPipeline found = world.Cache().GetGraphicsPipeline(key);
        ASSERT_NE(found, nullptr);
        // Comparing handles shows which pipeline was found, and the count below shows whether one
        // was made. Together they catch a needless second pipeline as well as a wrongly shared
        // one.
        EXPECT_EQ(found == first, c.same);
        EXPECT_EQ(world.renderer.live_pipelines.load(), before + (c.same ? 0 : 1));
        EXPECT_EQ(world.Cache().GetGraphicsPipeline(key), found); // made once
    }
}

TEST(qzrenderer_vulkan_pipeline, AFormatWithoutADeclaredSemanticGetsNoPipeline)
{
    QZTEST_PIPELINE_WORLD(world);
    qzrenderer_vulkan_pipelinekey key = world.Key("simple_vcolor");
    // Leaves semantic 0 alone in the format, while the shader declares a further input that now
    // has no data.
    key.vertex_format.Clear();
    key.vertex_format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    key.vertex_format.Finish();
    const qztest_logcapture log;
    EXPECT_EQ(world.Cache().GetGraphicsPipeline(key), nullptr);
    EXPECT_TRUE(log.Contains("MEGA BUMMER -> va layout invalid")) << log.GetText();
    // The refusal leaves nothing behind: no live pipeline and no empty entry in the cache.
    EXPECT_EQ(world.renderer.live_pipelines.load(), 0);
    EXPECT_EQ(world.Cache().CountPipelines(), 0u);
}

TEST(qzrenderer_vulkan_pipeline, ProgramIdsBeyondTheListsAddListsAndNegativeOnesAreRefused)
{
    // The renderer is never initialised. Growing the lists and refusing an id happen without a
    // device.
    qzrenderer_vulkan renderer;
    qzrenderer_vulkan_pipelinecache cache(renderer);
    ASSERT_EQ(cache.programs.GetCount(), 200u);
    qzxglshader_description description;
    // The key stores a plain pointer to the program's record, so this reference has to stay alive
    // while the key is in use.
    qzxglshader_programref high = qzxglshader_programref::MakeShared(250, qzstring_u8("pt_high"), description, nullptr);
    qzrenderer_vulkan_pipelinekey key;
    key.program = high.GetRecord();
    const qztest_logcapture log;
    EXPECT_EQ(cache.GetGraphicsPipeline(key), nullptr); // no modules behind it
    // Id 250 is used as an index, so the 200 lists grow to 251. They grow even though no pipeline
    // comes of it.
    EXPECT_EQ(cache.programs.GetCount(), 251u);
    qzxglshader_programref negative =
        qzxglshader_programref::MakeShared(-1, qzstring_u8("pt_neg"), description, nullptr);
    key.program = negative.GetRecord();
    EXPECT_EQ(cache.GetComputePipeline(key), nullptr);
    EXPECT_TRUE(log.Contains("(invalid shader id for shader 'pt_neg')")) << log.GetText();
    // The id -1 is refused before the lists are touched, so their count stays at 251.
    EXPECT_EQ(cache.programs.GetCount(), 251u);
}

TEST(qzrenderer_vulkan_pipeline, DeclaredAttributesAreLocatedByTheirPlace)
{
    qzxglvertexformat format;
    format.Clear();
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    format.AddAttribute(1, qzxglvertexformat::kTypePacked1010102, 4);
    // The shader below does not declare semantic 2. Its four bytes still take up room in the
    // vertex, which moves semantic 4 to offset 12 + 4 + 4 = 20.
    format.AddAttribute(2, qzxglvertexformat::kTypeByte, 4);
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2);
    ASSERT_TRUE(format.Finish());
    VkVertexInputAttributeDescription attributes[qzxglvertexformat::kMaxAttributes] = {};
    uint32_t count = 0;
    // Locations are counted over the declared semantics and are not the semantics themselves: 0, 1
    // and 4 become locations 0, 1 and 2.
    ASSERT_TRUE(qzrenderer_vulkan_VertexAttributes(PipelineDescription({0, 1, 4}), format, attributes, count));
    ASSERT_EQ(count, 3u);
    const VkVertexInputAttributeDescription expected[] = {
        {0, 0, qzvk_kFormatR32G32B32Sfloat, 0},
        {1, 0, qzvk_kFormatA2B10G10R10SnormPack32, 12},
        {2, 0, qzvk_kFormatR32G32Sfloat, 20},
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(attributes[i].location, expected[i].location);
        EXPECT_EQ(attributes[i].binding, 0u);
        EXPECT_EQ(attributes[i].format, expected[i].format);
        EXPECT_EQ(attributes[i].offset, expected[i].offset);
    }
    qzxglvertexformat withoutTexture;
    withoutTexture.Clear();
    withoutTexture.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    withoutTexture.AddAttribute(1, qzxglvertexformat::kTypeFloat, 3);
    withoutTexture.Finish();
    // Semantic 4 is declared but the format lacks it, so the whole translation fails. This is the
    // answer that makes the cache refuse a pipeline.
    EXPECT_FALSE(qzrenderer_vulkan_VertexAttributes(PipelineDescription({0, 1, 4}), withoutTexture, attributes, count));
}

TEST(qzrenderer_vulkan_pipeline, FixedFunctionStateFollowsTheKey)
{
    struct state_case
    {
        // The inputs copied into the key; the fields after them are the Vulkan values expected
        // from it.
        uint8_t primitive, restart, depth_function, stencil_enable, stencil_mode;
        int32_t topology;
        VkBool32 restart_enabled;
        int32_t compare, stencil_pass, stencil_compare;
    };

    // The rows cover the fallbacks too. Restart is asked for with a triangle list in the second
    // row and stays off, and the unknown primitive 7 becomes a triangle list. Depth function 1
    // gives EQUAL, while 0 and 2 give GREATER_OR_EQUAL. Stencil mode 0 replaces and passes always,
    // mode 1 keeps where equal, and mode 2 keeps where not equal.
    const state_case cases[] = {
        {2, 1, 0, 0, 0, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, 1, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_STENCIL_OP_REPLACE,
         VK_COMPARE_OP_ALWAYS},
        {1, 1, 1, 0, 0, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, 0, VK_COMPARE_OP_EQUAL, VK_STENCIL_OP_REPLACE,
         VK_COMPARE_OP_ALWAYS},
        {0, 0, 2, 1, 1, VK_PRIMITIVE_TOPOLOGY_LINE_LIST, 0, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_STENCIL_OP_KEEP,
         VK_COMPARE_OP_EQUAL},
        {7, 0, 0, 1, 2, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, 0, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_STENCIL_OP_KEEP,
         VK_COMPARE_OP_NOT_EQUAL},
        {1, 0, 0, 1, 0, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, 0, VK_COMPARE_OP_GREATER_OR_EQUAL, VK_STENCIL_OP_REPLACE,
         VK_COMPARE_OP_ALWAYS},
    };
    for (const state_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.primitive) << int(c.depth_function) << int(c.stencil_mode));
        qzrenderer_vulkan_pipelinekey key;
        key.primitive = c.primitive;
        key.primitive_restart = c.restart;
        key.raster.depth_function = c.depth_function;
        key.stencil_enable = c.stencil_enable;
        key.stencil_mode = c.stencil_mode;
        // Set in the rows without stencil as well, to show that the reference is then ignored and
        // comes out as 0.
        key.stencil_reference = 0x80;
        const VkPipelineInputAssemblyStateCreateInfo assembly = qzrenderer_vulkan_InputAssemblyOf(key);
        EXPECT_EQ(assembly.topology, c.topology);
        EXPECT_EQ(assembly.primitiveRestartEnable, c.restart_enabled);
        const VkPipelineDepthStencilStateCreateInfo depth = qzrenderer_vulkan_DepthStencilOf(key);
        EXPECT_EQ(depth.depthCompareOp, c.compare);
        EXPECT_EQ(depth.front.passOp, c.stencil_pass);
        EXPECT_EQ(depth.front.compareOp, c.stencil_compare);
        EXPECT_EQ(depth.front.writeMask, 0xFFFFFFFFu);
        EXPECT_EQ(depth.front.reference, c.stencil_enable != 0 ? 0x80u : 0u);
        EXPECT_EQ(depth.front.compareMask, c.stencil_enable != 0 ? 0x80u : 0u);
        // VkStencilOpState is seven 32-bit fields without padding, so comparing bytes compares the
        // values. Both faces must get the same state.
        EXPECT_EQ(std::memcmp(&depth.front, &depth.back, sizeof(depth.front)), 0);
    }
}

TEST(qzrenderer_vulkan_pipeline, BlendCodesAndAttributeFormatsFollowTheirTables)
{
    // The index is the blend code. Codes 8 and 9 have no factor of their own and fall back to ONE.
    const VkBlendFactor factors[] = {VK_BLEND_FACTOR_ZERO,
                                     VK_BLEND_FACTOR_ONE,
                                     VK_BLEND_FACTOR_SRC_COLOR,
                                     VK_BLEND_FACTOR_DST_COLOR,
                                     VK_BLEND_FACTOR_SRC_ALPHA,
                                     VK_BLEND_FACTOR_DST_ALPHA,
                                     VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
                                     VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
                                     VK_BLEND_FACTOR_ONE,
                                     VK_BLEND_FACTOR_ONE};
    for (uint8_t code = 0; code < 10; ++code)
    {
        EXPECT_EQ(qzrenderer_vulkan_ToVkBlendFactor(code), factors[code]) << int(code);
    }

    struct format_case
    {
        uint8_t type, components;
        VkFormat format;
    };

    // The last two rows are the fallback: five components, or the unknown type 7, give four
    // floats. Type 3 gives the packed word although its component count here is 1.
    const format_case formats[] = {
        {0, 1, qzvk_kFormatR8Unorm},
        {0, 4, qzvk_kFormatR8G8B8A8Unorm},
        {1, 2, qzvk_kFormatR16G16Uint},
        {2, 3, qzvk_kFormatR32G32B32Sfloat},
        {3, 1, qzvk_kFormatA2B10G10R10SnormPack32},
        {2, 5, qzvk_kFormatR32G32B32A32Sfloat},
        {7, 2, qzvk_kFormatR32G32B32A32Sfloat},
    };
    for (const format_case& c : formats)
    {
        EXPECT_EQ(qzrenderer_vulkan_AttributeFormat(c.type, c.components), c.format)
            << int(c.type) << " " << int(c.components);
    }
}

TEST(qzrenderer_vulkan_pipeline, SampleCountsComeFromWhatTheDeviceOffers)
{
    if (!qztest_vulkan::HasLavapipe())
    {
        GTEST_SKIP() << "no lavapipe";
    }
    pipelineworld world;
    ASSERT_TRUE(world.ok);
    // What vulkaninfo lists for lavapipe's colour framebuffers: 1 and 4 samples.
    const VkFlags offered = world.renderer.device_properties.limits.framebufferColorSampleCounts;
    // The expected counts below hold only for this mask, so the test stops if the device offers
    // another.
    ASSERT_EQ(offered, VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT);
    // Kind 1 gets a single sample here because the device has no 2-sample mode; it is not raised
    // to 4. Kinds 2 to 4 get 4 samples, and the unknown kind 9 falls back to 1.
    const std::pair<uint8_t, VkFlags> cases[] = {
        {0, VK_SAMPLE_COUNT_1_BIT}, {1, VK_SAMPLE_COUNT_1_BIT}, {2, VK_SAMPLE_COUNT_4_BIT},
        {3, VK_SAMPLE_COUNT_4_BIT}, {4, VK_SAMPLE_COUNT_4_BIT}, {9, VK_SAMPLE_COUNT_1_BIT},
    };
    for (const auto& [kind, samples] : cases)
    {
        EXPECT_EQ(qzrenderer_vulkan_SampleCount(kind, offered), samples) << int(kind);
    }
    // With 2 samples on offer, the same kind 1 gets them.
    EXPECT_EQ(qzrenderer_vulkan_SampleCount(1, VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT), VK_SAMPLE_COUNT_2_BIT);
}

TEST(qzrenderer_vulkan_pipelinelayoutcache, HandlesHashByFnv1aOfTheirBytes)
{
    // The published FNV-1a 64 test vectors.
    EXPECT_EQ(qzrenderer_vulkan_Fnv1a64(nullptr, 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(qzrenderer_vulkan_Fnv1a64(reinterpret_cast<const uint8_t*>("a"), 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(qzrenderer_vulkan_Fnv1a64(reinterpret_cast<const uint8_t*>("foobar"), 6), 0x85944171f73967e8ull);
    // One handle: its eight bytes, least significant first, combined into 0.
    const uint64_t value = 0x0123456789abcdefull;
    // The handle is just a number to be hashed and is not passed to Vulkan.
    const VkDescriptorSetLayout handle = reinterpret_cast<VkDescriptorSetLayout>(value);
    const uint8_t bytes[8] = {0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01};
    const uint64_t f = qzrenderer_vulkan_Fnv1a64(bytes, 8);
    // The combining step is h ^ (f + (h << 6) + (h >> 2) + 0x9e3779b9). With h = 0 the shifted
    // terms vanish and only the sum of f and the constant is left.
    EXPECT_EQ(qzrenderer_vulkan_HashSetLayouts(&handle, 1), f + 0x9e3779b9ull);
    // The same handle twice shows that a repeat changes the hash instead of cancelling out, since
    // the second step mixes in the running value h1.
    const VkDescriptorSetLayout two[2] = {handle, handle};
    const uint64_t h1 = f + 0x9e3779b9ull;
    EXPECT_EQ(qzrenderer_vulkan_HashSetLayouts(two, 2), h1 ^ (f + (h1 << 6) + (h1 >> 2) + 0x9e3779b9ull));
    // No set layouts: hash 0, bucket 0.
    EXPECT_EQ(qzrenderer_vulkan_HashSetLayouts(nullptr, 0), 0u);
    EXPECT_EQ(qzrenderer_vulkan_pipelinelayoutcache::BucketOf(nullptr, 0), 0u);
}

TEST(qzrenderer_vulkan_pipeline, PurgingARenderPassTakesExactlyItsPipelines)
{
    QZTEST_PIPELINE_WORLD(world);
    qzrenderer_vulkan_pipelinekey onFirst = world.Key("simple_vcolor");
    ASSERT_NE(world.Cache().GetGraphicsPipeline(onFirst), nullptr);
    // A different cull mode gives pass 0 a second pipeline, so the purge has more than one to
    // find.
    onFirst.raster.cull_mode = 0;
    ASSERT_NE(world.Cache().GetGraphicsPipeline(onFirst), nullptr);
    // Copied after the cull change, so this key differs from the last one by its render pass
    // alone.
    qzrenderer_vulkan_pipelinekey onSecond = onFirst;
    onSecond.render_pass = world.passes[1];
    ASSERT_NE(world.Cache().GetGraphicsPipeline(onSecond), nullptr);
    ASSERT_EQ(world.renderer.live_pipelines.load(), 3);
    world.renderer.PurgePipelinesForRenderPass(world.passes[2]); // used by none
    EXPECT_EQ(world.renderer.live_pipelines.load(), 3);
    EXPECT_EQ(world.Cache().CountPipelines(), 3u);
    // Takes both pipelines of pass 0 and leaves the one on pass 1: 3 - 2 = 1.
    world.renderer.PurgePipelinesForRenderPass(world.passes[0]);
    EXPECT_EQ(world.renderer.live_pipelines.load(), 1);
    ASSERT_EQ(world.Cache().CountPipelines(), 1u);
    world.renderer.PurgePipelinesForRenderPass(world.passes[1]);
    EXPECT_EQ(world.renderer.live_pipelines.load(), 0);
    EXPECT_EQ(world.Cache().CountPipelines(), 0u);
}

TEST(qzrenderer_vulkan_pipeline, TheComputeTestShaderFillsItsStorageBuffer)
{
    QZTEST_PIPELINE_WORLD(world);
    qzrenderer_vulkan& renderer = world.renderer;
    qzrenderer_vulkan_threadcontext& context = *renderer.main_context;
    pipelinetestshader compute("test_compute_fill");
    qzxglshader_programref program;
    ASSERT_TRUE(renderer.gl_ProgramCreate(qzstring_u8("test_compute_fill"), {}, program, compute, true));
    // Set 0 of the binding scheme: "ub_common" and the storage buffer at the first storage binding.
    constexpr uint32_t kValues = 128;
    qzrenderer_vulkan_buffer storage;
    // 128 values of 4 bytes make 512 bytes. Host-visible memory lets the test clear and read the
    // buffer through its mapping, without a staging copy.
    ASSERT_TRUE(renderer.CreateBuffer(storage, kValues * 4, 0x20 /* storage */, 0x2 | 0x4 /* host visible, coherent */,
                                      qzstring_u8("test_fill")));
    ASSERT_NE(storage.memory.mapped, nullptr);
    // The shader is to write 3 * i + 1, which is at least 1, so a value it did not write shows up
    // as 0.
    std::memset(storage.memory.mapped, 0, kValues * 4);
    qzlist<const qzrenderer_vulkan_buffer*> list;
    list.PushBack(&storage);
    qzrenderer_vulkan_uniformset set;
    ASSERT_TRUE(set.CreateForUniformAndStorageBuffers(renderer, context.storage_set_layout,
                                                      context.common_uniform_ring.buffer.buffer, 256, list));
    qzrenderer_vulkan_pipelinekey key;
    key.program = program.GetRecord();
    const VkPushConstantRange range = {VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_COMPUTE_BIT, 0, 128};
    key.pipeline_layout = context.pipeline_layouts->GetPipelineLayout(&context.storage_set_layout, 1, range);
    const VkPipeline pipeline = context.pipelines->GetComputePipeline(key);
    ASSERT_NE(pipeline, nullptr);
    VkCommandBufferAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = context.command_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = nullptr;
    ASSERT_EQ(qzvk.vkAllocateCommandBuffers(renderer.device, &allocate, &commands), VK_SUCCESS);
    VkCommandBufferBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    ASSERT_EQ(qzvk.vkBeginCommandBuffer(commands, &begin), VK_SUCCESS);
    qzvk_Call<PFN_vkCmdBindPipeline>(qzvk.vkCmdBindPipeline)(commands, qzvk_kBindPointCompute, pipeline);
    // Vulkan wants one offset for each dynamic descriptor in the bound sets. Here that is the
    // common uniform buffer, read from the start of its ring.
    const uint32_t dynamicOffset = 0;
    qzvk_Call<PFN_vkCmdBindDescriptorSets>(qzvk.vkCmdBindDescriptorSets)(
        commands, qzvk_kBindPointCompute, key.pipeline_layout, 0, 1, &set.set, 1, &dynamicOffset);
    // 128 / 64 = 2 groups. The check at the end covers the 128 values, so it fails if a group
    // covers fewer than 64.
    qzvk_Call<PFN_vkCmdDispatch>(qzvk.vkCmdDispatch)(commands, kValues / 64, 1, 1);
    // Waiting for the queue does not by itself make shader writes visible to the host; this
    // barrier does. Coherent memory spares only the explicit invalidation of the mapping.
    VkMemoryBarrier barrier = {};
    barrier.sType = qzvk_kTypeMemoryBarrier;
    barrier.srcAccessMask = 0x40; // shader write
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    qzvk_Call<PFN_vkCmdPipelineBarrier>(qzvk.vkCmdPipelineBarrier)(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                                                                   VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                                                                   nullptr, 0, nullptr);
    ASSERT_EQ(qzvk.vkEndCommandBuffer(commands), VK_SUCCESS);
    VkSubmitInfo submit = {};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        // Both the submission and the wait for idle need the queue to themselves, so the lock
        // spans the two. No fence is passed, as the idle wait takes its place.
        std::lock_guard lock(renderer.queue_mutex);
        ASSERT_EQ(qzvk.vkQueueSubmit(renderer.graphics_queue, 1, &submit, nullptr), VK_SUCCESS);
        qzvk.vkQueueWaitIdle(renderer.graphics_queue);
    }
    const auto* values = static_cast<const uint32_t*>(storage.memory.mapped);
    for (uint32_t i = 0; i < kValues; ++i)
    {
        // Index 0 must hold 1 and index 127 must hold 382.
        ASSERT_EQ(values[i], 3 * i + 1) << i;
    }
    // A command buffer may be freed only once the GPU has finished with it, which the idle wait
    // above ensures.
    qzvk.vkFreeCommandBuffers(renderer.device, context.command_pool, 1, &commands);
    // The set goes before the buffer it refers to, and both go before the world takes down the
    // device.
    set.Release();
    storage.Release();
}

TEST(qzrenderer_vulkan_framebuffer, DeletingOneTakesThePipelinesOfItsRenderPassFromEveryContext)
{
    QZTEST_PIPELINE_WORLD(world);
    qzrenderer_vulkan_pipelinekey onFirst = world.Key("simple_vcolor");
    ASSERT_NE(world.Cache().GetGraphicsPipeline(onFirst), nullptr);
    qzrenderer_vulkan_pipelinekey onSecond = onFirst;
    onSecond.render_pass = world.passes[1];
    ASSERT_NE(world.Cache().GetGraphicsPipeline(onSecond), nullptr);
    ASSERT_EQ(world.renderer.live_pipelines.load(), 2);
    auto framebuffer =
        std::make_unique<qzrenderer_vulkan_framebuffer>(&world.renderer, qzstring_u8::ConstructFromCString("fb"));
    framebuffer->render_pass = world.passes[0]; // the framebuffer destroys it now
    // The pass now belongs to the framebuffer. Left here, it would be destroyed again by the
    // world's destructor.
    world.passes[0] = nullptr;
    // Deleting the framebuffer purges the pipeline on pass 0. The one on pass 1 stays, so both
    // counts drop from 2 to 1.
    framebuffer.reset();
    EXPECT_EQ(world.renderer.live_pipelines.load(), 1);
    EXPECT_EQ(world.Cache().CountPipelines(), 1u);
}
