#include "core/numerics/qzmatrix4d.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "graphics/bodies/graphics_yawstring.h"
#include "physics/visual/qzgraphics.h"

#include <gtest/gtest.h>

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
    const double payload[3] = {airflow.x, airflow.y, airflow.z};
    EXPECT_TRUE(node.HandleMessage({node.m_DirectionID.id, payload, sizeof(payload)}));
}
} // namespace

TEST(graphics_yawstring, KeepsTheDirectionOfTheLastAirFasterThanOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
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
    EXPECT_DOUBLE_EQ(node.m_Range0, 1.0);
    EXPECT_DOUBLE_EQ(node.m_Range1, 2.0);
}
