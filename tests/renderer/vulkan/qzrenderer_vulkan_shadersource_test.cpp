/*
 * Checks the step that turns a shader class's source into text the Vulkan compiler can take:
 * varyings and vertex inputs get explicit locations, and resources get descriptor sets. Small
 * sources are completed against hand-made descriptions, and the resulting text is searched for the
 * expected declarations. Both stages have to agree by location, since Vulkan links them by number
 * and not by name, so several cases compare vertex and pixel text. Tests that complete a whole
 * source first lay out the common blocks through sourceblocks.
 */
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_bindings.h"
#include "renderer/vulkan/qzrenderer_vulkan_shadersource.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_description.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string SourceText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Completes a one-file source for the description and returns its sections' texts.
qzlist<qzrenderer_vulkan_shadersource::section> SourceComplete(const char* source,
                                                               const qzxglshader_description& description)
{
    // The sections and the failure text are filled in by Complete. A failure is recorded as a
    // failed expectation but doesn't stop the caller, which is why the callers assert the section
    // count before indexing.
    qzlist<qzrenderer_vulkan_shadersource::section> sections;
    qzstring_u8 failure;
    EXPECT_TRUE(
        qzrenderer_vulkan_shadersource::Complete(source, description, qzlist<qzstring_u8>(), false, sections, failure))
        << SourceText(failure);
    return sections;
}

// Holds the common blocks in std140 layout for the length of a test. It releases any earlier table
// first, since that one may have been laid out differently.
class sourceblocks
{
public:
    sourceblocks()
    {
        qzxglshader_ReleaseCommonUniformTable();
        qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    }

    ~sourceblocks() { qzxglshader_ReleaseCommonUniformTable(); }

    sourceblocks(const sourceblocks&) = delete;
    sourceblocks& operator=(const sourceblocks&) = delete;
};
} // namespace

TEST(qzrenderer_vulkan_shadersource, VaryingsOfBothStagesShareTheirLocationsByName)
{
    qzstring_u8 vertex("qz_out vec2 v_a;\nflat qz_out mat4 v_m;\nCENTROID qz_out float v_b[2];\nqz_out vec3 v_c;\n"
                       "vec2 local;\n");
    qzstring_u8 pixel("qz_in vec3 v_c;\nqz_in vec2 v_a;\nqz_in vec4 v_only;\n");
    qzlist<qzrenderer_vulkan_shadersource::varying> names;
    // Both calls rewrite their text in place and share one list of names. The vertex call fills
    // it; the pixel call finds v_c at 7 and v_a at 0 whatever their order in its own source, and
    // gives v_only, which is new, the next free location: 8.
    qzrenderer_vulkan_shadersource::LocateVaryings(1, vertex, names);
    qzrenderer_vulkan_shadersource::LocateVaryings(2, pixel, names);
    // A mat4 takes four locations, an array of two floats two.
    EXPECT_EQ(SourceText(vertex), "layout(location = 0) qz_out vec2 v_a;\n"
                                  "layout(location = 1) flat qz_out mat4 v_m;\n"
                                  "layout(location = 5) CENTROID qz_out float v_b[2];\n"
                                  "layout(location = 7) qz_out vec3 v_c;\n"
                                  "vec2 local;\n");
    EXPECT_EQ(SourceText(pixel), "layout(location = 7) qz_in vec3 v_c;\n"
                                 "layout(location = 0) qz_in vec2 v_a;\n"
                                 "layout(location = 8) qz_in vec4 v_only;\n");
}

