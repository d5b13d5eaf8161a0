/*
 * Checks how patches are gathered into mesh data, made compact and handed to the renderer. A patch
 * is added to a shared holder, which copies its vertices and indices and records a draw range;
 * optimising then chooses the index width, may pack the normals and closes the holder to further
 * patches; creating the renderer meshes uploads each holder once and frees the source lists. The
 * order matters, since adding after optimising is refused. The helpers build small patches with
 * recognisable contents, and a null renderer with switchable capabilities stands in for a back
 * end.
 */
#include "core/numerics/qzrandomgenerator.h"
#include "renderer/qzrenderer_resource.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/geometry/qzxglmeshdata.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/geometry/qzxglpatch_meshdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRestartIndex = qzxglmeshdata::kRestartIndex;

// A patch of `vertices` vertices of position + normal + uv (8 floats, stride 32), vertex v holding v in every
// float, with the given triangle list or strip.
qzxglpatch LitPatch(uint32_t vertexCount, std::vector<uint32_t> triangles, std::vector<uint32_t> strip = {})
{
    // Offsets and sizes count floats, not bytes: 3 + 3 + 2 gives a vertex size of 8 floats, and
    // the 32 byte stride follows from that.
    qzxglpatch patch(qzstring_u8("lit"));
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3;
    patch.vertex_attrib_size[1] = 3;
    patch.vertex_attrib_offset[4] = 6;
    patch.vertex_attrib_size[4] = 2;
    patch.vf_size = 8;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        for (int f = 0; f < 8; ++f)
        {
            // Since the value is the vertex number, a float read back from the merged buffer tells
            // which source vertex it came from.
            patch.vertices.PushBack(float(v));
        }
    }
    for (uint32_t i : triangles)
    {
        patch.index_list.PushBack(i);
    }
    for (uint32_t i : strip)
    {
        patch.strip_index_list.PushBack(i);
    }
    // Faces are counted from the triangle list alone; indices given as a strip add nothing here.
    patch.num_faces = uint32_t(triangles.size() / 3);
    return patch;
}

// Position only (stride 12).
qzxglpatch BarePatch(uint32_t vertexCount, std::vector<uint32_t> triangles)
{
    qzxglpatch patch(qzstring_u8("bare"));
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vf_size = 3;
    // The indices are not checked against the vertex count, and the index width test relies on
    // this by using values far beyond its three vertices.
    patch.vertices.Resize(uint64_t(vertexCount) * 3, 1.0f);
    for (uint32_t i : triangles)
    {
        patch.index_list.PushBack(i);
    }
    patch.num_faces = uint32_t(triangles.size() / 3);
    return patch;
}

std::vector<uint32_t> MeshIndices(const qzxglmeshdata& meshData)
{
    return std::vector<uint32_t>(meshData.indices.begin(), meshData.indices.end());
}

// The null renderer with chosen capabilities and a mesh creation that leaves an object behind, as a back end's
// does.
class meshrenderer : public qztest_nullrenderer
{
public:
    bool gl_HasBaseVertexDraws() const override { return base_vertex; }

    bool gl_HasPackedVertexFormat() const override { return packed_normals; }

    void gl_MeshCreateFromPatch(void* handle, const qzstring_u8& meshName, qzxglmeshdata& meshData, bool dynamic,
                                bool persistent, bool dynamicIndices) override
    {
        // The base class records the call, which is what CountCalls reads later.
        qztest_nullrenderer::gl_MeshCreateFromPatch(handle, meshName, meshData, dynamic, persistent, dynamicIndices);
        // The size has to be noted here, during creation, because the vertex bytes are freed
        // afterwards.
        vertex_bytes_seen.push_back(meshData.vertex_bytes.count);
        // This object marks the mesh data as having a renderer mesh; the creation test looks for
        // it in every patch.
        meshData.renderer_mesh.renderer_object = std::make_unique<qzrenderer_resource>();
        meshData.renderer_mesh.name = meshName;
    }

