/*
 * Tests the scene as a container: objects receive ids and go into one of ten kind lists, some
 * kinds are also sorted into a grid of at most 64 cells, and culling gathers draw entries from
 * both. The tests add probes or meshes, build the grid after the adds it has to cover, and then
 * read lists, counters and log text. Ownership matters throughout: removal deletes an object the
 * scene owns unless it is marked external, so objects held by a test get that mark before they are
 * removed.
 */
#include "physics/model/qzidpool.h"
#include "scene/lights/qzscene_shadow.h"
#include "scene/objects/qzscene_object.h"
#include "scene/objects/qzscene_object_mesh.h"
#include "scene/qzscene.h"
#include "scene/qzscene_testing.h"
#include "support/qztest_camera.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxglgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

using qzscene_testing::boxprobe;
using qzscene_testing::MakeGeometry;
using qzscene_testing::probeobject;

namespace
{
// Removes (and so deletes) every object of the kind lists.
void RemoveAll(qzscene& scene)
{
    for (const qzlist<qzscene_object*>& list : scene.kind_lists)
    {
        // Removal shrinks the list and moves its last object into the gap, so the first slot is
        // read again until the list is empty; walking by index would skip objects. The objects
        // need valid ids: removing -1 does nothing and the loop would not end.
        while (list.count != 0)
        {
            scene.RemoveObject(list.data[0]->id);
        }
    }
}

// The cast is unchecked, so pass only ids returned by the mesh adds. An id of a probe object would
// be read as the wrong type.
qzscene_object_mesh* MeshOf(qzscene& scene, int32_t id)
{
    return static_cast<qzscene_object_mesh*>(scene.FindObject(id));
}

uint64_t FreeIds(qzscene& scene)
{
    // The free count is read under the pool's own mutex. The lock ends with this function, so the
    // value is a snapshot to compare before and after a call.
    std::lock_guard<std::mutex> lock(scene.object_ids.GetMutex());
    return scene.object_ids.GetFreeCount();
}
} // namespace

TEST(qzscene, ConstructionSetsTheEmptySceneAndTheCurrentPointer)
{
    {
        // The inner block ends the scene's life before the last check, which needs the destructor
        // to have cleared the current pointer.
        qzscene scene(nullptr);
        EXPECT_EQ(qzscene::GetCurrent(), &scene);
        // Ids index this table directly, so 16384 slots serve the ids 1 to 16383 without growing.
        EXPECT_EQ(scene.id_table.count, 16384u);
        EXPECT_EQ(scene.FindObject(1), nullptr);
        EXPECT_EQ(scene.pilot0_aircraft_id, -1);
        EXPECT_EQ(scene.current_view_id, -1);
        EXPECT_EQ(scene.cell_count, 0u);
        // Index 63 is the last cell of the grid's storage; a cell that has not been filled has a
        // radius of -1.
        EXPECT_EQ(scene.cells[63].radius, -1.0);
        EXPECT_EQ(scene.cell_entries.capacity, 2048u);
        EXPECT_EQ(scene.message_pump.GetLimit(), 100000u);
        EXPECT_EQ(scene.main_drawlists.drawn.count, 1024u);
        EXPECT_EQ(scene.cull_settings.MaxViewDistance, 100000.0);
        EXPECT_EQ(scene.water, nullptr);
        // The shadow object exists from the start, while its map does not, so code must ask HasMap
        // and not test the pointer alone.
        ASSERT_NE(scene.shadow, nullptr);
        EXPECT_FALSE(scene.shadow->HasMap());
    }
    EXPECT_EQ(qzscene::GetCurrent(), nullptr);
}

TEST(qzscene, FirstIdIsOneAndAReturnedIdComesBackFirst)
{
    qzscene scene(nullptr);
    // The probe counts its destruction here, which shows the delete without touching the freed
    // object.
    int destroyed = 0;
    EXPECT_EQ(scene.AddObject(1, new probeobject(nullptr, 0, &destroyed)), 1);
    scene.RemoveObject(1);
    EXPECT_EQ(destroyed, 1);
    // The pool gives back the returned id 1 before it moves on to the unused id 2.
    EXPECT_EQ(scene.AddObject(1, new probeobject(nullptr)), 1);
    EXPECT_EQ(scene.AddObject(2, new probeobject(nullptr)), 2);
    qzlist<int32_t> ids;
    ids.PushBack(1);
    ids.PushBack(2);
    // The scene releases both probes here, so the test does not delete them. The id list passed in
    // is emptied as well.
    scene.ClearScenery(ids);
    EXPECT_EQ(ids.count, 0u);
}

