#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzcontactsolver_testing.h"
#include "physics/collision/qzquarterturn_testing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(qzcontactsolver_sphere, GathersAlongTheCentresPathWithTheOffsetInTheBodyFrame)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    world.Add(MakeSquare(40, -10, 60, 10, 0));
    qzcontactsolver_sphere sphere;

    // The centre 5 m along body x, which the quarter turn sends along world +y, stands over the second square.
    sphere.GatherStatic({50, -5, 1}, QuarterTurn(), {}, {5, 0, 0}, 0.5, 0.01);
    EXPECT_EQ(sphere.GetRadius(), 0.5);
    ASSERT_EQ(sphere.GetNearStatic().count, 1u);

    // Falling for one second over the first square from 8 m: the path reaches the ground.
    sphere.GatherStatic({0, 0, 8}, QuarterTurn(), {0, 0, -8}, {}, 0.5, 1.0);
    EXPECT_EQ(sphere.GetNearStatic().count, 1u);
    sphere.GatherStatic({0, 0, 8}, QuarterTurn(), {0, 0, -1}, {}, 0.5, 1.0);
    EXPECT_EQ(sphere.GetNearStatic().count, 0u);
}

TEST(qzcontactsolver_sphere, ContactPointNormalAndDepthOnSlopedGround)
{
    contact_world world;
    // A 30 degree slope rising along x in 10 m cells, away from the origin of its object's frame.
    const double angle = M_PI / 6.0;
    world.Add(MakeTerrain(3, 10.0, 90.0, 90.0, [&](double x, double) { return (x - 100.0) * std::tan(angle); }));
    const qzvector3d n = {-std::sin(angle), 0.0, std::cos(angle)};
    const qzvector3d body = {105.0, 102.0, 2.7};
    const qzvector3d offset = {0.0, 0.0, 0.5}; // world axes
    const double r = 0.6;
    const qzvector3d c = {body.x + offset.x, body.y + offset.y, body.z + offset.z};
    const double distance = (c.z - (c.x - 100.0) * std::tan(angle)) * std::cos(angle);

    qzcontactsolver_sphere sphere;
    sphere.GatherStatic(body, qzmatrix3d(), {}, {0, 0, 0.5}, r, 0.01);
    ASSERT_TRUE(sphere.CollideStatic(body, offset));
    const qzcontactlist& list = sphere.GetStaticList();
    ASSERT_EQ(list.GetCount(), 1u);
    const qzcontact& contact = list[0];
    EXPECT_NEAR(contact.normal.x, n.x, 1e-5);
    EXPECT_NEAR(contact.normal.y, n.y, 1e-5);
    EXPECT_NEAR(contact.normal.z, n.z, 1e-5);
    EXPECT_NEAR(contact.depth, distance - r, 1e-5);
    // The point lies on the surface below the centre, relative to the body's position.
    EXPECT_NEAR(body.x + contact.point.x, c.x - distance * n.x, 1e-4);
    EXPECT_NEAR(body.z + contact.point.z, c.z - distance * n.z, 1e-4);
    EXPECT_EQ(contact.surface, 32u);
    // Minus depth times normal pushes out of the ground.
    EXPECT_GT(-contact.depth * contact.normal.z, 0.0);
}

TEST(qzcontactsolver_sphere, CentreOnTheSurfaceTakesTheFaceNormal)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic({2, -3, 0}, qzmatrix3d(), {}, {}, 0.5, 0.01);
    ASSERT_TRUE(sphere.CollideStatic({2, -3, 0}, {}));
    ASSERT_EQ(sphere.GetStaticList().GetCount(), 1u);
    EXPECT_EQ(sphere.GetStaticList()[0].normal.z, 1.0);
    EXPECT_EQ(sphere.GetStaticList()[0].depth, -0.5);
}

TEST(qzcontactsolver_sphere, StopsAt32Contacts)
{
    contact_world world;
    world.Add(MakeTerrain(21, 0.1, -1.0, -1.0, [](double, double) { return 0.0; })); // 800 small triangles
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic({0, 0, 0.1}, qzmatrix3d(), {}, {}, 0.5, 0.01);
    EXPECT_TRUE(sphere.CollideStatic({0, 0, 0.1}, {}));
    EXPECT_EQ(sphere.GetStaticList().GetCount(), 32u);
}
