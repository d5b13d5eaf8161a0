/*
 * Checks that the followed-model wrapper answers ground contact and angular rate from the scene
 * model it was given. The wrapper is built before the messages arrive and must follow each change,
 * so contact cannot be a copy taken at construction.
 */
#include "physics/model/qzmessagepump.h"
#include "scene/models/qzscenemodel.h"
#include "sim/qzsim_scenefollowedmodel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool SendKind17(qzscenemodel& model, double flag)
{
    const double values[4] = {flag, 0.0, 0.0, 0.0};
    uint8_t payload[sizeof(values)];
    std::memcpy(payload, values, sizeof(values));
    // The id is cut to its low 24 bits. The length passed is 40: 32 bytes for four doubles, plus 8
    // beyond the payload.
    return model.ReceiveMessage(qzmessagepump::MakeID(uint32_t(model.id), 17) & 0xFFFFFFu, payload,
                                int32_t(sizeof(payload) + 8));
}
} // namespace

TEST(qzsim_scenefollowedmodel, GroundContactFollowsTheKind17Flag)
{
    qzscenemodel scene(nullptr, qzstring_u8("m"));
    const qzsim_scenefollowedmodel followed(&scene);
    EXPECT_FALSE(followed.HasGroundContact());
    ASSERT_TRUE(SendKind17(scene, 1.0));
    EXPECT_TRUE(followed.HasGroundContact());
    ASSERT_TRUE(SendKind17(scene, 0.0));
    EXPECT_FALSE(followed.HasGroundContact());
}

TEST(qzsim_scenefollowedmodel, AngularRateIsThePublishedOne)
{
    qzscenemodel scene(nullptr, qzstring_u8("m"));
    scene.state.angular_rate = qzvector3d{0.5, -1.0, 2.0};
    const qzsim_scenefollowedmodel followed(&scene);
    EXPECT_EQ(followed.GetAngularRate().x, 0.5);
    EXPECT_EQ(followed.GetAngularRate().y, -1.0);
    EXPECT_EQ(followed.GetAngularRate().z, 2.0);
}
