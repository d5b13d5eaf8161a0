/*
 * Builds small sceneries out of flat squares, loads them, and checks what comes out on each side:
 * the calls recorded by the fake scene, the list of collision entries, and the collision world
 * that answers height queries. Objects are added to the field first and Load then runs the whole
 * chain, so settings on the fake scene and the log capture have to be in place before it. A
 * successful load also makes the scenery's collision the current one, which the swimmer test
 * relies on to find its lake. The last test stands apart and only cuts texture names.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "file/qzfile.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/swimmer.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_current.h"
#include "physics/model/qzsimenvironment.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_sceneryhost.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/qzscenery_objects.h"
#include "world/qzscenery_shaderfactory.h"
#include "world/qzscenery_testing.h"
#include "world/qzsim_scenery.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
using qzscenery_testing::objects_field;
using qzscenery_testing::square;
using qzscenery_testing::Text;

// Keeps the order of the entries, so a caller that compares names regardless of order has to sort
// the result.
std::vector<std::string> EntryNames(const qzscenery& scenery)
{
    std::vector<std::string> names;
    for (const qzcollision_sceneentry& entry : scenery.GetCollisionEntries())
    {
        names.push_back(Text(entry.geometry->GetName()));
    }
    return names;
}

// The result points into the scenery's own entry list, so it must not be used after the scenery is
// gone. If a name occurs twice, the first entry is returned; no match gives null.
const qzcollision_sceneentry* FindEntry(const qzscenery& scenery, const std::string& name)
{
    for (const qzcollision_sceneentry& entry : scenery.GetCollisionEntries())
    {
        if (Text(entry.geometry->GetName()) == name)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Geometries of another type or without patches are passed over, which makes reading patch_list[0]
// valid. When nothing matches, the test is marked as failed and an empty patch is returned; it is
// static so that the reference stays valid after the call.
const qzxglpatch& FirstPatch(qzscenery& scenery, qzscenery::group group, const std::string& name)
{
    for (qzxglgeometry_base* base : scenery.GetGroup(group).geometries)
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry != nullptr && Text(geometry->GetName()) == name && geometry->patch_list.count != 0)
        {
            return geometry->patch_list[0];
        }
    }
    static const qzxglpatch none{};
    ADD_FAILURE() << "no geometry " << name;
    return none;
}

// Reads the first patch without checking that there is one, so the geometry must have a patch. An
// empty shader slot is reported as "-", which no expected shader name in the table equals.
std::string Slot0(const qzxglgeometry& geometry)
{
    const qzxglshader* shader = geometry.patch_list[0].shaders[0];
    return shader != nullptr ? Text(shader->GetName()) : "-";
}
} // namespace

TEST(qzscenery, GroupsBecomeSceneObjectsAndCollisionEntries)
{
    // One row holds both the object to load and the traces it should leave, so the expected lists
    // are built from the same table that fills the field.
    struct groupcase
    {
        const char* kind;
        square geometry;
        const char* call;     // the scene call it makes, or "" for none
        const char* collides; // the collision entry's name, or "" for none
        const char* slot0;    // the shader in the first patch's slot 0 afterwards, or "" when not checked
    };

    // The test's objects have no specular maps: their shaders leave the highlight out.
    // clang-format off
    const groupcase cases[] = {
        {"virtual", {"Dynamic_Crane"}, "", "", ""},
        {"virtual", {"fence_transparent_nocollision"}, "", "", ""},
        {"virtual", {"Tower", 40, 0}, "static:tower", "tower", ""},
        {"virtual", {"net_alphamap", 60, 0}, "alphamap:net_alphamap", "net_alphamap", ""},
        {"virtual", {"refused_shed", 80, 0}, "static:refused_shed", "refused_shed", ""},
        {"water", {"Pond", 200, 200, 20, 1.0}, "lake:Pond_water refused", "Pond_water", ""},
        {"decal", {"road__priority7", 0, 30, 5, 0, "object_color_decal_dirt"}, "list9:road__priority7:128:2:7", "", "ground_decal"},
        {"decal", {"road__priorityx", 0, 40}, "list9:road__priorityx:128:2:0", "", "ground_decal"},
        {"decal", {"road__priority", 0, 50, 5, 0, "object_color_dirt"}, "list9:road__priority:128:2:0", "", "object_cxxd"},
        {"static3d", {"Glass", -100, 0, 5, 3.0, "object", true}, "mesh:glass__transparent:shadow:0", "glass__transparent", "object_cxxx_ns"},
        {"static3d", {"Runway", 0, 0, 10, 0.2, "object_color_dirt"}, "mesh:combgeom:shadow:0", "combgeom", ""},
        {"static3d", {"Hut", 30, 30, 2, 4.0}, "", "", ""}, // merged with the runway
        {"static3d", {"Lamp__noshadow", 0, -300, 1, 6.0, "object", false, "Lamp_virtual", 500}, "mesh:lamp__noshadow:noshadow:0", "lamp__noshadow", "object_cxxx_ns"},
        {"static3d", {"Cage__atc", -200, 0, 3, 2.0}, "mesh:cage__atc:shadow:4", "", ""},
        {"static3d", {"Ghost__invisible", -300, 0}, "", "ghost__invisible", ""},
        {"", {"Sea_Water", 0, 0, 400, 0.5}, "list0:Sea_Water:1:0:0", "", "object_cxxx_ns"},
        {"", {"Field", 0, 0, 400, 0.0, "ground_general"}, "list0:Field:1:0:0", "Field", "object_cxxx_ns"},
    };
    // clang-format on

    objects_field field;
    for (const groupcase& c : cases)
    {
        field.Add(c.kind, c.geometry);
    }
    // Has to exist before Load, since the warnings checked further down are written during
    // loading.
    qztest_logcapture log;
    const qzscenery* scenery = field.Load("<[int32][ocean][1]>\n");
    ASSERT_NE(scenery, nullptr);

    // No row of the table makes this call; it comes from the ocean block handed to Load, and it is
    // expected ahead of all the groups.
    std::vector<std::string> expectedCalls = {"ocean"};
    std::vector<std::string> expectedEntries;
    for (const groupcase& c : cases)
    {
        if (*c.call != 0)
        {
            expectedCalls.push_back(c.call);
        }
        if (*c.collides != 0)
        {
            expectedEntries.push_back(c.collides);
        }
    }
    // Group order is virtual, water, static, decal, general, whatever the file's order.
    const auto rank = [](const std::string& call)
    {
        // The position of a prefix in this list is its rank, so the list spells out the expected
        // group order. A call that matches no prefix gets 99 and is left out of the comparison.
        const char* prefixes[] = {"ocean", "static:", "alphamap:", "lake:", "mesh:", "list9:", "list0:"};
        for (int i = 0; i < 7; ++i)
        {
            if (call.rfind(prefixes[i], 0) == 0)
            {
                // Alphamap and static calls both come from the virtual group, so they share rank
                // 1. With separate ranks the net would be sorted behind the refused shed, although
                // it stands before it in the table.
                return i == 2 ? 1 : i;
            }
        }
        return 99;
    };
    // The sort must be stable: rows of equal rank have to keep their table order, because the
    // first five calls are compared in sequence below.
    std::stable_sort(expectedCalls.begin(), expectedCalls.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    std::vector<std::string> calls;
    for (const std::string& call : field.scene.calls)
    {
        if (rank(call) != 99)
        {
            calls.push_back(call); // the scene objects of the groups, not the sky, trees or wind arrows
        }
    }
    // The static group's order after the merge is the merge's; compare it as a set.
    EXPECT_EQ(calls.size(), expectedCalls.size());
    // Copies are sorted so that calls itself keeps the order in which the scene was called.
    std::vector<std::string> sortedCalls = calls;
    std::vector<std::string> sortedExpected = expectedCalls;
    std::sort(sortedCalls.begin(), sortedCalls.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedCalls, sortedExpected);
    // These five are the ocean, the tower, the net, the refused shed and the lake, that is,
    // everything before the static group, whose order is not fixed.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              std::vector<std::string>(expectedCalls.begin(), expectedCalls.begin() + 5));

    // Entries are compared as a set as well; their order is not part of what is checked here.
    std::vector<std::string> entries = EntryNames(*scenery);
    std::sort(entries.begin(), entries.end());
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(entries, expectedEntries);

    // Exactly the ids the scene gave, in order.
    std::vector<int32_t> given;
    // A negative id stands for an object the scene turned down, and such an id must not be kept by
    // the scenery. Being turned down does not remove the object from collision: the table still
    // expects an entry for the refused lake.
    for (int32_t id : field.scene.returned_ids)
    {
        if (id >= 0)
        {
            given.push_back(id);
        }
    }
    EXPECT_EQ(std::vector<int32_t>(scenery->GetObjectIds().begin(), scenery->GetObjectIds().end()), given);

    // Shaders by material name and group.
    for (const groupcase& c : cases)
    {
        if (*c.slot0 == 0)
        {
            continue;
        }
        SCOPED_TRACE(c.geometry.name);
        std::string lower = c.geometry.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return char(std::tolower(ch)); });
        // A loaded name may keep its spelling, as "Field" does, be lowered, as "lamp__noshadow"
        // is, or be lowered and get a suffix, as "glass__transparent" is. All three forms are
        // tried.
        const std::string names[] = {c.geometry.name, lower, lower + "__transparent"};
        const qzxglgeometry* found = nullptr;
        // Every group is searched, since the row's kind is only a text and is not mapped to a
        // group here.
        for (int g = 0; g < qzscenery::kGroupCount; ++g)
        {
            for (qzxglgeometry_base* base : const_cast<qzscenery*>(scenery)->GetGroup(qzscenery::group(g)).geometries)
            {
                if (std::find(std::begin(names), std::end(names), Text(base->GetName())) != std::end(names))
                {
                    found = dynamic_cast<const qzxglgeometry*>(base);
                }
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Slot0(*found), c.slot0);
    }
    EXPECT_EQ(field.scene.atc_setups, 1);

    // The lake collides as water; the malformed priority and the bare ground material are reported once each.
    qzlist<qzcollision_sceneentry> pond;
    pond.PushBack(*FindEntry(*scenery, "Pond_water"));
    qzlist<qzcollision_worldtriangle> triangles;
    // The list holds the lake alone and a square is made of two triangles, so triangles[0] is
    // certain to belong to the water.
    ASSERT_EQ(qzcollision_GatherSceneTriangles(pond, triangles), 2u);
    EXPECT_EQ(triangles[0].surface_kind, 33);
    EXPECT_EQ(log.Count("(malformed priority name 'road__priority')"), 1);
    // The shorter text counts reports for any name. It must also be 1, which shows that
    // "road__priorityx" is not reported, although its list call ends in priority 0 just like that
    // of "road__priority".
    EXPECT_EQ(log.Count("(malformed priority name"), 1);
    EXPECT_EQ(log.Count("WARNING: ground material 'ground_general' has no diffuse texture"), 1);
    EXPECT_FALSE(log.Contains("error creating static collision object"));

    // What is seen is what collides: the lamp stands at its instance's placement, not at its own matrix.
    const qzcollision_sceneentry* lamp = FindEntry(*scenery, "lamp__noshadow");
    ASSERT_NE(lamp, nullptr);
    // Elements 12 and 13 are the x and y of the translation. The lamp's row places it at (0,
    // -300), and its instance moves x to 500.
    EXPECT_EQ(lamp->matrix.m[12], 500.0);
    EXPECT_EQ(lamp->matrix.m[13], -300.0);

    // The built world: runway over the field, the lamp, the lake, and nothing where Sea_Water alone lies.
    const qzcollision* world = qzcollision_GetCurrent();
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world, scenery->GetCollision());
    ASSERT_NE(scenery->GetStaticCollisionObject(), nullptr);
    // Each query starts at height 100, above all objects. At the origin the runway's 0.2 wins over
    // the field's 0.0. At (100, 100) the answer is 0.0 and not the 0.5 of Sea_Water, and at (-200,
    // 0) the cage of height 2.0 is not found, because neither of them has a collision entry. The
    // lamp is found at x = 500 and no longer at x = 0.
    const std::pair<qzvector3d, double> heights[] = {
        {{0, 0, 100}, 0.2},    {{100, 100, 100}, 0.0}, {{500, -300, 100}, 6.0},
        {{0, -300, 100}, 0.0}, {{200, 200, 100}, 1.0}, {{-200, 0, 100}, 0.0},
    };
    for (const auto& [point, height] : heights)
    {
        SCOPED_TRACE(point.x);
        const qzcollision_heightresult result = world->GetHeight(point, false);
        EXPECT_EQ(result.found, 1);
        EXPECT_NEAR(result.height, height, 1e-5);
    }
}

TEST(qzscenery, LandedSwimmerFloatsOnAWaterGroupLake)
{
    objects_field field;
    field.Add("", {"ground", 0, 0, 100, 0.0});
    field.Add("water", {"lake", 0, 0, 20, 1.5});
    ASSERT_NE(field.Load(), nullptr);
    // With no scenery-wide water set, the level that floats the hull below can only come from the
    // lake's collision triangles.
    ASSERT_FALSE(qzsimenvironment::HasSceneryWater());

    // A 1 m cube with its centre 0.1 m above the lake: 0.4 m of it under water.
    qzlist<float> vertices;
    qzlist<int32_t> triangles;
    // The three low bits of i pick the sign of x, y and z, so corner 5 is (0.5, -0.5, 0.5). The
    // face list depends on this numbering; its twelve triangles run counter-clockwise when seen
    // from outside the cube.
    for (int i = 0; i < 8; ++i)
    {
        vertices.PushBack((i & 1) != 0 ? 0.5f : -0.5f);
        vertices.PushBack((i & 2) != 0 ? 0.5f : -0.5f);
        vertices.PushBack((i & 4) != 0 ? 0.5f : -0.5f);
    }
    // clang-format off
    const int32_t faces[] = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
                             2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
    // clang-format on
    for (const int32_t index : faces)
    {
        triangles.PushBack(index);
    }
    // The hull is given the address of this body, so the body is declared first and is destroyed
    // last.
    rigidbody body;
    body.SetMass(1.0);
    body.Initialise();
    swimmer hull;
    hull.SetName("Hull");
    ASSERT_TRUE(hull.SetHull(&body, vertices, triangles));
    hull.Initialise();
    body.SetMotion({3.0, -2.0, 1.6}, {}, {}, {});
    hull.CollideStatic(0.02);
    // Clearing after the static pass means that GetForce below holds only what Compute adds.
    body.ClearAccumulators();
    hull.Compute(0.0);
    EXPECT_TRUE(hull.IsInWater());
    EXPECT_EQ(hull.GetWaterLevel(), 1.5);
    // The cube's base is 1 m², so 0.4 m of depth displaces 0.4 m³. The check allows two percent.
    const double buoyancy = swimmer::kWaterDensity * 9.81 * 0.4;
    EXPECT_NEAR(body.GetForce().z, buoyancy, 0.02 * buoyancy);

    // Over the dry ground beside the lake nothing floats.
    body.SetMotion({60.0, 0.0, 0.1}, {}, {}, {});
    hull.CollideStatic(0.02);
    body.ClearAccumulators();
    hull.Compute(0.0);
    EXPECT_FALSE(hull.IsInWater());
}

TEST(qzscenery, NothingCollidableLeavesTheSceneryWithoutStaticObject)
{
    objects_field field;
    field.Add("virtual", {"wall_nocollision"});
    field.Add("", {"Sea_Ocean"});
    qztest_logcapture log;
    const qzscenery* scenery = field.Load();
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(log.Count("(error creating static collision object)\n"), 1);
    EXPECT_EQ(scenery->GetStaticCollisionObject(), nullptr);
    // A collision world is still made and set as the current one. It is merely empty, so height
    // queries work and report found as 0.
    ASSERT_NE(scenery->GetCollision(), nullptr);
    EXPECT_EQ(qzcollision_GetCurrent(), scenery->GetCollision());
    EXPECT_EQ(scenery->GetCollision()->GetHeight({0, 0, 10}, false).found, 0);
    // Lack of collision does not keep objects out of the scene: two ids are still held.
    EXPECT_EQ(scenery->GetObjectIds().GetCount(), 2u);
}

// Scenery objects of one vertex layout are drawn from one shared buffer: the static objects share one mesh data, the
// virtual ones another, a decal has its own. Each patch's indices are kept where the scene's renderer adds the first
// vertex itself, and shifted to its place in the buffer otherwise.
TEST(qzscenery, ObjectsOfOneLayoutShareTheirMeshData)
{
    for (const bool baseVertex : {false, true})
    {
        SCOPED_TRACE(baseVertex);
        objects_field field;
        // Set before Load, because the index lists compared below are laid out while loading.
        field.scene.share_patch_meshes = baseVertex;
        // The suffix keeps the two static objects apart, as it does for the lamp in the first
        // test. Plain ones could be merged into one "combgeom", as the hut and the runway are, and
        // would not be found by name.
        field.Add("static3d", {"Shed__noshadow", 0, 0});
        field.Add("static3d", {"Barn__noshadow", 300, 0});
        field.Add("virtual", {"Tower", 40, 0});
        field.Add("virtual", {"Mast", 80, 0});
        field.Add("decal", {"Road", 0, 30});
        qzscenery* scenery = field.Load();
        ASSERT_NE(scenery, nullptr);

        using group = qzscenery::group;
        // The checks after the loop go by position: 0 and 1 are static, 2 and 3 virtual, 4 is the
        // decal. Static and virtual names are looked up in lower case, while the decal keeps its
        // capital.
        const qzxglpatch* patches[] = {
            &FirstPatch(*scenery, group::static3d, "shed__noshadow"),
            &FirstPatch(*scenery, group::static3d, "barn__noshadow"),
            &FirstPatch(*scenery, group::virtual_objects, "tower"),
            &FirstPatch(*scenery, group::virtual_objects, "mast"),
            &FirstPatch(*scenery, group::decal, "Road"),
        };
        for (const qzxglpatch* patch : patches)
        {
            ASSERT_TRUE(patch->mesh_data);
            EXPECT_EQ(patch->mesh_data->optimised, 1);
            // The draw range holds the patch's own indices, moved by its first vertex unless the renderer adds it.
            const qzxgldrawrange& range = patch->mesh_data->draw_ranges[uint64_t(patch->draw_range_index)];
            // An assertion that ends the test, because the loop below uses this count to read the
            // patch's own index list.
            ASSERT_EQ(range.index_count, patch->index_list.count);
            for (uint32_t i = 0; i < range.index_count; ++i)
            {
                // If a range starts at vertex 4, the patch's index 2 is stored as 6 when the
                // indices are shifted, and stays 2 when the renderer adds the first vertex.
                EXPECT_EQ(patch->mesh_data->indices[range.first_index + i],
                          patch->index_list[i] + (baseVertex ? 0u : range.first_vertex));
            }
            // Collision still reads the patch's own lists.
            EXPECT_EQ(patch->vertices.count, 12u);
        }
        // Pointers are compared, so equal means one and the same buffer and not just equal
        // contents. Its two draw ranges are one for each patch.
        EXPECT_EQ(patches[0]->mesh_data, patches[1]->mesh_data);
        EXPECT_EQ(patches[0]->mesh_data->draw_ranges.count, 2u);
        EXPECT_EQ(patches[2]->mesh_data, patches[3]->mesh_data);
        EXPECT_NE(patches[2]->mesh_data, patches[0]->mesh_data);
        EXPECT_EQ(patches[4]->mesh_data->draw_ranges.count, 1u);
        EXPECT_EQ(EntryNames(*scenery).size(), 4u); // the decal does not collide
    }
}

TEST(qzscenery_GetGroundTextures, CutsTheDiffuseNamesIntoBases)
{
    struct namecase
    {
        const char* diffuse;
        const char* diffuse1;
        const char* base1;
        const char* base2;
    };

    // The cut goes by length and not by the text removed: 10 characters come off the first name,
    // as in "_color.ttx", and 21 off the second, as in "_material00_color.ttx". So "x1234567890"
    // leaves "x". A name shorter than its cut gives an empty base.
    const namecase cases[] = {
        {"field_color.ttx", "field_material00_color.ttx", "field", "field"},
        {"a/b_color.ttx", "c_material00_color.ttx", "a/b", "c"},
        {"1234567890", "123456789012345678901", "", ""}, // exactly the cuts: empty bases
        {"x1234567890", "y123456789012345678901", "x", "y"},
        {"short", "", "", ""}, // no second diffuse texture
    };
    const char* suffixes[] = {"_color",
                              "_material",
                              "_material00_color",
                              "_material00_detail_color",
                              "_material01_color",
                              "_material01_detail_color",
                              "_material02_color",
                              "_material02_detail_color",
                              "_material03_color",
                              "_material03_detail_color"};
    for (const namecase& c : cases)
    {
        SCOPED_TRACE(c.diffuse);
        const qzscenery_groundtextures textures = qzscenery_GetGroundTextures(
            qzstring_u8::ConstructFromCString(c.diffuse), qzstring_u8::ConstructFromCString(c.diffuse1));
        for (int i = 0; i < qzscenery_groundtextures::kCount; ++i)
        {
            // Names 0 and 1 are built on the first base and the other eight on the second. The
            // second row thus gives "a/b_color" and "a/b_material", then "c_material00_color" and
            // so on.
            EXPECT_EQ(Text(textures.names[i]), std::string(i < 2 ? c.base1 : c.base2) + suffixes[i]);
        }
    }
    EXPECT_EQ(qzscenery_groundtextures::kIndices[0], 12u);
    EXPECT_EQ(qzscenery_groundtextures::kIndices[9], 10u);
    EXPECT_TRUE(qzscenery_groundtextures::kOptionSetA[1]);
    EXPECT_FALSE(qzscenery_groundtextures::kOptionSetA[2]);
}
