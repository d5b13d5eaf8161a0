/*
 * Tests how mesh pieces become the patches and materials of a scene. The helpers build small
 * pieces; AddGeometry then groups those that can merge, joins their vertices and indices into one
 * patch per group, welds where asked, and gives the patch a material that equal groups and later
 * geometries share. Other tests take the steps one by one: the vertex hash, welding, moving a
 * piece, comparing pieces and materials, and folding equal materials. The hash is checked against
 * a second implementation written here, and failures are checked through the captured log.
 */
#include "core/strings/qzstring_path.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxgl_drawpatch.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglscene.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A uvType of 0xFF leaves the second attribute out. This builds just the layout: Piece still fills
// three floats per vertex, so a format with a second attribute suits tests that compare layouts or
// expect the group to be refused.
qzxglvertexformat PositionFormat(uint8_t uvType = 0xFF)
{
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    if (uvType != 0xFF)
    {
        format.AddAttribute(4, uvType, 2);
    }
    format.Finish();
    return format;
}

// A piece of n position vertices (x = its serial, so no two pieces' vertices weld) and the given triangles.
qzxgl_drawpatch Piece(uint32_t n, std::vector<uint32_t> triangles, const char* material = "mat", float serial = 0)
{
    qzxgl_drawpatch piece;
    piece.name = qzstring_u8::ConstructFromCString(("patch_" + std::string(material)).c_str());
    piece.material_name = qzstring_u8::ConstructFromCString(material);
    piece.vertex_format = PositionFormat();
    for (uint32_t i = 0; i < n; ++i)
    {
        for (float f : {serial, float(i), 0.0f})
        {
            piece.vertices.PushBack(f);
        }
    }
    // The indices are not checked against n, which lets a test build a piece that has triangles
    // but no vertices.
    for (uint32_t index : triangles)
    {
        piece.indices.PushBack(index);
    }
    return piece;
}

void AddDiffuse(qzxgl_drawpatch& piece, const char* file, bool repeatS)
{
    qz_qztexture_index_pair& entry = *piece.texture_list.EmplaceBack();
    entry.SetChannel(qzstring_u8("diffuse"));
    entry.texture_name = qzstring::ConstructFromChars(std::strlen(file), file);
    entry.repeat_s = repeatS;
    // Repeat in t is the same for each entry, so two calls with one file name can differ in s
    // alone.
    entry.repeat_t = true;
}

std::vector<uint32_t> PatchIndices(const qzxglpatch& patch)
{
    return std::vector<uint32_t>(patch.index_list.begin(), patch.index_list.end());
}

uint64_t Fnv1a(const uint8_t* bytes, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i)
    {
        // The XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1.
        // The product wraps modulo 2^64, as unsigned arithmetic does, and the hash relies on that.
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    }
    return h;
}

// Boost's hash_combine with its 32-bit constant, written out apart from the library's.
uint64_t Combine(uint64_t seed, uint64_t h)
{
    return seed ^ (h + 0x9e3779b9ull + (seed << 6) + (seed >> 2));
}

uint64_t ExpectedHash(const std::vector<float>& floats)
{
    uint64_t seed = 0;
    for (float f : floats)
    {
        uint8_t bytes[4] = {};
        // Zero, negative zero and NaN keep the four zero bytes, so they hash alike; f == f is
        // false for NaN alone. Without this, 0 and −0 would compare equal as floats but hash
        // apart, and welding could miss the match. Other values are hashed by their exact bits.
        if (f != 0.0f && f == f)
        {
            std::memcpy(bytes, &f, 4);
        }
        seed = Combine(seed, Fnv1a(bytes, 4));
    }
    return seed;
}
} // namespace

