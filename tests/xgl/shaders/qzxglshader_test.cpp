/*
 * Exercises the shader base class and the program loading functions without a graphics API. A null
 * renderer takes each program request, records its name and defines, gives the shader a laid-out
 * description and returns a program reference even when it is told to fail. Some tests make this
 * renderer current and let the shader load itself, others pass it to the loading functions or hand
 * descriptions straight to a shader. The results are then read from the recorded requests, the log
 * and the shader's own state.
 */
#include "renderer/qztexture_index_table.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_loadprogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qzxglshader_testing::Text;

// A renderer whose program creation records its arguments and succeeds or fails as told.
class programrenderer : public qztest_nullrenderer
{
public:
    explicit programrenderer(kind rendererKind)
        : qztest_nullrenderer(rendererKind)
    {
    }

    bool gl_ProgramCreate(const qzstring_u8& name, const qzlist<qzstring_u8>& defines, qzxglshader_programref& program,
                          qzxglshader& shader, bool cache) override
    {
        // Called for the call record that CountCalls reads later. Its return value is ignored,
        // because the flag below decides the outcome.
        qztest_nullrenderer::gl_ProgramCreate(name, defines, program, shader, cache);
        // The size of this list after the push also becomes the program id, so the first request
        // gets 1 and the second 2, failed requests included.
        names.emplace_back(name.GetData(), name.GetLength());
        std::vector<std::string> texts;
        for (const qzstring_u8& define : defines)
        {
            texts.emplace_back(define.GetData(), define.GetLength());
        }
        define_lists.push_back(texts);
        qzxglshader_description description;
        shader.DescribeInterface(description);
        // Offsets and total size have to exist before the description is handed over, since the
        // shader sizes its uniform buffer and ranges from them.
        description.ComputeLayout();
        shader.SetDescription(description);
        // A partial reference, as a back end may leave one behind when it fails.
        program = qzxglshader_programref::MakeShared(int32_t(names.size()), name, description, nullptr);
        return succeed;
    }

    // Read at the end of each request, so a test can flip it between two loads of one shader.
    bool succeed = true;
    std::vector<std::string> names;
    // One inner list per request, at the same position as the request's name; it is empty when no
    // defines were passed.
    std::vector<std::vector<std::string>> define_lists;
};

// The smallest concrete shader: one matrix for stage 1, one colour for stage 2 and one sampler.
// The defines default to empty strings, which the base constructor leaves out of its list.
class plainshader : public qzxglshader
{
public:
    plainshader(const qzstring_u8& name, const qzstring_u8& fileName, qzxglshader_literal define1 = "",
                qzxglshader_literal define2 = "", qzxglshader_literal define3 = "")
        : qzxglshader(name, fileName, define1, define2, define3)
    {
    }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override
    {
        description.AddUniform("plain_matrix", qzxglshader_description::kTypeMat4, 1);
        description.AddUniform("plain_colour", qzxglshader_description::kTypeVec4, 2);
        description.AddTexture(12, 2);
        return description;
    }
};
} // namespace

TEST(qzxglshader, ConstructionKeepsNameFileAndNonEmptyDefines)
{
    const plainshader bare("lads_plain", "");
    // An empty file name falls back to the shader's name.
    EXPECT_EQ(Text(bare.GetFileName()), "lads_plain");
    EXPECT_EQ(bare.GetDefines().count, 0u);
    EXPECT_EQ(bare.GetBoundProgramId(), qzxglshader::kNoProgram);
    EXPECT_EQ(bare.GetProgram().GetId(), -1);
    EXPECT_EQ(bare.cull_mode, 2);
    EXPECT_EQ(bare.blend_state[2], 1);
    EXPECT_EQ(bare.GetTextureSet().GetCachedKey(), 0u);
    const plainshader variant("lads_plain_nm", "lads_plain", "", "QZ_NORMALMAP", "QZ_SPECULAR");
    EXPECT_EQ(Text(variant.GetFileName()), "lads_plain");
    // The empty first define is skipped and the others move up, so QZ_NORMALMAP sits at index 0
    // although it was the second argument.
    ASSERT_EQ(variant.GetDefines().count, 2u);
    EXPECT_STREQ(variant.GetDefines()[0].GetText(), "QZ_NORMALMAP");
    EXPECT_STREQ(variant.GetDefines()[1].GetText(), "QZ_SPECULAR");
}

