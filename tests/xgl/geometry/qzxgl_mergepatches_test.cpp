/*
 * Checks qzxgl_MergePatches, which joins a group of patches, each with its own placement and
 * scale, into one patch. Each test builds source patches, merges them and compares the result with
 * what the sources give on their own. Triangles are compared through CanonicalTriangles, which
 * expands strips and lists alike, so corner rotation does not matter while winding and order do. A
 * test draws its random values from one seeded generator, so adding or moving a draw changes the
 * data after it.
 */
#include "core/numerics/qzmatrix4d.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxgl_mergepatches.h"
#include "xgl/geometry/qzxglpatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
using patch_triangle = std::array<uint32_t, 3>;
constexpr uint32_t kRestart = qzxglpatch::kStripRestart;

// Position (kind 0) and normal (kind 1) per vertex.
qzxglpatch RandomPatch(uint32_t vertexCount, std::mt19937& random)
{
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    qzxglpatch patch;
    // Six floats per vertex: position in floats 0 to 2, normal in 3 to 5. The pushes below must
    // keep to this layout.
    patch.vf_size = 6;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3;
    patch.vertex_attrib_size[1] = 3;
    patch.material_id = 7;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        for (int i = 0; i < 3; ++i)
        {
            patch.vertices.PushBack(coordinate(random));
        }
        patch.vertices.PushBack(0.0f);
        patch.vertices.PushBack(0.0f);
        patch.vertices.PushBack(1.0f);
    }
    return patch;
}

// Distinct indices in every window of three, restarts now and then, never two restarts in a row.
void AddStrip(qzxglpatch& patch, uint32_t vertexCount, std::mt19937& random, int length)
{
    // length counts restarts as well as indices, and the strip may end in a restart.
    for (int i = 0; i < length; ++i)
    {
        const uint64_t n = patch.strip_index_list.count;
        if (n > 0 && patch.strip_index_list[n - 1] != kRestart && random() % 9 == 0)
        {
            patch.strip_index_list.PushBack(kRestart);
            continue;
        }
        uint32_t index = 0;
        // Up to two values are ruled out, so the loop needs at least three vertices to end.
        do
        {
            index = random() % vertexCount;
        } while ((n > 0 && patch.strip_index_list[n - 1] == index) ||
                 (n > 1 && patch.strip_index_list[n - 2] == index));
        patch.strip_index_list.PushBack(index);
    }
}

void AddList(qzxglpatch& patch, uint32_t vertexCount, std::mt19937& random, int triangles)
{
    for (int t = 0; t < triangles; ++t)
    {
        const uint32_t a = random() % vertexCount;
        // The added 1 keeps b off a: with 3 vertices and a = 2, a draw of 1 gives (2 + 1 + 1) % 3
        // = 1, which leaves only 0 for c.
        const uint32_t b = (a + 1 + random() % (vertexCount - 1)) % vertexCount;
        uint32_t c = a;
        while (c == a || c == b)
        {
            c = random() % vertexCount;
        }
        patch.index_list.PushBack(a);
        patch.index_list.PushBack(b);
        patch.index_list.PushBack(c);
    }
    // Set and not added to, so the count fits index_list only with one call per patch.
    patch.num_faces = uint32_t(triangles);
}

std::vector<patch_triangle> CanonicalTriangles(const qzxglpatch& patch, uint32_t base = 0)
{
    qzlist<uint32_t> out;
    EXPECT_TRUE(patch.AppendTriangles(out, base));
    std::vector<patch_triangle> result;
    for (uint64_t i = 0; i + 2 < out.count; i += 3)
    {
        patch_triangle t = {out[i], out[i + 1], out[i + 2]};
        // Smallest corner first, winding kept.
        while (t[0] > t[1] || t[0] > t[2])
        {
            t = {t[1], t[2], t[0]};
        }
        result.push_back(t);
    }
    return result;
}

std::vector<uint32_t> IndexValues(const qzlist<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

qzmatrix4d RandomPlacement(std::mt19937& random)
{
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    // The axis has length 1 (0.36 + 0.64), as a pure rotation needs; elements 12 to 14 then take
    // the translation.
    qzmatrix4d m = qzmatrix4d::FromAxisAngle(angle(random), qzvector3d{0.6, 0.0, 0.8});
    m.m[12] = angle(random);
    m.m[13] = angle(random);
    m.m[14] = angle(random);
    return m;
}
} // namespace