TEST(qzscene, IdTableGrowsOnceAtId16384)
{
    qzscene scene(nullptr);
    std::vector<std::unique_ptr<probeobject>> objects;
    qztest_logcapture log;
    // Id 0 is not handed out, so 16383 objects take the ids 1 to 16383 and fill the last slot of
    // the first table.
    for (int32_t i = 1; i <= 16383; ++i)
    {
        objects.push_back(std::make_unique<probeobject>(nullptr));
        ASSERT_EQ(scene.AddObject(1, objects.back().get()), i);
    }
    EXPECT_FALSE(log.Contains("resize to id"));
    EXPECT_EQ(scene.id_table.count, 16384u);
    // Id 16384 would be one past the end, so this add doubles the table to 32768 slots. The six
    // adds after it fit and must not log another resize.
    for (int32_t i = 16384; i <= 16390; ++i)
    {
        objects.push_back(std::make_unique<probeobject>(nullptr));
        ASSERT_EQ(scene.AddObject(1, objects.back().get()), i);
    }
    EXPECT_EQ(log.Count("resize to id = 16384 -> 32768 32768\n"), 1);
    EXPECT_EQ(log.Count("resize to id"), 1);
    EXPECT_EQ(scene.id_table.count, 32768u);
    // Ids start at 1 and the vector at 0, so the object with id 16384 is at index 16383. It must
    // be found in the part of the table that was added.
    EXPECT_EQ(scene.FindObject(16384), objects[16383].get());
    for (auto& object : objects)
    {
        // Without the mark the scene would delete the object and the unique_ptr would then delete
        // it a second time.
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
    // The free count is compared as well as the list, because a negative id given back to the pool
    // would later be handed out to an object.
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
        // These probes live on the stack, so the scene must not delete them on removal.
        object->external = 1;
        scene.AddObject(1, object);
    }
    scene.RemoveObject(a.id);
    // Removing a from [a, b, c] gives [c, b]: the last object fills slot 0 and b keeps its place.
    // The order within a kind list is therefore not the order of adding.
    ASSERT_EQ(scene.kind_lists[1].count, 2u);
    EXPECT_EQ(scene.kind_lists[1].data[0], &c);
    EXPECT_EQ(scene.kind_lists[1].data[1], &b);
    EXPECT_EQ(scene.FindObject(1), nullptr);
    scene.RemoveObject(b.id);
    scene.RemoveObject(c.id);
}

TEST(qzscene, RemovalDeletesOnlyObjectsTheSceneOwns)
{
    // Removal deletes an object only when the scene owns it and external is 0. Each of the last
    // two cases breaks one of these conditions.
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
        // When the scene has left the object alive, the test is its last holder and frees it.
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
    // Overwrites the id while the object is still listed. Removing the other object walks the
    // list, meets the stray and reports it with the probe's name.
    stray.id = -1;
    qztest_logcapture log;
    scene.RemoveObject(other.id);
    EXPECT_EQ(log.Count("should not happen probe\n"), 1);
    EXPECT_EQ(scene.GetKindListCount(2), 1u); // the stray object stays
}

TEST(qzscene, ClearSceneryOfNothingResetsTheCellCount)
{
    qzscene scene(nullptr);
    // Set by hand with no grid built, so the test sees that even an empty id list resets the
    // count.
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

    // The valid kinds are 0 to 9, so -1 and 10 are the nearest values outside. The first case has
    // a valid kind and fails on the null object alone.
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
    // A refusal must come before an id is taken. Otherwise each refused add would use up an id
    // that no object holds, and object.id would no longer be -1.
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
    // If this second removal put id 2 back again, the pool would hold it twice and give it to both
    // c and d below.
    scene.RemoveObject(idB);
    scene.RemoveObject(5000); // never handed out
    scene.AddObject(1, &c);
    scene.AddObject(1, &d);
    // A set drops duplicates, so a size of 3 proves that the three live objects have different
    // ids.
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
    // Replaces the mesh creation with a recorder, so the order and number of calls can be compared
    // without real meshes.
    scene.create_meshes = [&meshed](qzxglgeometry& geometry) { meshed.push_back(&geometry); };
    qzxglgeometry shared, own;
    probeobject noGeometry(nullptr), first(&shared), second(&shared), third(&own);
    for (probeobject* object : {&noGeometry, &first, &second, &third})
    {
        object->external = 1;
    }
    // Starts disabled to show that AddCustomObject switches the object on. Without a geometry
    // there is nothing to mesh, yet the add succeeds.
    noGeometry.enabled = 0;
    EXPECT_TRUE(scene.AddCustomObject(&noGeometry));
    EXPECT_EQ(noGeometry.enabled, 1);
    EXPECT_EQ(scene.GetKindListCount(6), 1u);
    EXPECT_TRUE(meshed.empty());
    EXPECT_TRUE(scene.AddCustomObject(&first));
    EXPECT_GE(scene.AddTrainingAidObject(&second), 1);
    EXPECT_TRUE(scene.AddCustomObject(&third));
    // The second object brings the same geometry as the first and causes no new call, although it
    // came in through the training aid path: four adds, two calls.
    EXPECT_EQ(meshed, (std::vector<const qzxglgeometry*>{&shared, &own}));
    EXPECT_EQ(scene.GetKindListCount(6), 4u);
    // This flag is what sets the two ways into list 6 apart; a training aid gets it, a custom
    // object does not.
    EXPECT_EQ(second.kind_flags & qzscene_object::kSelfDrawnBlended, qzscene_object::kSelfDrawnBlended);
    EXPECT_EQ(first.kind_flags & qzscene_object::kSelfDrawnBlended, 0u);
    ASSERT_EQ(scene.training_aid_objects.count, 1u);
    EXPECT_EQ(scene.training_aid_objects.data[0], &second);
    // The object is in list 6 and in training_aid_objects. Removal must clear both, or the second
    // list would keep a pointer to an object that may be deleted.
    scene.RemoveObject(second.id);
    EXPECT_EQ(scene.training_aid_objects.count, 0u);
    for (probeobject* object : {&noGeometry, &first, &third})
    {
        scene.RemoveObject(object->id);
    }
}

