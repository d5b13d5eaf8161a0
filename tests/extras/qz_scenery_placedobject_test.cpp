/*
 * Checks how a placed object ties a geometry to the scene and to the collision world, and how it
 * lets go of both. Place and PlaceOnGround create the scene object and the collision object,
 * hidden and not solid; AddToCollisionWorld is a separate step, and SetVisible and SetSolid then
 * switch the two sides independently. PlaceOnGround also rewrites the geometry's own vertices to
 * follow the terrain. The remaining tests count objects in both places to show that destroying,
 * replacing and moving records neither leaks an object nor removes one twice. A scene and a
 * collision world are found without being passed in, so they must exist before anything is placed.
 */
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3f.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "extras/qz_scenery_placedobject.h"
#include "extras/qz_scenery_placedobject_testing.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/model/qzsimenvironment.h"
#include "scene/objects/qzscene_object.h"
#include "scene/qzscene.h"
#include "sim/qzsim_groundfixture.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

namespace qz_scenery_placedobject_testing
{
constexpr double kPlacedNaN = std::numeric_limits<double>::quiet_NaN();
// The scene's kind list that grows by one with each object placed.
constexpr int32_t kContestList = 6;

// A sloped scenery of 120 m square under a scene that counts the renderer meshes it is asked to make.
struct placement_world
{
    // The mesh callback captures this, so a world has to stay where it was built.
    explicit placement_world(const qz_scenery_placedobject_slope& groundSlope)
        : slope(groundSlope)
        , ground(MakeSlopeTerrain(groundSlope, 60.0, 4.0))
    {
        scene.create_meshes = [this](qzxglgeometry&) { ++meshes_made; };
    }