TEST(qzxglshader, LoadAsksTheRendererOnceAndRetriesAfterFailure)
{
    // The two kinds ask for different things: OpenGL requests the file name together with the
    // defines, Vulkan requests the shader's own name with no defines. The logged name follows the
    // same choice.
    for (const auto rendererKind : {qzrenderer::kind::opengl, qzrenderer::kind::vulkan})
    {
        const bool vulkan = rendererKind == qzrenderer::kind::vulkan;
        SCOPED_TRACE(vulkan ? "vulkan" : "opengl");
        programrenderer renderer(rendererKind);
        // Load takes no renderer argument and finds this one as the current renderer. Being
        // declared after the renderer, the guard is destroyed before it.
        const qztest_currentrenderer current(&renderer);
        plainshader shader("lads_plain_nm", "lads_plain", "QZ_NORMALMAP");
        renderer.succeed = false;
        qztest_logcapture log;
        EXPECT_FALSE(shader.Load());
        EXPECT_TRUE(
            log.Contains(vulkan ? "(error loading shader 'lads_plain_nm')" : "(error loading shader 'lads_plain')"));
        EXPECT_EQ(shader.GetBoundProgramId(), qzxglshader::kNoProgram);
        EXPECT_EQ(shader.GetProgram().GetRecord(), nullptr) << "the partial reference is released";
        renderer.succeed = true;
        EXPECT_TRUE(shader.Load());
        // The id is 2 because the failed attempt already used 1.
        EXPECT_EQ(shader.GetBoundProgramId(), 2u);
        EXPECT_TRUE(shader.Load());
        EXPECT_EQ(renderer.CountCalls("gl_ProgramCreate"), 2) << "a loaded shader does not ask again";
        ASSERT_EQ(renderer.names.size(), 2u);
        EXPECT_EQ(renderer.names[1], vulkan ? "lads_plain_nm" : "lads_plain");
        EXPECT_EQ(renderer.define_lists[1],
                  vulkan ? std::vector<std::string>{} : std::vector<std::string>{"QZ_NORMALMAP"});
    }
}

TEST(qzxglshader, SetDescriptionSizesBufferRangesAndSampledIndices)
{
    plainshader shader("lads_plain", "");
    qzxglshader_description description;
    // Under std140, "a" lies at 0, "b" is aligned to 16 and ends at 28, and "c" fits into the four
    // bytes left there, giving 32 in total. "b" belongs to both stages (1 + 2 = 3), so the two
    // stage ranges overlap: stage 1 covers 0 to 28 and stage 2 starts at 16.
    description.AddUniform("a", qzxglshader_description::kTypeFloat, 1);
    description.AddUniform("b", qzxglshader_description::kTypeVec3, 3);
    description.AddUniform("c", qzxglshader_description::kTypeFloat, 2);
    description.AddTexture(5, 2);
    description.AddTexture(2, 1);
    description.ComputeLayout(qzxglshader_description::Layout::Std140);
    shader.SetDescription(description);
    ASSERT_EQ(shader.GetUniformOffsets().count, 3u);
    EXPECT_EQ(shader.GetUniformOffsets()[2], 28);
    ASSERT_EQ(shader.GetUniformRanges().count, 2u);
    EXPECT_EQ(shader.GetUniformRanges()[0].stage, 1);
    EXPECT_EQ(shader.GetUniformRanges()[0].size, 28u);
    EXPECT_EQ(shader.GetUniformRanges()[1].stage, 2);
    EXPECT_EQ(shader.GetUniformRanges()[1].start, 16u);
    EXPECT_EQ(shader.GetUniformRanges()[1].data, shader.GetUniformBuffer() + 16);
    EXPECT_TRUE(shader.HasSamplers());
    EXPECT_TRUE(shader.SamplesIndex(2));
    EXPECT_TRUE(shader.SamplesIndex(5));
    EXPECT_FALSE(shader.SamplesIndex(3));
    EXPECT_EQ(shader.GetUniformBufferSize(), 32u);

    // A vertex-only description gives one range; an empty one none and an empty buffer.
    qzxglshader_description vertexOnly;
    vertexOnly.AddUniform("m", qzxglshader_description::kTypeMat4, 1);
    vertexOnly.ComputeLayout();
    shader.SetDescription(vertexOnly);
    // The new description replaces the old one completely: the stage 2 range and the sampled
    // indices 2 and 5 must not survive from the previous call.
    EXPECT_EQ(shader.GetUniformRanges().count, 1u);
    EXPECT_FALSE(shader.HasSamplers());
    EXPECT_FALSE(shader.SamplesIndex(5));
    const qzxglshader_description empty;
    shader.SetDescription(empty);
    EXPECT_EQ(shader.GetUniformRanges().count, 0u);
    EXPECT_EQ(shader.GetUniformBufferSize(), 0u);
}

