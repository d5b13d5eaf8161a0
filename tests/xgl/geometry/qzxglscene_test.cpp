/*
 * Tests the scene records in two ways. Reflection creates each record by its registered type and
 * compares member keys and default texts with a table; direct use then covers the patch hand-over,
 * the scene factory, removal from a geometry list and list bounds. The installed factory is shared
 * by the whole program, so the test that sets it holds a guard that resets it. Ownership is
 * checked through the count of live memory blocks, which is taken just before the step under test
 * and compared after it.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmemberbase.h"
#include "physics/model/qzmodel.h"
#include "physics/visual/qzxglmesh.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglgeometry_reference.h"
#include "xgl/geometry/qzxglgeometry_virtual.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/shaders/qz_shader_fixed_uniform.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The texts can be fewer than the keys, because a "matrix" member adds its key but no text. The
// reference record, for example, has four keys and three texts.
struct record_keys
{
    std::string name;
    std::vector<std::string> keys;
    std::vector<std::string> texts; // of a created record, key by key
};

// Each character is narrowed to a char, which is enough for the plain texts that the table
// compares.
std::string MemberText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out += char(text[i]);
    }
    return out;
}

template <typename T> record_keys DescribeRecord()
{
    const qztype& type = qztype::Get<T>();
    record_keys result{std::string(type.GetName().text, type.GetName().length), {}, {}};
    // The instance comes back untyped; the cast holds because the type object was taken from the
    // same T. The record belongs to this function, which destroys it before returning. A null
    // result is reported with EXPECT, since the ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    T* record = static_cast<T*>(type.CreateInstance());
    EXPECT_NE(record, nullptr) << result.name;
    for (const qzmemberbase* member : type.GetMembers())
    {
        const std::string key(member->GetName().text, member->GetName().length);
        result.keys.push_back(key);
        // The key is already stored at this point, so the place of "matrix" in the member order is
        // still checked.
        if (key == "matrix")
        {
            continue; // checked by value below
        }
        qzstring text;
        member->ToText(text, record);
        result.texts.push_back(MemberText(text));
    }
    qzmemory_Destroy(record);
    return result;
}

// Restores the bare scene for the other suites of this program.
struct factory_guard
{
    // As a destructor this also runs when a failed ASSERT leaves the test early.
    ~factory_guard() { qzxglscene_base::SetFactory(nullptr); }
};
} // namespace

TEST(qzxglscene, RecordsAreRegisteredWithTheirKeysInOrderAndTheirDefaults)
{
    // Lists are empty; records embedded in others have no text of their own.
    const record_keys expected[] = {
        {"qzxglscene",
         {"material_list", "geometry_list", "reference_geometry_list", "virtual_geometry_list"},
         {"", "", "", ""}},
        {"qzxglmaterial", {"name", "shader_hint", "texture_list", "uniform_list"}, {"", "", "", ""}},
        {"qz_qztexture_index_pair",
         {"channel", "name", "repeat_s", "repeat_t", "uvscaling"},
         {"uninitialized", "", "false", "false", "1"}},
        {"qz_shader_fixed_uniform", {"uniform_name", "value_list"}, {"", ""}},
        {"qzxglgeometry",
         {"id", "name", "tag", "matrix", "mesh_collision", "patch_list"},
         {"-1", "", "", "no conversion defined", ""}},
        {"qzxglpatch",
         {"num_faces", "material_id", "vf_size", "vertex_attrib_size", "vertex_attrib_offset", "vertices", "index_list",
          "strip_index_list"},
         {"0", "-1", "0", "0 0 0 0 0 0 0 0 ", "-1 -1 -1 -1 -1 -1 -1 -1 ", "", "", ""}},
        {"qzxglmesh", {"point_list", "face_indices_list", "face_list", "face_index_list"}, {"", "", "", ""}},
        {"qzxface", {"face"}, {"4294967295 4294967295 4294967295 "}},
        {"qzxglgeometry_reference", {"name", "matrix", "ref_id", "ref_name"}, {"", "0", ""}},
        {"qzxglgeometry_virtual", {"name", "tag", "matrix"}, {"", ""}},
    };
    // The rows must stand in the order of the expected table, because the loop below pairs the two
    // by index.
    const record_keys found[] = {
        DescribeRecord<qzxglscene>(),
        DescribeRecord<qzxglmaterial>(),
        DescribeRecord<qz_qztexture_index_pair>(),
        DescribeRecord<qz_shader_fixed_uniform>(),
        DescribeRecord<qzxglgeometry>(),
        DescribeRecord<qzxglpatch>(),
        DescribeRecord<qzxglmesh>(),
        DescribeRecord<qzxface>(),
        DescribeRecord<qzxglgeometry_reference>(),
        DescribeRecord<qzxglgeometry_virtual>(),
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].keys, expected[i].keys);
        EXPECT_EQ(found[i].texts, expected[i].texts);
    }
    // Placements default to the identity; faces to no point.
    const qzmatrix4d identity;
    EXPECT_TRUE(qzmatrix4d::IsEqual(qzxglgeometry().matrix, identity, 0.0));
    EXPECT_TRUE(qzmatrix4d::IsEqual(qzxglgeometry_reference().matrix, identity, 0.0));
    EXPECT_TRUE(qzmatrix4d::IsEqual(qzxglgeometry_virtual().matrix, identity, 0.0));
    EXPECT_EQ(qzxface().face[2], 0xFFFFFFFFu);
    // A file's "qzxglgeometry" is created from the geometry base the simulation knows.
    const qztyped_pointer created = qztype::Get<qzxglgeometry_base>().CreateByName(qzstring_u8("qzxglgeometry"));
    // The object was created through the base type, so the returned type is compared too: it has
    // to be the derived record, and the cast before the destroy depends on that.
    ASSERT_NE(created.object, nullptr);
    EXPECT_EQ(created.type, &qztype::Get<qzxglgeometry>());
    qzmemory_Destroy(static_cast<qzxglgeometry*>(created.object));
}

TEST(qzxglscene, GeometryTakesThePatchesOver)
{
    // The constructor takes the list by reference and empties it, so a caller cannot use its
    // patches afterwards. Two patches are used so that the check of the second name also shows
    // that their order is kept.
    qzlist<qzxglpatch> patches;
    patches.EmplaceBack(qzstring_u8("a"));
    patches.EmplaceBack(qzstring_u8("b"));
    qzmatrix4d placement;
    placement.m[12] = 4.0;
    qzxglgeometry geometry(qzstring_u8("wing"), placement, patches);
    EXPECT_TRUE(patches.IsEmpty());
    ASSERT_EQ(geometry.patch_list.count, 2u);
    EXPECT_EQ(geometry.patch_list[1].name, qzstring_u8("b"));
    EXPECT_EQ(geometry.GetName(), qzstring_u8("wing"));
    EXPECT_EQ(geometry.matrix.m[12], 4.0);
    EXPECT_EQ(geometry.id, -1);
}

TEST(qzxglscene, ModelsHoldTheFullSceneOnceTheFactoryIsInstalled)
{
    // Declared before the factory is set, so that every way out of the test resets it.
    factory_guard guard;
    {
        // The model lives in its own block and is gone before the factory changes and the blocks
        // are counted.
        qzmodel bare;
        EXPECT_EQ(dynamic_cast<qzxglscene*>(&bare.GetGeometry()), nullptr);
    }
    qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    {
        qzmodel model;
        auto* scene = dynamic_cast<qzxglscene*>(&model.GetGeometry());
        ASSERT_NE(scene, nullptr);
        // The scene owns what it lists; the model frees it all.
        auto* geometry = qzmemory_Create<qzxglgeometry>();
        geometry->patch_list.EmplaceBack(qzstring_u8("patch"));
        scene->geometries.PushBack(geometry);
        scene->material_list.EmplaceBack();
        scene->virtual_geometry_list.EmplaceBack();
    }
    // The model has left its scope, so an equal count shows that the geometry, its patch and the
    // list entries were released with it.
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
}

TEST(qzxglscene, RemoveGeometriesDeletesThoseInTheOtherList)
{
    qzxglscene scene;
    for (int i = 0; i < 5; ++i)
    {
        auto* geometry = qzmemory_Create<qzxglgeometry>();
        geometry->id = i;
        scene.geometries.PushBack(geometry);
    }
    // This list holds the same pointers as the scene, not copies. They dangle after the call and
    // must not be followed.
    qzlist<qzxglgeometry_base*> remove;
    // The first and the last entry are picked on purpose. Removing 0 moves 4 into its slot, so a
    // loop that stepped on without looking at that slot again would leave 4 in the list.
    remove.PushBack(scene.geometries[0]);
    remove.PushBack(scene.geometries[4]);
    const int64_t blocks = qzmemory_GetLiveBlocks();
    qzxglscene::RemoveGeometries(scene.geometries, remove);
    EXPECT_LT(qzmemory_GetLiveBlocks(), blocks); // the two geometries are gone (ASan watches their use)
    std::vector<int32_t> ids;
    for (qzxglgeometry_base* geometry : scene.geometries)
    {
        // The cast is valid because the loop above pushed nothing but qzxglgeometry objects.
        ids.push_back(static_cast<qzxglgeometry*>(geometry)->id);
    }
    // The last pointer fills the first gap and is examined there: 4 goes too, 3 moves in.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 2}));
}

TEST(qzxglscene, GeometryListBoundsPlaceEachGeometryByItsMatrix)
{
    qzlist<qzxglgeometry_base*> list;
    qzvector3d minimum;
    qzvector3d maximum;
    // An empty list has no bounds, which is told by the return value.
    EXPECT_FALSE(qzxgl_GetGeometryListBounds(list, minimum, maximum));
    qzxglgeometry a;
    qzxglgeometry b;
    qzxglgeometry empty;
    for (qzxglgeometry* g : {&a, &b})
    {
        qzxglpatch& patch = *g->patch_list.EmplaceBack();
        // Three floats make a vertex and attribute 0 takes all three from offset 0, so the six
        // floats below are two corners, (0,0,0) and (1,1,1). The sizes and offsets have to be set
        // because a new patch describes no attribute: its defaults are size 0 and offset -1.
        patch.vf_size = 3;
        patch.vertex_attrib_offset[0] = 0;
        patch.vertex_attrib_size[0] = 3;
        for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        {
            patch.vertices.PushBack(f);
        }
    }
    b.matrix.m[12] = 10.0;
    list.PushBack(&a);
    // The geometry without patches stands between the others to show that it neither ends the walk
    // nor makes the call fail.
    list.PushBack(&empty);
    list.PushBack(&b);
    ASSERT_TRUE(qzxgl_GetGeometryListBounds(list, minimum, maximum));
    EXPECT_EQ(minimum.x, 0.0);
    // Element 12 of the matrix moves along x: b spans 10 to 11 and a spans 0 to 1, so together
    // they reach from 0 to 11, while y stays within 0 to 1.
    EXPECT_EQ(maximum.x, 11.0);
    EXPECT_EQ(maximum.y, 1.0);
}
