/*
 * Exercises the scene object that draws a node's billboard mesh with a shader of its own. The
 * cases take such an object from construction through culling, where it puts one entry into draw
 * list 6, to its custom draw, and finally to creation and removal by a scene. Drawing cases make a
 * recording renderer current first and then inspect the calls it captured. Uniform values are read
 * back from the shader's buffer, so the shader's layout has to be computed before the draw.
 */
#include "core/numerics/qzmatrix4d.h"
#include "physics/visual/qzgraphics.h"
#include "renderer/qzcamera.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/qzrenderer_state.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object_ladsbillboard.h"
#include "scene/qzscene.h"
#include "support/qztest_camera.h"
#include "support/qztest_recordingrenderer.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

namespace
{
// A smoke node that may or may not have a billboard mesh.
class smokenode : public qzgraphics
{
public:
    // Null stands for a node with nothing to draw. Otherwise the mesh belongs to the node, so the
    // node must outlive the billboard that draws it.
    qzrenderer_mesh* GetBillboardMesh() override { return has_mesh ? &mesh : nullptr; }

    bool has_mesh = true;
    qzrenderer_mesh mesh;
};

// Elements 12 to 14 hold the translation. The rest relies on a default matrix being the identity.
qzmatrix4d LadsAt(double x, double y, double z)
{
    qzmatrix4d matrix;
    matrix.m[12] = x;
    matrix.m[13] = y;
    matrix.m[14] = z;
    return matrix;
}

// At the origin looking along +x, so an object's x coordinate is also its depth.
qzcamera LadsCamera()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
}

// Runs the shader's own interface description through the layout step by hand. Call it before
// DrawCustom, because LadsUniformAt finds the written values through the resulting offsets.
void LadsLayOut(qzxglshader& shader)
{
    qzxglshader_description description;
    shader.DescribeInterface(description);
    description.ComputeLayout();
    shader.SetDescription(description);
}

// Offsets count bytes and a component takes four, so component 2 lies 8 bytes past the start of
// its uniform. The copy through memcpy avoids reading a float through a byte pointer.
float LadsUniformAt(qzxglshader& shader, uint32_t uniform, uint32_t component)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[uniform] + 4 * component, 4);
    return value;
}
} // namespace

TEST(qzscene_object_ladsbillboard, ConstructionMarksItSelfDrawnWithoutParts)
{
    smokenode node;
    qztexture_ref texture;
    qzscene_object_ladsbillboard bb(qzstring_u8("smoke_billboard"), &node, &texture, {1.0, 2.0, 3.0});
    EXPECT_EQ(bb.kind_flags, 32u | qzscene_object::kSelfDrawnBlended);
    EXPECT_EQ(bb.parts.GetCount(), 0u);
    EXPECT_EQ(bb.casts_shadow, 0);
    EXPECT_TRUE(bb.HasCustomDraw());
    EXPECT_TRUE(bb.IsOwnedByScene(6));
    // A new billboard stays invisible until its intensity is raised, since Cull rejects 0.0.
    EXPECT_EQ(bb.intensity, 0.0);
}

TEST(qzscene_object_ladsbillboard, IntensityBelowTheThresholdAddsNoEntry)
{
    smokenode node;
    qztexture_ref texture;
    qzcamera camera = LadsCamera();

    // The middle rows bracket the threshold: 0.004 is still rejected, while 0.005 is already
    // accepted.
    const struct
    {
        double intensity;
        uint64_t entries;
    } cases[] = {{0.0, 0}, {0.004, 0}, {0.005, 1}, {1.0, 1}};

    for (const auto& c : cases)
    {
        qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, &texture, {1.0, 1.0, 0.0});
        bb.id = 3;
        bb.transform = LadsAt(20.0, 0.0, 0.0);
        bb.SetTransform(LadsAt(20.0, 0.0, 0.0));
        bb.intensity = c.intensity;
        qzscene_drawlists lists;
        lists.Init();
        EXPECT_EQ(bb.Cull(camera, camera, false, false, 0.0, &lists, 6), c.entries == 1) << c.intensity;
        // Stops the test on a mismatch, so that entries[0] is not read from an empty list below.
        ASSERT_EQ(lists.kinds[6].blended.entries.count, c.entries) << c.intensity;
        EXPECT_EQ(lists.kinds[6].opaque.entries.count, 0u);
        if (c.entries == 1)
        {
            EXPECT_NEAR(lists.kinds[6].blended.entries[0].depth, 20.0, 1e-9);
            // The billboard has no parts, so its entry stands for the whole object and carries no
            // patch.
            EXPECT_EQ(lists.kinds[6].blended.entries[0].patch, nullptr);
            EXPECT_TRUE(lists.IsDrawn(3));
        }
    }
}

