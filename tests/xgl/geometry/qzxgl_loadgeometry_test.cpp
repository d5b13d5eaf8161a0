/*
 * Checks how scene files are read into a qzxglscene and what is done to the scene afterwards.
 * FillScene builds a small reference scene, SaveText or SaveBinary writes it into a temporary
 * folder, and the scene is read back through qz2file alone or through qzxgl_LoadGeometry.
 * ExpectSameScene compares what went in with what came out, while captured log lines show what was
 * dropped and why. The result codes tested are 1 for a loaded file, -1 for one not found and -2
 * for one that cannot be read. Several tests depend on the exact ids, vertex layout and names that
 * FillScene sets, so a change there reaches far.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "file/qz2file.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/geometry/qzxgl_loadgeometry.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/qztexture_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
using qztexture_testing::ToPath;

// Copies by the stored length rather than up to a terminator, so a wrong length shows up in a
// comparison as well.
std::string SceneText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Each character is cast to char, which keeps the text intact only while every character fits in
// one, as the names in these tests do.
std::string SceneText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out += char(text[i]);
    }
    return out;
}

// Copying into a std::vector lets gtest compare length and elements in one step and print both
// sides on a mismatch. Floats are compared exactly.
template <typename T> std::vector<T> Values(const qzlist<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

// The scene's list holds the new geometry. The returned pointer is only for filling it in further,
// and no test here destroys it. Ids are not checked for duplicates.
qzxglgeometry* AddGeometry(qzxglscene& scene, int32_t id, const char* name)
{
    auto* geometry = qzmemory_Create<qzxglgeometry>();
    geometry->id = id;
    geometry->name = qzstring_u8::ConstructFromCString(name);
    scene.geometries.PushBack(geometry);
    return geometry;
}

// One of every record, every key set away from its default.
void FillScene(qzxglscene& scene, const char* textureName = "wood")
{
    qzxglmaterial& material = *scene.material_list.EmplaceBack();
    material.name = "hull";
    material.shader_hint = "lads_standard";
    qz_qztexture_index_pair& entry = *material.texture_list.EmplaceBack();
    entry.SetChannel(qzstring_u8("diffuse"));
    // The length is passed explicitly because textureName is a plain char pointer. It may also be
    // a relative path, as in the paint folder test.
    entry.texture_name = qzstring::ConstructFromChars(std::strlen(textureName), textureName);
    entry.repeat_s = true;
    entry.uv_scaling = 2.5f;
    qz_shader_fixed_uniform& uniform = *material.uniform_list.EmplaceBack();
    uniform.uniform_name = "gloss";
    for (float f : {1.0f, 2.0f, 3.0f})
    {
        uniform.value_list.PushBack(f);
    }

    // Id 3 is used again by the reference record below and by the id expected after loading the
    // same file twice, so the three must change together.
    qzxglgeometry* geometry = AddGeometry(scene, 3, "fuselage");
    geometry->tag = "body";
    geometry->matrix.m[12] = 1.5;
    qzxglpatch& patch = *geometry->patch_list.EmplaceBack();
    patch.material_id = 0;
    // Five floats per vertex: attribute 0 takes floats 0 to 2, attribute 4 takes floats 3 and 4.
    // The sizes 3 + 2 add up to vf_size, which the loader insists on.
    patch.vf_size = 5;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[4] = 3;
    patch.vertex_attrib_size[4] = 2;
    // Fifteen floats make three vertices: (0, 0, 0 | 0, 0), (1, 0, 0 | 1, 0) and (0, 1, 0.25 | 0,
    // 1), the bar standing between the two attributes.
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f})
    {
        patch.vertices.PushBack(f);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        patch.index_list.PushBack(i);
    }
    // 0xFFFFFFFF separates two strips, 0 1 2 and 2 1 0. It lies far above the last vertex, 2, so
    // the loader's check of strip indices has to let this one value through or the sample patch
    // would be dropped.
    for (uint32_t i : {0u, 1u, 2u, 0xFFFFFFFFu, 2u, 1u, 0u})
    {
        patch.strip_index_list.PushBack(i);
    }
    // One face uses up all three indices, so the count is at its upper limit and 2 would already
    // be too many.
    patch.num_faces = 1;
    // The collision mesh has points of its own. The third has z 0.5 where the drawn vertex has
    // 0.25, so a mesh rebuilt from the patch would not pass for the stored one.
    for (const qzvector3f& p : {qzvector3f{0, 0, 0}, qzvector3f{1, 0, 0}, qzvector3f{0, 1, 0.5f}})
    {
        geometry->mesh_collision.point_list.PushBack(p);
    }
    for (uint32_t i : {0u, 1u, 2u})
    {
        geometry->mesh_collision.face_indices_list.PushBack(i);
    }

    qzxglgeometry_reference& reference = *scene.reference_geometry_list.EmplaceBack();
    reference.name = "second";
    // Must equal the id of a geometry in the scene, since qzxgl_LoadGeometry drops references that
    // find none.
    reference.ref_id = 3;
    reference.ref_name = "fuselage";
    reference.matrix.m[13] = -2.0;
    qzxglgeometry_virtual& placement = *scene.virtual_geometry_list.EmplaceBack();
    placement.name = "pilot";
    placement.tag = "seat";
    // The geometry, the reference and this placement each change a different matrix element, 12,
    // 13 and 14, so matrices swapped between records would be noticed.
    placement.matrix.m[14] = 0.75;
}

// List sizes are asserted before their elements are compared, because the loops run to the count
// of a and would index past the end of a shorter b. A failed ASSERT leaves only this function, so
// the calling test goes on. Pointers filled in after reading, such as a patch's material, are not
// compared.
void ExpectSameScene(qzxglscene& a, qzxglscene& b)
{
    ASSERT_EQ(a.material_list.count, b.material_list.count);
    for (uint64_t m = 0; m < a.material_list.count; ++m)
    {
        const qzxglmaterial& x = a.material_list[m];
        const qzxglmaterial& y = b.material_list[m];
        EXPECT_EQ(SceneText(x.name), SceneText(y.name));
        EXPECT_EQ(SceneText(x.shader_hint), SceneText(y.shader_hint));
        ASSERT_EQ(x.texture_list.count, y.texture_list.count);
        for (uint64_t t = 0; t < x.texture_list.count; ++t)
        {
            EXPECT_EQ(SceneText(x.texture_list[t].channel_name), SceneText(y.texture_list[t].channel_name));
            EXPECT_EQ(x.texture_list[t].index, y.texture_list[t].index);
            EXPECT_EQ(SceneText(x.texture_list[t].texture_name), SceneText(y.texture_list[t].texture_name));
            EXPECT_EQ(x.texture_list[t].repeat_s, y.texture_list[t].repeat_s);
            EXPECT_EQ(x.texture_list[t].repeat_t, y.texture_list[t].repeat_t);
            EXPECT_EQ(x.texture_list[t].uv_scaling, y.texture_list[t].uv_scaling);
        }
        ASSERT_EQ(x.uniform_list.count, y.uniform_list.count);
        for (uint64_t u = 0; u < x.uniform_list.count; ++u)
        {
            EXPECT_EQ(SceneText(x.uniform_list[u].uniform_name), SceneText(y.uniform_list[u].uniform_name));
            EXPECT_EQ(Values(x.uniform_list[u].value_list), Values(y.uniform_list[u].value_list));
        }
    }
    ASSERT_EQ(a.geometries.count, b.geometries.count);
    for (uint64_t g = 0; g < a.geometries.count; ++g)
    {
        // The list holds base class pointers. The cast gives null if a record was read back as
        // some other type, which the next two checks turn into a failure instead of a crash.
        auto* x = dynamic_cast<qzxglgeometry*>(a.geometries[g]);
        auto* y = dynamic_cast<qzxglgeometry*>(b.geometries[g]);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->id, y->id);
        EXPECT_EQ(SceneText(x->name), SceneText(y->name));
        EXPECT_EQ(SceneText(x->tag), SceneText(y->tag));
        // A tolerance of 0.0 asks for equal elements, so the text form must not lose digits. The
        // sample values 1.5, -2 and 0.75 are exact in binary.
        EXPECT_TRUE(qzmatrix4d::IsEqual(x->matrix, y->matrix, 0.0));
        EXPECT_EQ(Values(x->mesh_collision.point_list).size(), y->mesh_collision.point_list.count);
        for (uint64_t p = 0; p < x->mesh_collision.point_list.count; ++p)
        {
            EXPECT_EQ(x->mesh_collision.point_list[p].z, y->mesh_collision.point_list[p].z);
        }
        EXPECT_EQ(Values(x->mesh_collision.face_indices_list), Values(y->mesh_collision.face_indices_list));
        ASSERT_EQ(x->patch_list.count, y->patch_list.count);
        for (uint64_t p = 0; p < x->patch_list.count; ++p)
        {
            const qzxglpatch& s = x->patch_list[p];
            const qzxglpatch& t = y->patch_list[p];
            EXPECT_EQ(s.num_faces, t.num_faces);
            EXPECT_EQ(s.material_id, t.material_id);
            EXPECT_EQ(s.vf_size, t.vf_size);
            // The sizeof covers the whole array, so slots that FillScene never sets are compared
            // too and a stray value in one of them is caught.
            EXPECT_EQ(std::memcmp(s.vertex_attrib_size, t.vertex_attrib_size, sizeof(s.vertex_attrib_size)), 0);
            EXPECT_EQ(std::memcmp(s.vertex_attrib_offset, t.vertex_attrib_offset, sizeof(s.vertex_attrib_offset)), 0);
            EXPECT_EQ(Values(s.vertices), Values(t.vertices));
            EXPECT_EQ(Values(s.index_list), Values(t.index_list));
            EXPECT_EQ(Values(s.strip_index_list), Values(t.strip_index_list));
        }
    }
    ASSERT_EQ(a.reference_geometry_list.count, b.reference_geometry_list.count);
    for (uint64_t r = 0; r < a.reference_geometry_list.count; ++r)
    {
        EXPECT_EQ(SceneText(a.reference_geometry_list[r].name), SceneText(b.reference_geometry_list[r].name));
        EXPECT_EQ(a.reference_geometry_list[r].ref_id, b.reference_geometry_list[r].ref_id);
        EXPECT_EQ(SceneText(a.reference_geometry_list[r].ref_name), SceneText(b.reference_geometry_list[r].ref_name));
        EXPECT_TRUE(qzmatrix4d::IsEqual(a.reference_geometry_list[r].matrix, b.reference_geometry_list[r].matrix, 0.0));
    }
    ASSERT_EQ(a.virtual_geometry_list.count, b.virtual_geometry_list.count);
    for (uint64_t v = 0; v < a.virtual_geometry_list.count; ++v)
    {
        EXPECT_EQ(SceneText(a.virtual_geometry_list[v].name), SceneText(b.virtual_geometry_list[v].name));
        EXPECT_EQ(SceneText(a.virtual_geometry_list[v].tag), SceneText(b.virtual_geometry_list[v].tag));
        EXPECT_TRUE(qzmatrix4d::IsEqual(a.virtual_geometry_list[v].matrix, b.virtual_geometry_list[v].matrix, 0.0));
    }
}

// Pairs the scene's address with its type description, which is what the reader and writer work
// from. Nothing is copied here, so the scene must outlive the call that uses the pair.
qztyped_pointer Typed(qzxglscene& scene)
{
    return qztyped_pointer{&qztype::Get<qzxglscene>(), &scene};
}

// The result is handed back so that a test can stop at a failed save instead of reporting a
// confusing load error later.
bool SaveText(const std::string& path, qzxglscene& scene)
{
    const qz2file saver{};
    return saver.SaveFile(ToPath(path), Typed(scene));
}

// The bytes are built in memory first and then written out as a file. No result is returned, so a
// problem here shows only when the file is loaded.
void SaveBinary(const std::string& path, qzxglscene& scene)
{
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, Typed(scene));
    qztest_tempfolder::Write(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Looks up one registered property, so that a test can drive its reading and writing without a
// file. The name must be known to the type: EXPECT_NE only reports a miss, and the result is
// dereferenced either way.
const qzmemberbase& Member(const qztype& type, const char* name)
{
    const qzmemberbase* member = type.FindProperty(name, std::strlen(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}
} // namespace

// Both files go through the same LoadFile call with the same extension, so the reader has to tell
// text from binary by the content. Each is read into a new scene, because leftovers from the first
// would hide gaps in the second.
TEST(qzxgl_LoadGeometry, EveryRecordRoundTripsInTextAndBinary)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    qzxglscene original;
    FillScene(original);
    ASSERT_TRUE(SaveText(folder.File("scene.qzb"), original));
    SaveBinary(folder.File("binary.qzb"), original);
    for (const char* file : {"scene.qzb", "binary.qzb"})
    {
        SCOPED_TRACE(file);
        qzxglscene read;
        qz2file loader;
        ASSERT_TRUE(loader.LoadFile(ToPath(folder.File(file)), Typed(read)));
        ExpectSameScene(original, read);
    }
}

// Payload sizes that do not match the member: a partial element at the end is ignored, surplus
// elements are ignored, and elements that got no data keep their starting value.
TEST(qzxgl_LoadGeometry, ListAndArrayPayloadsKeepWhatFits)
{
    const qztype& patchType = qztype::Get<qzxglpatch>();
    const uint8_t bytes[40] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5,  0, 0, 0,
                               6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0};

    struct payload_case
    {
        const char* key;
        uint64_t size;
        uint64_t expectedCount; // vertices: floats; sizes: elements set
    };

    // With four bytes per element, 10 bytes hold two floats and half of another, so 2 are kept.
    // For the fixed array, 12 bytes set three elements, while 40 bytes offer ten and only its
    // eight slots are filled.
    const payload_case cases[] = {
        {"vertices", 10, 2}, {"vertices", 40, 10}, {"vertex_attrib_size", 12, 3}, {"vertex_attrib_size", 40, 8}};
    for (const payload_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
        // A new patch for each case, so that the elements a payload does not reach still hold
        // their initial 0.
        qzxglpatch patch;
        Member(patchType, c.key).FromBinary(bytes, 0, c.size, &patch);
        if (std::string(c.key) == "vertices")
        {
            EXPECT_EQ(patch.vertices.count, c.expectedCount);
            continue;
        }
        for (uint64_t k = 0; k < 8; ++k)
        {
            // With 12 bytes, elements 0 to 2 become 1, 2 and 3, and elements 3 to 7 stay 0.
            EXPECT_EQ(patch.vertex_attrib_size[k], k < c.expectedCount ? int32_t(k + 1) : 0) << k;
        }
    }
    qzxface face;
    // Eight bytes cover two of the three corners. The third must read 0xFFFFFFFF and not 0, which
    // would look like a proper vertex index.
    Member(qztype::Get<qzxface>(), "face").FromBinary(bytes, 0, 8, &face);
    EXPECT_EQ(face.face[0], 1u);
    EXPECT_EQ(face.face[1], 2u);
    EXPECT_EQ(face.face[2], 0xFFFFFFFFu);

    qz_shader_fixed_uniform uniform;
    const qzmemberbase& values = Member(qztype::Get<qz_shader_fixed_uniform>(), "value_list");
    // The space after the last number must not produce a fourth value. Writing puts a space after
    // each number too, so the text comes back exactly as it was read.
    values.FromText(&uniform, qzstring("1 2 3 "));
    EXPECT_EQ(Values(uniform.value_list), (std::vector<float>{1, 2, 3}));
    qzstring text;
    values.ToText(text, &uniform);
    EXPECT_EQ(SceneText(text), "1 2 3 ");
}

TEST(qzxgl_LoadGeometry, MissingAndGarbageFilesLeaveTheSceneUnchanged)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    // This file exists but holds the same byte 64 times, which is neither form, so it leads to -2
    // where the absent file leads to -1.
    qztest_tempfolder::Write(folder.File("garbage.qzb"), std::vector<uint8_t>(64, 0xA5));
    qzxglscene scene;
    FillScene(scene);
    qztest_logcapture log;
    // First use builds the reader's and the log's lasting state; the second round must free all it takes.
    qzxgl_LoadGeometry(ToPath(folder.File("none.qzb")), nullptr, false, nullptr, scene);
    qzxgl_LoadGeometry(ToPath(folder.File("garbage.qzb")), nullptr, false, nullptr, scene);
    // Has to be taken after the two warm-up calls. Before them, storage that stays allocated for
    // good would be counted as a leak.
    const int64_t blocks = qzmemory_GetLiveBlocks();
    EXPECT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("none.qzb")), nullptr, false, nullptr, scene), -1);
    // Two lines, because the capture began before the warm-up calls: one from there and one from
    // the call just checked.
    EXPECT_EQ(log.Count("(geometry '" + folder.File("none.qzb") + "' not found)"), 2);
    EXPECT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("garbage.qzb")), nullptr, false, nullptr, scene), -2);
    EXPECT_EQ(log.Count("(error loading geometry '" + folder.File("garbage.qzb") + "')"), 2);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);
    // The scene has been through four failed loads by now, so a newly filled one serves as the
    // measure of what it should still contain.
    qzxglscene fresh;
    FillScene(fresh);
    ExpectSameScene(fresh, scene);
}

// Appending must keep ids unique across both scenes, so incoming ids are shifted by an amount that
// depends on the largest id already there, and references are shifted with them.
TEST(qzxgl_LoadGeometry, AppendRenumbersIdsAfterTheLargestOne)
{
    struct append_case
    {
        std::vector<int32_t> own;
        int32_t shift;
    };

    // The shifts fit n + 1000 + n % 1000, where n is one above the largest own id: 5 gives 6 +
    // 1000 + 6 = 1012, and 999 gives 1000 + 1000 + 0 = 2000. The first case lists the largest id
    // first, so taking the last one would fail. With no geometries or only negative ids nothing is
    // shifted.
    const append_case cases[] = {{{5, 1}, 1012}, {{999}, 2000}, {{}, 0}, {{-1, -4}, 0}};
    for (const append_case& c : cases)
    {
        SCOPED_TRACE(c.shift);
        qzxglscene scene;
        for (int32_t id : c.own)
        {
            AddGeometry(scene, id, "own");
        }
        qzxglscene other;
        for (int32_t id : {0, 1, 2, 3})
        {
            AddGeometry(other, id, "other");
        }
        // Refers to the geometry with id 2 in the incoming scene. It must receive the same shift
        // as that geometry, or it would point at a different one after the append.
        other.reference_geometry_list.EmplaceBack()->ref_id = 2;
        scene.Append(other);
        ASSERT_EQ(scene.geometries.count, c.own.size() + 4);
        for (int32_t i = 0; i < 4; ++i)
        {
            // Incoming geometries go behind the existing ones in their old order, so number i sits
            // at own.size() + i.
            EXPECT_EQ(static_cast<qzxglgeometry*>(scene.geometries[c.own.size() + i])->id, i + c.shift);
        }
        EXPECT_EQ(scene.reference_geometry_list[0].ref_id, 2 + c.shift);
        // The pointers have moved to the other scene. Were they left in both lists, two scenes
        // would hold the same geometries.
        EXPECT_TRUE(other.geometries.IsEmpty());
    }
}

// The second load appends to a scene already in use, so ids, material numbers and the pointers
// derived from them all have to be adjusted.
TEST(qzxgl_LoadGeometry, LoadingTwiceDoublesMaterialsAndPointsAtTheOwnCopies)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    qzxglscene original;
    FillScene(original);
    // Two references to a missing geometry are both dropped.
    original.reference_geometry_list.EmplaceBack()->ref_id = 77;
    // With the valid one, the file now holds three references. Only one per load survives, which
    // gives the 2 expected after both loads.
    original.reference_geometry_list.EmplaceBack()->ref_id = 77;
    ASSERT_TRUE(SaveText(folder.File("twice.qzb"), original));
    qzxglscene scene;
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("twice.qzb")), nullptr, false, nullptr, scene), 1);
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("twice.qzb")), nullptr, false, nullptr, scene), 1);
    ASSERT_EQ(scene.material_list.count, 2u);
    ASSERT_EQ(scene.geometries.count, 2u);
    auto* first = static_cast<qzxglgeometry*>(scene.geometries[0]);
    auto* second = static_cast<qzxglgeometry*>(scene.geometries[1]);
    // Patches point straight into the material list. That list grows during the second load and
    // may move, so the first geometry's pointer has to be right afterwards as well.
    EXPECT_EQ(first->patch_list[0].material, &scene.material_list[0]);
    EXPECT_EQ(second->patch_list[0].material, &scene.material_list[1]);
    // The file says 0, but one material was there before, so the second copy's number becomes 1.
    EXPECT_EQ(second->patch_list[0].material_id, 1);
    // The largest id was 3, so n is 4 and the shift is 4 + 1000 + 4 = 1008, which turns 3 into
    // 1011.
    EXPECT_EQ(second->id, 3 + 1004 + 4);
    ASSERT_EQ(scene.reference_geometry_list.count, 2u);
    // Both references were stored with ref_id 3, yet each must find the geometry that came with
    // its own load.
    EXPECT_EQ(scene.reference_geometry_list[0].geometry, first);
    EXPECT_EQ(scene.reference_geometry_list[1].geometry, second);
}

TEST(qzxgl_LoadGeometry, ALoadedSceneKeepsNoSpareStorage)
{
    // The reader's head room goes: a model's lists hold what the file gave, and no more, while the model lives.
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    qzxglscene original;
    FillScene(original);
    ASSERT_TRUE(SaveText(folder.File("fit.qzb"), original));
    qzxglscene scene;
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("fit.qzb")), nullptr, false, nullptr, scene), 1);
    // Without materials the capacity check would hold trivially as 0 equal to 0.
    ASSERT_FALSE(scene.material_list.IsEmpty());
    EXPECT_EQ(scene.geometries.GetCapacity(), scene.geometries.count);
    EXPECT_EQ(scene.material_list.GetCapacity(), scene.material_list.count);
    EXPECT_EQ(scene.reference_geometry_list.GetCapacity(), scene.reference_geometry_list.count);
    EXPECT_EQ(scene.virtual_geometry_list.GetCapacity(), scene.virtual_geometry_list.count);
    auto* geometry = static_cast<qzxglgeometry*>(scene.geometries[0]);
    ASSERT_FALSE(geometry->patch_list.IsEmpty());
    // Trimming a list can move its elements, so the material pointers must match the list in its
    // final place.
    EXPECT_EQ(geometry->patch_list[0].material, &scene.material_list[0]);
}

TEST(qzxgl_LoadGeometry, TexturesComeFromTheFoldersInOrderAndMissingOnesAreRemoved)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    std::filesystem::create_directories(folder.File("textures"));
    qztexture_testing::WriteBmp(folder.File("textures/Wood.bmp"), 2, 2, 32);
    qzxglscene original;
    // The model asks for WOOD while the file is Wood.bmp, so neither the letter case nor the
    // absent extension may prevent the match.
    FillScene(original, "WOOD");
    qz_qztexture_index_pair& missing = *original.material_list[0].texture_list.EmplaceBack();
    missing.SetChannel(qzstring_u8("normal"));
    missing.texture_name = qzstring("nothere");
    ASSERT_TRUE(SaveText(folder.File("model.qzb"), original));

    qzlist<qzstring_path> search;
    // A default path comes first and leads to no texture, so the search has to carry on to the
    // next folder.
    search.PushBack(qzstring_path());
    search.PushBack(ToPath(folder.File("textures")));
    qztest_logcapture log;
    qzxglscene scene;
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("model.qzb")), &search, true, nullptr, scene), 1);
    const qzxglmaterial& material = scene.material_list[0];
    // Two entries were saved. The one whose file was not found is taken out, and the found one
    // keeps its channel.
    ASSERT_EQ(material.texture_list.count, 1u);
    EXPECT_TRUE(material.texture_list[0].texture);
    EXPECT_EQ(SceneText(material.texture_list[0].channel_name), "diffuse");
    // A missing texture leaves two lines: the search reports the name it looked for, and the
    // removal reports the channel.
    EXPECT_EQ(log.Count("(texture 'nothere' not found)"), 1);
    EXPECT_EQ(log.Count("(remove invalid texture at index 'normal')"), 1);

    // An excluded channel is dropped before anything is looked for.
    qzlist<qzstring_u8> excluded;
    excluded.PushBack(qzstring_u8("normal"));
    // A second capture counts from here, so the line logged by the first load does not disturb the
    // check for silence.
    qztest_logcapture quiet;
    qzxglscene other;
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("model.qzb")), &search, true, &excluded, other), 1);
    EXPECT_EQ(quiet.Count("not found"), 0);
    EXPECT_EQ(other.material_list[0].texture_list.count, 1u);
}

TEST(qzxgl_LoadGeometry, PaintFolderReplacesATextureNamedByPathWithItsFileOfTheSameName)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    std::filesystem::create_directories(folder.File("texture"));
    std::filesystem::create_directories(folder.File("aircraft/plane/red"));
    std::filesystem::create_directories(folder.File("aircraft/plane/blue"));
    qztexture_testing::WriteBmp(folder.File("texture/skin.bmp"), 2, 2, 32);
    qztexture_testing::WriteBmp(folder.File("aircraft/plane/red/skin.bmp"), 2, 2, 32);
    qzxglscene original;
    // The path is relative to the model's folder: from aircraft/plane two levels up and then into
    // texture, which is texture/skin.
    FillScene(original, "../../texture/skin");
    ASSERT_TRUE(SaveText(folder.File("aircraft/plane/plane.qzb"), original));

    // The paint folder as the loader builds it, an empty scheme included; blue holds no skin of its own.
    struct paint_case
    {
        const char* paint;
        // The end of the expected path, without its extension.
        const char* resolved;
    };

    // Only red has a skin.bmp, so only there does the paint folder win, and only the last part of
    // the stored path is looked up in it. The other cases must fall back to the path the model
    // names.
    const paint_case cases[] = {
        {"aircraft/plane/red/", "aircraft/plane/red/skin"},
        {"aircraft/plane//", "texture/skin"},
        {"aircraft/plane/blue/", "texture/skin"},
        {nullptr, "texture/skin"},
    };
    for (const paint_case& c : cases)
    {
        SCOPED_TRACE(c.paint != nullptr ? c.paint : "no paint folder");
        qzlist<qzstring_path> paint;
        if (c.paint != nullptr)
        {
            paint.PushBack(ToPath(folder.File(c.paint)));
        }
        qztest_logcapture log;
        qzxglscene scene;
        ASSERT_EQ(qzxgl_LoadGeometry(ToPath(folder.File("aircraft/plane/plane.qzb")),
                                     c.paint != nullptr ? &paint : nullptr, true, nullptr, scene),
                  1);
        ASSERT_EQ(scene.material_list[0].texture_list.count, 1u) << log.GetText();
        const qz_qztexture_index_pair& entry = scene.material_list[0].texture_list[0];
        ASSERT_TRUE(entry.texture);
        const std::string name = SceneText(entry.texture_name);
        // After loading, the entry's name is the path of the file that was used. Only its end is
        // compared, because the front depends on where the temporary folder lies.
        EXPECT_TRUE(name.ends_with(std::string(c.resolved) + ".bmp")) << name;
    }
}

// Each case breaks one thing in an otherwise good file. The load still succeeds, and only the
// patch or collision mesh concerned is lost.
TEST(qzxgl_LoadGeometry, PatchesAndCollisionMeshesThatDoNotFitTheirDataAreDropped)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");

    struct fault_case
    {
        const char* name;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
        void (*spoil)(qzxglgeometry&);
        const char* line; // nullptr: the collision mesh is the one spoiled
    };

    // The sample has sizes 3 + 2 = 5, three vertices and three indices. Offset 4 plus size 2
    // reaches 6, past the vertex; two faces would need six indices; index 3 is the first one out
    // of range. A size of 5 spoils the sum as well, so its message also shows that single sizes
    // are tested before the sum.
    const fault_case cases[] = {
        {"size above 4", [](qzxglgeometry& g) { g.patch_list[0].vertex_attrib_size[4] = 5; }, "attribute size above 4"},
        {"vf_size not the sum", [](qzxglgeometry& g) { g.patch_list[0].vf_size = 6; },
         "vertex size is not the sum of its attributes"},
        {"attribute past the vertex", [](qzxglgeometry& g) { g.patch_list[0].vertex_attrib_offset[4] = 4; },
         "attribute beyond the vertex size"},
        {"too many faces", [](qzxglgeometry& g) { g.patch_list[0].num_faces = 2; }, "face count above the index count"},
        {"index past the vertices", [](qzxglgeometry& g) { g.patch_list[0].index_list[1] = 3; },
         "index past the vertices"},
        {"strip index past the vertices", [](qzxglgeometry& g) { g.patch_list[0].strip_index_list[0] = 9; },
         "strip index past the vertices"},
        {"collision index past the points", [](qzxglgeometry& g) { g.mesh_collision.face_indices_list[2] = 3; },
         nullptr},
    };
    for (const fault_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglscene original;
        FillScene(original);
        // A neighbour that must come through untouched. Its only patch is a default one, so this
        // also requires that a patch without data is not treated as damaged.
        qzxglgeometry* good = AddGeometry(original, 4, "good");
        good->patch_list.PushBack(qzxglpatch());
        c.spoil(*static_cast<qzxglgeometry*>(original.geometries[0]));
        const std::string path = folder.File("spoiled.qzb");
        SaveBinary(path, original);
        qztest_logcapture log;
        qzxglscene scene;
        // Dropped parts do not change the result code; the log is where they are reported.
        ASSERT_EQ(qzxgl_LoadGeometry(ToPath(path), nullptr, false, nullptr, scene), 1);
        ASSERT_EQ(scene.geometries.count, 2u);
        auto* spoiled = static_cast<qzxglgeometry*>(scene.geometries[0]);
        if (c.line != nullptr)
        {
            // The patch goes as a whole, while the collision mesh of the same geometry stays
            // usable. The other branch checks the reverse.
            EXPECT_EQ(log.Count("(invalid patch 0 in geometry '" + path + "': " + c.line + ")"), 1);
            EXPECT_TRUE(spoiled->patch_list.IsEmpty());
            EXPECT_TRUE(spoiled->mesh_collision.HasFaces());
        }
        else
        {
            // Only the start of the line is matched, so whatever follows the path is left open.
            EXPECT_EQ(log.Count("(invalid collision mesh in geometry '" + path + "'"), 1);
            EXPECT_EQ(spoiled->patch_list.count, 1u);
            EXPECT_FALSE(spoiled->mesh_collision.HasFaces());
        }
        EXPECT_EQ(static_cast<qzxglgeometry*>(scene.geometries[1])->patch_list.count, 1u);
    }
}

TEST(qzxgl_LoadGeometry, MutatedFilesNeverCrashTheReader)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    qzxglscene original;
    FillScene(original);
    ASSERT_TRUE(SaveText(folder.File("text.qzb"), original));
    SaveBinary(folder.File("binary.qzb"), original);
    // A fixed seed makes the damage the same on each run, so the source and round printed by a
    // failure are enough to repeat it.
    std::mt19937 random(54);
    const std::string mutated = folder.File("mutated.qzb");
    qztest_logcapture log; // the damage is reported; the lines are not the point here
    for (const char* source : {"text.qzb", "binary.qzb"})
    {
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(folder.File(source));
        for (int round = 0; round < 150; ++round)
        {
            std::vector<uint8_t> copy = bytes;
            // Between one and eight changes per file, drawn as random() % 8 plus 1.
            const int changes = 1 + int(random() % 8);
            for (int c = 0; c < changes; ++c)
            {
                // The size is read again for every change, because an earlier one may have
                // shortened the copy.
                const size_t at = random() % copy.size();
                switch (random() % 3)
                {
                case 0:
                    copy[at] = uint8_t(random());
                    break;
                case 1:
                    copy[at] ^= uint8_t(1u << (random() % 8));
                    break;
                default:
                    // At least one byte has to remain, or the next random() % copy.size() would
                    // divide by zero.
                    copy.resize(std::max<size_t>(1, at)); // a cut file
                    break;
                }
            }
            qztest_tempfolder::Write(mutated, copy);
            qzxglscene scene;
            const int32_t result = qzxgl_LoadGeometry(ToPath(mutated), nullptr, false, nullptr, scene);
            // The file was just written, so -1 is not acceptable here: damage either loads or
            // gives -2.
            EXPECT_TRUE(result == 1 || result == -2) << source << " round " << round;
            // Whatever loaded is safe to read.
            for (qzxglgeometry_base* base : scene.geometries)
            {
                auto* geometry = static_cast<qzxglgeometry*>(base);
                qzlist<uint32_t> triangles;
                qzvector3d a;
                qzvector3d b;
                double r = 0.0;
                // The results are not compared. These calls follow the indices and offsets that
                // got through the load, so a bad one would show up as a crash or a sanitizer
                // report.
                for (qzxglpatch& patch : geometry->patch_list)
                {
                    patch.AppendTriangles(triangles, 0);
                    patch.GetBounds(a, r, a, b);
                }
                geometry->CreateMeshFromPatchList();
            }
        }
    }
}

// Neither the model's name nor the arguments give a folder here, so the texture has to be found by
// its name alone in the working folder.
TEST(qzxgl_LoadGeometry, BareFileNameLooksForTexturesAsNamed)
{
    qztest_tempfolder folder("qzxgl_loadgeometry_test");
    qztexture_testing::WriteBmp(folder.File("bare_wood.bmp"), 2, 2, 32);
    qzxglscene original;
    FillScene(original, "bare_wood");
    ASSERT_TRUE(SaveText(folder.File("bare.qzb"), original));

    // Relative to the working folder, as the program names its data files.
    struct working_folder
    {
        // The old folder is saved in the initializer, before the body changes it.
        explicit working_folder(const std::string& path)
            : before(std::filesystem::current_path())
        {
            std::filesystem::current_path(path);
        }

        // Runs on a failed ASSERT too, so later tests start from the usual folder. This object is
        // declared after the temporary folder and therefore destroyed first, which takes the
        // process out of that folder before its own destructor runs.
        ~working_folder() { std::filesystem::current_path(before); }

        std::filesystem::path before;
    } inside(folder.File(""));

    qzxglscene scene;
    ASSERT_EQ(qzxgl_LoadGeometry(ToPath("bare.qzb"), nullptr, true, nullptr, scene), 1);
    ASSERT_EQ(scene.material_list[0].texture_list.count, 1u);
    EXPECT_TRUE(scene.material_list[0].texture_list[0].texture);
}
