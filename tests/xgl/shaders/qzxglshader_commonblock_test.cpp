/*
 * Tests the two uniform blocks that the common table builds, qz and cu: their members, their
 * offsets in both layout modes, and the bytes that the fill functions write. The table and the
 * layout mode are global, so the block tests hold a guard object that builds the table for one
 * mode and releases it afterwards. Fills go into a memory buffer preset with a sentinel, which
 * shows both what was written and what was left alone. The last test compares the std140 offsets
 * with those that glslang reports for the same blocks written by hand in GLSL.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_glslang.h"
#include "xgl/shaders/qzxglshader_commonblock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using BlockLayout = qzxglshader_description::Layout;

// Not zero, so bytes that a fill clears to zero still count as touched.
constexpr uint8_t kBlockSentinel = 0xA5;

// Mapped storage of the block's size plus a guard tail, filled with a sentinel so untouched bytes show.
class testbuffer : public qzxglshader_blockbuffer
{
public:
    // The size is the whole storage. A test that wants a guard tail adds it to the block size
    // itself.
    explicit testbuffer(size_t size)
        : bytes(size, kBlockSentinel)
    {
    }

    // Nothing to flush: the writes went straight into the vector and can be read at once.
    void EndWrite() override {}

    // The pointer stays valid as long as the vector isn't resized, and no test resizes it.
    uint8_t* Map() override { return bytes.data(); }

    // The offset is in bytes from the start of the buffer, not of the block, so a test with a base
    // offset has to add it.
    float Float(size_t offset) const
    {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    }

    // The range excludes its end. An empty range counts as untouched, which the shadow matrix test
    // relies on when all eight slots are written.
    bool Untouched(size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
        {
            if (bytes[i] != kBlockSentinel)
            {
                return false;
            }
        }
        return true;
    }

    std::vector<uint8_t> bytes;
};

// Built in the given mode for one test, released after it, as a renderer start and shutdown do.
class commonblocks
{
public:
    // Releases first because an init on an existing table keeps the old blocks, so a leftover
    // table would hide the layout asked for here.
    explicit commonblocks(BlockLayout layout)
    {
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_InitCommonUniformTable(layout);
    }

    // The mode outlives the table, so it is set back to std140 for whatever test runs next.
    ~commonblocks()
    {
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_description::SetLayout(BlockLayout::Std140);
    }

    // A copy would release the shared table when it dies, while the first guard still needs it.
    commonblocks(const commonblocks&) = delete;
    commonblocks& operator=(const commonblocks&) = delete;

    // Reads the global table without a null check, so it needs a built table, which a live guard
    // normally provides.
    static const qzxglshader_description& Cu() { return qzxglshader_GetCommonBlock(1)->layout; }

    // Searches the cu block by name. An unknown name records a failure and gives -1, but the test
    // carries on.
    static int32_t Offset(const char* name)
    {
        for (const qzxglshader_uniform& uniform : Cu().uniforms)
        {
            if (std::string(uniform.name.GetText(), uniform.name.GetLength()) == name)
            {
                return uniform.offset;
            }
        }
        ADD_FAILURE() << name;
        return -1;
    }
};

// Both blocks as std140 GLSL, written from the member lists by hand.
const char* const kBlocksGlsl = R"(#version 450
layout(std140, binding = 0) uniform qz
{
    mat4 qz_ModelviewMatrix;
    mat4 qz_ProjectionModelviewMatrix;
};
layout(std140, binding = 1) uniform cu
{
    mat4 qz_projection_matrix;
    vec3 qz_camera_position;
    vec3 qz_camera_direction;
    vec3 qz_camera_left;
    vec3 qz_camera_up;
    vec3 qz_camera_global_up;
    float qz_camera_global_altitude;
    vec3 qz_view_up;
    vec4 qz_light0_ambient;
    vec4 qz_light0_diffuse;
    vec4 qz_light0_specular;
    vec3 qz_light0_world_direction;
    vec3 qz_light0_view_direction;
    vec3 qz_light0_exposure;
    float qz_light0_contrast_factor;
    ivec2 qz_light_grid_tile_size;
    uvec2 qz_light_grid_num_threads;
    vec4 qz_tonemapping;
    vec4 qz_tonebalance;
    mat4 qz_shadowmap_transform[8];
    float qz_shadowmap_max_distance;
    float qz_shadowmap_fade_distance;
    float qz_shadowmap_fade_scale;
    float qz_shadowmap_size_inv;
    float qz_shadowmap_zoffset[8];
    vec3 qz_atmosphere_horizon_color;
    vec3 qz_atmosphere_horizon_color_sun;
    float qz_atmosphere_fog_strength;
    vec2 qz_object_fadeout;
    vec2 qz_glass_transparency;
    vec4 qz_clipplane;
    float qz_clipplane_level;
    float qz_time_clamped;
    float qz_time_absolute;
};
layout(location = 0) out vec4 colour;
void main()
{
    colour = qz_ModelviewMatrix[0] + vec4(qz_time_absolute);
}
)";
} // namespace

TEST(qzxglshader_commonblock, BuildsBothBlocksInOrder)
{
    const commonblocks blocks(BlockLayout::Std140);
    ASSERT_EQ(qzxglshader_GetCommonBlockCount(), 2u);
    const qzxglshader_commonblock& qz = *qzxglshader_GetCommonBlock(0);
    const qzxglshader_commonblock& cu = *qzxglshader_GetCommonBlock(1);
    EXPECT_EQ(qzxglshader_GetCommonBlock(2), nullptr);
    EXPECT_EQ(std::string(qz.name.GetData(), qz.name.GetLength()), "qz");
    EXPECT_EQ(qz.binding, 0u);
    EXPECT_EQ(std::string(cu.name.GetData(), cu.name.GetLength()), "cu");
    EXPECT_EQ(cu.binding, 1u);
    ASSERT_EQ(qz.layout.uniforms.count, 2u);
    EXPECT_EQ(qz.layout.uniforms[1].offset, 64) << "the second matrix";
    // Two matrices of 16 floats at 4 bytes each make 2 * 64 = 128.
    EXPECT_EQ(qz.layout.total_size, 128u);
    ASSERT_EQ(cu.layout.uniforms.count, 34u);
    // The last member, a float at 1032, ends at 1036. The size is that end and is not rounded up
    // to 1040, the next multiple of 16.
    EXPECT_EQ(cu.layout.total_size, 1036u);
    for (const qzxglshader_uniform& uniform : cu.layout.uniforms)
    {
        EXPECT_EQ(uniform.stage, qzxglshader_description::kStageBoth);
    }
    // Members 19 and 24 are the two arrays, the shadow transforms and the depth offsets, with 8
    // elements each.
    EXPECT_EQ(cu.layout.uniforms[19].count, 8u);
    EXPECT_EQ(cu.layout.uniforms[24].count, 8u);
}

// A float array shows the difference between the modes best: std140 pads each element to 16 bytes,
// while packed keeps them 4 apart.
TEST(qzxglshader_commonblock, DepthOffsetArrayFollowsTheMode)
{
    const struct
    {
        BlockLayout layout;
        int32_t bytes;
        size_t stride;
    } cases[] = {{BlockLayout::Std140, 128, 16}, {BlockLayout::Packed, 32, 4}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE(int(test.layout));
        // The guard lives for one pass of the loop, so the table is released before the next mode
        // is built.
        const commonblocks blocks(test.layout);
        const int32_t zoffset = commonblocks::Offset("qz_shadowmap_zoffset");
        // The colour is the next member after the array, so the distance is the array's full size:
        // 8 * 16 = 128 or 8 * 4 = 32.
        EXPECT_EQ(commonblocks::Offset("qz_atmosphere_horizon_color") - zoffset, test.bytes);
        qzrenderer_state state("global");
        state.shadowmap_zoffset_count = 8;
        for (int i = 0; i < 8; ++i)
        {
            state.shadowmap_zoffset[i] = 0.5 + i;
        }
        testbuffer buffer(commonblocks::Cu().total_size);
        qzxglshader_FillCommonUniforms(state, buffer, 0);
        for (size_t i = 0; i < 8; ++i)
        {
            // Under std140 the array starts at 832, so element 3 is read at 832 + 48 = 880 and
            // must be 3.5.
            EXPECT_EQ(buffer.Float(size_t(zoffset) + test.stride * i), float(0.5 + double(i))) << i;
        }
    }
}

TEST(qzxglshader_commonblock, SecondInitKeepsTheBlocksUntilReleased)
{
    const commonblocks blocks(BlockLayout::Std140);
    const int32_t horizon = commonblocks::Offset("qz_atmosphere_horizon_color");
    // This init finds a table and leaves it alone, but it still switches the global mode, so the
    // two can differ until a release.
    qzxglshader_InitCommonUniformTable(BlockLayout::Packed);
    EXPECT_EQ(qzxglshader_GetCommonBlockCount(), 2u);
    EXPECT_EQ(commonblocks::Cu().uniforms.count, 34u);
    EXPECT_EQ(commonblocks::Offset("qz_atmosphere_horizon_color"), horizon) << "the layout built first stays";
    EXPECT_EQ(qzxglshader_description::GetLayout(), BlockLayout::Packed) << "later layouts take the new mode";
    // After the release the same call builds packed blocks, and the array shrinks from 128 to 32
    // bytes. The guard's destructor then releases this second table.
    qzxglshader_ReleaseCommonUniformTable();
    EXPECT_EQ(qzxglshader_GetCommonBlockCount(), 0u);
    qzxglshader_InitCommonUniformTable(BlockLayout::Packed);
    EXPECT_EQ(commonblocks::Cu().uniforms.count, 34u);
    EXPECT_EQ(commonblocks::Offset("qz_atmosphere_horizon_color") - commonblocks::Offset("qz_shadowmap_zoffset"), 32);
}

// The count in the state may be out of range: -2 must write no matrix and 12 must stop at 8. Slots
// past the count keep their old bytes.
TEST(qzxglshader_commonblock, ShadowMatricesFillOnlyTheirSlots)
{
    const commonblocks blocks(BlockLayout::Std140);
    const size_t transform = size_t(commonblocks::Offset("qz_shadowmap_transform"));

    const struct
    {
        int32_t count;
        size_t written;
    } cases[] = {{3, 3}, {0, 0}, {-2, 0}, {8, 8}, {12, 8}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.count);
        qzrenderer_state state("global");
        state.shadowmap_transform_count = test.count;
        state.shadowmap_zoffset_count = test.count;
        // Every matrix in the state is filled, also those past the count, so a wrongly copied one
        // would overwrite the sentinel. Element k of matrix i is 100 * i + k, so 213 can only be
        // element 13 of matrix 2.
        for (int i = 0; i < qzrenderer_state::kMaxShadowCascades; ++i)
        {
            for (int k = 0; k < 16; ++k)
            {
                state.shadowmap_transform[i].m[k] = 100.0 * i + k;
            }
        }
        // A guard tail behind the block catches any write past it.
        testbuffer buffer(commonblocks::Cu().total_size + 64);
        qzxglshader_FillCommonUniforms(state, buffer, 0);
        for (size_t i = 0; i < test.written; ++i)
        {
            // The array starts at 304, so for matrix 2 this reads at 304 + 128 + 52 = 484 and
            // expects 213.
            EXPECT_EQ(buffer.Float(transform + 64 * i + 4 * 13), float(100.0 * double(i) + 13.0)) << i;
        }
        // With a count of 3 this covers bytes 496 to 815. It stops at the end of the array because
        // the members behind it are written by every fill.
        EXPECT_TRUE(buffer.Untouched(transform + 64 * test.written, transform + 64 * 8));
        EXPECT_TRUE(buffer.Untouched(commonblocks::Cu().total_size, buffer.bytes.size()));
    }
}

TEST(qzxglshader_commonblock, FillWritesEveryValueAtItsOffset)
{
    const commonblocks blocks(BlockLayout::Std140);
    qzrenderer_state state("global");
    state.projection_matrix.m[14] = -2.5;
    state.camera_position = {1.0, 2.0, 3.0};
    state.camera_global_altitude = 123.25;
    state.light0_specular = {0.1, 0.2, 0.3, 0.4};
    state.light_grid_tile_size[0] = 16;
    state.light_grid_tile_size[1] = 9;
    state.light_grid_num_threads[1] = 7;
    state.glass_transparency[1] = 0.625;
    state.clipplane = {0.0, 1.0, 0.0, -4.0};
    state.time_absolute = 3600.5;
    constexpr uint32_t kBase = 256; // a block of a larger buffer
    testbuffer buffer(kBase + commonblocks::Cu().total_size);
    qzxglshader_FillCommonUniforms(state, buffer, kBase);
    // Adds the base to a member's offset: the w of the clip plane, for example, is at 256 + 1008 +
    // 12 = 1276.
    const auto at = [](const char* name) { return size_t(kBase) + size_t(commonblocks::Offset(name)); };
    EXPECT_EQ(buffer.Float(at("qz_projection_matrix") + 4 * 14), -2.5f);
    EXPECT_EQ(buffer.Float(at("qz_camera_position") + 8), 3.0f);
    EXPECT_EQ(buffer.Float(at("qz_camera_global_altitude")), 123.25f);
    EXPECT_EQ(buffer.Float(at("qz_light0_specular") + 12), 0.4f);
    int32_t tiles[2] = {};
    // Integer members hold integer bits, so they are copied out as integers; reading them through
    // Float would give other numbers.
    std::memcpy(tiles, buffer.bytes.data() + at("qz_light_grid_tile_size"), sizeof(tiles));
    EXPECT_EQ(tiles[0], 16);
    EXPECT_EQ(tiles[1], 9);
    uint32_t threads = 0;
    std::memcpy(&threads, buffer.bytes.data() + at("qz_light_grid_num_threads") + 4, sizeof(threads));
    EXPECT_EQ(threads, 7u);
    EXPECT_EQ(buffer.Float(at("qz_glass_transparency") + 4), 0.625f);
    EXPECT_EQ(buffer.Float(at("qz_clipplane") + 12), -4.0f);
    EXPECT_EQ(buffer.Float(at("qz_time_absolute")), 3600.5f);
    EXPECT_TRUE(buffer.Untouched(0, kBase)) << "nothing before the offset";
}

// The first 16 floats are the modelview and the next 16 the projection times the modelview.
// Scaling x by 2 after a move of 5 gives 10, while the other order would leave 5. The 2 expected
// at out[16] also needs the modelview's m[0] to start as 1.
TEST(qzxglshader_commonblock, DrawMatricesAreModelviewThenProduct)
{
    qzmatrix4d modelview;
    modelview.m[12] = 5.0; // translate x
    qzmatrix4d projection;
    projection.m[0] = 2.0; // scale x
    float out[32] = {};
    qzxglshader_ComputeDrawMatrices(modelview, projection, out);
    EXPECT_EQ(out[12], 5.0f);
    EXPECT_EQ(out[16 + 0], 2.0f);
    EXPECT_EQ(out[16 + 12], 10.0f) << "projection applies after the modelview";
    // 8 bytes of offset plus one 64-byte matrix, so the fill ends exactly at the end of the array.
    uint8_t bytes[72] = {};
    qzxglshader_FillTransformUniforms(modelview, bytes, 8);
    float translation = 0.0f;
    std::memcpy(&translation, bytes + 8 + 4 * 12, sizeof(translation));
    EXPECT_EQ(translation, 5.0f);
}

// glslang lays both blocks out from GLSL written by hand; every member offset and both sizes agree with ours.
TEST(qzxglshader_commonblock, Std140LayoutMatchesGlslangReflection)
{
    if (!qztest_glslang::IsInstalled())
    {
        GTEST_SKIP() << "built without glslang (Debian glslang-dev)";
    }
    const commonblocks blocks(BlockLayout::Std140);
    const qztest_glslang::reflection reflected =
        qztest_glslang::Compile("frag", kBlocksGlsl);
    ASSERT_TRUE(reflected.compiled) << reflected.log;
    size_t compared = 0;
    for (uint32_t b = 0; b < qzxglshader_GetCommonBlockCount(); ++b)
    {
        const qzxglshader_commonblock& block = *qzxglshader_GetCommonBlock(b);
        const std::string blockName(block.name.GetData(), block.name.GetLength());
        const qztest_glslang::entry* reflectedBlock = reflected.Find("Uniform block reflection", blockName);
        // Must be an ASSERT, as the pointer is used on the next line.
        ASSERT_NE(reflectedBlock, nullptr) << blockName;
        EXPECT_EQ(reflectedBlock->Int("size"), int(block.layout.total_size)) << blockName;
        EXPECT_EQ(reflectedBlock->Int("binding"), int(block.binding)) << blockName;
        for (const qzxglshader_uniform& uniform : block.layout.uniforms)
        {
            const std::string name(uniform.name.GetText(), uniform.name.GetLength());
            const qztest_glslang::entry* member = reflected.Find("Uniform reflection", name);
            if (member == nullptr)
            {
                // Reflection lists an array under its first element, so qz_shadowmap_zoffset is
                // found as qz_shadowmap_zoffset[0].
                member = reflected.Find("Uniform reflection", name + "[0]");
            }
            ASSERT_NE(member, nullptr) << name;
            EXPECT_EQ(member->Int("offset"), uniform.offset) << name;
            ++compared;
        }
    }
    // 2 members of qz and 34 of cu. Without this total the test would also pass if the loops had
    // nothing to compare.
    EXPECT_EQ(compared, 36u);
}