// Pins the exact indices between two joined strips. The bridge repeats the last index and the next
// first index, the latter twice when the run is odd, so that the next strip starts on an even
// place: 4 + 2 = 6, and 5 + 3 = 8. Windows across the bridge, such as (3, 3, 10), repeat a corner
// and draw nothing.
TEST(qzxgl_MergePatches, StripBridgesKeepTheNextStripsWinding)
{
    struct bridge_case
    {
        const char* name;
        std::vector<uint32_t> first;
        std::vector<uint32_t> second;
        std::vector<uint32_t> merged; // the second patch's vertices follow the first's 10
    };

    const bridge_case cases[] = {
        {"4 + 5: even, one bridge", {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 3, 10, 10, 11, 12, 13, 14}},
        {"5 + 4: odd, the second index twice",
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3},
         {0, 1, 2, 3, 4, 4, 10, 10, 10, 11, 12, 13}},
        // After a restart the run decides the parity: 3 indices since the restart, so the bridge index is doubled.
        {"run after a restart",
         {0, 1, 2, kRestart, 3, 4, 5},
         {0, 1, 2},
         {0, 1, 2, kRestart, 3, 4, 5, 5, 10, 10, 10, 11, 12}},
        {"strip ending in a restart", {0, 1, 2, kRestart}, {0, 1, 2}, {0, 1, 2, kRestart, 10, 11, 12}},
        // A restart starts a new strip whose first window is even, as the GPU draws it: the merged length (8, even)
        // would leave the next strip on an odd window of its run (5 since the restart) and turn it over.
        {"odd run before a restart",
         {0, 1, kRestart, 2, 3, 4},
         {0, 1, 2},
         {0, 1, kRestart, 2, 3, 4, 4, 10, 10, 10, 11, 12}},
    };
    std::mt19937 random(53);
    for (const bridge_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglpatch a = RandomPatch(10, random);
        qzxglpatch b = RandomPatch(10, random);
        for (uint32_t i : c.first)
        {
            a.strip_index_list.PushBack(i);
        }
        for (uint32_t i : c.second)
        {
            b.strip_index_list.PushBack(i);
        }
        qzxgl_patchgroup group;
        // No vertex values are compared below, so the placement plays no part in this test.
        group.PushBack({&a, qzmatrix4d(), {1, 1, 1}});
        group.PushBack({&b, qzmatrix4d(), {1, 1, 1}});
        qzxglpatch merged;
        qzxgl_MergePatches(merged, qzstring_u8("merged"), group);
        EXPECT_EQ(IndexValues(merged.strip_index_list), c.merged);
        std::vector<patch_triangle> expected = CanonicalTriangles(a);
        for (const patch_triangle& t : CanonicalTriangles(b, 10))
        {
            expected.push_back(t);
        }
        EXPECT_EQ(CanonicalTriangles(merged), expected) << "every source keeps its winding";
        EXPECT_EQ(merged.name, qzstring_u8("merged"));
        EXPECT_EQ(merged.GetVertexCount(), 20u);
        EXPECT_EQ(merged.num_faces, 0u);
        EXPECT_EQ(merged.material_id, 7);
    }
}