    qz_scenery_placedobject_slope slope;
    qzsim_groundfixture ground;
    qzscene scene{nullptr};
    int meshes_made = 0;
};

// The matrix is stored by columns with the translation in elements 12 to 14. v points at the three
// position floats at the start of a vertex.
qzvector3d ToWorld(const qzmatrix4d& m, const float* v)
{
    return {m.m[0] * v[0] + m.m[4] * v[1] + m.m[8] * v[2] + m.m[12],
            m.m[1] * v[0] + m.m[5] * v[1] + m.m[9] * v[2] + m.m[13],
            m.m[2] * v[0] + m.m[6] * v[1] + m.m[10] * v[2] + m.m[14]};
}

// Relies on a new matrix being the identity, so that only the translation is set.
qzmatrix4d Moved(double x, double y, double z)
{
    qzmatrix4d m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

const qzscene_object* FindSceneObject(const qzscene& scene, const qz_scenery_placedobject& placed)
{
    return scene.FindObject(placed.GetSceneObjectId());
}

// A pad's turn about the vertical: its y axis onto the heading (degrees, clockwise seen from above).
qzmatrix3f HeadingTurn(float degrees)
{
    // A positive angle about +z turns counter-clockwise seen from above while headings run
    // clockwise, hence the minus: 90 degrees takes the y axis to +x.
    return qzmatrix3f::FromAxisAngle(-degrees * std::numbers::pi_v<float> / 180.0f, qzvector3f{0.0f, 0.0f, 1.0f});
}

// The terrain counts as one object, so a world with nothing added gives 1.
uint64_t WorldObjectCount(const placement_world& world)
{
    return world.ground.world.GetObjectList().count;
}
} // namespace qz_scenery_placedobject_testing

using namespace qz_scenery_placedobject_testing;

TEST(qz_scenery_placedobject, PlaceOnGroundLeavesEveryVertexJustAboveTheTerrainUnderIt)
{
    // clang-format off
    const struct
    {
        const char* what;
        qz_scenery_placedobject_slope slope;
        float x, y, heading;
        qzvector3f scale;
        float offset;
    } cases[] = {
        {"gentle slope, turned 30 degrees", {0.1, 0.05, 2.0},   3.0f, 4.0f,   30.0f,  {1.5f, 1.0f, 1.0f}, 0.0f},
        {"steeper, turned back, raised",    {-0.2, 0.15, -1.0}, -7.0f, 2.5f, 135.0f, {1.2f, 0.5f, 1.0f}, 0.25f},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        placement_world world(c.slope);
        // Made anew for each case because PlaceOnGround scales and drapes the geometry's own
        // vertices. It spans x from -10 to 10 and y from -5 to 5.
        const std::unique_ptr<qzxglgeometry> pad = MakeGridGeometry("pad", 21, 11, 20.0, 10.0);
        qz_scenery_placedobject placed;
        const float z = float(c.slope.Height(c.x, c.y));
        ASSERT_TRUE(placed.PlaceOnGround(pad.get(), {c.x, c.y, z}, HeadingTurn(c.heading), c.scale, c.offset));

        const qzmatrix4d& transform = placed.GetTransform();
        EXPECT_EQ(transform.m[12], c.x);
        EXPECT_EQ(transform.m[13], c.y);
        // The collision world keeps its triangles in float32.
        EXPECT_NEAR(transform.m[14], c.slope.Height(c.x, c.y) + c.offset, 1e-5);
        const qzxglpatch& patch = pad->patch_list[0];
        // The first vertex starts at (-10, -5), so the first case's scale of 1.5 by 1 leaves it at
        // (-15, -5), still in the pad's own axes.
        EXPECT_FLOAT_EQ(patch.vertices[0], -10.0f * c.scale.x) << "scaled before draping";
        EXPECT_FLOAT_EQ(patch.vertices[1], -5.0f * c.scale.y);
        for (uint64_t v = 0; v < patch.GetVertexCount(); ++v)
        {
            const qzvector3d p = ToWorld(transform, patch.vertices.data + v * 6);
            // Vertices are six floats apart. Each is taken to world space and compared with the
            // slope right under it: the gap is the offset plus 5 mm, so 0.255 in the raised case.
            ASSERT_NEAR(p.z - c.slope.Height(p.x, p.y), c.offset + 0.005, 1e-4) << "vertex " << v;
        }
        EXPECT_FALSE(placed.CastsShadow());
        ASSERT_NE(FindSceneObject(world.scene, placed), nullptr);
        EXPECT_EQ(FindSceneObject(world.scene, placed)->enabled, 0);
        ASSERT_NE(placed.GetCollisionObject(), nullptr);
        EXPECT_FALSE(placed.GetCollisionObject()->IsEnabled());
    }
}

TEST(qz_scenery_placedobject, GroundMarkerResolvesFromAboveWithTheWaterRule)
{
    // clang-format off
    const struct
    {
        // The marker is a z of -10000, and -9999 is already an ordinary height. A marked point
        // takes the higher of the terrain at 2.0 and the water, if there is any: water at 5.3
        // wins, water at 1.0 does not. The level passes through float32, so the expected 5.3 is
        // rounded the same way for the exact comparison.
        const char* what;
        bool water;
        double level;
        double z;
        bool marked;
        double expected;
    } cases[] = {
        {"on dry ground",              false, 0.0, -10000.0, true,  2.0},
        {"water above the terrain",    true,  5.3, -10000.0, true,  double(float(5.3))},
        {"water below the terrain",    true,  1.0, -10000.0, true,  2.0},
        {"just above the marker",      false, 0.0, -9999.0,  false, -9999.0},
        {"an ordinary height",         true,  5.3, 40.0,     false, 40.0},
    };

    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        placement_world world({0.0, 0.0, 2.0});
        // Set again in each case, since the water belongs to the simulation environment and not to
        // the world built above.
        qzsimenvironment::SetSceneryWater(c.water, c.level);
        qzvector3d position = {12.0, -7.0, c.z};
        // Without the marker the call returns false and leaves the point as it was.
        EXPECT_EQ(qz_scenery_placedobject::ResolveGroundMarker(position), c.marked);
        EXPECT_EQ(position.z, c.expected);
        EXPECT_EQ(position.x, 12.0);
        EXPECT_EQ(position.y, -7.0);
    }
}