    bool base_vertex = false;
    bool packed_normals = false;
    std::vector<uint64_t> vertex_bytes_seen;
};

// Makes a renderer current for one test and takes it away again.
class currentmeshrenderer
{
public:
    explicit currentmeshrenderer(bool packedNormals)
    {
        renderer.packed_normals = packedNormals;
        qzrenderer::SetCurrent(&renderer);
    }

    // This runs before the renderer member is destroyed, so the current pointer is cleared while
    // its target still exists. An earlier current renderer is not restored, so two of these must
    // not be nested.
    ~currentmeshrenderer() { qzrenderer::SetCurrent(nullptr); }

    meshrenderer renderer;
};
} // namespace

TEST(qzxglmeshdata, SecondPatchShiftsItsIndicesUnlessTheRendererAddsTheBaseVertex)
{
    for (const bool baseVertex : {false, true})
    {
        SCOPED_TRACE(baseVertex);
        qzxglpatch first = LitPatch(100, {0, 1, 99});
        qzxglpatch second = LitPatch(50, {0, 2, 49, 1, 2, 3});
        std::shared_ptr<qzxglmeshdata> holder;
        // The holder starts out null: the first call creates the mesh data in it and the second
        // one joins it.
        ASSERT_TRUE(qzxglmeshdata_AddPatch(first, holder, baseVertex));
        ASSERT_TRUE(qzxglmeshdata_AddPatch(second, holder, baseVertex));

        EXPECT_EQ(first.mesh_data, holder);
        EXPECT_EQ(second.mesh_data, holder);
        // The owners are the holder and the two patches. The pointer kept in each draw range is a
        // plain one and adds no count.
        EXPECT_EQ(holder.use_count(), 3);
        EXPECT_EQ(second.draw_range_index, 1);
        const qzxgldrawrange& range = holder->draw_ranges[1];
        EXPECT_EQ(range.mesh_data, holder.get());
        EXPECT_EQ(range.vertex_count, 50u);
        EXPECT_EQ(range.index_count, 6u);
        // The first vertex is recorded in both modes. With base vertex draws it is what the
        // renderer adds to each index, so the stored indices may stay relative to their own patch.
        EXPECT_EQ(range.first_vertex, 100u);
        EXPECT_EQ(range.first_index, 3u);
        EXPECT_EQ(range.primitive, 1);
        EXPECT_EQ(holder->vertex_bytes.count, 150u * 32u);
        // The second patch starts behind 100 vertices: its index 49 is stored as 149 when shifted
        // and stays 49 when the renderer adds the base.
        const uint32_t shift = baseVertex ? 0 : 100;
        EXPECT_EQ(MeshIndices(*holder),
                  (std::vector<uint32_t>{0, 1, 99, shift, 2 + shift, 49 + shift, 1 + shift, 2 + shift, 3 + shift}));
        float lastVertexFloat = 0.0f;
        // Byte 149 * 32 + 28 is the last float of the last merged vertex, which is vertex 49 of
        // the second patch and therefore holds 49.
        std::memcpy(&lastVertexFloat, holder->vertex_bytes.data + 149 * 32 + 28, 4);
        EXPECT_EQ(lastVertexFloat, 49.0f);
    }
}