TEST(qzscene, StaticAndAlphamapMeshesGoToTheirListsWithMeshesAlwaysMade)
{
    auto house = MakeGeometry("house", {qzvector3d{}});
    auto shed = MakeGeometry("shed_noshadow", {qzvector3d{}});
    qzscene scene(nullptr);
    int meshed = 0;
    scene.create_meshes = [&meshed](qzxglgeometry&) { ++meshed; };
    const int32_t a = scene.AddStaticMesh(house.get(), qzmatrix4d());
    const int32_t b = scene.AddStaticMesh(house.get(), qzmatrix4d());
    const int32_t c = scene.AddStaticMesh(shed.get(), qzmatrix4d());
    const int32_t d = scene.AddAlphamapMesh(house.get(), qzmatrix4d());
    // Static and alphamap adds do not look for an earlier use of the geometry: house is added
    // three times and shed once, which gives four calls.
    EXPECT_EQ(meshed, 4);
    EXPECT_EQ(scene.GetKindListCount(1), 3u);
    EXPECT_EQ(scene.GetKindListCount(2), 1u);
    EXPECT_EQ(MeshOf(scene, a)->shadow_param, 0.0f);
    EXPECT_EQ(MeshOf(scene, b)->shadow_param, 0.0f);
    // The same kind of add gives 1 here and 0 for house; the two geometries differ in their names,
    // and this one's ends in _noshadow.
    EXPECT_EQ(MeshOf(scene, c)->shadow_param, 1.0f);
    // The flag is the bit of the list: 1 << 1 = 2 for list 1, and 1 << 2 = 4 for list 2 below.
    EXPECT_EQ(MeshOf(scene, a)->kind_flags, 2u);
    EXPECT_EQ(MeshOf(scene, a)->casts_shadow, 1);
    EXPECT_EQ(MeshOf(scene, a)->parts[0].blended, 0);
    EXPECT_EQ(MeshOf(scene, d)->kind_flags, 4u);
    EXPECT_EQ(MeshOf(scene, d)->casts_shadow, 1);
    EXPECT_EQ(MeshOf(scene, d)->parts[0].blended, 1);
    RemoveAll(scene);
}

TEST(qzscene, TransparentMeshTypesChooseListMaskPartModeAndDistanceLimit)
{
    // Types 1, 3 and 4 have lists of their own, while 0 and 7 both end in list 3 as the general
    // case. Lists 3 and 4 share mask 8, so a pass cannot select one without the other; their
    // objects differ in the distance limit.
    const struct
    {
        int32_t type;
        int32_t list;
        uint64_t mask;
        uint8_t blended;
        uint8_t limited;
    } cases[] = {{1, 0, 1, 0, 0}, {3, 4, 8, 0, 1}, {4, 5, 16, 1, 0}, {0, 3, 8, 0, 0}, {7, 3, 8, 0, 0}};

    auto glass = MakeGeometry("glass", {qzvector3d{}});
    qzscene scene(nullptr);
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.type);
        // The shadow argument may change casts_shadow and nothing else, so the remaining
        // expectations are the same in both rounds.
        for (const bool shadow : {false, true})
        {
            const int32_t id = scene.AddTransparentMesh(glass.get(), qzmatrix4d(), shadow, test.type);
            ASSERT_GE(id, 1);
            const qzscene_object_mesh* mesh = MeshOf(scene, id);
            // The lists fill up over the cases, so the new mesh is searched for by pointer and not
            // expected at a fixed index.
            bool inList = false;
            for (const qzscene_object* object : scene.kind_lists[test.list])
            {
                inList = inList || object == mesh;
            }
            EXPECT_TRUE(inList);
            EXPECT_EQ(mesh->kind_flags, test.mask);
            EXPECT_EQ(mesh->casts_shadow, shadow ? 1 : 0);
            EXPECT_EQ(mesh->distance_limited, test.limited);
            EXPECT_EQ(mesh->parts[0].blended, test.blended);
        }
    }
    RemoveAll(scene);
}

