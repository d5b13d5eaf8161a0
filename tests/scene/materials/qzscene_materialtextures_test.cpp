/*
 * Checks how materials are completed with the textures their shaders sample, and how standard
 * shaders are assigned to a geometry. Most tests build a one-patch scene around a material, run
 * the function on its list or geometry, then read the result back by channel name. The default
 * textures, the reflection image beside a diffuse file, the caustics and the environment texture
 * are covered in turn. File lookups depend on the working folder, so those tests switch to a
 * temporary or asset folder first. Tests that need program ids or uniform data make a test
 * renderer current before loading or assigning shaders.
 */
#include "renderer/qzrenderer_fbo.h"
#include "scene/materials/qzscene_defaulttextures.h"
#include "scene/materials/qzscene_materialtextures.h"
#include "scene/materials/qzscene_standardshaders.h"
#include "scene/qzscene.h"
#include "scene/qzscene_materialtexturestesting.h"
#include "scene/qzscene_sceneryscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_recordingrenderer.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mtt = qzscene_materialtexturestesting;

namespace
{

// The channel names of the material's entries, in order.
std::vector<std::string> Channels(const qzxglmaterial& material)
{
    std::vector<std::string> names;
    for (const qz_qztexture_index_pair& entry : material.texture_list)
    {
        names.emplace_back(entry.channel_name.GetData(), entry.channel_name.GetLength());
    }
    return names;
}

// Returns the texture name of the first entry with this channel. A missing channel gives "(none)",
// which differs from the name of any default texture, so a test can tell an absent entry from a
// default one.
std::string ChannelTexture(const qzxglmaterial& material, const char* channel)
{
    for (const qz_qztexture_index_pair& entry : material.texture_list)
    {
        if (std::string(entry.channel_name.GetData(), entry.channel_name.GetLength()) == channel)
        {
            return mtt::NameOf(entry.texture);
        }
    }
    return "(none)";
}

// One geometry "geo" of one patch drawn with a described lads_standard in pass 0 and the material.
struct onepatch
{
    // The patch is taken by reference, so the writes below land in the geometry itself. The
    // material stays the caller's and may be null; tests declare it before this object so that it
    // outlives the pointer stored here.
    explicit onepatch(qzxglmaterial* material)
    {
        geometry = qzscene_testing::MakeGeometry("geo", {{0.0, 0.0, 0.0}});
        qzxglpatch& patch = geometry->patch_list[0];
        patch.material = material;
        patch.shaders[0] = new qzxglshader_lads_standard(nullptr);
        // Describing loads no program. That is enough for filling in textures, while the report
        // test still counts such a shader as missing until Load() is called.
        mtt::Describe(*patch.shaders[0]);
        // The list holds a plain pointer; the unique_ptr member keeps ownership of the geometry.
        list.PushBack(geometry.get());
    }

    std::unique_ptr<qzxglgeometry> geometry;
    qzlist<qzxglgeometry_base*> list;
};

qztexture_ref LoadDiffuse(const char* name)
{
    return qztexturecache::LoadTexture(qzstring_path::ConstructFromChars(std::strlen(name), name),
                                       qztexture_loadoptions::KeepPixels());
}
} // namespace