TEST(qz_scenery_placedobject, WithoutSceneryTheGroundIsAtZero)
{
    // The test means something only while no collision world is current, so worlds made by earlier
    // tests must be gone by now.
    ASSERT_EQ(qzcollision_GetCurrent(), nullptr);
    for (const qzvector3d& point : {qzvector3d{0, 0, 0}, qzvector3d{100, -50, 300}, qzvector3d{0, 0, -5000}})
    {
        EXPECT_EQ(qz_scenery_placedobject::GetGroundHeight(point, false), 0.0);
        EXPECT_EQ(qz_scenery_placedobject::GetGroundHeight(point, true), 0.0);
    }
    qzvector3d marked = {3.0, 4.0, -10000.0};
    EXPECT_TRUE(qz_scenery_placedobject::ResolveGroundMarker(marked));
    EXPECT_EQ(marked.z, 0.0);

    const std::unique_ptr<qzxglgeometry> pad = MakeGridGeometry("pad", 5, 5, 4.0, 4.0);
    qz_scenery_placedobject placed;
    // The given z of 50 is not used: the height comes from the ground under x and y, here 0.
    ASSERT_TRUE(placed.PlaceOnGround(pad.get(), {10.0f, 20.0f, 50.0f}, qzmatrix3f(), {1, 1, 1}, 0.0f));
    EXPECT_EQ(placed.GetTransform().m[14], 0.0);
    for (uint64_t v = 0; v < pad->patch_list[0].GetVertexCount(); ++v)
    {
        EXPECT_EQ(pad->patch_list[0].vertices[v * 6 + 2], 0.005f);
    }
    EXPECT_EQ(placed.GetSceneObjectId(), -1) << "no scene, no scene object";
}

TEST(qz_scenery_placedobject, PlacedObjectsStartHiddenAndNotSolidUntilShown)
{
    placement_world world({0.0, 0.0, 0.0});
    const std::unique_ptr<qzxglgeometry> pylon = MakeGridGeometry("pylon", 3, 3, 2.0, 2.0);
    qz_scenery_placedobject placed;
    ASSERT_TRUE(placed.Place(pylon.get(), Moved(5, 5, 1), true));
    // The scene keeps this object for the whole test, so the pointer shows each later switch.
    const qzscene_object* object = FindSceneObject(world.scene, placed);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->enabled, 0);
    EXPECT_EQ(object->casts_shadow, 1);
    ASSERT_NE(placed.GetCollisionObject(), nullptr);
    EXPECT_FALSE(placed.GetCollisionObject()->IsEnabled());
    EXPECT_EQ(WorldObjectCount(world), 1u) << "placing alone adds nothing to the collision world";

    ASSERT_TRUE(placed.AddToCollisionWorld());
    EXPECT_EQ(WorldObjectCount(world), 2u);
    // The new member is not yet worked into the world; it waits for the next update.
    EXPECT_TRUE(world.ground.world.NeedsUpdate());
    EXPECT_FALSE(placed.GetCollisionObject()->IsEnabled());

    // clang-format off
    const struct
    {
        bool visible;
        // The four combinations show that neither switch touches the other, so an object can be
        // solid while hidden.
        bool solid;
    } switches[] = {{true, true}, {true, false}, {false, true}, {false, false}};

    // clang-format on
    for (const auto& s : switches)
    {
        placed.SetVisible(s.visible);
        placed.SetSolid(s.solid);
        EXPECT_EQ(object->enabled, s.visible ? 1 : 0);
        EXPECT_EQ(placed.GetCollisionObject()->IsEnabled(), s.solid);
    }
    // A repeated call still succeeds, so a caller need not remember whether it added the object.
    ASSERT_TRUE(placed.AddToCollisionWorld());
    EXPECT_EQ(WorldObjectCount(world), 2u) << "added once";
}