TEST(qzscene, MeshesAreMadeOncePerListAndGeometry)
{
    auto a = MakeGeometry("a", {qzvector3d{}});
    auto b = MakeGeometry("b", {qzvector3d{}});
    qzscene scene(nullptr);
    std::vector<const qzxglgeometry*> meshed;
    scene.create_meshes = [&meshed](qzxglgeometry& geometry) { meshed.push_back(&geometry); };
    scene.AddTransparentMesh(a.get(), qzmatrix4d(), false, 0);
    scene.AddTransparentMesh(a.get(), qzmatrix4d(), true, 7); // same list 3
    scene.AddTransparentMesh(a.get(), qzmatrix4d(), false, 4);
    scene.AddTransparentMesh(b.get(), qzmatrix4d(), false, 0);
    // The arguments are list 9, mask 128, the part mode and sort group 7. The next add differs
    // only in its sort group, which does not call for new meshes.
    const int32_t decal = scene.AddListMesh(9, 128, qzscene_object::kPartsBlended, 7, a.get(), qzmatrix4d());
    scene.AddListMesh(9, 128, qzscene_object::kPartsBlended, 2, a.get(), qzmatrix4d());
    scene.AddListMesh(0, 1, qzscene_object::kPartsByPatch, 0, a.get(), qzmatrix4d()); // ground: a new list
    scene.AddTransparentMesh(a.get(), qzmatrix4d(), false, 1);                        // list 0 again
    // Eight adds make five calls: a for list 3, a for list 5, b for list 3, a for list 9 and a for
    // list 0. The adds with type 7, sort group 2 and type 1 find their geometry already meshed for
    // that list.
    EXPECT_EQ(meshed, (std::vector<const qzxglgeometry*>{a.get(), a.get(), b.get(), a.get(), a.get()}));
    const qzscene_object_mesh* mesh = MeshOf(scene, decal);
    EXPECT_EQ(mesh->sort_group, 7u);
    EXPECT_EQ(mesh->kind_flags, 128u);
    EXPECT_EQ(mesh->casts_shadow, 0);
    EXPECT_EQ(mesh->parts[0].blended, 1);
    EXPECT_EQ(scene.GetKindListCount(9), 2u);
    RemoveAll(scene);
}

TEST(qzscene, MeshAddsRefuseANullGeometryOrAListOutOfRange)
{
    auto a = MakeGeometry("a", {qzvector3d{}});
    qzscene scene(nullptr);
    qztest_logcapture log;
    EXPECT_EQ(scene.AddStaticMesh(nullptr, qzmatrix4d()), -1);
    EXPECT_EQ(scene.AddAlphamapMesh(nullptr, qzmatrix4d()), -1);
    EXPECT_EQ(scene.AddTransparentMesh(nullptr, qzmatrix4d(), false, 0), -1);
    EXPECT_EQ(scene.AddListMesh(0, 1, 0, 0, nullptr, qzmatrix4d()), -1);
    EXPECT_EQ(scene.AddListMesh(10, 1, 0, 0, a.get(), qzmatrix4d()), -1); // the made object is freed (ASan)
    // One line for each of the five calls above, so no refusal is silent and none is reported
    // twice.
    EXPECT_EQ(log.Count("refused"), 5);
    for (int32_t list = 0; list < qzscene_object::kKindLists; ++list)
    {
        EXPECT_EQ(scene.GetKindListCount(list), 0u);
    }
}