TEST(qzscene_GetDefaultTexture, EveryKindIsAnEightByEightChainOfOneTexel)
{
    const struct
    {
        // A function pointer, so each default texture is requested inside the loop and released at
        // the end of its own round.
        qztexture_ref (*get)();
        const char* name;
        uint8_t rgba[4];
    } cases[] = {
        {qzscene_GetDefaultReflectionTexture, "texture-reflection", {0, 0, 0, 255}},
        {qzscene_GetDefaultSpecularTexture, "texture-specular", {0, 0, 0, 0}},
        {qzscene_GetDefaultAmbientTexture, "texture-ambient", {255, 255, 255, 255}},
        {qzscene_GetDefaultIlluminationTexture, "texture-illumination", {0, 0, 0, 255}},
        {qzscene_GetDefaultLuminanceTexture, "texture-luminance", {0, 0, 0, 255}},
        {qzscene_GetDefaultDetailDiffuseTexture, "texture-detail-diffuse", {128, 128, 128, 255}},
        {qzscene_GetDefaultDetailSpecularTexture, "texture-detail-specular", {128, 128, 128, 255}},
        {qzscene_GetDefaultNormalTexture, "texture-normal", {128, 128, 0, 255}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qztexture_ref texture = c.get();
        ASSERT_TRUE(texture);
        EXPECT_EQ(mtt::NameOf(texture), c.name);
        EXPECT_EQ(texture->type, qztexture::kTypeRgba);
        EXPECT_EQ(texture->width, 8);
        EXPECT_EQ(texture->height, 8);
        EXPECT_EQ(texture->mip_count, 4);
        EXPECT_EQ(texture->nearest, 0);
        EXPECT_EQ(texture->clamp_s, 0);
        EXPECT_EQ(texture->clamp_t, 0);
        EXPECT_FLOAT_EQ(texture->anisotropy, 1.0f);
        // The chain is 8x8, 4x4, 2x2 and 1x1: 64 + 16 + 4 + 1 = 85 texels of 4 bytes each, which
        // makes 340 bytes.
        ASSERT_EQ(texture->pixel_data.count, 340u);
        for (uint64_t i = 0; i < 340; ++i)
        {
            // i % 4 picks the colour component, so byte 5 is compared with rgba[1]. The assertion
            // ends the test at the first wrong byte instead of reporting hundreds of them.
            ASSERT_EQ(texture->pixel_data[i], c.rgba[i % 4]) << "byte " << i;
        }
    }
}

TEST(qzscene_GetDefaultTexture, SharedWhileHeldAndMadeAnewAfterTheLastHolder)
{
    qztexture_ref first = qzscene_GetDefaultNormalTexture();
    qztexture_ref second = qzscene_GetDefaultNormalTexture();
    EXPECT_TRUE(first == second);
    // Two references held here give a count of exactly 2, so the cache's own entry does not count
    // as a holder.
    EXPECT_EQ(first.GetUseCount(), 2u);
    first.Release();
    second.Release();
    // With both references released, the lookup by name has to come back empty; the cache must not
    // keep the texture alive on its own.
    EXPECT_FALSE(qztexturecache::Find("texture-normal"));
    const qztexture_ref again = qzscene_GetDefaultNormalTexture();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.GetUseCount(), 1u);
}

TEST(qzxglscene_AddMissingShaderTextures, FillsWhatTheShaderSamplesInOrder)
{
    qzxglmaterial material;
    onepatch scene(&material);
    const qztexture_ref environment = qzscene_testing::MakeTexture("environment_probe");
    qzxglscene_AddMissingShaderTextures(scene.list, environment);
    const std::vector<std::string> expected = {"luminance",    "normal",   "reflection", "ambient",
                                               "illumination", "specular", "environment"};
    // The whole vector is compared, so the order counts as well as the set of channels: the
    // environment comes last, and no caustics entry appears in this form of the call.
    EXPECT_EQ(Channels(material), expected);
    EXPECT_EQ(ChannelTexture(material, "normal"), "texture-normal");
    EXPECT_EQ(ChannelTexture(material, "reflection"), "texture-reflection");
    EXPECT_EQ(ChannelTexture(material, "environment"), "environment_probe");
    // One reference is the local variable and the other is the material's new entry, so the
    // texture is shared and not duplicated.
    EXPECT_EQ(environment.GetUseCount(), 2u);

    // A second run finds nothing missing.
    qzxglscene_AddMissingShaderTextures(scene.list, environment);
    EXPECT_EQ(Channels(material), expected);
}

TEST(qzxglscene_AddMissingShaderTextures, KeepsOwnTexturesAndLeavesEnvironmentWithoutOne)
{
    qzxglmaterial material;
    qztexture_ref own = qzscene_testing::MakeTexture("own_specular");
    // Index 14 is the specular channel, as the check below shows by name. An entry that is already
    // there must win over the default texture.
    ASSERT_TRUE(material.AddTexture(14, own));
    onepatch scene(&material);
    qzxglscene_AddMissingShaderTextures(scene.list, qztexture_ref());
    EXPECT_EQ(ChannelTexture(material, "specular"), "own_specular");
    EXPECT_EQ(ChannelTexture(material, "environment"), "(none)");
}

TEST(qzxglscene_AddMissingShaderTextures, ShaderSamplingNothingLeavesTheMaterial)
{
    qzxglmaterial material;
    onepatch scene(&material);
    // The slot is a plain pointer, so the old shader is deleted before the slot is overwritten;
    // otherwise it would leak.
    delete scene.geometry->patch_list[0].shaders[0];
    scene.geometry->patch_list[0].shaders[0] = new qzxglshader_depth_onlynotex();
    mtt::Describe(*scene.geometry->patch_list[0].shaders[0]);
    // An environment texture is passed on purpose: even a given one must not be added when the
    // shader does not sample it.
    qzxglscene_AddMissingShaderTextures(scene.list, qzscene_testing::MakeTexture("environment_unused"));
    EXPECT_TRUE(Channels(material).empty());
}

