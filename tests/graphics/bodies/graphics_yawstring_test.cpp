/*
 * Tests a string node that lines up with the airflow it is sent. An airflow message stores the
 * vector, and UpdateTransform takes its direction only when the air is faster than 1, otherwise
 * keeping the previous one; the pose messages move the node independently. The draw test follows
 * the direction on to the shader: after SetUp, UpdateTransform, BeforeDraw and the callback, it
 * reads the piece matrices from the uniform buffer and applies them to the root and tip of the
 * string.
 */
#include "core/numerics/qzmatrix4d.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "graphics/bodies/graphics_yawstring.h"
#include "physics/visual/qzgraphics.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/qzxglshader_cacherenderer.h"
#include "xgl/shaders/qzxglshader_withcallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct yawstringstep
{
    qzvector3d airflow;
    qzvector3d direction; // expected after the frame
};

void SendAirflow(graphics_yawstring& node, const qzvector3d& airflow)
{
    // The array lives only for this call. The message uses the node's own DirectionID, so the test
    // must set that before sending.
    const double payload[3] = {airflow.x, airflow.y, airflow.z};
    EXPECT_TRUE(node.HandleMessage({node.m_DirectionID.id, payload, sizeof(payload)}));
}

// Float k of the uniform at index, from byte offset extra on.
float YawStringUniform(qzxglshader& shader, uint32_t index, uint32_t k, uint32_t extra = 0)
{
    float value = 0.0f;
    std::memcpy(&value, shader.GetUniformBuffer() + shader.GetUniformOffsets()[index] + extra + 4 * k, sizeof(value));
    return value;
}

// A point through piece's matrix of uni_transforms (column-major, column vectors).
qzvector3d YawStringPiece(qzxglshader& shader, uint32_t piece, const qzvector3d& p)
{
    // Index of uni_transforms among the colour shader's uniforms. Each piece's matrix is 16
    // floats, or 64 bytes, so piece 9 starts 576 bytes into it.
    constexpr uint32_t kTransforms = 4;
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double out[3] = {};
    for (uint32_t row = 0; row < 3; ++row)
    {
        for (uint32_t column = 0; column < 4; ++column)
        {
            // The fourth row is not needed, since the result is used without a perspective divide.
            // The fourth input is 1, which brings in the translation from column 3.
            out[row] += YawStringUniform(shader, kTransforms, column * 4 + row, piece * 64) * in[column];
        }
    }
    return {out[0], out[1], out[2]};
}

std::string YawStringShaderName(const qzxglshader* shader)
{
    return shader != nullptr ? std::string(shader->GetName().GetData(), shader->GetName().GetLength()) : "-";
}

class graphics_yawstring_draw : public ::testing::Test
{
protected:
    qzxglshader_cacherenderer m_Renderer{qzrenderer::kind::opengl};
    qztest_currentrenderer m_Current{&m_Renderer};
};
} // namespace

TEST(graphics_yawstring, KeepsTheDirectionOfTheLastAirFasterThanOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The steps run in order on one node, so each expected direction depends on those before it.
    // (3, 4, 0) has length 5 and gives (0.6, 0.8, 0), which then has to survive slow, borderline
    // and damaged air until (0, 0, −2) replaces it.
    const yawstringstep steps[] = {
        {{0.5, 0.5, 0.0}, {1.0, 0.0, 0.0}}, // still air: the rest direction stays
        {{3.0, 4.0, 0.0}, {0.6, 0.8, 0.0}}, {{0.1, 0.0, 0.0}, {0.6, 0.8, 0.0}},
        {{1.0, 0.0, 0.0}, {0.6, 0.8, 0.0}}, // exactly 1 counts as still
        {{nan, 2.0, 0.0}, {0.6, 0.8, 0.0}}, // damaged values keep the direction
        {{inf, 0.0, 0.0}, {0.6, 0.8, 0.0}}, {{0.0, 0.0, -2.0}, {0.0, 0.0, -1.0}},
    };
    graphics_yawstring node;
    node.m_DirectionID.id = 7;
    node.AfterLoading();
    for (const yawstringstep& step : steps)
    {
        SendAirflow(node, step.airflow);
        // The direction is checked after the update because the message alone only delivers the
        // airflow.
        node.UpdateTransform();
        EXPECT_NEAR(node.GetDirection().x, step.direction.x, 1e-12);
        EXPECT_NEAR(node.GetDirection().y, step.direction.y, 1e-12);
        EXPECT_NEAR(node.GetDirection().z, step.direction.z, 1e-12);
    }
}

TEST(graphics_yawstring, FollowsItsBodyAndPassesOtherMessagesOn)
{
    graphics_yawstring node;
    node.m_DirectionID.id = 7;
    // ID 3 moves the node and 7 is the airflow, so 9 belongs to nobody and must be refused, which
    // lets a caller offer the message elsewhere.
    node.SetMessageIDs(3, 4);
    node.AfterLoading();
    const double position[3] = {1.0, 2.0, 3.0};
    EXPECT_TRUE(node.HandleMessage({3, position, sizeof(position)}));
    EXPECT_FALSE(node.HandleMessage({9, position, sizeof(position)}));
    // A short airflow record is taken but not read.
    EXPECT_TRUE(node.HandleMessage({7, position, 8}));
    node.UpdateTransform();
    EXPECT_DOUBLE_EQ(node.GetAirflow().x, 1.0);
    EXPECT_DOUBLE_EQ(node.GetTransform().m[12], 1.0);
    EXPECT_DOUBLE_EQ(node.GetTransform().m[13], 2.0);
    EXPECT_DOUBLE_EQ(node.GetTransform().m[14], 3.0);
}