TEST(qzscene_object_ladsbillboard, DisabledOrOutsideTheFrustumIsCulled)
{
    smokenode node;
    qztexture_ref texture;
    qzcamera camera = LadsCamera();
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, &texture, {1.0, 1.0, 0.0});
    bb.intensity = 1.0;
    bb.SetTransform(LadsAt(-50.0, 0.0, 0.0)); // behind the camera
    EXPECT_FALSE(bb.Cull(camera, camera, false, false, 0.0, nullptr, 6));
    EXPECT_TRUE(bb.Cull(camera, camera, true, false, 0.0, nullptr, 6)); // the caller vouches for it
    // Disabling wins over the inside flag: the same call returned true one line earlier.
    bb.enabled = 0;
    EXPECT_FALSE(bb.Cull(camera, camera, true, false, 0.0, nullptr, 6));
}

TEST(qzscene_object_ladsbillboard, PrepareDrawRefusesPassesTwoToFour)
{
    smokenode node;
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, nullptr, {});
    const qzcamera camera = LadsCamera();
    // Indexed by pass: 0 and 1 are accepted, 2 to 4 are refused. The null arguments show that the
    // answer needs neither of the first two parameters here.
    const bool expected[] = {true, true, false, false, false};
    for (int32_t pass = 0; pass < 5; ++pass)
    {
        EXPECT_EQ(bb.PrepareDraw(nullptr, nullptr, camera, pass), expected[pass]) << pass;
    }
}

TEST(qzscene_object_ladsbillboard, WorldBoxStartsAtThePositionAndExtendsBySize)
{
    smokenode node;
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, nullptr, {});
    bb.size = {2.0, 3.0, 4.0};
    bb.SetTransform(LadsAt(10.0, -5.0, 1.0));
    qzvector3d boxMin;
    qzvector3d boxMax;
    bb.GetWorldBox(boxMin, boxMax);
    // The position is the box's minimum corner, not its middle: x runs from 10 to 10 + 2 = 12, y
    // from -5 to -5 + 3 = -2, z from 1 to 1 + 4 = 5.
    EXPECT_EQ(boxMin.x, 10.0);
    EXPECT_EQ(boxMin.y, -5.0);
    EXPECT_EQ(boxMin.z, 1.0);
    EXPECT_EQ(boxMax.x, 12.0);
    EXPECT_EQ(boxMax.y, -2.0);
    EXPECT_EQ(boxMax.z, 5.0);
    qzvector3d centre;
    double radius = 0.0;
    bb.GetWorldSphere(centre, radius);
    // The sphere is centred on the position, not on the box, whose middle would be at x = 11. Its
    // radius of 4 equals the largest of the three sizes.
    EXPECT_EQ(centre.x, 10.0);
    EXPECT_EQ(radius, 4.0);
}

