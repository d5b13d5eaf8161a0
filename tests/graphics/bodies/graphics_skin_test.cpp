/*
 * Checks how a skin node prepares its geometry, picks its second transform and feeds its shaders.
 * The patch tests hand a hand-built patch to the node, run AfterLoading and then UpdateTransform
 * or SetUp, and compare the raw vertex floats. The draw test needs the fixture's current renderer
 * and follows a fixed path: SetUp attaches shaders to the patches, UpdateTransform and BeforeDraw
 * supply the frame's state, and the draw callback runs before the uniform buffer is read.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qzmemberbase.h"
#include "graphics/bodies/graphics_skin.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<float> SkinFloats(const qzxglpatch& patch)
{
    return std::vector<float>(patch.vertices.begin(), patch.vertices.end());
}

// Two vertices of position (3), weights (2) and uv (2).
void FillTwoWeightPatch(qzxglpatch& patch)
{
    // Each row is attribute kind, offset and size, counted in floats. The sizes add up to 3 + 2 +
    // 2 = 7, which must agree with vf_size below, and two such vertices give the 14 floats pushed.
    const int32_t layout[][3] = {{0, 0, 3}, {3, 3, 2}, {4, 5, 2}};
    for (const auto& [kind, offset, size] : layout)
    {
        patch.vertex_attrib_offset[kind] = offset;
        patch.vertex_attrib_size[kind] = size;
    }
    patch.vf_size = 7;
    for (int i = 0; i < 14; ++i)
    {
        // Values 1 to 14 are all different, so a float that ends up in the wrong place shows in
        // the comparison.
        patch.vertices.PushBack(float(i + 1));
    }
}

// The uniform offsets are in bytes and a component is a 4-byte float, hence 4 * component. memcpy
// avoids reading the byte buffer through a float pointer.
float SkinUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

bool SkinCallback(qzxglshader& shader)
{
    // The static_cast is unchecked, so the shader passed in must really be a
    // qzxglshader_withcallback.
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

std::string SkinShaderName(const qzxglshader* shader)
{
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

class graphics_skin_draw : public ::testing::Test
{
protected:
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    // Declared after m_Renderer because it takes its address; members are destroyed in reverse
    // order, so it also goes first.
    qztest_currentrenderer m_Current{&m_Renderer};
};
} // namespace

TEST(graphics_skin, WeightsWidenedOnceOnTheFirstUpdate)
{
    qzxglgeometry geometry;
    qzxglpatch& patch = *geometry.patch_list.EmplaceBack();
    FillTwoWeightPatch(patch);
    graphics_skin node;
    node.GetGeometries().PushBack(&geometry);
    node.AfterLoading();
    node.UpdateTransform();
    // Two zero weights follow each vertex's own two: 4, 5 becomes 4, 5, 0, 0. The uv therefore
    // moves from offset 5 to 7 and the vertex grows from 7 to 9 floats, 18 in total.
    const std::vector<float> widened = {1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11, 12, 0, 0, 13, 14};
    EXPECT_EQ(SkinFloats(patch), widened);
    EXPECT_EQ(patch.vertex_attrib_size[3], 4);
    EXPECT_EQ(patch.vertex_attrib_offset[4], 7);
    EXPECT_EQ(patch.vf_size, 9);
    // A second update must leave the patch alone; widening again would shift the uv once more.
    node.UpdateTransform();
    EXPECT_EQ(SkinFloats(patch), widened);
    EXPECT_EQ(patch.vf_size, 9);

    // Set up for drawing first (the scene then builds its meshes), the patch is widened already.
    qzxglgeometry early;
    qzxglpatch& other = *early.patch_list.EmplaceBack();
    FillTwoWeightPatch(other);
    graphics_skin drawn;
    drawn.GetGeometries().PushBack(&early);
    drawn.AfterLoading();
    drawn.SetUp(qzstring());
    EXPECT_EQ(SkinFloats(other), widened);
    drawn.UpdateTransform();
    EXPECT_EQ(SkinFloats(other), widened);
}

TEST(graphics_skin, SecondTransformIsTheInputOrTheIdentity)
{
    graphics_skin node;
    node.AfterLoading();
    node.UpdateTransform();
    // With no input function set the result is the identity. Tolerance 0.0 asks for exact
    // equality, since the matrix should be passed on and not recomputed.
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetSecondTransform(), qzmatrix4d(), 0.0));
    const qzmatrix4d turned = qzmatrix4d::FromAxisAngle(0.5, {0.0, 0.0, 1.0});
    node.m_InputTransform.function = [turned]() { return turned; };
    node.UpdateTransform();
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetSecondTransform(), turned, 0.0));
    const qztype& type = qztype::Get<graphics_skin>();
    ASSERT_EQ(type.GetMembers().count, 1u);
    EXPECT_EQ(type.GetMembers()[0]->GetFlags(), qzmemberbase::kFlagInputLink);
    ASSERT_EQ(type.GetBases().GetCount(), 1u);
    EXPECT_EQ(type.GetBases()[0], &qztype::Get<graphics_lighted>());
}

TEST_F(graphics_skin_draw, InteriorByMaterialNameAndUniformsInOrder)
{
    // The first two names show that the match ignores case and accepts a longer name beginning
    // with the word.
    const struct
    {
        qzstring_u8 name;
        float interior;
    } cases[] = {{"Interior_Seat", 1.0f}, {"INTERIOR", 1.0f}, {"Exterior", 0.0f}};

    qzxglmaterial materials[3];
    qzxglgeometry geometry;
    for (int i = 0; i < 3; ++i)
    {
        materials[i].name = cases[i].name;
        geometry.patch_list.EmplaceBack()->material = &materials[i];
    }
    graphics_skin node;
    node.GetGeometries().PushBack(&geometry);
    node.AfterLoading();
    node.SetUp(qzstring());
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
    ASSERT_TRUE(node.BeforeDraw(request));
    for (int i = 0; i < 3; ++i)
    {
        qzxglpatch& patch = geometry.patch_list[i];
        ASSERT_EQ(SkinShaderName(patch.shaders[0]), "lads_standard_skin");
        ASSERT_EQ(SkinShaderName(patch.shaders[1]), "lads_standard_skin");
        ASSERT_EQ(SkinShaderName(patch.shaders[2]), "lads_standard_skin_depth");
        EXPECT_EQ(patch.transparent, 0);
        qzxglshader& colour = *patch.shaders[1];
        ASSERT_TRUE(SkinCallback(colour));
        ASSERT_EQ(colour.GetUniformOffsets().count, 6u);
        const std::vector<std::vector<float>> expected = {
            {1, 1, 1, 1},                                     // texcoord_scaling
            {1.0f, 2.0f, 3.0f, 0.5f},                         // center_and_scaling
            {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, // uni_matrixx1
            {1, 0, 0},                                        // illumination, first column
            {0, 0, 0, 0},                                     // luminance
            {cases[i].interior},
        };
        for (uint32_t u = 0; u < expected.size(); ++u)
        {
            // The loop runs over the expected values, so a short row such as the illumination's
            // first column checks just those leading components.
            for (uint32_t k = 0; k < expected[u].size(); ++k)
            {
                EXPECT_FLOAT_EQ(SkinUniform(colour, u, k), expected[u][k]) << i << " " << u << "," << k;
            }
        }
        qzxglshader& depth = *patch.shaders[2];
        ASSERT_TRUE(SkinCallback(depth));
        ASSERT_EQ(depth.GetUniformOffsets().count, 2u);
        // The depth shader has no texcoord_scaling, so center_and_scaling is at index 0 and the
        // matrix at index 1.
        EXPECT_FLOAT_EQ(SkinUniform(depth, 0, 3), 0.5f);
        EXPECT_FLOAT_EQ(SkinUniform(depth, 1, 0), 1.0f);
        EXPECT_FLOAT_EQ(SkinUniform(depth, 1, 1), 0.0f);
    }
}