TEST(qz_scenery_placedobject, DestroyLeavesNoObjectInTheSceneOrTheCollisionWorld)
{
    placement_world world({0.0, 0.0, 0.0});
    const std::unique_ptr<qzxglgeometry> pylon = MakeGridGeometry("pylon", 3, 3, 2.0, 2.0);
    const std::unique_ptr<qzxglgeometry> arrow = MakeGridGeometry("arrow", 3, 3, 1.0, 1.0);
    // Declared after the geometries, which the records use but do not own, so the records are
    // destroyed first.
    qz_scenery_placedobject placed[3];
    ASSERT_TRUE(placed[0].Place(pylon.get(), Moved(0, 0, 0), true));
    ASSERT_TRUE(placed[1].Place(pylon.get(), Moved(10, 0, 0), true));
    ASSERT_TRUE(placed[2].Place(arrow.get(), Moved(0, 10, 0), false));
    // Three objects need two meshes, one for each geometry.
    EXPECT_EQ(world.meshes_made, 2) << "the second pylon shares the first one's renderer data";
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 3u);
    placed[0].AddToCollisionWorld();
    placed[1].AddToCollisionWorld();
    // The terrain and the two pylons; the arrow was placed but not added.
    EXPECT_EQ(WorldObjectCount(world), 3u);

    for (qz_scenery_placedobject& p : placed)
    {
        p.Destroy();
        // The second call finds nothing left and must do no harm.
        p.Destroy();
        EXPECT_EQ(p.GetSceneObjectId(), -1);
        EXPECT_EQ(p.GetCollisionObject(), nullptr);
    }
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 0u);
    EXPECT_EQ(WorldObjectCount(world), 1u) << "only the terrain";

    ASSERT_TRUE(placed[0].Place(pylon.get(), Moved(0, 0, 0), true));
    // No Destroy in between: the record drops the pylon itself before it takes the arrow.
    ASSERT_TRUE(placed[0].Place(arrow.get(), Moved(0, 0, 0), true));
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 1u) << "placing again replaces the earlier object";
}

TEST(qz_scenery_placedobject, MovedFromRecordsHoldNothing)
{
    placement_world world({0.0, 0.0, 0.0});
    const std::unique_ptr<qzxglgeometry> pylon = MakeGridGeometry("pylon", 3, 3, 2.0, 2.0);
    qzlist<qz_scenery_placedobject> list;
    // Twenty entries make the list grow while it holds live records, so they are moved to new
    // storage.
    for (int32_t i = 0; i < 20; ++i)
    {
        qz_scenery_placedobject placed;
        ASSERT_TRUE(placed.Place(pylon.get(), Moved(i, 0, 0), true));
        placed.AddToCollisionWorld();
        const int32_t id = placed.GetSceneObjectId();
        list.PushBack(std::move(placed));
        // Reading the record after the move is intended: it must have given up both objects.
        EXPECT_EQ(placed.GetSceneObjectId(), -1);
        EXPECT_EQ(placed.GetCollisionObject(), nullptr);
        // If the old record still held the id, this would remove the object that the list now
        // owns.
        placed.Destroy();
        EXPECT_EQ(list.Back().GetSceneObjectId(), id);
    }
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 20u) << "growing the list moves, never destroys";
    EXPECT_EQ(WorldObjectCount(world), 21u);

    qz_scenery_placedobject kept;
    ASSERT_TRUE(kept.Place(pylon.get(), Moved(0, 50, 0), true));
    // Move assignment first lets go of the target's own pylon, so the count goes from 21 back to
    // 20.
    kept = std::move(list[0]);
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 20u) << "the target's own object went";
    EXPECT_EQ(list[0].GetSceneObjectId(), -1);

    list.Clear();
    // The list's other 19 objects go, while the one moved into kept stays. It brought its place in
    // the collision world along, which gives 2 with the terrain.
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 1u);
    EXPECT_EQ(WorldObjectCount(world), 2u);
    kept.Destroy();
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 0u);
    EXPECT_EQ(WorldObjectCount(world), 1u);
}

