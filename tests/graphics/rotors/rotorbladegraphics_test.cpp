/*
 * Feeds a rotorbladegraphics node by hand and checks what comes out. Speed and body pose go in as
 * messages, UpdateTransform turns them into a fade and a world matrix, and BeforeDraw followed by
 * a shader's draw callback carries the values into the uniform buffer. The draw test runs with a
 * cache renderer made current by its fixture; the other tests run without one.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/qzcamera_insideview.h"
#include "graphics/rotors/rotorbladegraphics.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// The message points at the by-value parameter, which lives until this call returns. Set
// m_RotationSpeedID first: without a matching id the node refuses the message and the expectation
// fails.
void SendSpeed(rotorbladegraphics& node, double speed)
{
    qzgraphics_message message;
    message.id = node.m_RotationSpeedID.id;
    message.payload = &speed;
    message.size = sizeof(speed);
    EXPECT_TRUE(node.HandleMessage(message));
}

// Reads one float at the uniform's byte offset plus 4 bytes per component, so index 0 with
// component 3 is the fourth float of the first uniform. Run the shader's draw callback before
// this, as it writes the values.
float BladeUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

class rotorbladegraphics_draw : public ::testing::Test
{
protected:
    // Must stay declared before m_Current, which takes its address. Members are destroyed in
    // reverse order, so the renderer outlives the object pointing to it.
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};
} // namespace

TEST(rotorbladegraphics, FadesOutAsTheRotorSpeedsUp)
{
    // The fades fit 50 / (50 + speed): 50 / 100 = 0.5 and 50 / 200 = 0.25. A negative or NaN speed
    // has to end like speed 0.
    const struct
    {
        double speed;
        double fade;
    } cases[] = {{0.0, 1.0}, {50.0, 0.5}, {150.0, 0.25}, {-20.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        rotorbladegraphics node;
        node.m_RotationSpeedID.id = 8;
        SendSpeed(node, c.speed);
        node.UpdateTransform();
        EXPECT_DOUBLE_EQ(node.m_BladeFade, c.fade);
        // Comparisons with NaN are false, so this catches a stored NaN as well as a negative
        // speed.
        EXPECT_GE(node.m_RotationSpeed, 0.0);
    }
}

TEST(rotorbladegraphics, SecondMatrixIsTheShiftUnderTheBody)
{
    rotorbladegraphics node;
    node.m_Shift = {0.0, -0.375, 0.01};
    node.SetMessageIDs(1, 2);
    // The local transform is taken from m_Shift during loading, so the shift has to be set before
    // this call.
    node.AfterLoading();
    qzmatrix4d shift;
    shift.m[13] = -0.375;
    shift.m[14] = 0.01;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(node.GetLocalTransform().m[i], shift.m[i]) << i;
    }
    // A body turned a quarter about z and moved: the blade's mesh sits at body · shift.
    const double position[3] = {1.0, 2.0, 3.0};
    // Quaternion with w first: half of 90° is 45°, whose cosine and sine are both √0.5.
    const double quarter[4] = {std::sqrt(0.5), 0.0, 0.0, std::sqrt(0.5)};
    qzgraphics_message message;
    message.id = 1;
    message.payload = position;
    message.size = sizeof(position);
    EXPECT_TRUE(node.HandleMessage(message));
    message.id = 2;
    message.payload = quarter;
    message.size = sizeof(quarter);
    EXPECT_TRUE(node.HandleMessage(message));
    node.UpdateTransform();
    const qzmatrix4d& m = node.GetTransform();
    EXPECT_NEAR(m.m[12], 1.0 + 0.375, 1e-12); // (0, −0.375) turned a quarter is (0.375, 0)
    EXPECT_NEAR(m.m[13], 2.0, 1e-12);
    EXPECT_NEAR(m.m[14], 3.01, 1e-12);
}

TEST(rotorbladegraphics, AlwaysVisibleAndScalesPivotShiftAndRadius)
{
    rotorbladegraphics node;
    node.GetShowInside().PushBack(qzstring("Cockpit"));
    qzcamera_insideview camera;
    camera.inside = true;
    camera.name_hash = 12345;
    // Visible although the camera is inside and carries an arbitrary hash while the list names
    // only "Cockpit"; a null geometry is accepted too.
    EXPECT_TRUE(node.IsGeometryVisible(nullptr, camera));

    node.m_Pivot = {0.0, 0.0, 0.25};
    node.m_Shift = {0.0, 0.375, 0.0};
    node.m_Radius = 0.6;
    node.ApplyScale(0.5, 1);
    // Exact comparison holds because halving a double changes only its exponent.
    EXPECT_EQ(node.m_Pivot.z, 0.125);
    EXPECT_EQ(node.m_Shift.y, 0.1875);
    EXPECT_EQ(node.m_Radius, 0.3);
}

TEST_F(rotorbladegraphics_draw, BladeShaderOnEveryPatchWithoutShadow)
{
    qzxglmaterial material;
    qzxglgeometry geometry;
    geometry.patch_list.EmplaceBack()->material = &material;
    geometry.patch_list.EmplaceBack()->material = &material;
    rotorbladegraphics node;
    node.GetGeometries().PushBack(&geometry);
    node.m_Pivot = {0.0, 0.0, 0.25};
    node.m_Radius = 0.6;
    // Set without a message; UpdateTransform makes the fade 50 / 100 = 0.5 of it, read back below
    // as uniform 3.
    node.m_RotationSpeed = 50.0;
    node.AfterLoading();
    node.SetUp(qzstring());
    node.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {0.0, 0.0, 0.0, 2.0};
    node.BeforeDraw(request);
    for (qzxglpatch& patch : geometry.patch_list)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            qzxglshader& shader = *patch.shaders[slot];
            EXPECT_EQ(std::string(shader.GetName().GetData(), shader.GetName().GetLength()), "blade");
            ASSERT_TRUE(shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback()));
            EXPECT_EQ(BladeUniform(shader, 0, 3), 2.0f);
            EXPECT_EQ(BladeUniform(shader, 1, 2), 0.25f);
            EXPECT_FLOAT_EQ(BladeUniform(shader, 2), 0.6f);
            EXPECT_FLOAT_EQ(BladeUniform(shader, 3), 0.5f);
        }
        EXPECT_NE(patch.shaders[2], nullptr);
        EXPECT_EQ(patch.transparent, 1);
    }

    qzmodel model;
    node.RegisterGeometryUsers(model);
    // One entry per geometry, not per patch: this geometry has two patches.
    ASSERT_EQ(model.GetDrawList().count, 1u);
    EXPECT_EQ(model.GetDrawList()[0].kind, qzmodel_drawentry::kNoShadow);
}
