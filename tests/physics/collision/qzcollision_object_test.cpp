/*
 * Builds single collision objects from world-space triangles and queries them directly, with no
 * world around them. MakeObject or BuildFromWorldTriangles centres the object's frame on the box
 * of its triangles. CastSegment works in that frame, so world points pass through LocalSegment
 * first, while TouchesSphere is given world coordinates.
 */
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
qzcollision_segment LocalSegment(const qzcollision_object& object, qzvector3d from, qzvector3d to)
{
    return qzcollision_segment::FromPoints(object.ToLocal(from), object.ToLocal(to));
}
} // namespace

TEST(qzcollision_object, FrameIsCentredOnTheWorldBox)
{
    std::unique_ptr<qzcollision_object> object(MakeObject(MakeSquare(1000, 2000, 1010, 2030, 7)));
    EXPECT_EQ(object->GetWorldMin().x, 1000.0);
    EXPECT_EQ(object->GetWorldMax().y, 2030.0);
    EXPECT_EQ(object->GetLocalToWorld().m[12], 1005.0);
    EXPECT_EQ(object->GetLocalToWorld().m[13], 2015.0);
    EXPECT_EQ(object->GetLocalToWorld().m[14], 7.0);
    EXPECT_EQ(object->GetWorldToLocal().m[12], -1005.0);
    EXPECT_EQ(object->GetLocalMin().x, -5.0);
    EXPECT_EQ(object->GetLocalMax().y, 15.0);
    // Vertices are kept as float32 relative to the box centre: 1000 - 1005 = -5.
    EXPECT_EQ(object->GetTriangles()[0].a.x, -5.0f);
    EXPECT_TRUE(object->IsEnabled());
}

TEST(qzcollision_object, CastSegmentTakesTheNearestFrontFace)
{
    std::vector<qzcollision_worldtriangle> triangles = MakeSquare(0, 0, 10, 10, 2);
    for (const qzcollision_worldtriangle& t : MakeSquare(0, 0, 10, 10, 6))
    {
        // The copy at z = 6 gets kind 35, so the surface kind tells which square was hit.
        triangles.push_back({t.a, t.b, t.c, 35});
    }
    std::unique_ptr<qzcollision_object> object(MakeObject(triangles));
    const qzcollision_hit fromAbove = object->CastSegment(LocalSegment(*object, {3, 4, 50}, {3, 4, -50}));
    ASSERT_TRUE(fromAbove.hit);
    // The hit comes back in world coordinates; in the object's frame, centred on (5, 5, 4), it
    // would be (-2, -1, 2).
    EXPECT_NEAR(fromAbove.point.x, 3.0, 1e-5);
    EXPECT_NEAR(fromAbove.point.y, 4.0, 1e-5);
    EXPECT_NEAR(fromAbove.point.z, 6.0, 1e-5);
    EXPECT_EQ(fromAbove.surface_kind, 35);
    // Starting at z = 5, below the upper square, leaves the one at z = 2 as the nearest face
    // ahead.
    const qzcollision_hit between = object->CastSegment(LocalSegment(*object, {3, 4, 5}, {3, 4, -50}));
    ASSERT_TRUE(between.hit);
    EXPECT_NEAR(between.point.z, 2.0, 1e-5);
    EXPECT_EQ(between.surface_kind, 32);
    EXPECT_FALSE(object->CastSegment(LocalSegment(*object, {3, 4, -5}, {3, 4, 50})).hit); // from behind
    EXPECT_FALSE(object->CastSegment(LocalSegment(*object, {30, 4, 50}, {30, 4, -50})).hit);
}

TEST(qzcollision_object, TouchesSphereOnlyInFront)
{
    std::unique_ptr<qzcollision_object> object(MakeObject(MakeSquare(0, 0, 10, 10, 2)));
    EXPECT_TRUE(object->TouchesSphere({5, 5, 2.5}, 1.0));
    // The centre is 0.5 m from the plane as before, but behind the face, so the distance alone
    // must not decide.
    EXPECT_FALSE(object->TouchesSphere({5, 5, 1.5}, 1.0));
    EXPECT_FALSE(object->TouchesSphere({5, 5, 3.5}, 1.0));
    EXPECT_FALSE(object->TouchesSphere({15, 5, 2.5}, 1.0));
}

TEST(qzcollision_object, NonFiniteVerticesGiveAnEmptyTreeAndAWarning)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    const std::vector<qzcollision_worldtriangle> triangles = {{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, 32},
                                                              {{0, 0, inf}, {1, 0, 0}, {0, 1, 0}, 32}};
    const qzcollision_logcapture log;
    qzcollision_object object;
    EXPECT_FALSE(object.BuildFromWorldTriangles(triangles.data(), triangles.size(), 20, {4, 4, 40}, false));
    EXPECT_EQ(log.Count("  WARNING: empty quadtree.  num triangles=2\n"), 1);
    // With a finite third corner at the origin both triangles would cover (0.2, 0.2), so a miss
    // here means that the failed build left nothing to hit.
    EXPECT_FALSE(object.CastSegment(LocalSegment(object, {0.2, 0.2, 5}, {0.2, 0.2, -5})).hit);
    EXPECT_FALSE(object.TouchesSphere({0.2, 0.2, 0.1}, 1.0));
}