TEST(qzrenderer_vulkan_shadersource, VertexInputsSitAtTheirPlaceInTheDescription)
{
    const sourceblocks blocks;
    qzxglshader_description description;
    // The order of these calls decides the locations: attribute 4 is added first and gets location
    // 0, attribute 0 comes second and gets location 1.
    description.AddVertexInput(4, 2, 2);
    description.AddVertexInput(0, 3, 2);
    const auto sections = SourceComplete("// vertex shader - begin\nVS_BEGIN\n"
                                         "gl_Position = qz_Vertex + qz_TexCoord0;\n"
                                         "#ifdef NEVER\ngl_Position.xyz += qz_Normal;\n#endif\nVS_END\n"
                                         "// vertex shader - end\n",
                                         description);
    // Two sections are expected even though the source has a vertex part alone.
    ASSERT_EQ(sections.GetCount(), 2u);
    const std::string text = SourceText(sections[0].text);
    EXPECT_NE(text.find("layout(location = 1) in vec4 qz_VertexAttrib_00;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("layout(location = 0) in vec4 qz_VertexAttrib_04;\n"), std::string::npos) << text;
    // Named only in a branch this shader leaves out: no input the pipeline would have to feed.
    EXPECT_NE(text.find("const vec4 qz_VertexAttrib_01 = "), std::string::npos) << text;
}

TEST(qzrenderer_vulkan_shadersource, TheSetsFollowWhatTheShaderUses)
{
    using B = qzrenderer_vulkan_bindings;

    struct set_case
    {
        bool samples;
        bool uniforms;
        int32_t texture_set;
        int32_t custom_set;
        uint32_t set_count;
    };

    // The common set is counted in each case, so a shader with neither samplers nor uniforms has
    // one set. Textures take set 1 when there are samplers. Custom uniforms take the next free
    // set: 1 without samplers, 2 with them, so no gap is left between the sets.
    const set_case cases[] = {
        {false, false, B::kNoSet, B::kNoSet, 1},
        {true, false, 1, B::kNoSet, 2},
        {false, true, B::kNoSet, 1, 2},
        {true, true, 1, 2, 3},
    };
    for (const set_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.samples << c.uniforms);
        qzxglshader_description description;
        if (c.samples)
        {
            description.AddTexture(0, 2);
        }
        if (c.uniforms)
        {
            description.AddUniform("gain", qzxglshader_description::kTypeFloat, 2);
        }
        EXPECT_EQ(B::TextureSet(description), c.texture_set);
        EXPECT_EQ(B::CustomSet(description), c.custom_set);
        EXPECT_EQ(B::SetCount(description), c.set_count);
    }
}

TEST(qzrenderer_vulkan_shadersource, MatricesTheFragmentStageReadsAreHandedOnByTheVertexStage)
{
    const sourceblocks blocks;
    const qzxglshader_description description;
    // The vertex part doesn't mention the matrix; only the pixel part reads it, so the code that
    // passes it on has to be added to the vertex text.
    const auto sections = SourceComplete("// vertex shader - begin\nVS_BEGIN\ngl_Position = vec4(0.0);\nVS_END\n"
                                         "// vertex shader - end\n// pixel shader - begin\nPS_BEGIN\n"
                                         "PS_COLOR(qz_ModelviewMatrix[0])\nPS_END\n// pixel shader - end\n",
                                         description);
    ASSERT_EQ(sections.GetCount(), 2u);
    const std::string vertex = SourceText(sections[0].text);
    const std::string pixel = SourceText(sections[1].text);
    EXPECT_NE(vertex.find("layout(location = 0) flat qz_out mat4 qz_handed_qz_ModelviewMatrix;"), std::string::npos);
    // The copy is part of the VS_BEGIN macro, so it comes ahead of the shader's own statements in
    // main.
    EXPECT_NE(vertex.find("#define VS_BEGIN void main() { qz_handed_qz_ModelviewMatrix = qz_ModelviewMatrix;"),
              std::string::npos);
    // Same location as on the vertex side, and flat on both sides, so the matrix arrives without
    // interpolation.
    EXPECT_NE(pixel.find("layout(location = 0) flat qz_in mat4 qz_handed_qz_ModelviewMatrix;"), std::string::npos);
    // Push constants reach the vertex and compute stages only.
    EXPECT_NE(vertex.find("layout(push_constant, std140) uniform qz"), std::string::npos);
    // With the block left out here, the pixel stage depends on the handed-on varying for the
    // matrix.
    EXPECT_EQ(pixel.find("push_constant"), std::string::npos);
}
