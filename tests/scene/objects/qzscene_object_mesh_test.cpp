/*
 * Exercises culling and bounds of mesh objects, whose parts come from the patches of a geometry.
 * Cull first decides whether the object as a whole is visible, then adds an entry for each
 * accepted part to the opaque or blended half of the requested list. Its two cameras serve
 * different ends: the second one governs the detail test. The flags after them say that the object
 * is already known to be inside the frustum and that the pass is a shadow pass. The cases pin down
 * which tests those flags skip.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using qzscene_testing::MakeGeometry;

namespace
{
// Looks along +x from the origin: 90° wide, 0.1 to 1000 m.
qzcamera Camera()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
}

qzmatrix4d Translation(double x, double y, double z)
{
    qzmatrix4d matrix;
    matrix.m[12] = x;
    matrix.m[13] = y;
    matrix.m[14] = z;
    return matrix;
}

// A cube mesh whose bounding sphere has the given radius, centred at x on the camera's axis.
struct cube
{
    // MakeGeometry takes half the edge length. A cube with half edge h has its corners at h times
    // the square root of 3, so dividing the radius by that root gives the wanted sphere.
    cube(double x, double radius, bool distanceLimited = false)
        : geometry(MakeGeometry("cube", {qzvector3d{}}, float(radius / std::sqrt(3.0))))
        , mesh(geometry.get(), Translation(x, 0.0, 0.0), 1, true, qzscene_object::kPartsByPatch, distanceLimited)
    {
        mesh.id = 5;
    }

    // Declared before the mesh so that it is built first and destroyed last; the mesh is
    // constructed from its pointer.
    std::unique_ptr<qzxglgeometry> geometry;
    qzscene_object_mesh mesh;
};

uint64_t OpaqueEntries(const qzscene_drawlists& lists, int32_t kindList)
{
    return lists.kinds[kindList].opaque.entries.count;
}
} // namespace

TEST(qzscene_object_mesh, ConstructorTakesTheGeometrysNameAndBounds)
{
    cube c(10.0, std::sqrt(3.0));
    EXPECT_EQ(c.mesh.name, qzstring_u8("cube"));
    EXPECT_EQ(c.mesh.lod_scale, 1.0);
    EXPECT_EQ(c.mesh.distance_limited, 0);
    EXPECT_EQ(c.mesh.shadow_param, 0.0f);
    EXPECT_NEAR(c.mesh.local_bounds.radius, std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(c.mesh.world_bounds.centre.x, 10.0, 1e-6);
    // The radius of root 3 gives a half edge of 1, so the box around x = 10 runs from 9 to 11.
    EXPECT_EQ(c.mesh.world_bounds.box_min.x, 9.0);
    EXPECT_EQ(c.mesh.world_bounds.box_max.x, 11.0);
    qzscene_corners corners;
    c.mesh.GetCorners(corners);
    ASSERT_EQ(corners.count, 8u);
    // Corner 0 lies on the minimum side in x and corner 7 on the maximum side in z.
    EXPECT_EQ(corners.points[0].x, 9.0);
    EXPECT_EQ(corners.points[7].z, 1.0);
}

TEST(qzscene_object_mesh, DistanceLimitCullsBeyondTheDistancePlusTheRadius)
{
    // The centre is at 600 and the limit is 500. With radius 50 the nearest point is at 550 and
    // the object is culled; with radius 150 it is at 450 and the object stays.
    const struct
    {
        double radius;
        bool visible;
    } cases[] = {{50.0, false}, {150.0, true}};

    qzcamera camera = Camera();
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.radius);
        cube c(600.0, test.radius, true);
        EXPECT_EQ(c.mesh.Cull(camera, camera, false, false, 500.0, nullptr, 1), test.visible);
        // Neither the inside flag nor the shadow flag lifts the distance limit.
        EXPECT_EQ(c.mesh.Cull(camera, camera, true, true, 500.0, nullptr, 1), test.visible);
    }
}

TEST(qzscene_object_mesh, ShadowPassSkipsDetailAndViewDistanceButNotTheDistanceLimit)
{
    // Cull is not handed the scene, yet the scene's settings affect it, so the scene must stay
    // alive while the meshes are culled.
    qzscene scene(nullptr);
    scene.cull_settings.MaxViewDistance = 500.0;
    qzcamera camera = Camera();
    // One centimetre in radius at 900 m: too small for the detail test and also beyond the view
    // distance of 500.
    cube tiny(900.0, 0.01);
    EXPECT_FALSE(tiny.mesh.Cull(camera, camera, false, false, 0.0, nullptr, 1));
    EXPECT_TRUE(tiny.mesh.Cull(camera, camera, false, true, 0.0, nullptr, 1));
    cube limited(900.0, 0.01, true);
    // The object's own limit still applies in the shadow pass, since 900 - 0.01 is more than 500.
    EXPECT_FALSE(limited.mesh.Cull(camera, camera, false, true, 500.0, nullptr, 1));
}

TEST(qzscene_object_mesh, OrthographicDetailCameraSkipsTheDetailTestButNotTheViewDistance)
{
    qzscene scene(nullptr);
    qzcamera camera = Camera();
    const qzcamera ortho = qztest_camera::Orthographic(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    cube tiny(900.0, 0.01);
    // No view distance has been set yet. The next line differs only in the detail camera and
    // passes, so it is the detail test that culls here.
    EXPECT_FALSE(tiny.mesh.Cull(camera, camera, false, false, 0.0, nullptr, 1));
    EXPECT_TRUE(tiny.mesh.Cull(camera, ortho, false, false, 0.0, nullptr, 1));
    scene.cull_settings.MaxViewDistance = 500.0;
    EXPECT_FALSE(tiny.mesh.Cull(camera, ortho, false, false, 0.0, nullptr, 1));
}

TEST(qzscene_object_mesh, PartsAreTestedEvenWhenTheObjectIsInside)
{
    qzcamera camera = Camera();
    auto three =
        MakeGeometry("three", {qzvector3d{10.0, 0.0, 0.0}, qzvector3d{-20.0, 0.0, 0.0}, qzvector3d{20.0, 0.0, 0.0}});
    qzscene_object_mesh mesh(three.get(), qzmatrix4d(), 1, true, qzscene_object::kPartsByPatch, false);
    mesh.id = 3;
    qzscene_drawlists lists;
    lists.Init();
    // The inside flag spares only the object's own test. The middle patch at x = -20 lies behind
    // the camera and is still left out, so two of three entries remain, in patch order.
    EXPECT_TRUE(mesh.Cull(camera, camera, true, false, 0.0, &lists, 2));
    ASSERT_EQ(OpaqueEntries(lists, 2), 2u);
    EXPECT_EQ(lists.kinds[2].opaque.entries[0].patch, &three->patch_list[0]);
    EXPECT_EQ(lists.kinds[2].opaque.entries[1].patch, &three->patch_list[2]);
    EXPECT_TRUE(lists.IsDrawn(3));

    // A single part is drawn without a test of its own.
    auto behind = MakeGeometry("behind", {qzvector3d{-20.0, 0.0, 0.0}});
    qzscene_object_mesh single(behind.get(), qzmatrix4d(), 1, true, qzscene_object::kPartsByPatch, false);
    EXPECT_TRUE(single.Cull(camera, camera, true, false, 0.0, &lists, 2));
    // The lists were not reset, so the single part joins the two entries from before.
    EXPECT_EQ(OpaqueEntries(lists, 2), 3u);
}

TEST(qzscene_object_mesh, CullWithoutDrawListsOnlyAnswersVisibility)
{
    qzcamera camera = Camera();
    cube ahead(10.0, 1.0);
    cube behind(-10.0, 1.0);
    EXPECT_TRUE(ahead.mesh.Cull(camera, camera, false, false, 0.0, nullptr, 1));
    EXPECT_FALSE(behind.mesh.Cull(camera, camera, false, false, 0.0, nullptr, 1));
}

TEST(qzscene_object_mesh, SetTransformMovesTheBoundsOfTheObjectAndEveryPart)
{
    auto two = MakeGeometry("two", {qzvector3d{1.0, 0.0, 0.0}, qzvector3d{-1.0, 0.0, 0.0}});
    qzscene_object_mesh mesh(two.get(), qzmatrix4d(), 1, true, qzscene_object::kPartsByPatch, false);
    mesh.SetTransform(Translation(100.0, 50.0, 0.0));
    EXPECT_EQ(mesh.transform.m[12], 100.0);
    EXPECT_NEAR(mesh.world_bounds.centre.x, 100.0, 1e-6);
    // The left patch is centred at -1 with a half edge of 1, so the box starts at 100 - 1 - 1 =
    // 98. In y it ends at 50 + 1 = 51.
    EXPECT_EQ(mesh.world_bounds.box_min.x, 98.0);
    EXPECT_EQ(mesh.world_bounds.box_max.y, 51.0);
    ASSERT_EQ(mesh.parts.GetCount(), 2u);
    EXPECT_NEAR(mesh.parts[0].world_bounds.centre.x, 101.0, 1e-6);
    EXPECT_NEAR(mesh.parts[1].world_bounds.centre.x, 99.0, 1e-6);
    EXPECT_NEAR(mesh.parts[1].world_bounds.centre.y, 50.0, 1e-6);
    qzvector3d centre;
    double radius = 0.0;
    mesh.GetWorldSphere(centre, radius);
    EXPECT_NEAR(centre.y, 50.0, 1e-6);
    // A translation must leave the radius exactly as it was, hence the zero tolerance.
    EXPECT_NEAR(radius, mesh.local_bounds.radius, 0.0);
}

TEST(qzscene_object_mesh, EntriesCarryTheDepthAlongTheViewAndTheSortGroup)
{
    qzcamera camera = qztest_camera::Perspective(qzvector3d{1.0, 2.0, 3.0}, qzvector3d{0.0, 1.0, 0.0});
    auto two = MakeGeometry("two", {qzvector3d{1.0, 50.0, 3.0}, qzvector3d{4.0, 30.0, 3.0}});
    qzscene_object_mesh mesh(two.get(), qzmatrix4d(), 1, true, qzscene_object::kPartsBlended, false);
    mesh.sort_group = 7;
    qzscene_drawlists lists;
    lists.Init();
    ASSERT_TRUE(mesh.Cull(camera, camera, false, false, 0.0, &lists, 9));
    const qzlist<qzscene_drawentry>& entries = lists.kinds[9].blended.entries;
    ASSERT_EQ(entries.count, 2u);
    // Depth is measured along the view direction from the camera at y = 2: 50 - 2 = 48 and 30 - 2
    // = 28. The second patch's sideways offset of 3 adds nothing, as it would to a straight
    // distance. Cull keeps patch order and does not sort by depth.
    EXPECT_NEAR(entries[0].depth, 48.0, 1e-5);
    EXPECT_NEAR(entries[1].depth, 28.0, 1e-5);
    EXPECT_EQ(entries[0].sort_group, 7);
    EXPECT_EQ(entries[0].object, &mesh);
    EXPECT_EQ(entries[0].pass_keys, two->patch_list[0].shader_ids);
}

TEST(qzscene_object_mesh, GeometryWithoutPatchesHasNoPartsAndAddsNothing)
{
    qzcamera camera = Camera();
    auto empty = MakeGeometry("empty", {});
    qzscene_object_mesh mesh(empty.get(), Translation(10.0, 0.0, 0.0), 1, true, qzscene_object::kPartsByPatch, false);
    EXPECT_EQ(mesh.parts.GetCount(), 0u);
    qzscene_drawlists lists;
    lists.Init();
    for (const bool inside : {false, true})
    {
        // The return value is left open here; what matters is that no entry appears with either
        // flag.
        mesh.Cull(camera, camera, inside, false, 0.0, &lists, 1);
    }
    EXPECT_EQ(OpaqueEntries(lists, 1) + lists.kinds[1].blended.entries.count, 0u);
}

TEST(qzscene_object_mesh, NonFiniteTransformIsAlwaysCulled)
{
    qzcamera camera = Camera();
    cube c(10.0, 1.0);
    // A NaN makes ordered comparisons false, so a test that culls only when a distance exceeds a
    // limit would let it through. The inside flag also skips the frustum test, so the object has
    // to be rejected in each of the four combinations.
    c.mesh.SetTransform(Translation(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0));
    qzscene_drawlists lists;
    lists.Init();
    for (const bool inside : {false, true})
    {
        for (const bool shadow : {false, true})
        {
            EXPECT_FALSE(c.mesh.Cull(camera, camera, inside, shadow, 0.0, &lists, 1));
        }
    }
    EXPECT_EQ(OpaqueEntries(lists, 1), 0u);
    EXPECT_FALSE(lists.IsDrawn(c.mesh.id));
}