TEST(qzxglscene_AddMissingShaderTextures, PatchWithoutShaderIsLoggedAndSkipped)
{
    qzxglmaterial material;
    onepatch scene(&material);
    delete scene.geometry->patch_list[0].shaders[0];
    scene.geometry->patch_list[0].shaders[0] = nullptr;
    // The capture has to exist before the call, or the message would be missed.
    qztest_logcapture log;
    qzxglscene_AddMissingShaderTextures(scene.list, qztexture_ref());
    EXPECT_NE(log.GetText().find("(no shader assigned for 'geo')\n"), std::string::npos);
    EXPECT_TRUE(Channels(material).empty());
}

TEST(qzxglscene_AddMissingShaderTextures, ReflectionCompanionBesideTheDiffuseFile)
{
    const struct
    {
        const char* diffuse;   // file in the folder, loaded as the diffuse texture
        const char* companion; // file put beside it, or empty
        // Compared with the end of the name only, so a folder in front of it does not matter. The
        // last case has no companion file and must fall back to the default reflection texture.
        const char* expected;  // file name the reflection texture ends with
    } cases[] = {
        {"wood_color.ttx", "wood_reflection.ttx", "texture/wood_reflection.ttx"},
        {"wood_color.ttx", "wood_reflection.bmp", "texture/wood_reflection.bmp"},
        {"wood_color.ttx", "", "texture-reflection"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.companion);
        // Made anew for each case, so a companion from an earlier case cannot be found. The
        // working folder object is declared later and therefore destroyed first, before this
        // folder goes away.
        qztest_tempfolder folder("qzscene_companion");
        mtt::CopyAsset(std::string("texture/") + c.diffuse, folder.GetPath() / "texture" / c.diffuse);
        if (std::strlen(c.companion) != 0)
        {
            // The asset is picked by extension: "wood_reflection.bmp" contains ".bmp" and is
            // copied from the .bmp asset, anything else from the .ttx one.
            const std::string source =
                std::string("texture/wood_reflection") + (std::strstr(c.companion, ".bmp") ? ".bmp" : ".ttx");
            mtt::CopyAsset(source, folder.GetPath() / "texture" / c.companion);
        }
        mtt::workingfolder here(folder.GetPath());
        qzxglmaterial material;
        // Loaded without an extension although the file on disk is wood_color.ttx. The relative
        // path works because the working folder was switched just before.
        qztexture_ref diffuse = LoadDiffuse("texture/wood_color");
        ASSERT_TRUE(diffuse);
        ASSERT_TRUE(material.AddTexture(12, diffuse));
        onepatch scene(&material);
        qzxglscene_AddMissingShaderTextures(scene.list, qztexture_ref());
        const std::string reflection = ChannelTexture(material, "reflection");
        EXPECT_EQ(reflection.substr(reflection.size() - std::strlen(c.expected)), c.expected);
    }
}

TEST(qzxglscene_AddMissingShaderTextures, ShortDiffuseNameLooksForReflectionAlone)
{
    qztest_tempfolder folder("qzscene_companion_short");
    // Placed in the root of the folder, not under "texture". The 9 characters of "short.ttx" are
    // fewer than the 10 of "_color.ttx", so no stem is left and the bare name "_reflection.ttx" is
    // what must be found.
    mtt::CopyAsset("texture/wood_reflection.ttx", folder.GetPath() / "_reflection.ttx");
    mtt::workingfolder here(folder.GetPath());
    qzxglmaterial material;
    qztexture_ref diffuse = qzscene_testing::MakeTexture("short.ttx"); // 9 characters
    ASSERT_TRUE(material.AddTexture(12, diffuse));
    onepatch scene(&material);
    qzxglscene_AddMissingShaderTextures(scene.list, qztexture_ref());
    EXPECT_EQ(ChannelTexture(material, "reflection"), "_reflection.ttx");
}

