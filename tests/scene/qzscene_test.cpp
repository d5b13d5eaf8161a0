#include "physics/qzidpool.h"
#include "scene/qzscene.h"
#include "scene/qzscene_object.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_logcapture.h"
#include "xgl/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

using qzscene_testing::probeobject;

namespace
{
uint64_t FreeIds(qzscene& scene)
{
    std::lock_guard<std::mutex> lock(scene.object_ids.GetMutex());
    return scene.object_ids.GetFreeCount();
}
} // namespace

TEST(qzscene, ConstructionSetsTheEmptySceneAndTheCurrentPointer)
{
    {
        qzscene scene(nullptr);
        EXPECT_EQ(qzscene::GetCurrent(), &scene);
        EXPECT_EQ(scene.id_table.count, 16384u);
        EXPECT_EQ(scene.FindObject(1), nullptr);
        EXPECT_EQ(scene.pilot0_aircraft_id, -1);
        EXPECT_EQ(scene.current_view_id, -1);
        EXPECT_EQ(scene.cell_count, 0u);
        EXPECT_EQ(scene.message_pump.GetLimit(), 100000u);
        EXPECT_EQ(scene.main_drawlists.drawn.count, 1024u);
        EXPECT_EQ(scene.cull_settings.MaxViewDistance, 100000.0);
        EXPECT_EQ(scene.water, nullptr);
        EXPECT_EQ(scene.shadow, nullptr);
    }
    EXPECT_EQ(qzscene::GetCurrent(), nullptr);
}

TEST(qzscene, FirstIdIsOneAndAReturnedIdComesBackFirst)
{
    qzscene scene(nullptr);
    int destroyed = 0;
    EXPECT_EQ(scene.AddObject(1, new probeobject(nullptr, 0, &destroyed)), 1);
    scene.RemoveObject(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene.AddObject(1, new probeobject(nullptr)), 1);
    EXPECT_EQ(scene.AddObject(2, new probeobject(nullptr)), 2);
    qzlist<int32_t> ids;
    ids.PushBack(1);
    ids.PushBack(2);
    scene.ClearScenery(ids);
    EXPECT_EQ(ids.count, 0u);
}

TEST(qzscene, IdTableGrowsOnceAtId16384)
{
    qzscene scene(nullptr);
    std::vector<std::unique_ptr<probeobject>> objects;
    qztest_logcapture log;
    for (int32_t i = 1; i <= 16383; ++i)
    {
        objects.push_back(std::make_unique<probeobject>(nullptr));
        ASSERT_EQ(scene.AddObject(1, objects.back().get()), i);
    }
    EXPECT_FALSE(log.Contains("resize to id"));
    EXPECT_EQ(scene.id_table.count, 16384u);
    for (int32_t i = 16384; i <= 16390; ++i)
    {
        objects.push_back(std::make_unique<probeobject>(nullptr));
        ASSERT_EQ(scene.AddObject(1, objects.back().get()), i);
    }
    EXPECT_EQ(log.Count("resize to id = 16384 -> 32768 32768\n"), 1);
    EXPECT_EQ(log.Count("resize to id"), 1);
    EXPECT_EQ(scene.id_table.count, 32768u);
    EXPECT_EQ(scene.FindObject(16384), objects[16383].get());
    for (auto& object : objects)
    {
        object->external = 1; // the test keeps them
        scene.RemoveObject(object->id);
    }
    EXPECT_EQ(scene.GetKindListCount(1), 0u);
}

TEST(qzscene, RemoveObjectOfANegativeIdDoesNothing)
{
    qzscene scene(nullptr);
    probeobject object(nullptr);
    object.external = 1;
    ASSERT_EQ(scene.AddObject(3, &object), 1);
    const uint64_t free = FreeIds(scene);
    qztest_logcapture log;
    scene.RemoveObject(-1);
    EXPECT_EQ(FreeIds(scene), free);
    EXPECT_EQ(scene.GetKindListCount(3), 1u);
    EXPECT_EQ(log.GetText(), "");
    scene.RemoveObject(1);
}

TEST(qzscene, RemovalMovesTheLastObjectIntoTheGap)
{
    qzscene scene(nullptr);
    probeobject a(nullptr), b(nullptr), c(nullptr);
    for (probeobject* object : {&a, &b, &c})
    {
        object->external = 1;
        scene.AddObject(1, object);
    }
    scene.RemoveObject(a.id);
    ASSERT_EQ(scene.kind_lists[1].count, 2u);
    EXPECT_EQ(scene.kind_lists[1].data[0], &c);
    EXPECT_EQ(scene.kind_lists[1].data[1], &b);
    EXPECT_EQ(scene.FindObject(1), nullptr);
    scene.RemoveObject(b.id);
    scene.RemoveObject(c.id);
}