TEST(qzxgl_drawpatch, PiecesOfOneMaterialShareAPatchWithOffsetIndices)
{
    qzxglscene scene;
    qzlist<qzxgl_drawpatch> pieces;
    pieces.PushBack(Piece(4, {0, 1, 2, 0, 2, 3}, "first", 0));
    pieces.PushBack(Piece(4, {0, 1, 2}, "second", 1));
    pieces.PushBack(Piece(3, {2, 1, 0}, "third", 2));
    qzxglgeometry* geometry = scene.AddGeometry("rope", qzmatrix4d(), pieces);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(scene.geometries.count, 1u);
    EXPECT_EQ(scene.geometries[0], geometry);
    EXPECT_EQ(geometry->GetName(), qzstring_u8("rope"));
    EXPECT_EQ(geometry->id, -1);
    ASSERT_EQ(geometry->patch_list.count, 1u);
    const qzxglpatch& patch = geometry->patch_list[0];
    EXPECT_EQ(patch.GetVertexCount(), 11u);
    // Each piece's indices are raised by the number of vertices before it: 0, 4 and 8. The third
    // piece's {2, 1, 0} therefore becomes {10, 9, 8}, and the 12 indices make the 4 faces checked
    // next.
    EXPECT_EQ(PatchIndices(patch), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 10, 9, 8}));
    EXPECT_EQ(patch.num_faces, 4u);
    EXPECT_EQ(patch.vf_size, 3);
    EXPECT_EQ(patch.name, qzstring_u8("patch_first"));
    // One material, named after the first piece, that the patch points at.
    ASSERT_EQ(scene.material_list.count, 1u);
    EXPECT_EQ(scene.material_list[0].name, qzstring_u8("first"));
    EXPECT_EQ(patch.material_id, 0);
    EXPECT_EQ(patch.material, &scene.material_list[0]);
    // The group's first piece was moved from; the others were only read.
    EXPECT_TRUE(pieces[0].vertices.IsEmpty());
    // Four vertices of three floats are still there.
    EXPECT_EQ(pieces[1].vertices.count, 12u);
}

TEST(qzxgl_drawpatch, ATextureSamplingDifferenceGivesTwoPatchesAndMaterials)
{
    qzxglscene scene;
    qzlist<qzxgl_drawpatch> pieces;
    pieces.PushBack(Piece(3, {0, 1, 2}, "a", 0));
    pieces.PushBack(Piece(3, {0, 1, 2}, "b", 1));
    AddDiffuse(pieces[0], "skin.png", true);
    AddDiffuse(pieces[1], "skin.png", false);
    qzxglgeometry* geometry = scene.AddGeometry("g", qzmatrix4d(), pieces);
    ASSERT_NE(geometry, nullptr);
    // The file name is the same, so the s repeat flag is what keeps the two pieces apart. Patches
    // and materials come out in the order of the pieces.
    ASSERT_EQ(geometry->patch_list.count, 2u);
    ASSERT_EQ(scene.material_list.count, 2u);
    EXPECT_EQ(geometry->patch_list[0].material_id, 0);
    EXPECT_EQ(geometry->patch_list[1].material_id, 1);
    EXPECT_EQ(geometry->patch_list[1].material, &scene.material_list[1]);
    EXPECT_EQ(scene.material_list[1].name, qzstring_u8("b"));
}

TEST(qzxgl_drawpatch, GeometriesAddedOneAfterTheOtherShareTheirMaterial)
{
    qzxglscene scene;
    qzxglgeometry* made[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        qzlist<qzxgl_drawpatch> pieces;
        pieces.PushBack(Piece(3, {0, 1, 2}, i == 0 ? "one" : "two"));
        AddDiffuse(pieces[0], "skin.png", true);
        made[i] = scene.AddGeometry("g", qzmatrix4d(), pieces);
        ASSERT_NE(made[i], nullptr);
    }
    ASSERT_EQ(scene.material_list.count, 1u);
    // Checked after both additions, so the first geometry's material pointer must still be right
    // once the second has been added. The two material names differ, yet the list holds one entry.
    for (qzxglgeometry* geometry : made)
    {
        EXPECT_EQ(geometry->patch_list[0].material_id, 0);
        EXPECT_EQ(geometry->patch_list[0].material, &scene.material_list[0]);
    }
}

