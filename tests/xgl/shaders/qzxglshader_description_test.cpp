/*
 * Exercises the description's own operations: adding texture rows, copying and moving, naming
 * uniform types and refusing an invalid one. The texture test depends on the current renderer,
 * which can exclude an index, so it installs one before its AddTexture calls and takes it out
 * again afterwards. Tests that need a description build their own.
 */
#include "renderer/qztexture_index_table.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint32_t> SamplerIndices(const qzxglshader_description& description)
{
    std::vector<uint32_t> indices;
    for (const qztexture_index_row& row : description.samplers)
    {
        indices.push_back(row.index);
    }
    return indices;
}
} // namespace

TEST(qzxglshader_description, AddTextureSortsAndSkipsExcludedAndUnknownIndices)
{
    qztest_nullrenderer renderer;
    renderer.AddUnusableTextureIndex(13);
    qzrenderer::SetCurrent(&renderer);
    qzxglshader_description description;
    qztest_logcapture log;
    description.AddTexture(5, 2);
    description.AddTexture(2, 1);
    description.AddTexture(13, 2); // excluded by the renderer
    description.AddTexture(45, 2); // not in the table
    description.AddTexture(12, 3);
    qzrenderer::SetCurrent(nullptr);
    EXPECT_EQ(SamplerIndices(description), (std::vector<uint32_t>{2, 5, 12}));
    EXPECT_EQ(description.samplers[0].stages, 1) << "the stage given, not the table's";
    EXPECT_EQ(std::string(description.samplers[2].sampler_name.GetData()), "QZ_TEXTURE_DIFFUSE");
    EXPECT_EQ(log.GetText(), "") << "left out silently";
    description.ClearSamplers();
    EXPECT_EQ(description.samplers.count, 0u);
}

TEST(qzxglshader_description, CopyAndMoveKeepEntriesAndWords)
{
    qzxglshader_description description;
    for (int i = 0; i < 10; ++i)
    {
        // Stages cycle through 1, 2 and 3. Ten vec2 of 8 bytes put the last at 72 and the end at
        // 80, and the first fragment uniform lies at 8, so the values compared below are not zero
        // and a copy that lost one would fail.
        description.AddUniform("u", qzxglshader_description::kTypeVec2, 1 + i % 3);
    }
    description.AddVertexInput(0, 3, 1);
    description.AddTexture(12, 2);
    description.ComputeLayout(qzxglshader_description::Layout::Std140);
    const qzxglshader_description copy(description);
    EXPECT_EQ(copy.uniforms.count, 10u);
    EXPECT_EQ(copy.uniforms[9].offset, description.uniforms[9].offset);
    EXPECT_EQ(copy.total_size, description.total_size);
    EXPECT_EQ(copy.fragment_range_start, description.fragment_range_start);
    EXPECT_EQ(copy.vertex_inputs.count, 1u);
    ASSERT_EQ(copy.samplers.count, 1u);
    EXPECT_NE(copy.samplers[0].sampler_name.GetData(), description.samplers[0].sampler_name.GetData()) << "deep";
    qzxglshader_description moved;
    // From here on the earlier copy serves as the reference, since the move empties the source's
    // lists.
    moved.MoveFrom(description);
    EXPECT_EQ(moved.uniforms.count, 10u);
    EXPECT_EQ(moved.samplers.count, 1u);
    EXPECT_EQ(moved.total_size, copy.total_size);
    EXPECT_EQ(description.uniforms.count, 0u);
    EXPECT_EQ(description.vertex_inputs.count, 0u);
    EXPECT_EQ(description.samplers.count, 0u);
}

TEST(qzxglshader_description, UniformTypeNames)
{
    const char* names[] = {"int", "uint", "float", "vec2", "vec3", "vec4", "mat3", "mat4", "ivec2", "uvec2"};
    for (int32_t type = 0; type < 10; ++type)
    {
        EXPECT_STREQ(qzxglshader_GetUniformTypeName(type).GetText(), names[type]);
    }
    // 10 and -1 lie just outside the valid types on either side, and both give an empty text.
    EXPECT_EQ(qzxglshader_GetUniformTypeName(10).GetLength(), 0u);
    EXPECT_EQ(qzxglshader_GetUniformTypeName(-1).GetLength(), 0u);
}

TEST(qzxglshader_description, InvalidUniformTypeIsRefused)
{
    qzxglshader_description description;
#ifdef NDEBUG
    qztest_logcapture log;
    EXPECT_EQ(description.AddUniform("bad", 10, 1), nullptr);
    EXPECT_TRUE(log.Contains("(invalid uniform type 10 for 'bad')"));
    EXPECT_EQ(description.uniforms.count, 0u);
#else
    // The death check runs in a child process, so the description here is untouched and the line
    // below holds in both kinds of build. 9 is the highest valid type and 10 the first invalid
    // one.
    EXPECT_DEATH(description.AddUniform("bad", 10, 1), "uniform type");
#endif
    EXPECT_NE(description.AddUniform("good", 9, 1), nullptr);
}