TEST(qzxglmeshdata, RestartIndexStaysAndMarksTheRange)
{
    qzxglpatch lead = LitPatch(10, {0, 1, 2});
    // This patch has both a triangle list and a strip; the range below takes the seven strip
    // indices and leaves the list out.
    qzxglpatch strip = LitPatch(6, {0, 1, 2}, {0, 1, 2, kRestartIndex, 3, 4, 5});
    std::shared_ptr<qzxglmeshdata> holder;
    ASSERT_TRUE(qzxglmeshdata_AddPatch(lead, holder, false));
    ASSERT_TRUE(qzxglmeshdata_AddPatch(strip, holder, false));
    const qzxgldrawrange& range = holder->draw_ranges[1];
    EXPECT_EQ(range.primitive, 2);
    EXPECT_EQ(range.restart, 1);
    EXPECT_EQ(range.index_count, 7u);
    EXPECT_EQ(holder->draw_ranges[0].restart, 0);
    // Real indices move up by the 10 vertices of the first patch. The restart marker must not, or
    // it would turn into an ordinary index and join the two strips.
    EXPECT_EQ(MeshIndices(*holder), (std::vector<uint32_t>{0, 1, 2, 10, 11, 12, kRestartIndex, 13, 14, 15}));
}

TEST(qzxglmeshdata, IndexWidthAndRestartFollowTheIndices)
{
    struct index_case
    {
        const char* name;
        std::vector<uint32_t> indices;
        uint32_t size;
        uint8_t restart;
    };

    // The width follows the largest real index: 65535 still fits two bytes and 65536 needs four.
    // The restart marker is left out of that maximum, otherwise the first case would need four as
    // well.
    const index_case cases[] = {
        {"up to 65535 with a restart", {0, 65535, kRestartIndex, 7}, 2, 1},
        {"65536", {0, 65536, 1}, 4, 0},
        {"0xFFFFFFFE is an index", {0xFFFFFFFEu, 1, 2}, 4, 0},
        {"no indices", {}, 2, 0},
    };
    for (const index_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglpatch patch = BarePatch(3, {});
        for (uint32_t i : c.indices)
        {
            patch.strip_index_list.PushBack(i);
        }
        std::shared_ptr<qzxglmeshdata> holder;
        ASSERT_TRUE(qzxglmeshdata_AddPatch(patch, holder, true));
        // Indices are gathered at four bytes; the narrower width is chosen only when the mesh data
        // is optimised, after which no patch can raise the maximum.
        EXPECT_EQ(holder->index_size, 4u);
        OptimizeVertexFormatAndIndexList(*holder, false);
        EXPECT_EQ(holder->index_size, c.size);
        EXPECT_EQ(holder->restart_present, c.restart);
        EXPECT_EQ(holder->optimised, 1);
    }
}

TEST(qzxglmeshdata, PacksNormalsToSigned10BitComponents)
{
    // Each component is scaled by 511 into ten bits, x lowest, then y from bit 10 and z from bit
    // 20. Minus one becomes -511, which in ten bit two's complement is 1024 - 511 = 513 = 0x201.
    // In the call after this one the NaN component packs to 0.
    EXPECT_EQ(qzxglmeshdata_PackNormal(1.0f, 0.0f, -1.0f), 511u | 0u << 10 | 0x201u << 20);
    // Longer than unit: clamped, not wrapped into the sign bit.
    EXPECT_EQ(qzxglmeshdata_PackNormal(1.5f, -3.0f, NAN), 511u | 0x201u << 10);

    // The fixed seed gives the same vectors in each run, so a failing index can be reproduced.
    qzrandomgenerator random(1234);
    const auto decode = [](uint32_t bits)
    {
        // Bit 9 is the sign of the ten bit value: 0x201 is 513, and 513 - 1024 gives -511.
        const int32_t signedValue = bits & 0x200u ? int32_t(bits) - 1024 : int32_t(bits);
        // The lowest ten bit value, -512, would decode to slightly below -1, hence the lower
        // limit.
        return std::max(float(signedValue) / 511.0f, -1.0f);
    };
    for (int i = 0; i < 1000; ++i)
    {
        float v[3];
        float length = 0.0f;
        do
        {
            for (float& c : v)
            {
                c = float(random.NextUniform() * 2.0 - 1.0);
            }
            // Vectors of nearly no length are drawn again, because the division below would blow
            // them up or divide by zero.
            length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        } while (length < 1e-3f);
        for (float& c : v)
        {
            c /= length;
        }
        const uint32_t packed = qzxglmeshdata_PackNormal(v[0], v[1], v[2]);
        // The two bits above the three components stay zero.
        ASSERT_EQ(packed >> 30, 0u);
        for (int c = 0; c < 3; ++c)
        {
            // The tolerance is one full step of the ten bit scale, so neither rounding nor
            // truncation fails, but a swapped or wrapped component does.
            ASSERT_LE(std::fabs(decode((packed >> (10 * c)) & 0x3FFu) - v[c]), 1.0f / 511.0f) << i << " " << c;
        }
    }
}