TEST(qzxgl_drawpatch, MergeDuplicateMaterialsRenumbersThePatches)
{
    // Materials 0 and 2 are equal (names do not count), 1 differs: 2 folds into 0 and 3 moves down.
    qzxglscene scene;
    const char* hints[] = {"", "glass", "", "decal"};
    for (const char* hint : hints)
    {
        scene.material_list.EmplaceBack(qzstring_u8("m"), qzstring_u8::ConstructFromCString(hint),
                                        qzlist<qz_qztexture_index_pair>(), qzlist<qz_shader_fixed_uniform>());
    }
    qzlist<qzxglpatch> patches;
    for (int32_t id : {0, 1, 2, 3})
    {
        // Just the number is set here. The material pointers checked at the end have to be filled
        // in by MergeDuplicateMaterials.
        patches.EmplaceBack()->material_id = id;
    }
    auto* geometry = qzmemory_Create<qzxglgeometry>(qzstring_u8("g"), qzmatrix4d(), patches);
    scene.geometries.PushBack(geometry);
    scene.MergeDuplicateMaterials();
    ASSERT_EQ(scene.material_list.count, 3u);
    EXPECT_EQ(scene.material_list[2].shader_hint, qzstring_u8("decal"));
    // Patch 2 follows its material into 0, and patch 3 goes from 3 to 2 because one entry before
    // it was removed. The pointers must follow the new numbers, as the list has shrunk from four
    // entries to three.
    const int32_t expected[] = {0, 1, 0, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(geometry->patch_list[i].material_id, expected[i]);
        EXPECT_EQ(geometry->patch_list[i].material, &scene.material_list[expected[i]]);
    }
}

TEST(qzxgl_drawpatch, MaterialNamesDoNotKeepPiecesApart)
{
    qzxglscene scene;
    qzlist<qzxgl_drawpatch> pieces;
    pieces.PushBack(Piece(3, {0, 1, 2}, "red", 0));
    pieces.PushBack(Piece(3, {0, 1, 2}, "blue", 1));
    qzxglgeometry* geometry = scene.AddGeometry("g", qzmatrix4d(), pieces);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->patch_list.count, 1u);
    ASSERT_EQ(scene.material_list.count, 1u);
    EXPECT_EQ(scene.material_list[0].name, qzstring_u8("red"));
}

TEST(qzxgl_drawpatch, WeldingJoinsEqualVerticesAndDropsRepeatedTriangles)
{
    // A quad as two triangles over six vertices, the shared corners repeated (one as −0).
    const std::vector<float> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, -0.0f, 0, 0, 1, 1, 0, 0, 1, 0};

    struct Case
    {
        const char* name;
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        uint64_t vertexCount;
        std::vector<uint32_t> expected;
    };

    const std::vector<float> three = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // In the quad, vertex 3 welds to 0, 4 to 2, and 5 becomes 3, so {3, 4, 5} turns into {0, 2,
    // 3}. A repeated triangle is dropped when its corners are the same in cyclic order, as {1, 2,
    // 0} is to {0, 1, 2}; the reversed one faces the other way and stays. Triangles with two equal
    // corners go, whether the corners were equal from the start or became so by welding, and so
    // does a triangle with an index not below the vertex count.
    const Case cases[] = {
        {"quad", quad, {0, 1, 2, 3, 4, 5}, 4, {0, 1, 2, 0, 2, 3}},
        {"rotated repeat", three, {0, 1, 2, 1, 2, 0}, 3, {0, 1, 2}},
        {"reversed", three, {0, 1, 2, 0, 2, 1}, 3, {0, 1, 2, 0, 2, 1}},
        {"repeated index", three, {0, 0, 1, 0, 1, 2}, 3, {0, 1, 2}},
        // The triangle goes, the vertices it brought stay.
        {"corners that weld", {0, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 2}, 2, {}},
        {"index past the vertices", three, {0, 1, 3, 0, 1, 2}, 3, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzlist<float> vertices;
        for (float f : c.vertices)
        {
            vertices.PushBack(f);
        }
        qzlist<uint32_t> indices;
        for (uint32_t i : c.indices)
        {
            indices.PushBack(i);
        }
        qzlist<float> outVertices;
        qzlist<uint32_t> outIndices;
        // The second argument counts vertices and the third gives the floats in each, so 18 floats
        // are passed as 6 vertices of 3.
        qzxgl_drawpatch::WeldVertices(vertices, vertices.count / 3, 3, indices, outVertices, outIndices);
        EXPECT_EQ(outVertices.count, c.vertexCount * 3);
        EXPECT_EQ(std::vector<uint32_t>(outIndices.begin(), outIndices.end()), c.expected);
    }

    // Through a built patch: the weld flag gives the quad its four vertices.
    qzxglscene scene;
    qzlist<qzxgl_drawpatch> pieces;
    qzxgl_drawpatch& piece = *pieces.EmplaceBack();
    piece.vertex_format = PositionFormat();
    // Welding is asked for per piece. Without the flag the six input vertices would not be brought
    // down to four.
    piece.weld = 1;
    for (float f : quad)
    {
        piece.vertices.PushBack(f);
    }
    for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 5u})
    {
        piece.indices.PushBack(i);
    }
    qzxglgeometry* geometry = scene.AddGeometry("quad", qzmatrix4d(), pieces);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->patch_list[0].GetVertexCount(), 4u);
    EXPECT_EQ(geometry->patch_list[0].index_list.count, 6u);
}