TEST(qzxglmaterial_AddMissingShaderTextures, CausticsOnlyWhereInstalled)
{
    qzxglshader_lads_standard shader(nullptr);
    mtt::Describe(shader);
    {
        // Caustics are asked for by the last argument, but this folder has no such file, so the
        // channel must stay absent while the other defaults are still filled in. The block ends
        // the folder switch before the next part.
        qztest_tempfolder empty("qzscene_nocaustics");
        mtt::workingfolder here(empty.GetPath());
        qzxglmaterial material;
        qzxglmaterial_AddMissingShaderTextures(material, &shader, qztexture_ref(), true);
        EXPECT_EQ(ChannelTexture(material, "caustics"), "(none)");
        EXPECT_EQ(ChannelTexture(material, "normal"), "texture-normal");
        EXPECT_EQ(ChannelTexture(material, "reflection"), "texture-reflection");
    }
    {
        mtt::workingfolder here(mtt::Assets());
        qzxglmaterial material;
        qztexture_ref old = qzscene_testing::MakeTexture("old_caustics");
        // Index 18 is the caustics channel. Unlike the specular texture kept earlier, this entry
        // must not win: the installed caustics texture is expected in its place.
        ASSERT_TRUE(material.AddTexture(18, old));
        qzxglmaterial_AddMissingShaderTextures(material, &shader, qztexture_ref(), true);
        EXPECT_EQ(ChannelTexture(material, "caustics"), "caustics_texture");
        qzxglmaterial other;
        // Same folder, but with the last argument false: an installed file alone is not enough to
        // add caustics.
        qzxglmaterial_AddMissingShaderTextures(other, &shader, qztexture_ref(), false);
        EXPECT_EQ(ChannelTexture(other, "caustics"), "(none)");
    }
    qzxglmaterial untouched;
    // A null shader is accepted and leaves the material empty, even with an environment texture
    // and caustics asked for.
    qzxglmaterial_AddMissingShaderTextures(untouched, nullptr, qzscene_testing::MakeTexture("env_null"), true);
    EXPECT_TRUE(Channels(untouched).empty());
}

TEST(qzxglscene_ReportPatchesWithoutShader, NamesGeometryAndShaderHint)
{
    qzxglmaterial material;
    // The report uses this hint to name the patch, next to the geometry's own name.
    material.shader_hint = qzstring_u8("glass_hint");
    onepatch scene(&material);
    qztest_logcapture log;
    qzxglscene_ReportPatchesWithoutShader(scene.list); // described but never loaded: no program
    EXPECT_NE(log.GetText().find("geometry 'geo' and patch 'glass_hint' has no shader assigned\n"), std::string::npos);

    qzscene_testing::programrenderer renderer("lads_standard", 51, 52);
    // Load() gets its program from the current renderer, so this must come first. The same patch
    // that was reported above must then pass unreported.
    qztest_currentrenderer current(&renderer);
    ASSERT_TRUE(scene.geometry->patch_list[0].shaders[0]->Load());
    qztest_logcapture after;
    qzxglscene_ReportPatchesWithoutShader(scene.list);
    EXPECT_EQ(after.GetText().find("has no shader assigned"), std::string::npos);
    EXPECT_EQ(Channels(material).size(), 0u); // reporting changes nothing
}