TEST(qz_scenery_placedobject, PlaceTakesTheCollisionMeshBeforeThePatches)
{
    placement_world world({0.0, 0.0, 0.0});
    const std::unique_ptr<qzxglgeometry> bar = MakeGridGeometry("bar", 3, 3, 2.0, 2.0);
    for (const qzvector3f& p : {qzvector3f{-1, -1, 3}, qzvector3f{1, -1, 3}, qzvector3f{1, 1, 3}})
    {
        // This triangle lies at z = 3 and the grid's patches at z = 0, so the height of the bounds
        // tells which was used.
        bar->mesh_collision.point_list.PushBack(p);
    }
    for (const uint32_t i : {0u, 1u, 2u})
    {
        bar->mesh_collision.face_indices_list.PushBack(i);
    }
    qz_scenery_placedobject placed;
    ASSERT_TRUE(placed.Place(bar.get(), Moved(0, 0, 10), false));
    ASSERT_NE(placed.GetCollisionObject(), nullptr);
    // 3 plus the placement's 10; the patches would have given 10.
    EXPECT_NEAR(placed.GetCollisionObject()->GetWorldMin().z, 13.0, 0.02);
    EXPECT_NEAR(placed.GetCollisionObject()->GetWorldMax().z, 13.0, 0.02);
}

TEST(qz_scenery_placedobject, DamagedInputIsLoggedAndPlacesWhatItCan)
{
    placement_world world({0.0, 0.0, 0.0});
    qztest_logcapture log;

    qzxglgeometry empty;
    empty.SetName(qzstring_u8::ConstructFromCString("empty"));
    qz_scenery_placedobject bare;
    ASSERT_TRUE(bare.Place(&empty, Moved(0, 0, 0), false));
    // Ids start at 0 and -1 means none. A geometry without triangles is still placed in the scene
    // but gets no collision object.
    EXPECT_GE(bare.GetSceneObjectId(), 0);
    EXPECT_EQ(bare.GetCollisionObject(), nullptr);
    EXPECT_TRUE(log.Contains("WARNING: geometry 'empty' has no triangles"));

    qz_scenery_placedobject refused;
    EXPECT_FALSE(refused.Place(nullptr, qzmatrix4d(), false));
    EXPECT_FALSE(refused.PlaceOnGround(nullptr, {}, qzmatrix3f(), {1, 1, 1}, 0.0f));
    EXPECT_EQ(log.Count("null geometry)"), 2);

    const std::unique_ptr<qzxglgeometry> pad = MakeGridGeometry("pad", 3, 3, 2.0, 2.0);
    EXPECT_FALSE(refused.Place(pad.get(), Moved(0, kPlacedNaN, 0), false));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(refused.PlaceOnGround(pad.get(), {0.0f, nan, 0.0f}, qzmatrix3f(), {1, 1, 1}, 0.0f));
    EXPECT_FALSE(refused.PlaceOnGround(pad.get(), {}, qzmatrix3f(), {1, 1, 1}, std::numeric_limits<float>::infinity()));
    // One message for each refusal: a NaN in the matrix, a NaN in the position and an infinite
    // offset.
    EXPECT_EQ(log.Count("not finite)"), 3);
    EXPECT_EQ(refused.GetSceneObjectId(), -1);
    EXPECT_EQ(refused.GetCollisionObject(), nullptr);
    // The input is checked before any draping, which would have raised this z by 5 mm.
    EXPECT_EQ(pad->patch_list[0].vertices[2], 0.0f) << "a refused placement leaves the vertices alone";
    EXPECT_EQ(world.scene.GetKindListCount(kContestList), 1u) << "only the bare geometry";
}