TEST(qzxgl_MergePatches, RandomGroupsKeepEveryTriangleAndVertex)
{
    std::mt19937 random(530);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        const bool strips = round % 2 == 0;
        const int count = 1 + int(random() % 6);
        // The group holds plain pointers, so each patch is allocated on its own: its address stays
        // put when this vector grows.
        std::vector<std::unique_ptr<qzxglpatch>> sources;
        qzxgl_patchgroup group;
        std::vector<patch_triangle> expectedTriangles;
        std::vector<float> expectedVertices;
        uint32_t base = 0;
        for (int p = 0; p < count; ++p)
        {
            const uint32_t vertexCount = 3 + random() % 20;
            sources.push_back(std::make_unique<qzxglpatch>(RandomPatch(vertexCount, random)));
            qzxglpatch& source = *sources.back();
            if (strips)
            {
                AddStrip(source, vertexCount, random, 3 + int(random() % 30));
            }
            else
            {
                AddList(source, vertexCount, random, 1 + int(random() % 10));
            }
            qzxgl_patchgroupentry entry{&source, RandomPlacement(random), {1.0, 1.0, 1.0}};
            if (random() % 2 == 0)
            {
                // Uneven scale does not commute with the rotation, so placing first and scaling
                // second would give other positions.
                entry.scale = qzvector3d{2.0, 0.5, 3.0};
            }
            group.PushBack(entry);
            // What the sources become on their own: scaled, then placed.
            qzxglpatch moved = RandomPatch(0, random);
            // Works on a copy, so the source reaches the merge unmoved. The patch made with 0
            // vertices supplies only the layout and draws no random value.
            moved.vertices.Assign(source.vertices);
            moved.ScalePositions(entry.scale, 0, vertexCount);
            moved.TransformVertices(entry.transform, 0, vertexCount);
            expectedVertices.insert(expectedVertices.end(), moved.vertices.begin(), moved.vertices.end());
            for (const patch_triangle& t : CanonicalTriangles(source, base))
            {
                expectedTriangles.push_back(t);
            }
            // Vertices are laid end to end: after sources of 5 and 8 vertices, the third one's
            // indices start at 13.
            base += vertexCount;
        }
        qzxglpatch merged;
        qzxgl_MergePatches(merged, qzstring_u8("m"), group);
        // Compared exactly, with no tolerance, so the merge must round just as ScalePositions
        // followed by TransformVertices does.
        EXPECT_EQ(std::vector<float>(merged.vertices.begin(), merged.vertices.end()), expectedVertices);
        // The bridges' triangles are all degenerate, so nothing but the sources' own triangles is drawn.
        EXPECT_EQ(CanonicalTriangles(merged), expectedTriangles);
        EXPECT_EQ(merged.strip_index_list.IsEmpty(), !strips);
        EXPECT_TRUE(merged.IsValid());
    }
}

TEST(qzxgl_MergePatches, ListPatchesJoinAStripGroupAsRestartedTriangles)
{
    std::mt19937 random(5);
    qzxglpatch strip = RandomPatch(4, random);
    for (uint32_t i : {0u, 1u, 2u, 3u})
    {
        strip.strip_index_list.PushBack(i);
    }
    qzxglpatch list = RandomPatch(4, random);
    // The same two triangles the strip draws: its second window (1, 2, 3) is odd and flips to (1,
    // 3, 2). Merged, the list's triangles come back 4 higher.
    for (uint32_t i : {0u, 1u, 2u, 1u, 3u, 2u})
    {
        list.index_list.PushBack(i);
    }
    list.num_faces = 2;
    qzxgl_patchgroup group;
    group.PushBack({&strip, qzmatrix4d(), {1, 1, 1}});
    group.PushBack({&list, qzmatrix4d(), {1, 1, 1}});
    qzxglpatch merged;
    qzxgl_MergePatches(merged, qzstring_u8("m"), group);
    const std::vector<patch_triangle> expected = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};
    EXPECT_EQ(CanonicalTriangles(merged), expected);
}

TEST(qzxgl_MergePatches, EmptySourcesAreReportedAndLeftOut)
{
    std::mt19937 random(8);
    qzxglpatch empty = RandomPatch(0, random);
    qzxglpatch full = RandomPatch(3, random);
    AddList(full, 3, random, 1);
    {
        qzxgl_patchgroup group;
        group.PushBack({&empty, qzmatrix4d(), {1, 1, 1}});
        group.PushBack({&full, qzmatrix4d(), {1, 1, 1}});
        // Made before the merge so that its messages are caught, with a new one in each block.
        qztest_logcapture log;
        qzxglpatch merged;
        qzxgl_MergePatches(merged, qzstring_u8("m"), group);
        EXPECT_EQ(log.Count("(patch has no vertices)"), 1);
        EXPECT_EQ(merged.GetVertexCount(), 3u);
        // The empty patch adds no vertices, so the full one's indices are not shifted although it
        // comes second.
        EXPECT_EQ(IndexValues(merged.index_list), IndexValues(full.index_list));
        EXPECT_EQ(merged.num_faces, 1u);
    }
    {
        qzxgl_patchgroup group;
        group.PushBack({&empty, qzmatrix4d(), {1, 1, 1}});
        group.PushBack({&empty, qzmatrix4d(), {1, 1, 1}});
        qztest_logcapture log;
        qzxglpatch merged;
        qzxgl_MergePatches(merged, qzstring_u8("m"), group);
        EXPECT_EQ(log.Count("(patch has no vertices)"), 2);
        EXPECT_TRUE(merged.vertices.IsEmpty());
        EXPECT_EQ(merged.num_faces, 0u);
        // The vertex layout is set even when every source is left out.
        EXPECT_EQ(merged.vf_size, 6);
    }
}