TEST(qzscene, CullObjectsWalksTheSelectedListsFromEmptyDrawLists)
{
    auto cube = MakeGeometry("cube", {qzvector3d{}});
    qzscene scene(nullptr);
    qzmatrix4d ahead;
    // Element 12 is the x translation, which puts the objects 10 m along the camera's viewing
    // direction.
    ahead.m[12] = 10.0;
    const int32_t terrain = scene.AddTransparentMesh(cube.get(), ahead, false, 1); // list 0
    const int32_t model = scene.AddObject(6, new qzscene_object_mesh(cube.get(), ahead, 32, true, 0, false));
    // Built with the shadow argument false, unlike the object in list 6. Mask 32 selects both
    // lists, so only this flag keeps it out of the shadow pass in the third case.
    const int32_t fading = scene.AddObject(7, new qzscene_object_mesh(cube.get(), ahead, 32, false, 0, false));
    const int32_t marker = scene.AddObject(8, new qzscene_object_mesh(cube.get(), ahead, 64, true, 0, false));
    const int32_t off = scene.AddObject(6, new qzscene_object_mesh(cube.get(), ahead, 32, true, 0, false));
    // A disabled object stays in its list and has to be skipped by the walk, so its id must be
    // missing from the drawn ids in each case.
    scene.FindObject(off)->enabled = 0;
    scene.AddStaticMesh(cube.get(), ahead); // list 1: reached only through the grid
    qzcamera camera = qztest_camera::Perspective(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    qzscene_drawlists& lists = scene.main_drawlists;
    const auto counts = [&lists]()
    {
        std::vector<uint64_t> result;
        for (const qzscene_drawlists::kind_lists& kind : lists.kinds)
        {
            result.push_back(kind.opaque.entries.count + kind.blended.entries.count);
        }
        return result;
    };
    // Returns the drawn ids in the order they were asked for, so a case can compare the whole list
    // at once and also see an object drawn too many.
    const auto drawn = [&lists](std::initializer_list<int32_t> ids)
    {
        std::vector<int32_t> result;
        for (int32_t id : ids)
        {
            if (lists.IsDrawn(id))
            {
                result.push_back(id);
            }
        }
        return result;
    };

    // Bit 1 selects list 0, 32 selects lists 6 and 7, and 64 selects list 8. The last case
    // includes the static mesh's bit 2 and still finds nothing, because BuildCellGrid has not been
    // called and that mesh is in no cell.
    const struct
    {
        uint64_t mask;
        bool shadow;
        std::vector<uint64_t> counts;
        std::vector<int32_t> drawn;
    } cases[] = {
        {1, false, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {terrain}},
        {0xFF, false, {1, 0, 0, 0, 0, 0, 1, 1, 1, 0}, {terrain, model, fading, marker}},
        {32 | 64, true, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0}, {model, marker}},
        {2 | 4 | 8 | 16 | 128, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.mask);
        // Leftovers of an earlier collection must not survive.
        lists.AddDrawEntry(3, 0, scene.FindObject(off), ahead, 0.0, nullptr, nullptr, 0);
        // An entry may lack an object. Clearing the lists at the start of a collection has to cope
        // with that as well as with the entry above.
        lists.AddDrawEntry(3, 1, nullptr, ahead, 0.0, nullptr, nullptr, 0);
        scene.CullObjects(camera, test.mask, test.shadow, camera, 0.0, lists);
        EXPECT_EQ(counts(), test.counts);
        EXPECT_EQ(drawn({terrain, model, fading, marker, off}), test.drawn);
    }
    RemoveAll(scene);
}

namespace
{
// Box probes the test keeps (external), added to kind list 1 unless told otherwise.
struct boxes
{
    boxprobe& Add(const qzvector3d& boxMin, const qzvector3d& boxMax, int32_t kindList = 1)
    {
        // The probe's mask comes from its list, so a culling mask selects it as it would a real
        // object of that kind. The returned reference stays valid when the vector grows, since
        // only the pointers move.
        objects.push_back(std::make_unique<boxprobe>(boxMin, boxMax, qzscene_object::kKindMasks[kindList]));
        objects.back()->external = 1;
        scene.AddObject(kindList, objects.back().get());
        return *objects.back();
    }

    // Cells holding the object.
    std::vector<uint64_t> CellsOf(const qzscene_object& object) const
    {
        // Holds the cell indices in rising order. An object that spans a border appears once for
        // each cell it was entered in.
        std::vector<uint64_t> result;
        for (uint64_t c = 0; c < scene.cell_count; ++c)
        {
            for (uint64_t e = 0; e < scene.cells[c].GetEntryCount(); ++e)
            {
                if (scene.cells[c].GetEntry(e).object == &object)
                {
                    result.push_back(c);
                }
            }
        }
        return result;
    }

    // Runs before the members are destroyed, so the scene lets go of the probes while they are
    // still alive. The probes are declared after the scene and go first, which would otherwise
    // leave dead pointers in its lists.
    ~boxes() { RemoveAll(scene); }

    qzscene scene{nullptr};
    std::vector<std::unique_ptr<boxprobe>> objects;
};

// The far distance of 100 km keeps boxes tens of kilometres away inside the view, so that a test
// can see the cell distance limit act by itself.
qzcamera FarCamera(const qzvector3d& position, const qzvector3d& direction)
{
    return qztest_camera::Perspective(position, direction, qzvector3d{0.0, 0.0, 1.0}, 1.0, 1.0, 0.1, 100000.0);
}
} // namespace