TEST(qzxglmeshdata, PackingNormalsShortensTheVertexWhenTheRendererTakesThem)
{
    for (const bool packed : {true, false})
    {
        SCOPED_TRACE(packed);
        // The optimiser is handed no renderer below, so it learns about packed normals from the
        // current one. This must therefore be in place before it is called.
        currentmeshrenderer current(packed);
        qzxglpatch patch = LitPatch(2, {0, 1, 1});
        // LitPatch would give vertex 1 the normal (1, 1, 1), whose equal components cannot reveal
        // a wrong order.
        patch.vertices[8 + 3] = 1.0f; // vertex 1's normal (1, 0, -1)
        patch.vertices[8 + 4] = 0.0f;
        patch.vertices[8 + 5] = -1.0f;
        std::shared_ptr<qzxglmeshdata> holder;
        ASSERT_TRUE(qzxglmeshdata_AddPatch(patch, holder, false));
        ASSERT_EQ(holder->vertex_format.stride, 32u);
        OptimizeVertexFormatAndIndexList(*holder);

        const qzxglvertexformat& format = holder->vertex_format;
        // Position takes 12 bytes and uv 8; the normal between them shrinks from 12 bytes to 4, so
        // 32 becomes 24.
        const uint32_t stride = packed ? 24 : 32;
        EXPECT_EQ(format.stride, stride);
        EXPECT_EQ(holder->vertex_bytes.count, 2u * stride);
        // The format lists its attributes without gaps, so uv, kind 4 in the patch, is entry 2
        // here. It starts after 12 + 4 bytes when packed and after 12 + 12 otherwise.
        EXPECT_EQ(qzxglvertexformat::GetByteOffset(format.attributes[2]), packed ? 16 : 24);
        EXPECT_EQ(qzxglvertexformat::GetComponentType(format.attributes[1]),
                  packed ? qzxglvertexformat::kTypePacked1010102 : qzxglvertexformat::kTypeFloat);
        // The packed word counts as four components because its two spare bits form the fourth.
        EXPECT_EQ(qzxglvertexformat::GetComponents(format.attributes[1]), packed ? 4 : 3);
        if (packed)
        {
            const uint8_t* vertex1 = holder->vertex_bytes.data + stride;
            uint32_t word = 0;
            std::memcpy(&word, vertex1 + 12, 4);
            EXPECT_EQ(word, 511u | 0x201u << 20);
            float position[3];
            float uv[2];
            // Position and uv must survive the rewrite to the shorter stride; vertex 1 holds ones
            // in both.
            std::memcpy(position, vertex1, sizeof(position));
            std::memcpy(uv, vertex1 + 16, sizeof(uv));
            EXPECT_EQ(position[2], 1.0f);
            EXPECT_EQ(uv[0], 1.0f);
            EXPECT_EQ(uv[1], 1.0f);
        }
    }
}