TEST(qzxglgeometry_AssignStandardShaders, StandardInColourSlotsDepthInSlotTwo)
{
    qzscene_testing::programrenderer renderer("lads_standard", 51, 52);
    qztest_currentrenderer current(&renderer);
    qzxglmaterial material;
    // Two different values, neither of them 1, so that the uniform check below can tell which
    // scale went where and tell both from the default.
    material.diffuse_uv_scale = 2.0;
    material.luminance_uv_scale = 0.5;
    onepatch scene(&material);
    qzxglpatch& patch = scene.geometry->patch_list[0];
    // Starts at 1 so that the check for 0 proves the assignment writes the flag.
    patch.transparent = 1;
    qzxglgeometry_AssignStandardShaders(*scene.geometry);
    for (int slot : {0, 1, 3, 4})
    {
        SCOPED_TRACE(slot);
        ASSERT_NE(dynamic_cast<qzxglshader_lads_standard*>(patch.shaders[slot]), nullptr);
        EXPECT_EQ(patch.shader_ids[slot], 51u);
    }
    // The material had no texture of its own when the shaders were assigned, so the depth shader
    // without a texture is expected.
    EXPECT_NE(dynamic_cast<qzxglshader_depth_onlynotex*>(patch.shaders[2]), nullptr);
    EXPECT_EQ(patch.shader_ids[2], 52u);
    EXPECT_EQ(patch.transparent, 0);
    // Slots must not share one object, even though both hold the same class with the same program
    // id.
    EXPECT_NE(patch.shaders[0], patch.shaders[1]);
    EXPECT_EQ(ChannelTexture(material, "normal"), "texture-normal"); // completed without a scene

    // The callback writes the captured scaling, no centre offset and the identity light matrix.
    qzxglshader& shader = *patch.shaders[1];
    // Applying textures runs the callback that fills the uniform buffer, so the buffer is read
    // only after this call.
    ASSERT_TRUE(shader.ApplyTextures(nullptr, qzxgltexture_set()));
    float values[12] = {};
    // Twelve floats take 48 bytes; stopping here on a smaller buffer keeps the copy below from
    // reading past its end.
    ASSERT_GE(shader.GetUniformBufferSize(), sizeof values);
    std::memcpy(values, shader.GetUniformBuffer(), sizeof values);
    // The first four floats are the scaling: 2.0 from diffuse_uv_scale comes first, 0.5 from
    // luminance_uv_scale comes fourth, and the two between stay at 1.
    const float expected[12] = {2.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_FLOAT_EQ(values[i], expected[i]) << "float " << i;
    }
}

TEST(qzxglgeometry_AssignStandardShaders, PatchWithoutMaterialCapturesScalingOne)
{
    qzscene_testing::programrenderer renderer("lads_standard", 51, 52);
    qztest_currentrenderer current(&renderer);
    // With a null material there are no scales to capture, so the assignment must cope with the
    // null pointer and use 1 for all four.
    onepatch scene(nullptr);
    qzxglgeometry_AssignStandardShaders(*scene.geometry);
    qzxglshader& shader = *scene.geometry->patch_list[0].shaders[0];
    ASSERT_TRUE(shader.ApplyTextures(nullptr, qzxgltexture_set()));
    float values[4] = {};
    std::memcpy(values, shader.GetUniformBuffer(), sizeof values);
    for (float value : values)
    {
        EXPECT_FLOAT_EQ(value, 1.0f);
    }
}

namespace
{
// A cube-map object whose colour texture the scene hands out as its default environment.
class cubeobject : public qzrenderer_fbo
{
public:
    explicit cubeobject(qztexture_ref colour)
        : m_Colour(std::move(colour))
    {
    }

    // Hands out the address of the member, so the pointer is valid only as long as this object
    // lives.
    const qztexture_ref* GetColorTextureReference() const override { return &m_Colour; }

private:
    qztexture_ref m_Colour;
};
} // namespace

TEST(qzscene_GetDefaultTextureReference, GlobalCubeMapColourOrEmpty)
{
    qzscene scene(nullptr);
    // The bridge is not given the scene, yet must return the texture of the one alive in this
    // test.
    qzscene_sceneryscene bridge;
    EXPECT_TRUE(scene.GetDefaultTextureReference().IsEmpty());
    const qztexture_ref colour = qzscene_testing::MakeTexture("global_cube_colour");
    // The scene owns the cube object from here on. It holds a copy of the reference, so the local
    // one remains usable for the comparisons below.
    scene.global_cube_map.fbo = std::make_unique<cubeobject>(colour);
    EXPECT_TRUE(scene.GetDefaultTextureReference() == colour);
    EXPECT_TRUE(bridge.GetDefaultTextureReference() == colour); // the scenery reaches it through the bridge

    // The scenery's material form comes with the caustics array where it is installed.
    mtt::workingfolder here(mtt::Assets());
    qzxglshader_lads_standard shader(nullptr);
    mtt::Describe(shader);
    qzxglmaterial material;
    // This form takes no caustics flag, yet the caustics channel is expected, unlike in the list
    // form used by the scene tests above.
    bridge.AddMissingShaderTextures(material, &shader, colour);
    EXPECT_EQ(ChannelTexture(material, "environment"), "global_cube_colour");
    EXPECT_EQ(ChannelTexture(material, "caustics"), "caustics_texture");
}

TEST(qzscene_sceneryscene, DefaultTextureWithoutSceneIsEmpty)
{
    // No scene is created here, so the bridge has nothing to ask and must return an empty
    // reference instead of failing.
    qzscene_sceneryscene bridge;
    EXPECT_TRUE(bridge.GetDefaultTextureReference().IsEmpty());
}