TEST(qzscene, AddCellRefusesThe65thCell)
{
    qzscene scene(nullptr);
    for (int i = 0; i < 64; ++i)
    {
        qzscene_gridcell cell;
        cell.radius = i;
        // A single entry, without an object, makes it visible where the cell's contents are after
        // the add.
        cell.AddObject(1, nullptr);
        ASSERT_TRUE(scene.AddCell(cell));
        // AddCell takes the entries over and leaves the caller's cell empty, so a cell must be
        // filled before it is added.
        EXPECT_EQ(cell.GetEntryCount(), 0u);
    }
    qzscene_gridcell extra;
    extra.radius = 99.0;
    EXPECT_FALSE(scene.AddCell(extra));
    EXPECT_EQ(scene.cell_count, 64u);
    // The refused cell must not have overwritten a stored one; its radius of 99 would show up in
    // this comparison.
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(scene.cells[i].radius, i);
        EXPECT_EQ(scene.cells[i].GetEntryCount(), 1u);
    }
}

TEST(qzscene, GridSizeFollowsTheHorizontalExtent)
{
    // A cell is at least about 2 km wide here: 2000 m still makes one, 4100 m makes two of 2050 m
    // on each axis, and 20000 m makes eight of 2500 m. An 8 x 8 grid is as much as the 64 cells
    // can hold.
    const struct
    {
        double extent;
        const char* grid;
        uint64_t cells;
    } cases[] = {{1999.0, "grid=1x1", 1}, {2000.0, "grid=1x1", 1}, {4100.0, "grid=2x2", 2}, {20000.0, "grid=8x8", 2}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.extent);
        boxes world;
        // A small box in two opposite corners of the extent: only their cells are kept.
        world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0});
        world.Add(qzvector3d{test.extent - 1.0, test.extent - 1.0, 0.0}, qzvector3d{test.extent, test.extent, 1.0});
        qztest_logcapture log;
        world.scene.BuildCellGrid(true);
        EXPECT_TRUE(log.Contains(test.grid)) << log.GetText();
        // Cells without objects are dropped, so the 8 x 8 grid keeps 2 cells out of 64.
        EXPECT_EQ(world.scene.cell_count, test.cells);
    }
}

TEST(qzscene, KeptCellHasTheContentBoxCornersAndItsDiagonalAsRadius)
{
    boxes world;
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{3.0, 4.0, 12.0});
    world.scene.BuildCellGrid(false);
    ASSERT_EQ(world.scene.cell_count, 1u);
    const qzscene_gridcell& cell = world.scene.cells[0];
    // The radius is the whole diagonal, sqrt(3 * 3 + 4 * 4 + 12 * 12) = 13, not half of it. The
    // centre is halfway along each side, at 1.5 and 6.
    EXPECT_NEAR(cell.radius, 13.0, 1e-9);
    EXPECT_NEAR(cell.centre.x, 1.5, 1e-9);
    EXPECT_NEAR(cell.centre.z, 6.0, 1e-9);
    ASSERT_EQ(cell.corners.count, 8u);
    // The corner index works as bits: 1 takes the largest x, 2 the largest y, and 7 the largest
    // value on all three axes.
    EXPECT_EQ(cell.corners.points[1].x, 3.0);
    EXPECT_EQ(cell.corners.points[2].y, 4.0);
    EXPECT_EQ(cell.corners.points[7].z, 12.0);
}

TEST(qzscene, ObjectTouchingACellBorderIsEnteredInThatCell)
{
    boxes world;
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0});
    world.Add(qzvector3d{4099.0, 0.0, 0.0}, qzvector3d{4100.0, 1.0, 1.0});
    boxprobe& border = world.Add(qzvector3d{2050.0, 0.0, 0.0}, qzvector3d{2051.0, 1.0, 1.0}); // x = 2050 is the border
    boxprobe& right = world.Add(qzvector3d{2050.5, 0.0, 0.0}, qzvector3d{2051.0, 1.0, 1.0});
    world.scene.BuildCellGrid(false);
    ASSERT_EQ(world.scene.cell_count, 2u);
    // Borders belong to both sides: a box that starts exactly at 2050 also touches cell 0, while
    // one that starts at 2050.5 does not. The y extent of 1 m gives a single row of cells.
    EXPECT_EQ(world.CellsOf(border), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(world.CellsOf(right), (std::vector<uint64_t>{1}));
}

TEST(qzscene, NoObjectsInTheGridListsWriteNoCellGridLine)
{
    boxes world;
    // Lists 0 and 6 are walked directly when culling, so their objects do not enter the grid, and
    // a grid without content logs nothing.
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0}, 0);
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0}, 6);
    qztest_logcapture log;
    world.scene.BuildCellGrid(true);
    EXPECT_EQ(world.scene.cell_count, 0u);
    EXPECT_EQ(log.GetText(), "");
}

