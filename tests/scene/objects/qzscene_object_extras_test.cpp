/*
 * Tests two kinds of helper object: one drawn from geometry and one that draws itself. Both are
 * placed by a matrix and pass through Cull, which appends entries to the opaque or blended list of
 * the kind passed to it. The tests check which list receives them, what depth they carry, how
 * level of detail rejects them and who destroys a self-drawn object. Sorting needs the list's
 * index to be built first, and the self-drawn object relies on a large negative depth bias to come
 * last.
 */
#include "core/numerics/qzmatrix4d.h"
#include "renderer/qzcamera.h"
#include "scene/draw/qzscene_drawlists.h"
#include "scene/objects/qzscene_object_customdraw.h"
#include "scene/objects/qzscene_object_extras.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

using qzscene_testing::MakeGeometry;

namespace
{
qzcamera AidCamera()
{
    return qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
}

// Builds a uniform scale followed by a translation. The matrix is stored by columns, so the
// translation sits in elements 12 to 14; elements not set here keep their default values.
qzmatrix4d AidAt(double x, double y, double z, double scale = 1.0)
{
    qzmatrix4d matrix;
    matrix.m[0] = scale;
    matrix.m[5] = scale;
    matrix.m[10] = scale;
    matrix.m[12] = x;
    matrix.m[13] = y;
    matrix.m[14] = z;
    return matrix;
}

// A self-drawn aid that counts its destructions.
class pathaid : public qzscene_object_customdraw
{
public:
    explicit pathaid(const qzmatrix4d& matrix, int* deaths = nullptr)
        : qzscene_object_customdraw(qzstring_u8("path"), matrix)
        , m_Deaths(deaths)
    {
    }

    // Counts each destruction through the optional pointer, so a test can tell an object that was
    // merely removed from one that was destroyed, or destroyed twice.
    ~pathaid() override
    {
        if (m_Deaths != nullptr)
        {
            ++*m_Deaths;
        }
    }

    // Empty because these tests stop at culling and sorting and never run a draw.
    void DrawCustom(qzrenderer_state*, const qzcamera&, const qzmatrix4d&, qzxglpatch*, int32_t,
                    const qzrenderer_pipelinestate&, const qzxgltexture_set&) override
    {
    }

private:
    int* m_Deaths = nullptr;
};
} // namespace

TEST(qzscene_object_extras, ScaledTransformKeepsTheUnscaledRadius)
{
    auto geometry = MakeGeometry("grid", {qzvector3d{}});
    qzscene_object_extras extras(geometry.get(), AidAt(10.0, 0.0, 0.0, 5.0), qzscene_object::kPartsByPatch);
    EXPECT_EQ(extras.name, qzstring_u8("grid"));
    EXPECT_EQ(extras.lod_scale, 0.5);
    EXPECT_FALSE(extras.IsOwnedByScene(6));
    qzvector3d centre;
    double radius = 0.0;
    extras.GetWorldSphere(centre, radius);
    EXPECT_GT(radius, 0.0);
    // Even with a scale of 5 the world radius stays the local one, while the centre is scaled: its
    // x is 10 + 5 times the local x.
    EXPECT_EQ(radius, extras.local_radius);
    EXPECT_NEAR(centre.x, 10.0 + 5.0 * extras.local_centre.x, 1e-9);
    // A second scale makes sure that SetTransform follows the same rule as the constructor.
    extras.SetTransform(AidAt(20.0, 0.0, 0.0, 3.0));
    extras.GetWorldSphere(centre, radius);
    EXPECT_EQ(radius, extras.local_radius);
    EXPECT_NEAR(centre.x, 20.0 + 3.0 * extras.local_centre.x, 1e-9);
}

TEST(qzscene_object_extras, ThreePartsAddThreeEntriesOfEqualDepth)
{
    auto geometry =
        MakeGeometry("three", {qzvector3d{0.0, 0.0, 0.0}, qzvector3d{0.0, 3.0, 0.0}, qzvector3d{0.0, -3.0, 0.0}});
    qzscene_object_extras extras(geometry.get(), AidAt(50.0, 0.0, 0.0), qzscene_object::kPartsOpaque);
    ASSERT_EQ(extras.parts.GetCount(), 3u);
    qzcamera camera = AidCamera();
    qzscene_drawlists lists;
    lists.Init();
    ASSERT_TRUE(extras.Cull(camera, camera, false, false, 0.0, &lists, 6));
    const qzlist<qzscene_drawentry>& entries = lists.kinds[6].opaque.entries;
    ASSERT_EQ(entries.count, 3u);
    // The parts are made from points at different y, yet all entries must carry one common depth,
    // so sorting by depth cannot favour one part of the object over another.
    EXPECT_EQ(entries[0].depth, entries[1].depth);
    EXPECT_EQ(entries[1].depth, entries[2].depth);
    EXPECT_NE(entries[0].patch, entries[1].patch);
}