TEST(qzxgl_drawpatch, HashVertexIsFnv1aFoldedByTheCombineStep)
{
    // The lengths 3, 4 and 1 make the combine step run a different number of times. The tiny 1e-30
    // is not zero, so it must be hashed by its own bits.
    const std::vector<std::vector<float>> cases = {{1.0f, 2.0f, 3.0f}, {-0.5f, 1e-30f, 7.25f, 0.125f}, {42.0f}};
    for (const std::vector<float>& floats : cases)
    {
        EXPECT_EQ(qzxgl_HashVertex(floats.data(), uint32_t(floats.size())), ExpectedHash(floats));
    }
    const float zeros[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN()};
    // The hash of one float starts from seed 0, where the shifts add nothing, so this is the
    // FNV-1a hash of four zero bytes plus the combine constant.
    const uint64_t zero = Combine(0, Fnv1a(std::vector<uint8_t>(4, 0).data(), 4));
    for (float f : zeros)
    {
        EXPECT_EQ(qzxgl_HashVertex(&f, 1), zero);
    }
    // With a count of zero no float is read, so a null pointer is allowed and the result is the
    // starting seed.
    EXPECT_EQ(qzxgl_HashVertex(nullptr, 0), 0u);
}

TEST(qzxgl_drawpatch, NonFloatGroupsAndEmptyPiecesAreLoggedAndGiveNoGeometry)
{
    struct Case
    {
        const char* name;
        bool shortUv;
        uint32_t vertices;
        bool groupLine;
    };

    // Both cases give no geometry, but the line that names the patch belongs to the wrong data
    // type; a piece without vertices is reported just by the closing line.
    const Case cases[] = {{"16-bit attribute", true, 3, true}, {"no vertices", false, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_logcapture log;
        qzxglscene scene;
        qzlist<qzxgl_drawpatch> pieces;
        pieces.PushBack(Piece(c.vertices, {0, 1, 2}, "p"));
        if (c.shortUv)
        {
            pieces[0].vertex_format = PositionFormat(qzxglvertexformat::kTypeShort);
        }
        EXPECT_EQ(scene.AddGeometry("cloth", qzmatrix4d(), pieces), nullptr);
        EXPECT_EQ(scene.geometries.count, 0u);
        EXPECT_EQ(log.Contains("(geometry 'cloth' and patch 'patch_p' -> do not use non float data type when "
                               "creating qzxglpatch!)"),
                  c.groupLine)
            << log.GetText();
        // The counts are of pieces passed in and of groups after merging. The refused group is
        // still counted, so both are 1.
        EXPECT_TRUE(log.Contains("(AddGeometry 'cloth' failed:  mesh_datas_in=1  mesh_datas_optimized=1)"))
            << log.GetText();
    }

    // Beside a float piece, the non-float group is only left out.
    qztest_logcapture log;
    qzxglscene scene;
    qzlist<qzxgl_drawpatch> pieces;
    pieces.PushBack(Piece(3, {0, 1, 2}, "p"));
    // The layouts now differ, so the pieces form two groups. The first is refused and the second
    // still gives a geometry, which is why the log must not hold the AddGeometry failure line.
    pieces[0].vertex_format = PositionFormat(qzxglvertexformat::kTypeShort);
    pieces.PushBack(Piece(3, {0, 1, 2}, "q"));
    qzxglgeometry* geometry = scene.AddGeometry("mixed", qzmatrix4d(), pieces);
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->patch_list.count, 1u);
    EXPECT_EQ(geometry->patch_list[0].name, qzstring_u8("patch_q"));
    EXPECT_FALSE(log.Contains("AddGeometry")) << log.GetText();
}