TEST(qzscene, CellGridLineCarriesTheGridAndTheBoundsAsVectors)
{
    boxes world;
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{2.0, 2.0, 2.0}, 1);
    // List 9 belongs to the grid as list 1 does, which the total of 2 objects confirms. The extent
    // of 3000 m is still one cell.
    world.Add(qzvector3d{2998.0, 0.0, 0.0}, qzvector3d{3000.0, 2.0, 2.0}, 9);
    qztest_logcapture log;
    world.scene.BuildCellGrid(true);
    // The bounding sphere has its centre at (1500, 1, 1) and half the diagonal as radius:
    // sqrt(1500 * 1500 + 1 + 1) is about 1500.0007 and prints as 1500.
    EXPECT_TRUE(log.Contains("  cellgrid: cells=1  grid=1x1  total_objects=2  max_obj_per_cell=2  world=(bsc=(1500 1 1)"
                             "  bsr=1500) -> local=(min=(0.0 0.0 0.0)  max=(3000.0 2.0 2.0)  size=(3000.0 2.0 2.0))\n"))
        << log.GetText();
}

TEST(qzscene, EmptyOrNonFiniteBoundsStayOutOfTheGrid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    boxes world;
    world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{2.0, 2.0, 2.0});
    world.Add(qzvector3d{4098.0, 4098.0, 0.0}, qzvector3d{4100.0, 4100.0, 2.0});
    // Default bounds are the empty box, which contains no point and so has no place in a cell.
    const qzscene_bounds empty;
    boxprobe& none = world.Add(empty.box_min, empty.box_max);
    boxprobe& bad = world.Add(qzvector3d{nan, 0.0, 0.0}, qzvector3d{1.0, 1.0, 1.0});
    boxprobe& infinite = world.Add(qzvector3d{0.0, 0.0, 0.0}, qzvector3d{HUGE_VAL, 1.0, 1.0});
    qztest_logcapture log;
    world.scene.BuildCellGrid(true);
    // The three odd objects still count in total_objects, 2 + 3 = 5, but take no part in the
    // extent. One NaN or infinite corner in it would make the size and the cell width useless for
    // the others.
    EXPECT_TRUE(log.Contains("grid=2x2  total_objects=5  max_obj_per_cell=1")) << log.GetText();
    EXPECT_TRUE(log.Contains("size=(4100.0 4100.0 2.0)")) << log.GetText();
    EXPECT_EQ(world.scene.cell_count, 2u);
    for (const boxprobe* object : {&none, &bad, &infinite})
    {
        EXPECT_TRUE(world.CellsOf(*object).empty());
    }
}

TEST(qzscene, StatisticsCountListsDecalsAndVertices)
{
    auto three = MakeGeometry("three", {qzvector3d{}, qzvector3d{}, qzvector3d{}}); // 8 vertices a patch
    auto one = MakeGeometry("one", {qzvector3d{}});
    qzscene scene(nullptr);
    scene.AddTransparentMesh(three.get(), qzmatrix4d(), false, 1); // list 0: 24
    scene.AddTransparentMesh(one.get(), qzmatrix4d(), false, 0);   // list 3: 8
    scene.AddTransparentMesh(one.get(), qzmatrix4d(), false, 3);   // list 4: 8
    scene.AddTransparentMesh(one.get(), qzmatrix4d(), false, 4);   // list 5: 8
    scene.AddStaticMesh(three.get(), qzmatrix4d());                // list 1: not counted
    // Counts as the one decal, and its 8 vertices are left out of the sum: verts is 24 + 8 + 8 + 8
    // = 48 from lists 0, 3, 4 and 5.
    scene.AddListMesh(9, 128, 2, 0, one.get(), qzmatrix4d());
    // Has no geometry to read vertices from; it raises the object count to 7 and adds nothing to
    // verts.
    scene.AddObject(0, new probeobject(nullptr)); // no geometry
    qztest_logcapture log;
    scene.LogStatistics();
    EXPECT_TRUE(log.Contains("statistics = (objects=7) (transparent=0) (graphics=0) (graphicspl=0)")) << log.GetText();
    EXPECT_TRUE(log.Contains(" (decals=1) (water=0) (verts=48) (shadow faces=0) (trees=0)\n")) << log.GetText();
    RemoveAll(scene);
}