TEST(qzscene_object_extras, WithoutGeometryItDrawsNothing)
{
    qzscene_object_extras extras(nullptr, AidAt(50.0, 0.0, 0.0), qzscene_object::kPartsByPatch);
    EXPECT_EQ(extras.name, qzstring_u8("unknown"));
    // A radius of -1 marks missing bounds, as there is no geometry to measure.
    EXPECT_EQ(extras.local_radius, -1.0);
    qzcamera camera = AidCamera();
    qzscene_drawlists lists;
    lists.Init();
    // The return value is left unchecked; what counts is that neither list gains an entry.
    extras.Cull(camera, camera, true, false, 0.0, &lists, 6);
    EXPECT_EQ(lists.kinds[6].opaque.entries.count + lists.kinds[6].blended.entries.count, 0u);
}

TEST(qzscene_object_extras, LevelOfDetailAppliesInShadowPassesToo)
{
    qzscene scene(nullptr);
    scene.cull_settings.LodFactor = 0.01;
    // The view distance here and the far plane below are set well beyond 5000, so only the level
    // of detail can reject the object.
    scene.cull_settings.MaxViewDistance = 1e9;
    auto geometry = MakeGeometry("small", {qzvector3d{}});
    qzscene_object_extras extras(geometry.get(), AidAt(5000.0, 0.0, 0.0), qzscene_object::kPartsByPatch);
    qzcamera camera = AidCamera();
    camera.far_distance = 1e6;
    for (const bool shadow : {false, true})
    {
        EXPECT_FALSE(extras.Cull(camera, camera, true, shadow, 0.0, nullptr, 6)) << shadow;
    }
    // The same object at distance 5 passes, with and without the shadow flag, so the rejection
    // above came from its distance.
    extras.SetTransform(AidAt(5.0, 0.0, 0.0));
    for (const bool shadow : {false, true})
    {
        EXPECT_TRUE(extras.Cull(camera, camera, true, shadow, 0.0, nullptr, 6)) << shadow;
    }
}

TEST(qzscene_object_customdraw, DrawnAfterABlendedEntryFartherAway)
{
    auto geometry = MakeGeometry("glass", {qzvector3d{}});
    qzscene_object_extras far(geometry.get(), AidAt(500.0, 0.0, 0.0), qzscene_object::kPartsBlended);
    far.lod_scale = 0.0; // always detailed enough
    pathaid aid(AidAt(5.0, 0.0, 0.0));
    // Set by hand because no scene is involved; AddTrainingAidObject sets this flag for objects
    // that it adds.
    aid.kind_flags |= qzscene_object::kSelfDrawnBlended;
    EXPECT_EQ(aid.depth_bias, -1000.0);
    qzcamera camera = AidCamera();
    camera.far_distance = 1e6;
    qzscene_drawlists lists;
    lists.Init();
    // The near object is added first, so the sort has to swap the two entries to pass.
    ASSERT_TRUE(aid.Cull(camera, camera, false, false, 0.0, &lists, 6));
    ASSERT_TRUE(far.Cull(camera, camera, false, false, 0.0, &lists, 6));
    qzscene_drawlist& blended = lists.kinds[6].blended;
    ASSERT_EQ(blended.entries.count, 2u);
    // The distance of 5 plus the bias of -1000 gives -995, which is below any real distance.
    EXPECT_NEAR(blended.entries[0].depth, -995.0, 1e-9);
    // SortByDepth orders the index, not the entries, so the index must be built after the last
    // entry was added. Larger depths come first, which puts the far object ahead of the one at
    // -995.
    blended.BuildIndex();
    blended.SortByDepth();
    EXPECT_EQ(blended.index[0]->object, &far);
    EXPECT_EQ(blended.index[1]->object, &aid);
}

TEST(qzscene_object_customdraw, WithoutTheSelfDrawnMarkItGoesToTheOpaqueList)
{
    pathaid aid(AidAt(5.0, 0.0, 0.0));
    qzcamera camera = AidCamera();
    qzscene_drawlists lists;
    lists.Init();
    // Without the flag the object is still accepted, but as an opaque entry.
    ASSERT_TRUE(aid.Cull(camera, camera, false, false, 0.0, &lists, 6));
    EXPECT_EQ(lists.kinds[6].opaque.entries.count, 1u);
    EXPECT_EQ(lists.kinds[6].blended.entries.count, 0u);
}

TEST(qzscene_object_customdraw, RemovingFromTheSceneLeavesItAlive)
{
    int deaths = 0;
    {
        qzscene scene(nullptr);
        auto* aid = new pathaid(AidAt(5.0, 0.0, 0.0), &deaths);
        const int32_t id = scene.AddTrainingAidObject(aid);
        ASSERT_GE(id, 0);
        EXPECT_NE(aid->kind_flags & qzscene_object::kSelfDrawnBlended, 0u);
        // The scene only forgets the object here. Ownership stays with whoever created it, so the
        // count stays 0 until the delete below.
        scene.RemoveObject(id);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(scene.FindObject(id), nullptr);
        delete aid; // its creator's
    }
    // Read after the scene itself is gone: a total of 1 shows that the scene did not destroy the
    // object a second time.
    EXPECT_EQ(deaths, 1);
}