TEST(qzxgl_drawpatch, MoveFromEmptiesTheSource)
{
    qzxgl_drawpatch source = Piece(3, {0, 1, 2}, "m");
    AddDiffuse(source, "skin.png", true);
    source.uniform_list.EmplaceBack()->value_list.PushBack(1.0f);
    source.weld = 1;
    qzxgl_drawpatch target;
    // The lists move over and the source is left with empty lists and empty names. AddGeometry
    // shows the same effect on the first piece of a group, so a caller must not count on that
    // piece's data afterwards.
    target.MoveFrom(source);
    EXPECT_EQ(target.vertices.count, 9u);
    EXPECT_EQ(target.indices.count, 3u);
    EXPECT_EQ(target.texture_list.count, 1u);
    EXPECT_EQ(target.uniform_list.count, 1u);
    EXPECT_EQ(target.material_name, qzstring_u8("m"));
    EXPECT_EQ(target.weld, 1);
    EXPECT_TRUE(target.vertex_format.IsSameLayout(PositionFormat()));
    EXPECT_TRUE(source.vertices.IsEmpty());
    EXPECT_TRUE(source.indices.IsEmpty());
    EXPECT_TRUE(source.texture_list.IsEmpty());
    EXPECT_TRUE(source.uniform_list.IsEmpty());
    EXPECT_EQ(source.material_name, qzstring_u8(""));
    EXPECT_EQ(source.name, qzstring_u8(""));
}

TEST(qzxgl_drawpatch, CanMergeComparesHintTexturesUniformsAndLayout)
{
    const auto base = [] { return Piece(3, {0, 1, 2}, "m"); };

    struct Case
    {
        const char* name;
        void (*change)(qzxgl_drawpatch&);
        bool merges;
    };

    // Each change is made to one of two equal pieces. The lambdas capture nothing, which is what
    // lets them convert to the plain function pointer in Case. The last case uses a float
    // attribute, so the layout alone, and not the data type, keeps the pieces apart.
    const Case cases[] = {
        {"material name", [](qzxgl_drawpatch& p) { p.material_name = qzstring_u8("other"); }, true},
        {"weld flag", [](qzxgl_drawpatch& p) { p.weld = 1; }, true},
        {"shader hint", [](qzxgl_drawpatch& p) { p.shader_hint = qzstring_u8("glass"); }, false},
        {"texture", [](qzxgl_drawpatch& p) { AddDiffuse(p, "a.png", true); }, false},
        {"uniform", [](qzxgl_drawpatch& p) { p.uniform_list.EmplaceBack()->value_list.PushBack(2.0f); }, false},
        {"layout", [](qzxgl_drawpatch& p) { p.vertex_format = PositionFormat(qzxglvertexformat::kTypeFloat); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxgl_drawpatch a = base();
        qzxgl_drawpatch b = base();
        c.change(b);
        // Asked in both directions, so that the answer cannot depend on which piece is the changed
        // one.
        EXPECT_EQ(a.CanMergeWith(b), c.merges);
        EXPECT_EQ(b.CanMergeWith(a), c.merges);
    }
}

TEST(qzxglmaterial, EqualsTellsALoadedTextureFromNone)
{
    qzlist<uint8_t> pixels;
    pixels.Resize(64, 0);
    const auto make = [&pixels](bool loaded)
    {
        qzxglmaterial material;
        qz_qztexture_index_pair& entry = *material.texture_list.EmplaceBack();
        entry.SetChannel(qzstring_u8("diffuse"));
        entry.texture_name = qzstring::ConstructFromChars(8, "tex0.png");
        // The channel and the texture name are the same either way, so the texture itself is the
        // one thing that differs between a loaded and a bare material.
        if (loaded)
        {
            entry.texture =
                qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(8, "tex0.png"), 0, qztexture::kTarget2d,
                                              2, 2, 1, &pixels, true, 0, 0, 0, 0.0f, true, false);
        }
        return material;
    };
    const qzxglmaterial loaded = make(true);
    const qzxglmaterial loadedToo = make(true);
    const qzxglmaterial bare = make(false);
    const qzxglmaterial bareToo = make(false);
    EXPECT_TRUE(loaded.Equals(loadedToo));
    EXPECT_TRUE(bare.Equals(bareToo));
    // Only one side loaded: different, whichever side it is.
    EXPECT_FALSE(loaded.Equals(bare));
    EXPECT_FALSE(bare.Equals(loaded));
}
