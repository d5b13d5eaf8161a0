/*
 * Checks how a node's shaders are put into the slots of a patch, what record their callbacks
 * carry, and which bytes those callbacks write into the uniform buffer. Slots 0 and 1 take the
 * colour shaders and slot 2 the depth shader, and a key kept beside each slot must follow its
 * shader. A fixture supplies a renderer and a maker of shaders that count their destruction, so
 * ownership can be seen from outside. The last tests create body nodes through the type registry
 * and check their defaults, and what happens when a type cannot be created.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qztype.h"
#include "core/types/qztyped_pointer.h"
#include "graphics/bodies/graphics_lighted.h"
#include "graphics/bodies/hingedbodygraphics.h"
#include "graphics/bodies/movinggraphics.h"
#include "graphics/qzgraphics_callbacks.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "physics/model/qzmodel.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard.h"
#include "xgl/shaders/object/qzxglshader_depth_onlynotex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Global because a shader's destructor has no way to reach the fixture. A test that reads it sets
// it to 0 first.
int g_Destroyed = 0;

// A standard surface that counts its destruction.
class countedshader : public qzxglshader_lads_standard
{
public:
    explicit countedshader(drawcallback callback)
        : qzxglshader_lads_standard(std::move(callback))
    {
    }

    ~countedshader() override { ++g_Destroyed; }
};

class qzgraphics_shaderslots : public ::testing::Test
{
protected:
    // Colour shaders whose callback keeps its own copy of the record and writes its interior value to seen.
    qzfunction<qzxglshader*()> Maker(const qzgraphicsdrawdata& data)
    {
        // The record is copied twice over: once into the maker, and again into the callback of
        // each shader made. A shader can therefore outlive the record its maker was given.
        return [this, data]() -> qzxglshader*
        {
            return new countedshader(
                [this, data](qzxglshader&)
                {
                    // Stores the address of the callback's own copy, so two shaders that shared
                    // one record would give the same address. The pointer is good only as long as
                    // the callback is.
                    copies.push_back(&data);
                    return true;
                });
        };
    }

    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    // Holds a pointer to m_Renderer, so it is declared after it; being destroyed in reverse order,
    // it goes first.
    qztest_currentrenderer m_Current{&m_Renderer};
    std::vector<const qzgraphicsdrawdata*> copies;
};
} // namespace

TEST_F(qzgraphics_shaderslots, SecondSetUpReplacesAndDestroysTheColourShaders)
{
    qzxglpatch patch;
    qzxglmaterial material;
    patch.material = &material;
    qzxglshader* generalDepth = new qzxglshader_depth_onlynotex();
    // The depth shader is in place before the node's shaders, standing for the general one that a
    // node may keep. Its key is saved to show later that the slot was not touched.
    patch.SetShader(2, generalDepth);
    const uint32_t depthKey = patch.shader_ids[2];
    const qzgraphicsdrawdata data = qzgraphicsdrawdata::FromPatch(nullptr, patch, 0.0);

    g_Destroyed = 0;
    // The maker is called once per colour slot, which gives two separate shaders. The null depth
    // shader means slot 2 is left alone, and the last argument is the patch's transparent flag.
    qzgraphics_AssignNodeShaders(patch, Maker(data), nullptr, 1);
    qzxglshader* first0 = patch.shaders[0];
    qzxglshader* first1 = patch.shaders[1];
    ASSERT_NE(first0, nullptr);
    ASSERT_NE(first1, nullptr);
    EXPECT_NE(first0, first1);
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(patch.transparent, 1);
    EXPECT_EQ(patch.shader_ids[0], first0->GetBoundProgramId());
    EXPECT_NE(patch.shader_ids[0], 0u);

    qzgraphics_AssignNodeShaders(patch, Maker(data), nullptr, 0);
    // Both shaders of the first call are gone now, so first0 and first1 must not be used any more
    // and the checks below go through the patch.
    EXPECT_EQ(g_Destroyed, 2);
    EXPECT_EQ(patch.shader_ids[1], patch.shaders[1]->GetBoundProgramId());
    EXPECT_EQ(patch.transparent, 0);
    // The depth slot the node leaves alone keeps the general shader and its key.
    EXPECT_EQ(patch.shaders[2], generalDepth);
    EXPECT_EQ(patch.shader_ids[2], depthKey);

    // Each colour shader's callback holds its own copy of the record.
    ASSERT_TRUE(
        patch.shaders[0]->CallDrawCallback(static_cast<qzxglshader_withcallback*>(patch.shaders[0])->GetCallback()));
    ASSERT_TRUE(
        patch.shaders[1]->CallDrawCallback(static_cast<qzxglshader_withcallback*>(patch.shaders[1])->GetCallback()));
    ASSERT_EQ(copies.size(), 2u);
    // Both shaders are still alive, so different addresses prove two separate records.
    EXPECT_NE(copies[0], copies[1]);
}

TEST_F(qzgraphics_shaderslots, DepthShaderFillsTheDepthSlotLast)
{
    qzxglpatch patch;
    qzgraphics_AssignNodeShaders(patch, Maker(qzgraphicsdrawdata()), new qzxglshader_depth_onlynotex(), 0);
    EXPECT_NE(dynamic_cast<qzxglshader_depth_onlynotex*>(patch.shaders[2]), nullptr);
    EXPECT_NE(patch.shader_ids[2], 0u);
    // Here null empties the slot and sets its key to 0, unlike a null depth shader given to
    // qzgraphics_AssignNodeShaders, which leaves the slot as it was.
    qzgraphics_AssignShader(patch, 2, nullptr, 0);
    EXPECT_EQ(patch.shaders[2], nullptr);
    EXPECT_EQ(patch.shader_ids[2], 0u);
}

TEST(qzgraphicsdrawdata, PatchWithoutMaterialKeepsScalingOne)
{
    qzxglpatch patch;
    const qzgraphicsdrawdata bare = qzgraphicsdrawdata::FromPatch(nullptr, patch, 1.0);
    // The scaling multiplies texture coordinates, so a patch without a material needs 1 and not 0.
    EXPECT_EQ(bare.texcoord_scaling.x, 1.0);
    EXPECT_EQ(bare.texcoord_scaling.w, 1.0);
    EXPECT_EQ(bare.interior, 1.0);

    qzxglmaterial material;
    material.diffuse_uv_scale = 3.0;
    material.luminance_uv_scale = 0.25;
    patch.material = &material;
    const qzgraphicsdrawdata scaled = qzgraphicsdrawdata::FromPatch(nullptr, patch, 0.0);
    // The diffuse scale goes to x and the luminance scale to w.
    EXPECT_EQ(scaled.texcoord_scaling.x, 3.0);
    EXPECT_EQ(scaled.texcoord_scaling.w, 0.25);

    qzgraphicsdrawdata target;
    // The second argument says whether the record is being destroyed. The target starts with a
    // scaling of 1, so the 3 of the source shows whether a copy took place.
    target.Copy(scaled, true);
    EXPECT_EQ(target.texcoord_scaling.x, 1.0); // destroying copies nothing
    target.Copy(scaled, false);
    EXPECT_EQ(target.texcoord_scaling.x, 3.0);
}

namespace
{
float FloatAt(qzxglshader& shader, int32_t offset)
{
    float value = 0.0f;
    // The offset is in bytes. Copying the bytes avoids reading a float through a pointer of
    // another type. The buffer must have at least four bytes from the offset on.
    std::memcpy(&value, shader.GetUniformBuffer() + offset, sizeof value);
    return value;
}

// A node type that cannot be made: its registry create answers null.
class qzgraphicstest_nullnode : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(qzgraphicstest_nullnode, qzgraphics, "qzgraphicstest_nullnode");

    // The constructor needs an argument, so the type has no default constructor for the registry
    // to create it with.
    explicit qzgraphicstest_nullnode(int) {}
};

void qzgraphicstest_nullnode::DeclareMembers(qztype&)
{
}

QZ_REGISTER_TYPE(qzgraphicstest_nullnode);
} // namespace

TEST_F(qzgraphics_shaderslots, StandardCallbacksWriteAtTheDeclaredOffsets)
{
    graphics_lighted lit;
    lit.GetInputIllumination0().function = [] { return qzvector3d{2, 3, 4}; };
    lit.GetInputLuminance().function = [] { return qzvector3d{0.5, 0.25, 0.125}; };
    // The two functions above are only sources; their values take effect when the inputs are read,
    // so this must come before the uniforms are written.
    lit.ReadLightInputs();
    qzgraphicsdrawdata data;
    data.texcoord_scaling = {2.0, 3.0, 4.0, 5.0};
    data.interior = 1.0;

    const struct
    {
        // Both writers run through the same checks. Without a node the expected illumination is a
        // default matrix and the luminance 0.
        const char* name;
        qzgraphics* node;
        bool (*write)(const qzgraphicsdrawdata&, qzxglshader&);
    } cases[] = {{"unlit", nullptr, qzgraphics_WriteStandardUniforms},
                 {"lit", &lit, graphics_lighted::WriteStandardUniforms}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglshader_lads_standard shader(nullptr);
        ASSERT_TRUE(shader.Load());
        data.node = c.node;
        ASSERT_TRUE(c.write(data, shader));
        const auto& offsets = shader.GetUniformOffsets();
        // Five offsets are read below: texture scaling, centre and scaling, illumination matrix,
        // luminance and interior.
        ASSERT_GE(offsets.count, 5u);
        for (int i = 0; i < 4; ++i)
        {
            // The scaling was set to 2, 3, 4, 5, so value i is 2 + i, four bytes after the one
            // before.
            EXPECT_FLOAT_EQ(FloatAt(shader, offsets[0] + 4 * i), float(2 + i));
        }
        EXPECT_FLOAT_EQ(FloatAt(shader, offsets[1] + 12), 1.0f); // centre-and-scaling's scaling
        // The 3 × 3 matrix: three columns, each padded to 16 bytes.
        const qzmatrix3d expected = c.node != nullptr ? lit.GetIllumination() : qzmatrix3d{};
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
            {
                // Row 1 of column 2, for example, is at 16 * 2 + 4 = 36 bytes from the start of
                // the matrix. With columns packed to 12 bytes the second and third would be read
                // from the wrong place.
                EXPECT_FLOAT_EQ(FloatAt(shader, offsets[2] + 16 * column + 4 * row), float(expected.Get(row, column)))
                    << row << "," << column;
            }
        }
        EXPECT_FLOAT_EQ(FloatAt(shader, offsets[3]), c.node != nullptr ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(FloatAt(shader, offsets[4]), 1.0f);
    }
}

TEST(qzgraphics_factories, BodyNodeDefaults)
{
    qzgraphics* made[2] = {};
    const char* names[2] = {"hingedbodygraphics", "movinggraphics"};
    for (int i = 0; i < 2; ++i)
    {
        // The caller owns a node made by name, which is why the test destroys both at the end.
        const qztyped_pointer created = qztype::Get<qzgraphics>().CreateByName(names[i], std::strlen(names[i]));
        ASSERT_NE(created.object, nullptr) << names[i];
        made[i] = static_cast<qzgraphics*>(created.object);
        EXPECT_TRUE(qzmatrix4d::IsEqual(made[i]->GetTransform(), qzmatrix4d(), 0.0));
        EXPECT_TRUE(qzmatrix4d::IsEqual(static_cast<graphics_body*>(made[i])->GetBodyTransform(), qzmatrix4d(), 0.0));
    }
    // The casts rely on the order of names above: index 0 is the hinged body, index 1 the moving
    // one.
    const auto* hinge = static_cast<hingedbodygraphics*>(made[0]);
    EXPECT_EQ(hinge->m_Axis.z, 1.0);
    EXPECT_EQ(hinge->m_Axis.x, 0.0);
    EXPECT_EQ(hinge->m_AngleMax, 1.0);
    const auto* moving = static_cast<movinggraphics*>(made[1]);
    EXPECT_EQ(moving->m_Pos0, 0.0);
    EXPECT_EQ(moving->m_Pos1, 1.0);
    EXPECT_EQ(moving->m_Axis.z, 1.0);
    for (qzgraphics* node : made)
    {
        qzmemory_Destroy(node);
    }
}

TEST(qzgraphics_factories, NodeWhoseFactoryAnswersNullIsLeftOut)
{
    qztest_logcapture log;
    qzgraphics_testing::LoadedModel model("    <[qzgraphicstest_nullnode][][qzgraphicstest_nullnode]\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][wing]>\n"
                                          "    >\n"
                                          "    <[qzgraphics][][qzgraphics]\n"
                                          "      <[pointer_list_qzxglgeometry][GeometryList][tail]>\n"
                                          "    >\n");
    EXPECT_NE(log.GetText().find("WARNING: cannot create qzgraphicstest_nullnode"), std::string::npos) << log.GetText();
    // The node that could not be made leaves no empty place in the list, and loading goes on with
    // the next one.
    ASSERT_EQ(model.Get().GetVisualNodes().count, 1u);
}
