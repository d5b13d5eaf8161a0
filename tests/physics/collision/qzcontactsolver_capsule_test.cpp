#include "physics/collision/qzcontactsolver_capsule.h"
#include "physics/collision/qzcontactsolver_testing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(qzcontactsolver_capsule, ShapeKeepsAUnitAxis)
{
    struct row
    {
        qzvector3d a, b, axis;
    };

    const row rows[] = {{{0, 0, 0}, {0, 3, 4}, {0, 0.6, 0.8}},
                        {{1, 1, 1}, {1, 1, 1}, {0, 0, 1}},
                        {{1, 1, 1}, {1, 1, 1 + 1e-17}, {0, 0, 1}}};
    for (const row& r : rows)
    {
        qzcontactsolver_capsule capsule;
        capsule.SetShape(r.a, r.b, 0.2);
        EXPECT_EQ(capsule.GetKind(), qzcontactsolver::kKindCapsule);
        EXPECT_NEAR(capsule.GetAxis().x, r.axis.x, 1e-15);
        EXPECT_NEAR(capsule.GetAxis().y, r.axis.y, 1e-15);
        EXPECT_NEAR(capsule.GetAxis().z, r.axis.z, 1e-15);
        EXPECT_EQ(capsule.GetRadius(), 0.2);
    }
}

TEST(qzcontactsolver_capsule, EightSamplesAlongTheAxisEachTestedLikeASphere)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    // Lying along x from 1 to 4.5 at y = -3, sunk 0.1 m: each of the 8 samples touches the one triangle below.
    const qzvector3d body = {2, -3, 0};
    const qzvector3d a = {1, -3, 0.1};
    const qzvector3d b = {4.5, -3, 0.1};
    qzcontactsolver_capsule capsule;
    capsule.GatherStatic(body, qzmatrix3d(), {}, {-1, 0, 0.1}, {2.5, 0, 0.1}, 0.2, 0.01);
    EXPECT_EQ(capsule.GetRadius(), 0.2);
    ASSERT_EQ(capsule.GetNearStatic().count, 1u);
    ASSERT_TRUE(capsule.CollideStatic(body, a, b));
    const qzcontactlist& list = capsule.GetStaticList();
    ASSERT_EQ(list.GetCount(), 8u);
    for (uint64_t j = 0; j < 8; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_NEAR(list[j].point.x, a.x + (b.x - a.x) * j / 7.0 - body.x, 1e-5);
        EXPECT_NEAR(list[j].point.z, 0.0, 1e-6);
        EXPECT_EQ(list[j].normal.z, 1.0);
        EXPECT_NEAR(list[j].depth, -0.1, 1e-6);
    }

    // Raised above its radius nothing touches; NaN ends give nothing.
    EXPECT_FALSE(capsule.CollideStatic(body, {1, -3, 0.25}, {4.5, -3, 0.25}));
    EXPECT_FALSE(capsule.CollideStatic(body, {NAN, -3, 0.1}, b));
}

TEST(qzcontactsolver_capsule, GathersAlongTheSweepWhenTheMotionOutgrowsTheCapsule)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    qzcontactsolver_capsule capsule;
    // Short capsule 3 m up falling 4 m in the interval: the midpoint's sweep reaches the ground.
    capsule.GatherStatic({0, 0, 3}, qzmatrix3d(), {0, 0, -4}, {0, 0, 0}, {0.2, 0, 0}, 0.1, 1.0);
    EXPECT_EQ(capsule.GetNearStatic().count, 1u);
    // A long vertical capsule at rest, its lower end 0.1 m up: gathered along its axis.
    capsule.GatherStatic({0, 0, 5}, qzmatrix3d(), {}, {0, 0, -4.9}, {0, 0, 4}, 0.1, 0.01);
    EXPECT_EQ(capsule.GetNearStatic().count, 1u);
    capsule.GatherStatic({0, 0, 5}, qzmatrix3d(), {}, {0, 0, -4.5}, {0, 0, 4}, 0.1, 0.01);
    EXPECT_EQ(capsule.GetNearStatic().count, 0u);
}
