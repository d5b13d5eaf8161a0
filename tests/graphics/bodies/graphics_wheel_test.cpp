/*
 * Exercises a wheel node from its registered properties to the uniforms its shaders receive.
 * Messages with matching IDs set the pose, rolling angle and ground vector; UpdateTransform then
 * combines pose, shift and a turn about the pivot into the node's transform, while
 * GetGroundDirection gives the ground as seen from the turned mesh. Expected positions come from a
 * separate Rodrigues rotation, so the node's matrices are not checked against themselves.
 * AfterLoading has to run before the transform is used, because it normalises the axis. The draw
 * test also needs a current renderer and calls SetUp, UpdateTransform and BeforeDraw before
 * running the shader callbacks.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/types/qzmemberbase.h"
#include "graphics/bodies/graphics_wheel.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double kWheelPi = std::numbers::pi;

void SendWheel(qzgraphics& node, uint32_t id, const std::vector<double>& values, bool taken = true)
{
    qzgraphics_message message;
    message.id = id;
    // The message only points into values, so the payload is valid just for the duration of the
    // call. The size is in bytes: three doubles give 24.
    message.payload = values.data();
    message.size = uint32_t(values.size() * sizeof(double));
    EXPECT_EQ(node.HandleMessage(message), taken) << id;
}

qzvector3d WheelApply(const qzmatrix4d& m, const qzvector3d& p)
{
    // The matrix is column-major with the translation in elements 12 to 14, and p is treated as a
    // point, so the translation is added.
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// Rodrigues' formula: v turned by angle about the unit axis k through the origin.
qzvector3d WheelRodrigues(const qzvector3d& v, const qzvector3d& k, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const qzvector3d kv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    // This is the part of v along the axis, which the turn must preserve. For v = (1, 0, 0), k =
    // (0, 0, 1) and angle −π/2, kd is 0, c is 0, s is −1 and kv is (0, 1, 0), so the result is (0,
    // −1, 0). The axis must have unit length or the result is scaled.
    const double kd = (k.x * v.x + k.y * v.y + k.z * v.z) * (1.0 - c);
    return {v.x * c + kv.x * s + k.x * kd, v.y * c + kv.y * s + k.y * kd, v.z * c + kv.z * s + k.z * kd};
}

void ExpectWheelNear(const qzvector3d& actual, const qzvector3d& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float WheelUniform(qzxglshader& shader, uint32_t index, uint32_t component = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + 4 * component, sizeof(value));
    return value;
}

// Builds one text from the registered members in their order, as name:type with the flags in hex
// appended when they are not zero, and a space after each member. Comparing one string checks
// names, types, flags and order together; the expected text therefore ends in a space.
std::string WheelProperties(const qztype& type)
{
    std::string out;
    for (const qzmemberbase* member : type.GetMembers())
    {
        const qzstring_u8 typeName = member->GetTypeName();
        out += std::string(member->GetName().text, member->GetName().length) + ":" +
               std::string(typeName.GetData(), typeName.GetLength());
        if (member->GetFlags() != 0)
        {
            char flags[16];
            std::snprintf(flags, sizeof(flags), ":%x", unsigned(member->GetFlags()));
            out += flags;
        }
        out += " ";
    }
    return out;
}
} // namespace

TEST(graphics_wheel, PropertiesInOrderWithDefaults)
{
    EXPECT_EQ(WheelProperties(qztype::Get<graphics_wheel>()),
              "PositionID:qzmessagepumpid:2000000 OrientationID:qzmessagepumpid:2000000 "
              "AngleID:qzmessagepumpid:2000000 GroundID:qzmessagepumpid:2000000 Axis:vector3_float64 "
              "Pivot:vector3_float64 Shift:vector3_float64 Radius:float64 RimRadius:float64 ");
    const qztype& type = qztype::Get<graphics_wheel>();
    ASSERT_EQ(type.GetBases().GetCount(), 1u);
    EXPECT_EQ(type.GetBases()[0], &qzgraphics::GetType());

    const char* name = "graphics_wheel";
    const qztyped_pointer created = qzgraphics::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(created.object, nullptr);
    // The unique_ptr takes over the object created by name, so it is freed even when a later check
    // fails.
    std::unique_ptr<graphics_wheel> wheel(static_cast<graphics_wheel*>(created.object));
    EXPECT_EQ(wheel->m_Axis.z, 1.0);
    EXPECT_EQ(wheel->m_Radius, 1.0);
    EXPECT_EQ(wheel->m_RimRadius, 0.5);
    EXPECT_EQ(wheel->GetGround().z, 1.0);
}

TEST(graphics_wheel, BeforeAnyMessageDrawnAtIdentityShiftedAndUnturned)
{
    graphics_wheel wheel;
    wheel.m_Shift = {0.5, -1.0, 2.0};
    // The pivot is set to a non-zero value to show that it has no effect while the angle is zero:
    // moving to the pivot and back cancels out. Only the shift remains, taking (1, 2, 3) to (1.5,
    // 1, 5).
    wheel.m_Pivot = {0.3, 0.1, 0.0};
    wheel.AfterLoading();
    wheel.UpdateTransform();
    const qzvector3d p{1.0, 2.0, 3.0};
    ExpectWheelNear(WheelApply(wheel.GetTransform(), p), {1.5, 1.0, 5.0}, 1e-12);
    ExpectWheelNear(WheelApply(wheel.GetTransform(), {0.0, 0.0, 0.0}), {0.5, -1.0, 2.0}, 1e-12);
}

TEST(graphics_wheel, MessagesGoToTheFirstMatchingProperty)
{
    const double q = std::sqrt(0.5);

    // Where several properties share the sent ID, the order position, orientation, angle, ground
    // decides and the rest are not touched. Moving one more ID away from 7 in each row hands the
    // message to the next property. The last two rows match nothing, so the message must be
    // refused.
    const struct
    {
        uint32_t position, orientation, angle, ground, sent;
        std::vector<double> payload;
        const char* expected; // which state changed
    } cases[] = {
        {7, 7, 7, 7, 7, {1.0, 2.0, 3.0, 4.0}, "position"}, {1, 7, 7, 7, 7, {q, 0.0, 0.0, q}, "orientation"},
        {1, 2, 7, 7, 7, {0.75, 0.0, 0.0, 0.0}, "angle"},   {1, 2, 3, 7, 7, {0.0, 3.0, 0.0, 9.0}, "ground"},
        {1, 2, 3, 4, 7, {1.0, 2.0, 3.0, 4.0}, "none"},     {1, 2, 3, 4, 0, {1.0, 2.0, 3.0, 4.0}, "none"},
    };

    for (const auto& c : cases)
    {
        graphics_wheel wheel;
        wheel.m_PositionID.id = c.position;
        wheel.m_OrientationID.id = c.orientation;
        wheel.m_AngleID.id = c.angle;
        wheel.m_GroundID.id = c.ground;
        SendWheel(wheel, c.sent, c.payload, std::string(c.expected) != "none");
        const std::string e = c.expected;
        EXPECT_EQ(wheel.GetPose().m[12], e == "position" ? 1.0 : 0.0) << e;
        // The orientation payload is w first: (√0.5, 0, 0, √0.5) is a quarter turn about z, which
        // brings element 0 of the pose from 1 to 0.
        EXPECT_NEAR(wheel.GetPose().m[0], e == "orientation" ? 0.0 : 1.0, 1e-12) << e;
        EXPECT_EQ(wheel.GetAngle(), e == "angle" ? 0.75 : 0.0) << e;
        EXPECT_EQ(wheel.GetGround().y, e == "ground" ? 3.0 : 0.0) << e;
        EXPECT_EQ(wheel.GetGround().w, e == "ground" ? 9.0 : 0.0) << e;
    }
}

TEST(graphics_wheel, ShortPayloadIsTakenButNotRead)
{
    graphics_wheel wheel;
    wheel.m_PositionID.id = 1;
    wheel.m_OrientationID.id = 2;
    wheel.m_AngleID.id = 3;
    wheel.m_GroundID.id = 4;
    for (uint32_t id : {1u, 2u, 3u, 4u})
    {
        qzgraphics_message message;
        message.id = id;
        const double one = 5.0;
        // One double is too short for a position, a quaternion or a ground vector. The angle needs
        // only one, so it gets a null payload of size 0 instead. The message still counts as
        // handled because its ID matches, but the state must keep its defaults.
        message.payload = id == 3 ? nullptr : &one;
        message.size = id == 3 ? 0 : sizeof(one);
        EXPECT_TRUE(wheel.HandleMessage(message)) << id;
    }
    const qzmatrix4d identity;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(wheel.GetPose().m[i], identity.m[i]);
    }
    EXPECT_EQ(wheel.GetAngle(), 0.0);
    EXPECT_EQ(wheel.GetGround().z, 1.0);
}

TEST(graphics_wheel, PoseMessagesNormaliseTheQuaternionUnlessZero)
{
    const struct
    {
        // The first quaternion has length √8 and normalises to about (0.707, 0, 0, 0.707). The
        // second has no direction to normalise, and the third mixes signs so that swapped
        // components would show.
        std::vector<double> wxyz;
    } cases[] = {{{2.0, 0.0, 0.0, 2.0}}, {{0.0, 0.0, 0.0, 0.0}}, {{0.3, -0.4, 1.2, 0.5}}};

    for (const auto& c : cases)
    {
        graphics_wheel wheel;
        wheel.m_PositionID.id = 1;
        wheel.m_OrientationID.id = 2;
        SendWheel(wheel, 1, {4.0, 5.0, 6.0});
        SendWheel(wheel, 2, c.wxyz);
        qzquaterniond q;
        q.w = c.wxyz[0];
        q.x = c.wxyz[1];
        q.y = c.wxyz[2];
        q.z = c.wxyz[3];
        const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        // Dividing by a zero norm would fill the reference with NaN, so the zero quaternion goes
        // into FromQuaternion unchanged.
        if (norm > 0.0)
        {
            q.w /= norm;
            q.x /= norm;
            q.y /= norm;
            q.z /= norm;
        }
        const qzmatrix3d r = qzmatrix3d::FromQuaternion(q);
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
            {
                // Both matrices are column-major but have different strides: 4 elements per column
                // in the pose, 3 in the rotation. The translation must survive an orientation
                // message that arrives after the position.
                EXPECT_NEAR(wheel.GetPose().m[column * 4 + row], r.m[column * 3 + row], 1e-12);
            }
        }
        EXPECT_EQ(wheel.GetPose().m[12], 4.0);
        EXPECT_EQ(wheel.GetPose().m[14], 6.0);
    }
}

TEST(graphics_wheel, RollingTurnsTheMeshBackwardsAboutTheNormalisedAxisThroughPivot)
{
    // The axes are given unnormalised next to their unit form: (1, 2, 2) has length 3 and becomes
    // (1/3, 2/3, 2/3). Angles of either sign are covered.
    const struct
    {
        qzvector3d axis, unit;
        double angle;
    } cases[] = {
        {{0.0, 0.0, 2.0}, {0.0, 0.0, 1.0}, kWheelPi / 2.0},
        {{0.0, -3.0, 0.0}, {0.0, -1.0, 0.0}, 0.4},
        {{1.0, 2.0, 2.0}, {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0}, -2.5},
    };

    for (const auto& c : cases)
    {
        graphics_wheel wheel;
        wheel.m_Axis = c.axis;
        wheel.m_Pivot = {0.2, -0.1, 0.05};
        wheel.m_Shift = {0.0, 1.0, 0.0};
        wheel.m_PositionID.id = 1;
        wheel.m_AngleID.id = 3;
        wheel.AfterLoading();
        ExpectWheelNear(wheel.m_Axis, c.unit, 1e-15);
        SendWheel(wheel, 1, {10.0, 0.0, -2.0});
        SendWheel(wheel, 3, {c.angle});
        wheel.UpdateTransform();
        // The pivot itself is among the points. It does not move under the turn, so it lands at
        // pivot + shift + position = (10.2, 0.9, −1.95) whatever the angle.
        for (const qzvector3d& p : {qzvector3d{1.0, 0.0, 0.0}, qzvector3d{0.3, 0.7, -0.2}, wheel.m_Pivot})
        {
            const qzvector3d rel{p.x - 0.2, p.y + 0.1, p.z - 0.05};
            // The reference turns by the negative angle, relative to the pivot. Pivot, shift and
            // position are added afterwards, unturned, which fixes the order in which the node
            // must combine them.
            const qzvector3d turned = WheelRodrigues(rel, c.unit, -c.angle);
            const qzvector3d expected{turned.x + 0.2 + 10.0, turned.y - 0.1 + 1.0, turned.z + 0.05 - 2.0};
            ExpectWheelNear(WheelApply(wheel.GetTransform(), p), expected, 1e-12);
        }
    }
    // π/2 about z: the mesh's +x goes to −y (relative to the pivot).
    graphics_wheel wheel;
    wheel.m_Axis = {0.0, 0.0, 2.0};
    wheel.AfterLoading();
    wheel.m_AngleID.id = 3;
    SendWheel(wheel, 3, {kWheelPi / 2.0});
    wheel.UpdateTransform();
    ExpectWheelNear(WheelApply(wheel.GetTransform(), {1.0, 0.0, 0.0}), {0.0, -1.0, 0.0}, 1e-12);
}

TEST(graphics_wheel, ScaleDoublesPivotAndShiftButNotTheRadii)
{
    graphics_wheel wheel;
    wheel.m_Pivot = {0.1, 0.2, 0.3};
    wheel.m_Shift = {-1.0, 0.0, 0.5};
    wheel.m_Radius = 0.04;
    wheel.m_RimRadius = 0.02;
    wheel.ApplyScale(2.0, 1);
    // Pivot and shift are lengths in the mesh and follow the scale. The radii must keep their
    // values exactly.
    ExpectWheelNear(wheel.m_Pivot, {0.2, 0.4, 0.6}, 1e-15);
    ExpectWheelNear(wheel.m_Shift, {-2.0, 0.0, 1.0}, 1e-15);
    EXPECT_EQ(wheel.m_Radius, 0.04);
    EXPECT_EQ(wheel.m_RimRadius, 0.02);
}

TEST(graphics_wheel, GroundDirectionTurnsAgainstTheRolling)
{
    const qzvector3d axis{0.0, 1.0, 0.0};
    for (double angle : {0.0, 0.3, kWheelPi / 2.0, -1.2, 4.0})
    {
        graphics_wheel wheel;
        wheel.m_Axis = axis;
        wheel.m_AngleID.id = 3;
        wheel.m_GroundID.id = 4;
        wheel.AfterLoading();
        // The ground vector has length 5 to show that the direction is normalised before it is
        // turned. The angle follows in a separate message, and the direction is read without
        // UpdateTransform, so it must reflect the latest messages by itself.
        SendWheel(wheel, 4, {0.0, 0.0, -5.0, 0.0});
        SendWheel(wheel, 3, {angle});
        // For π/2 about y, (0, 0, −1) becomes (1, 0, 0). The angle 4.0 lies beyond π, so no
        // limited range may be assumed.
        ExpectWheelNear(wheel.GetGroundDirection(), WheelRodrigues({0.0, 0.0, -1.0}, axis, -angle), 1e-12);
    }
}

TEST(graphics_wheel, ZeroOrBrokenGroundKeepsThePreviousDirection)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The NaN and infinite vectors have no finite length to divide by. 1e-320 is not zero, but its
    // square is, so a length computed from squares comes out as 0.
    const std::vector<std::vector<double>> bad = {
        {0.0, 0.0, 0.0, 0.0}, {nan, 0.0, -1.0, 0.0}, {0.0, inf, 0.0, 0.0}, {1e-320, 0.0, 0.0, 0.0}};
    for (const std::vector<double>& ground : bad)
    {
        graphics_wheel wheel;
        wheel.m_GroundID.id = 4;
        wheel.AfterLoading();
        // A good vector goes first so that there is a direction to keep: (3, 0, −4) / 5 = (0.6, 0,
        // −0.8). This also tells keeping the previous direction from falling back to the default
        // along z.
        SendWheel(wheel, 4, {3.0, 0.0, -4.0, 0.0});
        SendWheel(wheel, 4, ground);
        // A length that underflows to zero counts as zero.
        ExpectWheelNear(wheel.GetGroundDirection(), {0.6, 0.0, -0.8}, 1e-12);
    }
}

namespace
{
class graphics_wheel_draw : public ::testing::Test
{
protected:
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};

bool WheelCallback(qzxglshader& shader)
{
    return shader.CallDrawCallback(static_cast<qzxglshader_withcallback&>(shader).GetCallback());
}

std::string WheelShaderName(const qzxglshader* shader)
{
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}
} // namespace

TEST_F(graphics_wheel_draw, ShadersAndUniformsInTheDeclaredOrder)
{
    qzxglmaterial material;
    qzxglgeometry geometry;
    geometry.patch_list.EmplaceBack()->material = &material;
    qzxglpatch& patch = geometry.patch_list[0];
    // Set beforehand so that the later check proves SetUp clears it.
    patch.transparent = 1;
    graphics_wheel wheel;
    wheel.GetGeometries().PushBack(&geometry);
    wheel.m_Pivot = {0.1, 0.2, 0.3};
    wheel.m_Radius = 0.05;
    wheel.m_RimRadius = 0.025;
    wheel.m_GroundID.id = 4;
    wheel.AfterLoading();
    wheel.SetUp(qzstring());
    ASSERT_EQ(WheelShaderName(patch.shaders[0]), "lads_standard_wheel");
    ASSERT_EQ(WheelShaderName(patch.shaders[1]), "lads_standard_wheel");
    ASSERT_EQ(WheelShaderName(patch.shaders[2]), "lads_standard_wheel_depth");
    // Slots 0 and 1 carry the same shader name but must be separate objects, which is why the loop
    // below runs the callback and checks the uniforms for each.
    EXPECT_NE(patch.shaders[0], patch.shaders[1]);
    EXPECT_EQ(patch.transparent, 0);

    // Length 2 again shows normalising: the uniform holds (0, −1, 0), with the radius packed into
    // its fourth component. The pivot shares its vector with the rim radius in the same way.
    SendWheel(wheel, 4, {0.0, -2.0, 0.0, 0.0});
    wheel.UpdateTransform();
    qzgraphics_drawrequest request;
    request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
    ASSERT_TRUE(wheel.BeforeDraw(request));

    for (int slot : {0, 1})
    {
        qzxglshader& colour = *patch.shaders[slot];
        ASSERT_TRUE(WheelCallback(colour));
        ASSERT_EQ(colour.GetUniformOffsets().count, 8u);
        // The position in this list is the uniform index, so the order is part of the check.
        // Changing the order in which the shader declares its uniforms means changing it here too.
        const std::vector<std::vector<float>> expected = {
            {1.0f, 2.0f, 3.0f, 0.5f},   // center_and_scaling
            {1.0f, 1.0f, 1.0f, 1.0f},   // texcoord_scaling of the material
            {0.0f, -1.0f, 0.0f, 0.05f}, // ground direction, radius
            {0.1f, 0.2f, 0.3f, 0.025f}, // pivot, rim radius
            {0.0f, 0.0f, 0.0f, 0.0f},   // deformation
            {0.0f, 0.0f, 0.0f},         // illumination, first column
            {0.0f, 0.0f, 0.0f, 0.0f},   // luminance
            {0.0f},                     // interior
        };
        for (uint32_t i = 0; i < expected.size(); ++i)
        {
            for (uint32_t k = 0; k < expected[i].size(); ++k)
            {
                EXPECT_FLOAT_EQ(WheelUniform(colour, i, k), expected[i][k]) << slot << ":" << i << "," << k;
            }
        }
    }
    qzxglshader& depth = *patch.shaders[2];
    ASSERT_TRUE(WheelCallback(depth));
    ASSERT_EQ(depth.GetUniformOffsets().count, 3u);
    // The depth shader has the same ground, pivot and deformation vectors as the colour shader,
    // but at indices 0 to 2 instead of 2 to 4.
    const float depthExpected[3][4] = {{0.0f, -1.0f, 0.0f, 0.05f}, {0.1f, 0.2f, 0.3f, 0.025f}, {0, 0, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(WheelUniform(depth, i, k), depthExpected[i][k]) << i << "," << k;
        }
    }
}