TEST(graphics_yawstring, RegistersItsPropertiesInOrderAndIgnoresScale)
{
    const qztype& type = qztype::Get<graphics_yawstring>();
    EXPECT_EQ(std::string(type.GetName().text, type.GetName().GetLength()), "graphics_yawstring");
    // The order matters as well as the names, as the loop compares them by index.
    const std::vector<std::string> names = {"DirectionID", "Range0", "Range1", "InputTransform",
                                            "R0",          "X0",     "Y0",     "Z0"};
    ASSERT_EQ(type.GetMembers().count, names.size());
    for (uint64_t i = 0; i < names.size(); ++i)
    {
        const qzmemberbase& member = *type.GetMembers()[i];
        EXPECT_EQ(std::string(member.GetName().GetText(), member.GetName().GetLength()), names[i]);
    }
    graphics_yawstring node;
    node.ApplyScale(2.0, 1);
    // The ranges must stay at their defaults of 1 and 2; a node that followed the scale would have
    // 2 and 4.
    EXPECT_DOUBLE_EQ(node.m_Range0, 1.0);
    EXPECT_DOUBLE_EQ(node.m_Range1, 2.0);
}

TEST_F(graphics_yawstring_draw, ShaderTurnsTheStringAboutItsRootOntoTheAirflow)
{
    const struct
    {
        // R0 is the root, which must stay fixed, and X0 runs from there to the tip. In the second
        // case the tip (3, 2, 3) must go to (1, 2, 1), keeping the length 2. In the third the
        // target is exactly opposite X0, where the turning axis is not unique, so a plain cross
        // product would give zero. In the last the air is too slow, and the string turns to the
        // rest direction (1, 0, 0), not to its own X0.
        qzvector3d r0;
        qzvector3d x0;
        qzvector3d airflow;
        qzvector3d direction; // where X0 points afterwards
    } cases[] = {
        {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {3.0, 4.0, 0.0}, {0.6, 0.8, 0.0}},   // sideslip
        {{1.0, 2.0, 3.0}, {2.0, 0.0, 0.0}, {0.0, 0.0, -5.0}, {0.0, 0.0, -1.0}}, // off-origin root, long axis
        {{0.5, 0.0, 0.0}, {1.0, 0.0, 0.0}, {-2.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}}, // air from behind
        {{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.0, 0.0}, {1.0, 0.0, 0.0}},   // still air: rest direction
    };

    for (const auto& c : cases)
    {
        qzxglgeometry geometry;
        qzxglpatch& patch = *geometry.patch_list.EmplaceBack();
        graphics_yawstring node;
        node.GetGeometries().PushBack(&geometry);
        node.m_DirectionID.id = 7;
        node.m_R0 = c.r0;
        node.m_X0 = c.x0;
        node.AfterLoading();
        node.SetUp(qzstring());
        ASSERT_EQ(YawStringShaderName(patch.shaders[0]), "lads_standard_yawstring");
        ASSERT_EQ(YawStringShaderName(patch.shaders[1]), "lads_standard_yawstring");
        // Unlike the two colour slots, the depth slot must stay empty for this node.
        EXPECT_EQ(patch.shaders[2], nullptr);
        EXPECT_EQ(patch.transparent, 0);

        SendAirflow(node, c.airflow);
        node.UpdateTransform();
        qzgraphics_drawrequest request;
        request.centre_and_scaling = {1.0, 2.0, 3.0, 0.5};
        ASSERT_TRUE(node.BeforeDraw(request));
        qzxglshader& colour = *patch.shaders[1];
        ASSERT_TRUE(colour.CallDrawCallback(static_cast<qzxglshader_withcallback&>(colour).GetCallback()));
        ASSERT_EQ(colour.GetUniformOffsets().count, 8u);
        EXPECT_FLOAT_EQ(YawStringUniform(colour, 1, 3), 0.5f);
        EXPECT_FLOAT_EQ(YawStringUniform(colour, 2, 2), float(c.r0.z));
        // X0 reaches the shader unnormalised: the second case expects 2, not 1.
        EXPECT_FLOAT_EQ(YawStringUniform(colour, 3, 0), float(c.x0.x));

        const double length = std::sqrt(c.x0.x * c.x0.x + c.x0.y * c.x0.y + c.x0.z * c.x0.z);
        const qzvector3d tip{c.r0.x + c.x0.x, c.r0.y + c.x0.y, c.r0.z + c.x0.z};
        // The direction has unit length, so multiplying by the length of X0 gives a tip as far
        // from the root as before.
        const qzvector3d turned{c.r0.x + length * c.direction.x, c.r0.y + length * c.direction.y,
                                c.r0.z + length * c.direction.z};
        // Two pieces far apart must give the same result, so the turn is that of the whole string.
        for (uint32_t piece : {0u, 9u})
        {
            const qzvector3d root = YawStringPiece(colour, piece, c.r0);
            const qzvector3d end = YawStringPiece(colour, piece, tip);
            // The matrices are stored as floats, hence a tolerance of 1e-5 where the double checks
            // above use 1e-12.
            EXPECT_NEAR(root.x, c.r0.x, 1e-5);
            EXPECT_NEAR(root.y, c.r0.y, 1e-5);
            EXPECT_NEAR(root.z, c.r0.z, 1e-5);
            EXPECT_NEAR(end.x, turned.x, 1e-5) << piece;
            EXPECT_NEAR(end.y, turned.y, 1e-5) << piece;
            EXPECT_NEAR(end.z, turned.z, 1e-5) << piece;
        }
    }
}