TEST(qzxglmeshdata, AddingAfterOptimisationIsLoggedPerCall)
{
    qzxglpatch first = BarePatch(3, {0, 1, 2});
    qzxglpatch late = BarePatch(3, {0, 1, 2});
    std::shared_ptr<qzxglmeshdata> holder;
    ASSERT_TRUE(qzxglmeshdata_AddPatch(first, holder, false));
    OptimizeVertexFormatAndIndexList(*holder, false);
    qztest_logcapture log;
    // The late patch has the same layout as the first, so the finished optimisation is the only
    // reason left to refuse it.
    EXPECT_FALSE(qzxglmeshdata_AddPatch(late, holder, false));
    EXPECT_FALSE(qzxglmeshdata_AddPatch(late, holder, false));
    EXPECT_FALSE(late.mesh_data);
    EXPECT_EQ(holder->draw_ranges.count, 1u);
    const std::string text = log.GetText();
    const std::string line = "(never call _AddPatch after OptimizeVertexFormatAndIndexList has been called!)";
    const auto first_hit = text.find(line);
    ASSERT_NE(first_hit, std::string::npos);
    // A second hit after the first shows that the message is repeated for each call and not logged
    // just once.
    EXPECT_NE(text.find(line, first_hit + 1), std::string::npos);
}

TEST(qzxglmeshdata, RefusesOtherLayoutsSharedPatchesAndEmptyVertexSizes)
{
    qzxglpatch lit = LitPatch(3, {0, 1, 2});
    qzxglpatch bare = BarePatch(3, {0, 1, 2});
    std::shared_ptr<qzxglmeshdata> holder;
    ASSERT_TRUE(qzxglmeshdata_AddPatch(lit, holder, false));
    EXPECT_FALSE(qzxglmeshdata_AddPatch(bare, holder, false));
    // A patch that already has mesh data is refused, both by the holder it belongs to and by a new
    // one; otherwise its range would be added twice.
    EXPECT_FALSE(qzxglmeshdata_AddPatch(lit, holder, false));
    std::shared_ptr<qzxglmeshdata> other;
    EXPECT_FALSE(qzxglmeshdata_AddPatch(lit, other, false));
    // The refusal comes before any mesh data is created, so the caller's null holder stays null.
    EXPECT_FALSE(other);
    EXPECT_EQ(holder->draw_ranges.count, 1u);

    // No layout at all: a range of no vertices, nothing read.
    qzxglpatch empty;
    // Five floats without a vertex size cannot be divided into vertices, so the count must come
    // out as 0 while the index is still copied.
    empty.vertices.Resize(5, 2.0f);
    empty.index_list.PushBack(0);
    std::shared_ptr<qzxglmeshdata> emptyHolder;
    ASSERT_TRUE(qzxglmeshdata_AddPatch(empty, emptyHolder, false));
    EXPECT_EQ(emptyHolder->draw_ranges[0].vertex_count, 0u);
    EXPECT_EQ(emptyHolder->vertex_bytes.count, 0u);
    EXPECT_EQ(MeshIndices(*emptyHolder), (std::vector<uint32_t>{0}));
}

