/*
 * Checks which shaders each scenery material set-up puts into a patch's slots, which class each
 * one is made from, and what the scene is then asked to add. The main test is a table run with a
 * recording factory and a recording scene: both stand in while they exist, the set-up calls them,
 * and the test compares their records with the row. Later tests take up single rules: the depth
 * shader and transparency flag, loading of companion textures, the copied placement matrix, and
 * the deletion of replaced shaders.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_sceneryhost.h"
#include "world/qzscenery_materialsetup.h"
#include "world/qzscenery_shaderfactory.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/qzxglmaterial_testing.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexturecache.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using shaderclass = qzscenery_shaderfactory::shaderclass;
using qzxglmaterial_testing::MakeTexture;

// Records the class of every object the set-ups make, in order, and makes the real one.
class recordingfactory : public qzscenery_shaderfactory
{
public:
    // The set-ups are not handed a factory as an argument, so the recorder has to install itself
    // as the current one before a set-up runs.
    recordingfactory() { qzscenery_shaderfactory::Set(this); }

    // Clears the installed pointer, which would otherwise outlive this object and be used by the
    // next set-up.
    ~recordingfactory() override { qzscenery_shaderfactory::Set(nullptr); }

    qzxglshader* Make(shaderclass kind, bool normalMap, const qzmatrix4d& placement) override
    {
        made.push_back(kind);
        // The qualified call runs the base version, so the patch gets a real shader whose name can
        // be checked; an unqualified call would recurse into this override.
        return qzscenery_shaderfactory::Make(kind, normalMap, placement);
    }

    std::vector<shaderclass> made;
};

// Records what the set-ups ask the scene to add.
class recordingscene : public qztest_sceneryscene
{
public:
    // Only records the request and adds nothing to the material. The name is copied as text, so
    // the record stays readable after the shader is gone; a null shader is recorded as an empty
    // name.
    void AddMissingShaderTextures(qzxglmaterial& material, qzxglshader* shader,
                                  const qztexture_ref& environment) override
    {
        (void)material;
        asked.push_back({shader != nullptr ? qzxglmaterial_testing::Text(shader->GetName()) : "", environment.Get()});
    }

    // One pair per request: the name of the shader passed in, and the raw environment texture
    // pointer, which is null for an empty reference. The pointer is kept for comparison and holds
    // no reference of its own.
    std::vector<std::pair<std::string, const qztexture*>> asked;
};

// Makes a 2 x 2 texture of a chosen type, for the test that needs the type itself to vary.
qztexture_ref TextureOfType(const std::string& name, int32_t type)
{
    const qzstring_path path = qzstring_path::ConstructFromChars(name.size(), name.c_str());
    qzlist<uint8_t> pixels;
    // Sixteen bytes cover 2 x 2 texels at four bytes each, enough for the larger of the two types
    // used here.
    pixels.Resize(16, 5);
    return qztexturecache::CreateTexture(path, type, qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0, 0, 0.0f, true,
                                         false);
}

void Bind(qzxglmaterial& material, uint32_t index, qztexture_ref texture)
{
    material.AddTexture(index, texture);
}

// Counts instead of stopping at the first hit, so a texture bound twice at one index shows up as
// 2.
int EntriesAt(const qzxglmaterial& material, uint32_t index)
{
    int count = 0;
    for (const qz_qztexture_index_pair& entry : material.texture_list)
    {
        count += entry.index == index ? 1 : 0;
    }
    return count;
}

// Gives the shader names by slot position, with "-" for an empty slot, so that a whole patch can
// be compared in one step.
std::vector<std::string> SlotNames(const qzxglpatch& patch)
{
    std::vector<std::string> names;
    for (const qzxglshader* shader : patch.shaders)
    {
        names.push_back(shader != nullptr ? qzxglmaterial_testing::Text(shader->GetName()) : "-");
    }
    return names;
}
} // namespace

// Each row runs one set-up on a new material and patch. Where a row has a depth shader, it sits in
// slot 2 but is made last, so the order in "made" is not the slot order.
TEST(qzscenery_SetupObjectMaterial, FillsSlotsInOrderWithTheirClasses)
{
    // A row's "slots" needs one entry for each shader slot of the patch, because the loops below
    // index it by slot number without a bounds check.
    struct setupcase
    {
        const char* name;
        std::function<void(qzxglmaterial&, qzxglpatch&, const qzmatrix4d&, const qztexture_ref&)> setup;
        bool normal;
        std::vector<shaderclass> made;  // in the order made
        std::vector<std::string> slots; // 0..4 afterwards ("old" where the set-up leaves the slot)
        bool defaultAsked;              // the default texture, else the empty reference
        bool specular = false;          // the material has a specular map
    };

    // Wraps a set-up that takes no default texture into the four-argument form of the table and
    // drops the last argument. The decal set-up takes no placement either, so its row has a lambda
    // of its own.
    const auto ignoreDefault = [](auto f)
    { return [f](qzxglmaterial& m, qzxglpatch& p, const qzmatrix4d& x, const qztexture_ref&) { f(m, p, x); }; };
    const std::vector<std::string> cddd = {"object_cddd", "object_cddd", "old", "object_cddd", "object_cxxx_refr"};
    // clang-format off
    const setupcase cases[] = {
        {"detail_decal_dirt", ignoreDefault(qzscenery_SetupDetailDecalDirtMaterial), false,
         {shaderclass::ObjectCddd, shaderclass::ObjectCddd, shaderclass::ObjectCddd, shaderclass::ObjectCxxxRefr},
         cddd, false},
        {"decal_dirt", qzscenery_SetupDecalDirtMaterial, false,
         {shaderclass::ObjectCxdd, shaderclass::ObjectCxdd, shaderclass::ObjectCxdd, shaderclass::ObjectCxxxRefr,
          shaderclass::DepthOnlyTex},
         {"object_cxdd", "object_cxdd", "depth_onlytex", "object_cxdd", "object_cxxx_refr"}, true},
        {"dirt", qzscenery_SetupDirtMaterial, false,
         {shaderclass::ObjectCxxd, shaderclass::ObjectCxxd, shaderclass::ObjectCxxd, shaderclass::ObjectCxxxRefr,
          shaderclass::DepthOnlyTex},
         {"object_cxxd", "object_cxxd", "depth_onlytex", "object_cxxd", "object_cxxx_refr"}, true},
        {"object", qzscenery_SetupObjectMaterial, false,
         {shaderclass::ObjectCxxxMatte, shaderclass::ObjectCxxxMatte, shaderclass::ObjectCxxxMatte,
          shaderclass::ObjectCxxxRefr, shaderclass::DepthOnlyTex},
         {"object_cxxx_ns", "object_cxxx_ns", "depth_onlytex", "object_cxxx_ns", "object_cxxx_refr"}, true},
        {"object with specular", qzscenery_SetupObjectMaterial, false,
         {shaderclass::ObjectCxxx, shaderclass::ObjectCxxx, shaderclass::ObjectCxxx, shaderclass::ObjectCxxxRefr,
          shaderclass::DepthOnlyTex},
         {"object_cxxx", "object_cxxx", "depth_onlytex", "object_cxxx", "object_cxxx_refr"}, true, true},
        {"object with normal", qzscenery_SetupObjectMaterial, true,
         {shaderclass::ObjectCxxxMatte, shaderclass::ObjectCxxxMatte, shaderclass::ObjectCxxxMatte,
          shaderclass::ObjectCxxxRefr, shaderclass::DepthOnlyTex},
         {"object_cxxx_nm_ns", "object_cxxx_nm_ns", "depth_onlytex", "object_cxxx_nm_ns", "object_cxxx_refr"}, true},
        {"object with normal and specular", qzscenery_SetupObjectMaterial, true,
         {shaderclass::ObjectCxxx, shaderclass::ObjectCxxx, shaderclass::ObjectCxxx, shaderclass::ObjectCxxxRefr,
          shaderclass::DepthOnlyTex},
         {"object_cxxx_nm", "object_cxxx_nm", "depth_onlytex", "object_cxxx_nm", "object_cxxx_refr"}, true, true},
        {"dirt with specular", qzscenery_SetupDirtMaterial, false,
         {shaderclass::ObjectCxxd, shaderclass::ObjectCxxd, shaderclass::ObjectCxxd, shaderclass::ObjectCxxxRefr,
          shaderclass::DepthOnlyTex},
         {"object_cxxd", "object_cxxd", "depth_onlytex", "object_cxxd", "object_cxxx_refr"}, true, true},
        {"decal", [](qzxglmaterial& m, qzxglpatch& p, const qzmatrix4d&, const qztexture_ref&)
         { qzscenery_SetupDecalMaterial(m, p); }, true,
         {shaderclass::GroundDecal, shaderclass::GroundDecal, shaderclass::GroundDecal},
         {"ground_decal_nm", "ground_decal_nm", "old", "ground_decal_nm", "old"}, false},
        {"ground", ignoreDefault(qzscenery_SetupGroundMaterial), false,
         {shaderclass::GroundGeneral, shaderclass::GroundGeneral, shaderclass::GroundGeneral,
          shaderclass::GroundGeneralRefr},
         {"ground_general", "ground_general", "old", "ground_general", "ground_general_refr"}, false},
        {"ground with normal", ignoreDefault(qzscenery_SetupGroundMaterial), true,
         {shaderclass::GroundGeneral, shaderclass::GroundGeneral, shaderclass::GroundGeneral,
          shaderclass::GroundGeneralRefr},
         {"ground_base_nm", "ground_base_nm", "old", "ground_base_nm", "ground_general_refr"}, false},
    };
    // clang-format on
    const qztest_logcapture log;
    // One texture shared by all rows; the check further down compares its address with the one the
    // scene was given.
    const qztexture_ref defaultTexture = MakeTexture("default_environment");
    for (const setupcase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Scene and factory are new for each row, so their records start empty. Both must exist
        // before the set-up is called, since neither is passed to it.
        recordingscene scene;
        recordingfactory factory;
        qzxglmaterial material;
        Bind(material, 12, MakeTexture("house_color.ttx")); // rgba: the alpha test holds
        if (c.normal)
        {
            // A texture at index 13 is what makes the rows "with normal" expect the "_nm" shader
            // names; the shader classes stay the same.
            Bind(material, 13, MakeTexture("house_normal.ttx"));
        }
        if (c.specular)
        {
            // A texture at index 14 moves the plain object set-up from ObjectCxxxMatte to
            // ObjectCxxx, while the dirt set-up keeps ObjectCxxd with or without it.
            Bind(material, 14, MakeTexture("house_specular.ttx"));
        }
        qzxglpatch patch;
        // Fills the slots with a shader that no row expects, so a slot the set-up skips can be
        // told from one it wrote. A plain base factory makes them, not the recorder.
        for (int slot = 0; slot < qzxglpatch::kShaderSlots; ++slot)
        {
            patch.shaders[slot] = qzscenery_shaderfactory().Make(shaderclass::DepthOnlyNoTex, false, qzmatrix4d());
        }
        // From here on the list holds just what the set-up itself makes.
        factory.made.clear();
        c.setup(material, patch, qzmatrix4d(), defaultTexture);
        EXPECT_EQ(factory.made, c.made);
        std::vector<std::string> slots = SlotNames(patch);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // A skipped slot must still hold the filler. Its name is then replaced by "old" so
            // that the full comparison below works: for "ground", slot 2 goes from
            // "depth_onlynotex" to "old".
            if (c.slots[i] == "old")
            {
                EXPECT_EQ(slots[i], "depth_onlynotex") << "slot " << i << " is left as it was";
                slots[i] = "old";
            }
        }
        EXPECT_EQ(slots, c.slots);
        for (int slot = 0; slot < qzxglpatch::kShaderSlots; ++slot)
        {
            // Skipped slots are left out, as the test filled them directly and no set-up touched
            // their ids.
            if (c.slots[slot] != "old")
            {
                EXPECT_EQ(patch.shader_ids[slot], ~0u) << "no renderer: the program id stays all ones";
            }
        }
        // Stops the test here if the count is wrong, because the next lines read element 0.
        ASSERT_EQ(scene.asked.size(), 1u);
        EXPECT_EQ(scene.asked[0].first, c.slots[0]) << "asked with the shader of slot 0";
        EXPECT_EQ(scene.asked[0].second, c.defaultAsked ? defaultTexture.Get() : nullptr);
        // Slots 0, 1 and 3 share a class but not an object: each has its own shader, matching the
        // three equal entries in "made".
        EXPECT_NE(patch.shaders[0], patch.shaders[1]);
        EXPECT_NE(patch.shaders[1], patch.shaders[3]);
    }
}

// The type of the colour texture at index 12 decides both results: rgba gives the textured depth
// shader and flag 1, the one-channel type gives the untextured one and flag 0.
TEST(qzscenery_SetupObjectMaterial, AlphaTestPicksTheDepthShaderAndFlag)
{
    const qztest_logcapture log;
    const std::pair<int32_t, const char*> cases[] = {{qztexture::kTypeRgba, "depth_onlytex"},
                                                     {qztexture::kTypeR, "depth_onlynotex"}};
    for (const auto& [type, depth] : cases)
    {
        SCOPED_TRACE(depth);
        qzxglmaterial material;
        // The type number is part of the name, so the two textures do not share a name in the
        // texture cache.
        Bind(material, 12, TextureOfType("wall_color_" + std::to_string(type), type));
        qzxglpatch patch;
        // Starts the flag at the opposite of the expected value, so the check fails if the set-up
        // leaves it alone. For rgba it goes from 0 to 1, for the other type from 1 to 0.
        patch.transparent = type == qztexture::kTypeRgba ? 0 : 1;
        qzscenery_SetupObjectMaterial(material, patch, qzmatrix4d(), qztexture_ref::GetEmpty());
        EXPECT_EQ(qzxglmaterial_testing::Text(patch.shaders[2]->GetName()), depth);
        EXPECT_EQ(patch.transparent, type == qztexture::kTypeRgba ? 1 : 0);
    }
}

// Indices 14 and 21 are bound beforehand and 22 to 25 are not. One entry at each afterwards means
// that the bound ones were not added again and the others were filled in.
TEST(qzscenery_SetupDetailDecalDirtMaterial, LoadsOnlyTheMissingCompanions)
{
    const qztest_logcapture log;
    qzxglmaterial material;
    Bind(material, 12, MakeTexture("house_color.ttx"));
    Bind(material, 14, MakeTexture("house_specular.ttx"));
    Bind(material, 21, MakeTexture("house_dirt_color.ttx"));
    qzxglpatch patch;
    qzscenery_SetupDetailDecalDirtMaterial(material, patch, qzmatrix4d());
    for (const uint32_t index : {14u, 21u, 22u, 23u, 24u, 25u})
    {
        EXPECT_EQ(EntriesAt(material, index), 1) << index;
    }
    // The colour texture does not raise the flag here; this set-up also leaves slot 2, the depth
    // shader's place elsewhere, alone.
    EXPECT_EQ(patch.transparent, 0);
}

// With nothing at index 12 no companion is loaded and the warning names the material, yet the
// shaders are still made, as slot 0 shows.
TEST(qzscenery_SetupDetailDecalDirtMaterial, WithoutDiffuseWarnsAndLoadsNothing)
{
    qzxglmaterial material;
    material.name = qzstring_u8::ConstructFromCString("object_color_detail_decal_dirt");
    qzxglpatch patch;
    const qztest_logcapture log;
    qzscenery_SetupDetailDecalDirtMaterial(material, patch, qzmatrix4d());
    EXPECT_EQ(material.texture_list.count, 0u);
    EXPECT_NE(log.GetText().find("WARNING: material 'object_color_detail_decal_dirt'"), std::string::npos)
        << log.GetText();
    EXPECT_EQ(qzxglmaterial_testing::Text(patch.shaders[0]->GetName()), "object_cddd");
}

TEST(qzscenery_shaderfactory, RefractionShaderKeepsItsOwnCopyOfThePlacement)
{
    qzmatrix4d placement;
    placement.m[12] = 5.25;
    // Made directly through the current factory, without a patch to hold it, so the test has to
    // destroy it at the end.
    qzxglshader* shader = qzscenery_shaderfactory::Get().Make(shaderclass::ObjectCxxxRefr, false, placement);
    ASSERT_NE(shader, nullptr);
    placement.m[12] = -1.0; // the caller's matrix changes after the set-up
    qzxglshader_description description;
    // The order matters: the shader describes its uniforms, the layout gives them offsets, and the
    // shader receives the description before ApplyTextures fills the buffer that is read below.
    shader->DescribeInterface(description);
    description.ComputeLayout(qzxglshader_description::Layout::Std140);
    shader->SetDescription(description);
    EXPECT_TRUE(shader->ApplyTextures(nullptr, qzxgltexture_set()));
    float x = 0.0f;
    // Element 12 of a matrix of four-byte floats starts 12 * 4 = 48 bytes in. A shader that kept a
    // reference to the caller's matrix would give -1 here; 5.25 is exact in a float, so plain
    // equality works.
    std::memcpy(&x, shader->GetUniformBuffer() + shader->GetUniformOffsets()[0] + 48, sizeof(x));
    EXPECT_EQ(x, 5.25f);
    qzmemory_Destroy(shader);
}

TEST(qzscenery_SetupObjectMaterial, ASecondSetupDeletesTheShadersItReplaces)
{
    const qztest_logcapture log;
    qzxglmaterial material;
    qzxglpatch patch;
    qzscenery_SetupObjectMaterial(material, patch, qzmatrix4d(), qztexture_ref::GetEmpty());
    // The first set-up is the baseline. The second makes the same number of shaders, so the block
    // count stays level only if the replaced ones are freed.
    const int64_t afterOne = qzmemory_GetLiveBlocks();
    qzscenery_SetupObjectMaterial(material, patch, qzmatrix4d(), qztexture_ref::GetEmpty());
    EXPECT_EQ(qzmemory_GetLiveBlocks(), afterOne);
}