TEST(qzscene, RemovalDeletesOnlyObjectsTheSceneOwns)
{
    const struct
    {
        const char* name;
        bool ownedByScene;
        uint8_t external;
        int destructions;
    } cases[] = {
        {"owned, not external", true, 0, 1},
        {"owned, external", true, 1, 0},
        {"not owned", false, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzscene scene(nullptr);
        int destroyed = 0;
        probeobject* object = new probeobject(nullptr, 0, &destroyed, false, c.ownedByScene);
        object->external = c.external;
        const int32_t id = scene.AddObject(6, object);
        scene.RemoveObject(id);
        EXPECT_EQ(destroyed, c.destructions);
        EXPECT_EQ(scene.GetKindListCount(6), 0u);
        if (destroyed == 0)
        {
            delete object;
        }
    }
}

TEST(qzscene, ObjectWithANegativeIdInAListIsReportedOnLaterRemovals)
{
    qzscene scene(nullptr);
    probeobject stray(nullptr), other(nullptr);
    stray.external = 1;
    other.external = 1;
    scene.AddObject(2, &stray);
    scene.AddObject(2, &other);
    stray.id = -1;
    qztest_logcapture log;
    scene.RemoveObject(other.id);
    EXPECT_EQ(log.Count("should not happen probe\n"), 1);
    EXPECT_EQ(scene.GetKindListCount(2), 1u); // the stray object stays
}

TEST(qzscene, ClearSceneryOfNothingResetsTheCellCount)
{
    qzscene scene(nullptr);
    scene.cell_count = 12;
    qzlist<int32_t> none;
    scene.ClearScenery(none);
    EXPECT_EQ(scene.cell_count, 0u);
    scene.ClearScenery(none);
    EXPECT_EQ(scene.cell_count, 0u);
}

TEST(qzscene, RefusesANullObjectOrAKindListOutsideTheTen)
{
    qzscene scene(nullptr);
    probeobject object(nullptr);
    const uint64_t free = FreeIds(scene);

    const struct
    {
        int32_t kind;
        qzscene_object* object;
    } cases[] = {{1, nullptr}, {-1, &object}, {10, &object}, {1000, &object}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        qztest_logcapture log;
        EXPECT_EQ(scene.AddObject(c.kind, c.object), -1);
        EXPECT_TRUE(log.Contains("(AddObject refused"));
    }
    EXPECT_EQ(FreeIds(scene), free);
    EXPECT_EQ(object.id, -1);
    for (int32_t kind = 0; kind < qzscene_object::kKindLists; ++kind)
    {
        EXPECT_EQ(scene.GetKindListCount(kind), 0u);
    }
    EXPECT_EQ(scene.AddTrainingAidObject(nullptr), -1);
    EXPECT_FALSE(scene.AddCustomObject(nullptr));
}

// A stale or repeated removal must not give an ID back twice: two live objects would then share one.
TEST(qzscene, RepeatedRemovalDoesNotHandOutALiveId)
{
    qzscene scene(nullptr);
    probeobject a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    for (probeobject* object : {&a, &b, &c, &d})
    {
        object->external = 1;
    }
    scene.AddObject(1, &a);
    const int32_t idB = scene.AddObject(1, &b);
    scene.RemoveObject(idB);
    scene.RemoveObject(idB);
    scene.RemoveObject(5000); // never handed out
    scene.AddObject(1, &c);
    scene.AddObject(1, &d);
    const std::set<int32_t> ids = {a.id, c.id, d.id};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(scene.FindObject(a.id), &a);
    EXPECT_EQ(scene.FindObject(c.id), &c);
    EXPECT_EQ(scene.FindObject(d.id), &d);
    for (probeobject* object : {&a, &c, &d})
    {
        scene.RemoveObject(object->id);
    }
}

TEST(qzscene, List6ObjectsMakeMeshesOncePerGeometry)
{
    qzscene scene(nullptr);
    std::vector<const qzxglgeometry*> meshed;
    scene.create_meshes = [&meshed](qzxglgeometry& geometry) { meshed.push_back(&geometry); };
    qzxglgeometry shared, own;
    probeobject noGeometry(nullptr), first(&shared), second(&shared), third(&own);
    for (probeobject* object : {&noGeometry, &first, &second, &third})
    {
        object->external = 1;
    }
    noGeometry.enabled = 0;
    EXPECT_TRUE(scene.AddCustomObject(&noGeometry));
    EXPECT_EQ(noGeometry.enabled, 1);
    EXPECT_EQ(scene.GetKindListCount(6), 1u);
    EXPECT_TRUE(meshed.empty());
    EXPECT_TRUE(scene.AddCustomObject(&first));
    EXPECT_GE(scene.AddTrainingAidObject(&second), 1);
    EXPECT_TRUE(scene.AddCustomObject(&third));
    EXPECT_EQ(meshed, (std::vector<const qzxglgeometry*>{&shared, &own}));
    EXPECT_EQ(scene.GetKindListCount(6), 4u);
    EXPECT_EQ(second.kind_flags & qzscene_object::kSelfDrawnBlended, qzscene_object::kSelfDrawnBlended);
    EXPECT_EQ(first.kind_flags & qzscene_object::kSelfDrawnBlended, 0u);
    ASSERT_EQ(scene.training_aid_objects.count, 1u);
    EXPECT_EQ(scene.training_aid_objects.data[0], &second);
    scene.RemoveObject(second.id);
    EXPECT_EQ(scene.training_aid_objects.count, 0u);
    for (probeobject* object : {&noGeometry, &first, &third})
    {
        scene.RemoveObject(object->id);
    }
}