TEST(qzxglmeshdata, GappedFloatLayoutIsGatheredIntoTheFormat)
{
    qzxglpatch patch(qzstring_u8("gap"));
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[4] = 4; // float 3 is unused
    patch.vertex_attrib_size[4] = 2;
    patch.vf_size = 6;
    for (float f : {1.0f, 2.0f, 3.0f, 99.0f, 4.0f, 5.0f})
    {
        patch.vertices.PushBack(f);
    }
    std::shared_ptr<qzxglmeshdata> holder;
    ASSERT_TRUE(qzxglmeshdata_AddPatch(patch, holder, false));
    // The stride counts used floats only: 3 + 2 floats make 20 bytes, not the 24 of the patch. The
    // 99 in the gap must not turn up in the copied bytes.
    ASSERT_EQ(holder->vertex_format.stride, 20u);
    ASSERT_EQ(holder->vertex_bytes.count, 20u);
    float floats[5];
    std::memcpy(floats, holder->vertex_bytes.data, sizeof(floats));
    EXPECT_EQ(std::vector<float>(floats, floats + 5), (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(qzxglmeshdata, SharingJoinsPatchesOfOneLayout)
{
    qzlist<qzxglpatch> patches;
    patches.PushBack(LitPatch(4, {0, 1, 2}));
    patches.PushBack(BarePatch(3, {0, 1, 2}));
    patches.PushBack(LitPatch(4, {1, 2, 3}));
    // Patches 0 and 2 are joined although a patch of another layout lies between them, and sharing
    // ends by optimising each mesh data, so nothing can be added to these afterwards.
    qzxglpatch_ShareMeshData(patches, false);
    ASSERT_TRUE(patches[0].mesh_data && patches[1].mesh_data && patches[2].mesh_data);
    EXPECT_EQ(patches[0].mesh_data, patches[2].mesh_data);
    EXPECT_NE(patches[0].mesh_data, patches[1].mesh_data);
    EXPECT_EQ(patches[2].draw_range_index, 1);
    EXPECT_EQ(patches[0].mesh_data->optimised, 1);
    EXPECT_EQ(patches[1].mesh_data->optimised, 1);
    EXPECT_EQ(MeshIndices(*patches[2].mesh_data), (std::vector<uint32_t>{0, 1, 2, 5, 6, 7}));
}

TEST(qzxglmeshdata, PointerSharingJoinsTheFirstMatchAndValueSharingTheLast)
{
    // Patches 0 and 1 hold mesh data of their own in one layout; patch 2 joins one of them.
    const auto prepare = [](qzlist<qzxglpatch>& patches)
    {
        patches.PushBack(BarePatch(3, {0, 1, 2}));
        patches.PushBack(BarePatch(3, {0, 1, 2}));
        patches.PushBack(BarePatch(3, {0, 1, 2}));
        for (int i = 0; i < 2; ++i)
        {
            // A new holder in each pass gives each patch separate mesh data, which lives on
            // through the patch when the holder goes out of scope.
            std::shared_ptr<qzxglmeshdata> holder;
            ASSERT_TRUE(qzxglmeshdata_AddPatch(patches[i], holder, false));
        }
    };
    qzlist<qzxglpatch> byValue;
    prepare(byValue);
    qzxglpatch_ShareMeshData(byValue, false);
    EXPECT_EQ(byValue[2].mesh_data, byValue[1].mesh_data);

    qzlist<qzxglpatch> owned;
    prepare(owned);
    qzlist<qzxglpatch*> pointers;
    pointers.PushBack(&owned[0]);
    // Null entries in the pointer list are passed over.
    pointers.PushBack(nullptr);
    pointers.PushBack(&owned[1]);
    pointers.PushBack(&owned[2]);
    qzxglpatch_SharePointerMeshData(pointers, false);
    EXPECT_EQ(owned[2].mesh_data, owned[0].mesh_data);
    // Mesh data that no patch joined is optimised as well.
    EXPECT_EQ(owned[1].mesh_data->optimised, 1);
}

TEST(qzxglmeshdata, RendererMeshesAreCreatedOncePerMeshDataAndSourcesFreed)
{
    meshrenderer renderer;
    renderer.base_vertex = true;
    qzlist<qzxglpatch> patches;
    patches.PushBack(LitPatch(4, {0, 1, 2}));
    patches.PushBack(BarePatch(3, {0, 1, 2}));
    patches.PushBack(LitPatch(4, {1, 2, 3}));
    qzxglpatch_ShareMeshData(patches, renderer.gl_HasBaseVertexDraws());
    // The layout equals that of patch 1, but the mesh data there is already optimised and closed,
    // so this patch cannot join it.
    qzxglpatch extra = BarePatch(3, {0, 1, 2}); // gets mesh data of its own on the way
    patches.PushBack(std::move(extra));

    qzxglpatch_CreateRendererMeshes(renderer, renderer.GetSharedObject(), patches, qzstring_u8("wing"), true, false,
                                    false);
    // Four patches use three mesh data: the two lit patches share one, and the bare patch and the
    // extra one have their own.
    EXPECT_EQ(renderer.CountCalls("gl_MeshCreateFromPatch"), 3);
    // The shared one holds 4 + 4 vertices of 32 bytes, the others 3 vertices of 12 bytes each.
    EXPECT_EQ(renderer.vertex_bytes_seen, (std::vector<uint64_t>{8u * 32u, 3u * 12u, 3u * 12u}));
    for (const qzxglpatch& patch : patches)
    {
        ASSERT_TRUE(patch.mesh_data);
        EXPECT_TRUE(patch.mesh_data->renderer_mesh.renderer_object);
        EXPECT_TRUE(patch.mesh_data->vertex_bytes.IsEmpty());
        EXPECT_TRUE(patch.mesh_data->indices.IsEmpty());
        // The draw ranges outlive the freed vertices and indices, since they say which part of the
        // mesh belongs to which patch.
        EXPECT_FALSE(patch.mesh_data->draw_ranges.IsEmpty());
        EXPECT_TRUE(patch.vertices.IsEmpty());
        EXPECT_TRUE(patch.index_list.IsEmpty());
    }

    // Everything exists: nothing is created again; only the patches' own lists go, and only without dynamic.
    qzlist<qzxglpatch> again;
    again.PushBack(LitPatch(4, {0, 1, 2}));
    qzxglpatch_CreateRendererMeshes(renderer, nullptr, again, qzstring_u8("tail"), true, true, false);
    EXPECT_FALSE(again[0].vertices.IsEmpty());
    ASSERT_TRUE(again[0].mesh_data);
    // The shortened list no longer matches the uploaded mesh. That does no harm, because the next
    // call uploads nothing and only frees the list.
    again[0].vertices.Resize(4);
    qzxglpatch_CreateRendererMeshes(renderer, nullptr, again, qzstring_u8("tail"), true, false, false);
    // Three creations came from the first list and one from the first call for "tail"; the second
    // call adds none.
    EXPECT_EQ(renderer.CountCalls("gl_MeshCreateFromPatch"), 4);
    EXPECT_TRUE(again[0].vertices.IsEmpty());
}

TEST(qzrenderer_mesh, MoveTakesTheObjectAndResetKeepsTheLayout)
{
    qzrenderer_mesh source;
    source.vertex_count = 7;
    source.index_count = 9;
    source.index_size = 4;
    source.primitive = 2;
    source.restart = 1;
    source.vertex_format.stride = 12;
    source.name = qzstring_u8("m");
    source.renderer_object = std::make_unique<qzrenderer_resource>();
    // The address is noted before the move, because the source gives up its pointer and could not
    // be compared afterwards.
    qzrenderer_resource* object = source.renderer_object.get();

    qzrenderer_mesh target;
    target.Move(source);
    EXPECT_EQ(target.renderer_object.get(), object);
    EXPECT_FALSE(source.renderer_object);
    EXPECT_EQ(target.vertex_count, 7u);
    EXPECT_EQ(target.index_count, 9u);
    EXPECT_EQ(target.index_size, 4u);
    EXPECT_EQ(target.primitive, 2);
    EXPECT_EQ(target.restart, 1);
    EXPECT_EQ(target.vertex_format.stride, 12u);
    EXPECT_EQ(target.name, qzstring_u8("m"));

    // Object, counts, restart flag and name are cleared, while index size, primitive and vertex
    // format keep their values.
    target.Reset();
    EXPECT_FALSE(target.renderer_object);
    EXPECT_EQ(target.vertex_count, 0u);
    EXPECT_EQ(target.index_count, 0u);
    EXPECT_EQ(target.restart, 0);
    EXPECT_TRUE(target.name.IsEmpty());
    EXPECT_EQ(target.index_size, 4u);
    EXPECT_EQ(target.primitive, 2);
    EXPECT_EQ(target.vertex_format.stride, 12u);
}