TEST(qzscene, GridCullingAsksEachObjectOnceWithTheCellsInsideFlag)
{
    boxes world;
    // Camera at the origin looking along +x, 90° wide: the plane y = x bounds it on the left.
    boxprobe& near = world.Add(qzvector3d{100.0, -1.0, -1.0}, qzvector3d{102.0, 1.0, 1.0});
    // The plane y = x passes through this box, since it covers x and y around 4100. Its cell is
    // therefore partly outside.
    boxprobe& cut = world.Add(qzvector3d{4098.0, 4098.0, -1.0}, qzvector3d{4100.0, 4101.0, 1.0});
    boxprobe& both = world.Add(qzvector3d{1000.0, -1.0, -1.0}, qzvector3d{3000.0, 1.0, 1.0}); // cells 0 and 1
    world.scene.BuildCellGrid(false);
    ASSERT_EQ(world.scene.cell_count, 3u);
    ASSERT_EQ(world.CellsOf(both).size(), 2u);
    qzcamera camera = FarCamera(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    world.scene.CullObjects(camera, 2, false, camera, 0.0, world.scene.main_drawlists);
    // The probe records the flag of each call. True means the whole cell is in view and the object
    // need not be tested itself; false means it must check its own box.
    EXPECT_EQ(near.calls, (std::vector<bool>{true}));
    EXPECT_EQ(cut.calls, (std::vector<bool>{false}));
    // The object is in two visible cells but may be asked only once, otherwise it would be drawn
    // twice.
    EXPECT_EQ(both.calls.size(), 1u);
    EXPECT_EQ(world.scene.main_drawlists.kinds[1].opaque.entries.count, 3u);

    // A pass without the objects' mask asks nobody; a shadow pass skips objects that cast none.
    world.scene.CullObjects(camera, 4, false, camera, 0.0, world.scene.main_drawlists);
    near.casts_shadow = 0;
    world.scene.CullObjects(camera, 2, true, camera, 0.0, world.scene.main_drawlists);
    // The counts run over all three passes: near was asked in the first alone, both in the first
    // and third.
    EXPECT_EQ(near.calls.size(), 1u);
    EXPECT_EQ(both.calls.size(), 2u);
}

TEST(qzscene, GridCullingSkipsCellsBeyond36KmUnlessTheirRadiusIsLarger)
{
    boxes world;
    boxprobe& small = world.Add(qzvector3d{40000.0, -1.0, -1.0}, qzvector3d{40002.0, 1.0, 1.0});
    // In cells of their own: the large box's cells have a radius (content diagonal) of about 108 km with their
    // centre about 60 km away.
    boxprobe& large = world.Add(qzvector3d{-50000.0, 30000.0, -1.0}, qzvector3d{40000.0, 90000.0, 1.0});
    world.scene.BuildCellGrid(false);
    qzcamera camera = FarCamera(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    world.scene.CullObjects(camera, 2, false, camera, 0.0, world.scene.main_drawlists);
    // This box is straight ahead and nearer than the camera's far distance, so its cell's distance
    // of 40 km is what rules it out. The large box passes because 108 km of radius exceed the 60
    // km to the centre.
    EXPECT_TRUE(small.calls.empty());
    EXPECT_EQ(large.calls.size(), 1u);
}

TEST(qzscene, RemovedObjectLeavesEveryCellAndIsNotCulledAgain)
{
    boxes world;
    world.Add(qzvector3d{100.0, -1.0, -1.0}, qzvector3d{102.0, 1.0, 1.0});
    world.Add(qzvector3d{4098.0, -1.0, -1.0}, qzvector3d{4100.0, 1.0, 1.0});
    boxprobe& both = world.Add(qzvector3d{1000.0, -1.0, -1.0}, qzvector3d{3000.0, 1.0, 1.0});
    world.scene.BuildCellGrid(false);
    ASSERT_EQ(world.CellsOf(both).size(), 2u);
    const uint64_t entries = world.scene.cells[0].GetEntryCount() + world.scene.cells[1].GetEntryCount();
    world.scene.RemoveObject(both.id);
    EXPECT_TRUE(world.CellsOf(both).empty());
    EXPECT_EQ(world.scene.cell_count, 2u);
    // The removed object had one entry in each of the two cells, so 4 entries become 2. The cells
    // themselves stay, even though their content has shrunk.
    EXPECT_EQ(world.scene.cells[0].GetEntryCount() + world.scene.cells[1].GetEntryCount(), entries - 2);
    qzcamera camera = FarCamera(qzvector3d{}, qzvector3d{1.0, 0.0, 0.0});
    world.scene.CullObjects(camera, 2, false, camera, 0.0, world.scene.main_drawlists);
    // The grid is not rebuilt after the removal, so an entry left in a cell would make culling
    // call the removed object.
    EXPECT_TRUE(both.calls.empty());
    EXPECT_EQ(world.scene.main_drawlists.kinds[1].opaque.entries.count, 2u);

    // Releasing the scenery empties the grid; the objects' removal needs no cell search then.
    qzlist<int32_t> ids;
    // Only the first object is listed, which shows that the whole grid is emptied whatever the
    // list holds. The second object stays in list 1 without a cell until the fixture removes it.
    ids.PushBack(world.objects[0]->id);
    world.scene.ClearScenery(ids);
    EXPECT_EQ(world.scene.cell_count, 0u);
    EXPECT_EQ(world.scene.cells[0].GetEntryCount(), 0u);
    EXPECT_EQ(world.scene.GetKindListCount(1), 1u);
}
