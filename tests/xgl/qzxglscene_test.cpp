/*
 * Checks the scene records by creating them through their registered types and comparing keys and
 * default texts with a table, then checks two ownership rules: a geometry takes its patches over
 * from the caller, and a model frees the full scene that the installed factory gave it. Describe
 * collects the data for the table test. The factory setting outlives a test, so the one that
 * changes it does so under a guard.
 */
#include "core/qzmemberbase.h"
#include "core/qzmemory.h"
#include "core/qzstring.h"
#include "physics/qzmodel.h"
#include "physics/qzxglmesh.h"
#include "xgl/qz_qztexture_index_pair.h"
#include "xgl/qz_shader_fixed_uniform.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglgeometry_reference.h"
#include "xgl/qzxglgeometry_virtual.h"
#include "xgl/qzxglmaterial.h"
#include "xgl/qzxglpatch.h"
#include "xgl/qzxglscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keys and texts do not pair by index once a "matrix" member has passed, since that member leaves
// no text. For the virtual geometry, three keys stand against two texts.
struct record_keys
{
    std::string name;
    std::vector<std::string> keys;
    std::vector<std::string> texts; // of a created record, key by key
};

std::string Text(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        // The cast keeps one byte per character, which suits the plain default texts compared
        // here.
        out += char(text[i]);
    }
    return out;
}

template <typename T> record_keys Describe()
{
    const qztype& type = qztype::Get<T>();
    record_keys result{std::string(type.GetName().text, type.GetName().length), {}, {}};
    // CreateInstance returns an untyped pointer, and T matches it because the type object is that
    // of T. The record is owned here until qzmemory_Destroy at the end.
    T* record = static_cast<T*>(type.CreateInstance());
    EXPECT_NE(record, nullptr) << result.name;
    for (const qzmemberbase* member : type.GetMembers())
    {
        const std::string key(member->GetName().text, member->GetName().length);
        // Stored before the matrix test, so that a matrix member still counts in the comparison of
        // key order.
        result.keys.push_back(key);
        if (key == "matrix")
        {
            continue; // checked by value below
        }
        qzstring text;
        member->ToText(text, record);
        result.texts.push_back(Text(text));
    }
    qzmemory_Destroy(record);
    return result;
}

// Restores the bare scene for the other suites of this program.
struct factory_guard
{
    // Runs on an early return from a failed ASSERT as well, so no later test inherits the factory.
    ~factory_guard() { qzxglscene_base::SetFactory(nullptr); }
};
} // namespace

TEST(qzxglscene, RecordsAreRegisteredWithTheirKeysInOrderAndTheirDefaults)
{
    const record_keys expected[] = {
        {"qzxglscene", {}, {}},
        {"qzxglmaterial", {"name", "shader_hint"}, {"", ""}},
        {"qz_qztexture_index_pair",
         {"channel", "name", "repeat_s", "repeat_t", "uvscaling"},
         {"uninitialized", "", "false", "false", "1"}},
        {"qz_shader_fixed_uniform", {"uniform_name"}, {""}},
        {"qzxglgeometry", {"id", "name", "tag", "matrix"}, {"-1", "", ""}},
        {"qzxglpatch", {"num_faces", "material_id", "vf_size"}, {"0", "-1", "0"}},
        {"qzxglmesh", {}, {}},
        {"qzxface", {}, {}},
        {"qzxglgeometry_reference", {"name", "matrix", "ref_id", "ref_name"}, {"", "0", ""}},
        {"qzxglgeometry_virtual", {"name", "tag", "matrix"}, {"", ""}},
    };
    // Kept in the order of the expected rows; the comparison goes by index and would otherwise set
    // one type against another.
    const record_keys found[] = {
        Describe<qzxglscene>(),
        Describe<qzxglmaterial>(),
        Describe<qz_qztexture_index_pair>(),
        Describe<qz_shader_fixed_uniform>(),
        Describe<qzxglgeometry>(),
        Describe<qzxglpatch>(),
        Describe<qzxglmesh>(),
        Describe<qzxface>(),
        Describe<qzxglgeometry_reference>(),
        Describe<qzxglgeometry_virtual>(),
    };
    // The expectations do not stop the loop, so one run shows the differences of all records, each
    // under its name.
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
    // The same "no point" value appears as 4294967295 when it is written in decimal.
    EXPECT_EQ(qzxface().face[2], 0xFFFFFFFFu);
    // A file's "qzxglgeometry" is created from the geometry base the simulation knows.
    const qztyped_pointer created = qztype::Get<qzxglgeometry_base>().CreateByName(qzstring_u8("qzxglgeometry"));
    ASSERT_NE(created.object, nullptr);
    // Creation by name goes through the base type but has to report the derived one; the cast used
    // to destroy the object depends on it.
    EXPECT_EQ(created.type, &qztype::Get<qzxglgeometry>());
    qzmemory_Destroy(static_cast<qzxglgeometry*>(created.object));
}

TEST(qzxglscene, GeometryTakesThePatchesOver)
{
    qzlist<qzxglpatch> patches;
    patches.EmplaceBack(qzstring_u8("a"));
    patches.EmplaceBack(qzstring_u8("b"));
    qzmatrix4d placement;
    placement.m[12] = 4.0;
    // The list is passed as a variable and is empty afterwards: the patches now belong to the
    // geometry, in their old order, and the id stays at its default of -1.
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
    // Has to exist before SetFactory is called, so that the reset covers the whole time the
    // factory is installed.
    factory_guard guard;
    {
        // Without a factory the model holds some other scene type, which the failed cast shows.
        // Its block ends before the factory is set.
        qzmodel bare;
        EXPECT_EQ(dynamic_cast<qzxglscene*>(&bare.GetGeometry()), nullptr);
    }
    qzxglscene_base::SetFactory(&qzxglscene::CreateScene);
    // Counted with no model alive, so the same number has to come back once the model below has
    // been destroyed.
    const int64_t liveBefore = qzmemory_GetLiveBlocks();
    {
        qzmodel model;
        auto* scene = dynamic_cast<qzxglscene*>(&model.GetGeometry());
        // Nothing may be added through a null scene, so this check ends the test on failure.
        ASSERT_NE(scene, nullptr);
        // The scene owns what it lists; the model frees it all.
        auto* geometry = qzmemory_Create<qzxglgeometry>();
        geometry->patch_list.EmplaceBack(qzstring_u8("patch"));
        scene->geometries.PushBack(geometry);
        scene->material_list.EmplaceBack();
        scene->virtual_geometry_list.EmplaceBack();
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBefore);
}
