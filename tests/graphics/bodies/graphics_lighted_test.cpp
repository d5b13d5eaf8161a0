/*
 * Checks how a lighted node picks shaders for its patches, what those shaders' callbacks write,
 * and how pose messages and light inputs become node state. Most shader tests build a one-patch
 * surface, let the node fill the patch's slots, then run a callback and read the uniform buffer.
 * Live block counts show that a second assignment frees what it replaces. The remaining tests
 * drive nodes directly or load them from a definition, with a small lamp node as the source of a
 * linked light value.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/types/qzmember_declare.h"
#include "graphics/bodies/graphics_body.h"
#include "graphics/bodies/graphics_lighted.h"
#include "graphics/qzgraphics_testing.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"
#include "xgl/shaders/qzxglshader_withcallback.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A node with a vector output that the lighted node's inputs can name.
class graphics_lightedtest_lamp : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(graphics_lightedtest_lamp, qzgraphics, "graphics_lightedtest_lamp");

    // Reports the lamp's own type rather than the base's.
    qztype& GetObjectType() const override { return qztype::Get<graphics_lightedtest_lamp>(); }

    // Three different values, so that swapped components show, and exact in binary, so that they
    // can be compared without a tolerance.
    qzvector3d m_Light{0.25, 0.5, 0.75};
};

void graphics_lightedtest_lamp::DeclareMembers(qztype& type)
{
    // The name here is the part after the dot in "lamp.Light". The getter receives an untyped
    // pointer and casts it unchecked, so it must be called with a lamp.
    type.AddMember(qzmember_DeclareOutput<qzvector3d>(
        "Light", [](const void* o) { return static_cast<const graphics_lightedtest_lamp*>(o)->m_Light; }));
}

// Makes the class known by name, which the definition text needs to create a lamp.
QZ_REGISTER_TYPE(graphics_lightedtest_lamp);

namespace
{
// The shader the test puts into a slot: a replacement is told by its class, since the allocator may give the
// replacing shader the freed one's address.
class graphics_lightedtest_keptshader : public qzxglshader_depth_onlynotex
{
};

std::string LightedShaderName(const qzxglshader* shader)
{
    // Null gives "-", the mark the tables use for an empty slot.
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

// The float the shader's custom uniform i holds after its callback ran.
float LightedUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    // The index picks a byte offset and the component steps on by four bytes; neither is
    // range-checked.
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

bool LightedCallback(qzxglshader& shader)
{
    // Holds just for shaders derived from qzxglshader_withcallback, as the cast does not check.
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

// One patch on its own material; type -1 gives the material no texture, a null material none at all.
struct Surface
{
    Surface(const char* materialName, const char* hint, int32_t textureType, bool withMaterial = true)
    {
        material.name = qzstring_u8::ConstructFromCString(materialName);
        material.shader_hint = qzstring_u8::ConstructFromCString(hint);
        // The two scales differ from each other and from 1, the value a patch without a material
        // gets, so a mix-up shows in the uniforms.
        material.diffuse_uv_scale = 2.0;
        material.luminance_uv_scale = 4.0;
        if (textureType >= 0)
        {
            // Gives each texture a name of its own, so that a row with another texture type cannot
            // meet an earlier row's texture under the same name.
            static int serial = 0;
            const std::string name = "lighted_test_" + std::to_string(serial++);
            qzlist<uint8_t> pixels;
            pixels.Resize(64, 0);
            qz_qztexture_index_pair& entry = *material.texture_list.EmplaceBack();
            entry.SetChannel(qzstring_u8("diffuse"));
            entry.texture =
                qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(name.size(), name.c_str()), textureType,
                                              qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0, 0, 0.0f, true, false);
        }
        geometry.patch_list.EmplaceBack();
        // Without a material the patch sees neither name, hint nor texture, although the member is
        // still filled in.
        geometry.patch_list[0].material = withMaterial ? &material : nullptr;
        node.GetGeometries().PushBack(&geometry);
    }

    qzxglpatch& Patch() { return geometry.patch_list[0]; }

    // The patch points to this material and the node to the geometry, so a Surface must stay where
    // it was built. Members are destroyed in reverse order: the node goes before the geometry and
    // the geometry before the material.
    qzxglmaterial material;
    qzxglgeometry geometry;
    graphics_lighted node;
};

class graphics_lighted_shaders : public ::testing::Test
{
protected:
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};

// Texture types for the rows. Under the material name "GLAS" the first brings the exterior glass
// class and the second the standard one.
constexpr int32_t kRgba = 2;
constexpr int32_t kRgba16f = 9;
} // namespace

// Shows which clue wins. "lads-t21" in a hint keeps the standard classes although "glass" follows
// it, and hint words match in any case and inside longer words, as "glassy" does. The standard
// rule fills all five slots, the glass and darken rules the first two. Slot 2 takes the textured
// depth class for "window_glas", which has a kRgba texture, and the untextured one for no texture
// or kRgba16f.
TEST_F(graphics_lighted_shaders, ChoiceFollowsHintNameAndFirstTexture)
{
    struct Case
    {
        const char* material;
        const char* hint;
        int32_t texture;
        std::vector<std::string> slots; // class per slot 0..4
        bool transparent;
        float useDimout;  // second uniform of the slot-0 shader, darken classes only
        float brightness; // interior brightening of the standard rule
    };

    // Short stems that keep the table to one line a row; the glass variants add their suffix to
    // the first.
    const std::string g = "lads_glass", s = "lads_standard", dt = "depth_onlytex", dn = "depth_onlynotex";
    const Case cases[] = {
        {"GLAS", "", kRgba, {g + "_exterior", g + "_exterior", "-", "-", "-"}, true, 0, 0},
        {"GLAS", "", kRgba16f, {s, s, dn, s, s}, false, 0, 0},
        {"hull", "lads-t21 glass", -1, {s, s, dn, s, s}, false, 0, 0},
        {"window_glas", "decal", kRgba, {s, s, dt, s, s}, true, 0, 0},
        {"panel", "Glass Interior", -1, {g, g, "-", "-", "-"}, true, 0, 0},
        {"panel", "GLASS INTERIOR INSTRUMENT", -1, {g + "_instrument", g + "_instrument", "-", "-", "-"}, true, 0, 0},
        {"cabin", "darken dimout", -1, {"lads_darken", "lads_darken", "-", "-", "-"}, true, 1, 0},
        {"cabin", "darken", -1, {"lads_darken", "lads_darken", "-", "-", "-"}, true, 0, 0},
        {"seat", "interior", -1, {s, s, dn, s, s}, false, 0, 1},
        {"visor", "glassy", -1, {g, g, "-", "-", "-"}, true, 0, 0},
        {"hull", "lads-g2000o", -1, {g + "_exterior", g + "_exterior", "-", "-", "-"}, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.material) + " / " + c.hint);
        Surface surface(c.material, c.hint, c.texture);
        // Gives the node the centre (1,2,3) and scaling 0.5 that the callback below writes. It may
        // come before SetUp, as the values are kept in the node and not in a shader.
        surface.node.BeforeDraw(qzgraphics_drawrequest{{1.0, 2.0, 3.0, 0.5}});
        surface.node.SetUp(qzstring());
        qzxglpatch& patch = surface.Patch();
        std::vector<std::string> names;
        for (int slot = 0; slot < qzxglpatch::kShaderSlots; ++slot)
        {
            names.push_back(LightedShaderName(patch.shaders[slot]));
            // The patch keeps the program id beside the shader, so the two must agree, with 0 for
            // an empty slot.
            EXPECT_EQ(patch.shader_ids[slot], patch.shaders[slot] ? patch.shaders[slot]->GetBoundProgramId() : 0u);
            if (patch.shaders[slot] != nullptr)
            {
                EXPECT_NE(patch.shader_ids[slot], qzxglshader::kNoProgram);
            }
        }
        EXPECT_EQ(names, c.slots);
        EXPECT_EQ(patch.transparent != 0, c.transparent);
        // Slots 0 and 1 often have the same class, but one shared object would be deleted twice
        // when the slots are replaced.
        EXPECT_NE(patch.shaders[0], patch.shaders[1]); // each slot its own object

        qzxglshader& colour = *patch.shaders[0];
        // The uniforms below are read from what this call writes, so a failure here ends the test.
        ASSERT_TRUE(LightedCallback(colour));
        if (c.slots[0] == s)
        {
            EXPECT_EQ(LightedUniform(colour, 0, 0), 2.0f); // diffuse uv scale
            EXPECT_EQ(LightedUniform(colour, 0, 3), 4.0f); // luminance uv scale
            EXPECT_EQ(LightedUniform(colour, 1, 1), 2.0f); // centre and scaling
            EXPECT_EQ(LightedUniform(colour, 4), c.brightness);
        }
        else
        {
            // These classes have no uv scales. Their first uniform is the centre and scaling,
            // whose last component is the 0.5 from the request.
            EXPECT_EQ(LightedUniform(colour, 0, 3), 0.5f);
            if (c.slots[0] == "lads_darken")
            {
                // It is 1 for the row whose hint has "dimout" beside "darken" and 0 for "darken"
                // alone.
                EXPECT_EQ(LightedUniform(colour, 1), c.useDimout);
            }
        }
    }
}

// Run with a hint that fills two slots and one that fills all five, since they differ in what
// becomes of a shader already in slot 3.
TEST_F(graphics_lighted_shaders, SecondRunReplacesWhatItFillsAndKeepsTheRest)
{
    for (const char* hint : {"glass", "lads-t21"})
    {
        SCOPED_TRACE(hint);
        Surface surface("hull", hint, -1);
        qzxglpatch& patch = surface.Patch();
        // A slot the glass rule does not fill keeps its object.
        patch.shaders[3] = qzmemory_Create<graphics_lightedtest_keptshader>();
        surface.node.AssignShaders(qzstring());
        // Counted after the first run, when the slots are filled: a second run that freed nothing
        // would raise the number, one that freed too much would lower it.
        const int64_t blocks = qzmemory_GetLiveBlocks();
        surface.node.AssignShaders(qzstring());
        EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
        EXPECT_NE(patch.shaders[0], nullptr);
        if (std::string(hint) == "glass")
        {
            // The glass rule does not touch slot 3, so the object put there survives both runs.
            EXPECT_NE(dynamic_cast<graphics_lightedtest_keptshader*>(patch.shaders[3]), nullptr);
            // Slot 2 was empty before and the glass rule leaves it so.
            EXPECT_EQ(patch.shaders[2], nullptr);
        }
        else
        {
            ASSERT_NE(patch.shaders[3], nullptr);
            // The standard rule fills slot 3 and has put its own class in place of the test's
            // shader.
            EXPECT_EQ(dynamic_cast<graphics_lightedtest_keptshader*>(patch.shaders[3]), nullptr);
        }
    }
}

TEST_F(graphics_lighted_shaders, PatchWithoutMaterialTakesTheStandardRuleWithUnitUvScales)
{
    // The hint and texture would choose something else if they were reached; with no material on
    // the patch they are not, and the untextured depth class is taken.
    Surface surface("unused", "glass", kRgba, false);
    surface.node.AssignShaders(qzstring());
    qzxglpatch& patch = surface.Patch();
    ASSERT_EQ(LightedShaderName(patch.shaders[0]), "lads_standard");
    EXPECT_EQ(LightedShaderName(patch.shaders[2]), "depth_onlynotex");
    EXPECT_EQ(patch.transparent, 0);
    ASSERT_TRUE(LightedCallback(*patch.shaders[0]));
    for (uint32_t k = 0; k < 4; ++k)
    {
        // Neither the 2 nor the 4 set in the unused material appears.
        EXPECT_EQ(LightedUniform(*patch.shaders[0], 0, k), 1.0f);
    }
}

TEST(graphics_body, PoseMessagesSetTheBodyTransform)
{
    graphics_body node;
    node.SetMessageIDs(1025, 1026);
    const double position[3] = {1.0, 2.0, 3.0};
    const double orientation[4] = {0.0, 0.0, 0.0, 2.0}; // 180 degrees about z, length 2
    // The position is sent before the orientation, and the expected matrix holds both: setting the
    // rotation leaves the translation in place.
    EXPECT_TRUE(node.HandleMessage({1025, position, sizeof(position)}));
    EXPECT_TRUE(node.HandleMessage({1026, orientation, sizeof(orientation)}));
    EXPECT_FALSE(node.HandleMessage({1027, position, sizeof(position)}));
    const qzmatrix4d& m = node.GetBodyTransform();
    // The quaternion has to be made unit first. With z = 2 as sent, the first element would be 1 -
    // 2 * 4 = -7 instead of -1.
    const double expected[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_NEAR(m.m[k], expected[k], 1e-15) << k;
    }

    // Short payloads are taken by id but not read.
    EXPECT_TRUE(node.HandleMessage({1025, position, 23}));
    // One byte short of four doubles, as the 23 above is one short of three.
    EXPECT_TRUE(node.HandleMessage({1026, orientation, 31}));
    EXPECT_TRUE(qzmatrix4d::IsEqual(node.GetBodyTransform(), m, 0.0));

    // Equal ids: the position.
    graphics_body same;
    same.SetMessageIDs(1030, 1030);
    // The payload is long enough for either reading. Taken as a position it gives 0, 0, 0 from its
    // first three doubles; taken as an orientation it would have made element 0 equal to -1.
    EXPECT_TRUE(same.HandleMessage({1030, orientation, sizeof(orientation)}));
    EXPECT_EQ(same.GetBodyTransform().m[0], 1.0);
    EXPECT_EQ(same.GetBodyTransform().m[12], 0.0);
    EXPECT_EQ(same.GetBodyTransform().m[13], 0.0);
}

TEST(graphics_lighted, LuminanceFlagAndUnboundRows)
{
    struct Case
    {
        qzvector3d luminance;
        double flag;
    };

    for (const Case& c : {Case{{12, 0, 0}, 0.0}, Case{{10, 10, 10}, 1.0}})
    {
        graphics_lighted node;
        // The value is copied into the function, which therefore does not refer to the loop's row.
        node.GetInputLuminance().function = [v = c.luminance] { return v; };
        node.GetInputIllumination1().function = [] { return qzvector3d{1, 2, 3}; };
        node.UpdateTransform();
        EXPECT_EQ(node.GetLuminance().x, c.luminance.x);
        EXPECT_EQ(node.GetLuminanceFlag(), c.flag);
        const qzmatrix3d& m = node.GetIllumination();
        // Input 1 fills elements 1, 4 and 7, top to bottom, and the two unbound inputs leave zeros
        // in their places. The matrix is copied into vectors so that one comparison covers all
        // nine elements.
        EXPECT_EQ((std::vector<double>(m.m, m.m + 9)), (std::vector<double>{0, 1, 0, 0, 2, 0, 0, 3, 0}));
    }
    // Unbound luminance: the last one stays.
    graphics_lighted node;
    // Nothing was ever bound here, so what stays is the zero the node started with.
    node.UpdateTransform();
    EXPECT_EQ(node.GetLuminanceFlag(), 0.0);
    EXPECT_EQ(node.GetLuminance().z, 0.0);
}

TEST(graphics_lighted, DefinitionBindsLightInputs)
{
    // An input's text is either a plain number, such as 12, which becomes a fixed value, or a node
    // name and an output, such as lamp.Light, which links to the lamp.
    qzgraphics_testing::LoadedModel model("    <[graphics_lightedtest_lamp][][graphics_lightedtest_lamp]\n"
                                          "      <[string8][Name][lamp]>\n"
                                          "    >\n"
                                          "    <[graphics_lighted][][graphics_lighted]\n"
                                          "      <[string8][Name][hull]>\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing]>\n"
                                          "      <[qzgetinput<qzvector3d>][InputLuminance][12]>\n"
                                          "      <[qzgetinput<qzvector3d>][InputIllumination0][lamp.Light]>\n"
                                          "      <[qzmessagepumpid][PositionID][position]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 2u);
    // A checked cast, so that a wrong node order in the model fails here and not in the calls
    // after it.
    auto* node = dynamic_cast<graphics_lighted*>(&model.Node(1));
    ASSERT_NE(node, nullptr);
    // The message name in the text has become the id that the model itself gives for it.
    EXPECT_EQ(node->GetPositionID(), uint32_t(model.Get().GetMessageID("position")));
    node->UpdateTransform();
    EXPECT_EQ(node->GetLuminance().x, 12.0);
    EXPECT_EQ(node->GetLuminanceFlag(), 0.0);
    const qzmatrix3d& m = node->GetIllumination();
    // Input 0 fills elements 0, 3 and 6 with the lamp's three values.
    EXPECT_EQ(m.m[0], 0.25);
    EXPECT_EQ(m.m[3], 0.5);
    EXPECT_EQ(m.m[6], 0.75);
}

TEST_F(graphics_lighted_shaders, LoadedModelGetsShadersForEveryPatch)
{
    qzgraphics_testing::LoadedModel model("    <[graphics_lighted][][graphics_lighted]\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing tail canopy]>\n"
                                          "    >\n");
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 1u);
    qzgraphics& node = model.Node(0);
    // The first run fills the slots and sets the baseline; the second must leave the block count
    // unchanged.
    node.SetUp(model.Get().GetDirectory());
    const int64_t blocks = qzmemory_GetLiveBlocks();
    node.SetUp(model.Get().GetDirectory());
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks); // the first run's objects were deleted
    for (uint64_t g = 0; g < 3; ++g)
    {
        for (qzxglpatch& patch : static_cast<qzxglgeometry*>(model.Geometry(g))->patch_list)
        {
            for (int slot = 0; slot < qzxglpatch::kShaderSlots; ++slot)
            {
                // Asserted because the next line follows the pointer. None of the three geometries
                // may have an empty slot, so a patch that fell under the glass rule would fail
                // here.
                ASSERT_NE(patch.shaders[slot], nullptr) << g << " " << slot;
                EXPECT_EQ(patch.shader_ids[slot], patch.shaders[slot]->GetBoundProgramId());
            }
        }
    }
}