TEST(qzscene_object_ladsbillboard, DrawWritesTheUniformsAndDrawsTheNodesMesh)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    smokenode node;
    qztexture_ref texture;
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, &texture, {});
    LadsLayOut(bb.shader);
    bb.size = {4.0, 2.0, 0.0};
    bb.angle = 90.0;
    bb.color = {0.25, 0.5, 0.75};
    bb.intensity = 0.25;
    bb.mix_color = {0.1, 0.2, 0.3, 0.4};
    qzrenderer_state ctx(qzstring_u8("global"));
    const qzcamera camera = LadsCamera();
    bb.DrawCustom(&ctx, camera, LadsAt(7.0, 8.0, 9.0), nullptr, 0, qzrenderer_pipelinestate{}, qzxgltexture_set{});
    // The position comes from the matrix passed to DrawCustom; the object's own transform was not
    // set here.
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 0, 0), 7.0f);
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 0, 2), 9.0f);
    // The shader receives half sizes, so 4 by 2 becomes 2 by 1, and the angle in radians, so 90
    // degrees becomes pi / 2.
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 1, 0), 2.0f);
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 1, 2), float(std::numbers::pi / 2.0));
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 2, 3), 0.4f);
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 3, 0), 0.25f);
    EXPECT_FLOAT_EQ(LadsUniformAt(bb.shader, 3, 3), 0.75f);
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_EQ(renderer.draws[0].shader_name, "lads_billboard");
    // The node's texture as the diffuse texture, the only one.
    ASSERT_EQ(renderer.draws[0].textures.size(), 1u);
    EXPECT_EQ(renderer.draws[0].textures[0].first, 12u);
}

// The shader adds billboard_position to the model-view's image of the origin: the model-view must be the view
// alone, so that a billboard at p is drawn at p and not at 2p.
TEST(qzscene_object_ladsbillboard, DrawUsesTheViewAloneAsModelview)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    smokenode node;
    qztexture_ref texture;
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, &texture, {1.0, 1.0, 0.0});
    LadsLayOut(bb.shader);
    qzrenderer_state ctx(qzstring_u8("global"));
    // Placed away from the origin, so that the view matrix has a translation of its own to
    // compare.
    const qzcamera camera = qztest_camera::Perspective(qzvector3d{3.0, -2.0, 1.0}, qzvector3d{1.0, 0.0, 0.0});
    bb.DrawCustom(&ctx, camera, LadsAt(7.0, 8.0, 9.0), nullptr, 0, qzrenderer_pipelinestate{}, qzxgltexture_set{});
    // An identity object transform leaves the view alone. Had DrawCustom mixed in the translation
    // (7, 8, 9), the last column of the model-view would differ from this one.
    const qzmatrix4d view = qzscene::ComputeModelview(camera, qzmatrix4d());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(ctx.modelview.m[i], view.m[i], 1e-12) << i;
    }
}

TEST(qzscene_object_ladsbillboard, NodeWithoutBillboardMeshDrawsNothing)
{
    qztest_recordingrenderer renderer;
    qztest_currentrenderer current(&renderer);
    smokenode node;
    node.has_mesh = false;
    qzscene_object_ladsbillboard bb(qzstring_u8("b"), &node, nullptr, {1.0, 1.0, 0.0});
    qzrenderer_state ctx(qzstring_u8("global"));
    // Pass 0 is one that PrepareDraw accepts, so it is not the pass that keeps the draw from
    // happening.
    bb.DrawCustom(&ctx, LadsCamera(), qzmatrix4d(), nullptr, 0, qzrenderer_pipelinestate{}, qzxgltexture_set{});
    EXPECT_TRUE(renderer.draws.empty());
}

TEST(qzscene_object_ladsbillboard, AddBillboardNamesTheObjectAfterTheNodeInListSix)
{
    qzscene scene(nullptr);
    smokenode node;
    node.SetName(qzstring("smoke"));
    qztexture_ref texture;
    // A missing node or a missing texture yields -1 instead of an object. Valid ids start at 0, as
    // the check below requires.
    EXPECT_EQ(scene.AddBillboard(nullptr, &texture, {}), -1);
    EXPECT_EQ(scene.AddBillboard(&node, nullptr, {}), -1);
    const int32_t id = scene.AddBillboard(&node, &texture, {});
    ASSERT_GE(id, 0);
    auto* object = dynamic_cast<qzscene_object_ladsbillboard*>(scene.FindObject(id));
    ASSERT_NE(object, nullptr);
    // The name is the node's name with "_billboard" appended.
    EXPECT_EQ(object->name, qzstring_u8("smoke_billboard"));
    EXPECT_EQ(object->node, &node);
    EXPECT_EQ(object->texture, &texture);
    EXPECT_EQ(object->size.x, 0.0);
    scene.RemoveObject(id); // the scene deletes it
    EXPECT_EQ(scene.FindObject(id), nullptr);
}