TEST(qzxglshader, LargeBlockMovesTheBufferToTheHeapZeroed)
{
    plainshader shader("lads_plain", "");
    qzxglshader_description small;
    small.AddUniform("v", qzxglshader_description::kTypeVec4, 3);
    small.ComputeLayout();
    shader.SetDescription(small);
    EXPECT_TRUE(shader.IsUniformBufferInline());
    // Dirties the inline bytes first; otherwise the later check for zeros could pass on memory
    // that nobody had written.
    std::fill(shader.GetUniformBuffer(), shader.GetUniformBuffer() + 16, uint8_t(0xAB));
    qzxglshader_description large;
    large.AddUniform("m", qzxglshader_description::kTypeMat4, 4, 1);  // 256 bytes
    large.AddUniform("t", qzxglshader_description::kTypeVec4, 2, 2);  // 32 more
    large.AddUniform("u", qzxglshader_description::kTypeFloat, 3, 2); // 48 more: std140 stride 16
    large.ComputeLayout(qzxglshader_description::Layout::Std140);
    // Guards the premise of the test: 256 + 32 + 48 gives 336 bytes, and a block that shrank to
    // 256 or less would no longer have to leave the inline storage.
    ASSERT_GT(large.total_size, 256u);
    shader.SetDescription(large);
    EXPECT_FALSE(shader.IsUniformBufferInline());
    EXPECT_EQ(shader.GetUniformBufferSize(), large.total_size);
    for (uint32_t i = 0; i < large.total_size; ++i)
    {
        // Stops at the first non-zero byte, so a buffer that was not cleared gives one failure and
        // not hundreds.
        ASSERT_EQ(shader.GetUniformBuffer()[i], 0) << i;
    }
}

TEST(qzxglshader, ApplyTexturesForms)
{
    plainshader shader("lads_plain", "");
    qzxgltexture_set set;
    // The texture pointers are plain numbers, so nothing reached from here may dereference them.
    set.Add(12, reinterpret_cast<qztexture*>(0x1000));
    // The key is computed before the set is applied, and the shader's copy is then expected to
    // carry the same cached value.
    const uint64_t key = set.GetKey();
    EXPECT_TRUE(shader.ApplyTextures(nullptr, set));
    EXPECT_EQ(shader.GetTextureSet().GetCount(), 1u);
    EXPECT_EQ(shader.GetTextureSet().GetCachedKey(), key);
    const qzfunction<bool(qzxglshader&)> none;
    qzxgltexture_set two;
    two.Add(1, reinterpret_cast<qztexture*>(0x10));
    two.Add(2, reinterpret_cast<qztexture*>(0x20));
    // An empty callback answers false, but the set is stored before that answer is given, so the
    // result does not tell whether the shader's set changed.
    EXPECT_FALSE(shader.ApplyTexturesWithCallback(nullptr, two, none));
    EXPECT_EQ(shader.GetTextureSet().GetCount(), 2u) << "copied all the same";
    int calls = 0;
    const qzfunction<bool(qzxglshader&)> callback = [&calls](qzxglshader&)
    {
        ++calls;
        return true;
    };
    EXPECT_TRUE(shader.ApplyTexturesWithCallback(nullptr, set, callback));
    EXPECT_TRUE(shader.CallDrawCallback(callback));
    EXPECT_FALSE(shader.CallDrawCallback(none));
    // One call came through ApplyTexturesWithCallback and one through CallDrawCallback; the empty
    // function adds none.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(shader.GetTextureSet().GetCount(), 1u);
}

TEST(qzxglshader_LoadShaderProgram, PassesNonEmptyDefinesInOrder)
{
    programrenderer renderer(qzrenderer::kind::opengl);
    plainshader shader("lads_plain", "");
    // Positions 1, 3 and 6 are empty and drop out without leaving gaps, and the remaining defines
    // keep their order.
    qzxglshader_programref program =
        qzxglshader_LoadShaderProgramWithDefines(renderer, "lads_plain", shader, "", "QZ_A", "", "QZ_B", "QZ_C", "");
    EXPECT_NE(program.GetRecord(), nullptr);
    ASSERT_EQ(renderer.define_lists.size(), 1u);
    EXPECT_EQ(renderer.define_lists[0], (std::vector<std::string>{"QZ_A", "QZ_B", "QZ_C"}));
    const std::string longDefine(300, 'D');
    // The adjacent literals join into one define several hundred characters long, which would
    // reveal any fixed-size buffer on the way to the renderer.
    static const char kLong[] =
        "QZ_LONG_DEFINE_"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
    qzxglshader_LoadShaderProgramWithDefines(renderer, "lads_plain", shader, kLong, "", "", "", "", "");
    ASSERT_EQ(renderer.define_lists.size(), 2u);
    EXPECT_EQ(renderer.define_lists[1], (std::vector<std::string>{kLong})) << "kept as given";
    qzxglshader_LoadShaderProgram(renderer, "lads_plain", shader);
    EXPECT_TRUE(renderer.define_lists[2].empty());
}

TEST(qzxglshader_LoadShaderProgram, FailureLogsAndGivesTheEmptyReference)
{
    programrenderer renderer(qzrenderer::kind::vulkan);
    renderer.succeed = false;
    plainshader shader("lads_plain", "");
    qztest_logcapture log;
    const qzxglshader_programref program = qzxglshader_LoadShaderProgram(renderer, "lads_plain", shader);
    // The renderer did fill in a reference before it reported failure, so an empty result shows
    // that the loading function discards it.
    EXPECT_EQ(program.GetRecord(), nullptr);
    EXPECT_EQ(program.GetId(), -1);
    EXPECT_TRUE(log.Contains("qzrenderer")) << log.GetText();
    EXPECT_TRUE(log.Contains("(error loading shader 'lads_plain')")) << log.GetText();
}
