/*
 * Checks that qzscene_AssignAtcShaders puts a terrain shader into slots 0, 1, 3 and 4 of a patch
 * and a depth-only shader into slot 2. The first test varies the type of the material's first
 * texture, which must decide both the transparent flag and which of two depth shaders is chosen.
 * The second makes a test renderer current before the assignment, so that the shaders get programs
 * whose ids can be compared with the patch's shader_ids.
 */
#include "scene/materials/qzscene_assignatcshaders.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/object/qzxglshader_depth_onlytex.h"
#include "xgl/shaders/terrain/qzxglshader_terrain_atc.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Sets the type before adding the texture. ASSERT_TRUE needs a void function and on failure leaves
// just this helper, so the calling test carries on.
void SetFirstTexture(qzxglmaterial& material, int32_t type)
{
    qztexture_ref texture = qzscene_testing::MakeTexture("atc_first_" + std::to_string(type));
    texture.Get()->type = type;
    ASSERT_TRUE(material.AddTexture(12, texture));
}
} // namespace

TEST(qzscene_AssignAtcShaders, AlphaFlagFollowsTheFirstTextureType)
{
    const struct
    {
        int32_t type; // -1: no texture
        bool alpha;
    } cases[] = {{2, true},  {11, true}, {12, true}, {13, true},  {17, true},  {19, true},  {22, true},
                 {0, false}, {4, false}, {9, false}, {20, false}, {21, false}, {23, false}, {-1, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        qzxglmaterial material;
        if (c.type >= 0)
        {
            SetFirstTexture(material, c.type);
        }
        qzxglpatch patch = qzscene_testing::MakePatch();
        // The patch keeps a plain pointer, so the material is declared before it and outlives it.
        patch.material = &material;
        patch.transparent = c.alpha ? 0 : 1; // the opposite, so the assignment must set it
        qzscene_AssignAtcShaders(patch);
        EXPECT_EQ(patch.transparent, c.alpha ? 1 : 0);
        if (c.alpha)
        {
            EXPECT_NE(dynamic_cast<qzxglshader_depth_onlytex*>(patch.shaders[2]), nullptr);
        }
        else
        {
            EXPECT_NE(dynamic_cast<qzxglshader_depth_onlynotex*>(patch.shaders[2]), nullptr);
        }
        EXPECT_TRUE(patch.shaders[2]->IsDepthOnly());
    }
}

TEST(qzscene_AssignAtcShaders, ColourSlotsGetLoadedTerrainAtcWithTheirProgramKeys)
{
    qzscene_testing::programrenderer renderer("terrain_atc", 41, 42);
    // The renderer has to be current before the assignment loads the shaders; the checks below
    // then expect id 41 in the colour slots and 42 in the depth slot.
    qztest_currentrenderer current(&renderer);
    qzxglmaterial material;
    SetFirstTexture(material, 2);
    qzxglpatch patch = qzscene_testing::MakePatch();
    patch.material = &material;
    patch.shaders[1] = new qzscene_testing::programshader("replaced", {}, {}); // deleted by the assignment
    qzscene_AssignAtcShaders(patch);
    for (int slot : {0, 1, 3, 4})
    {
        SCOPED_TRACE(slot);
        ASSERT_NE(dynamic_cast<qzxglshader_terrain_atc*>(patch.shaders[slot]), nullptr);
        EXPECT_NE(patch.shaders[slot]->GetProgram().GetRecord(), nullptr);
        EXPECT_EQ(patch.shader_ids[slot], patch.shaders[slot]->GetBoundProgramId());
        EXPECT_EQ(patch.shader_ids[slot], 41u);
    }
    EXPECT_EQ(patch.shader_ids[2], 42u);
    EXPECT_EQ(std::string(patch.shaders[2]->GetName().GetData(), patch.shaders[2]->GetName().GetLength()),
              "depth_onlytex");
}
