/*
 * Checks qzxgl_WeldVertices and its hull mesh form qzxgl_WeldHullMesh, which merge coincident
 * positions and drop repeated and collapsed triangles. Fixed tables give the answer for single
 * cases; for larger input ReferenceWeld redoes the weld with standard containers, and both must
 * agree in positions, order and indices. A NaN matches only inside its bucket, so results depend
 * on the hash and the table size, and PositionHash and BucketCount have to follow those of the
 * weld.
 */
#include "physics/model/qzmodel_composites.h"
#include "physics/model/qzmodel_hullmesh.h"
#include "support/qztest_closedmesh.h"
#include "xgl/geometry/qzxgl_weldvertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
// T cannot be deduced from a braced list, so callers passing one name it, as in
// ToList<uint32_t>({7, 8, 9}).
template <typename T> qzlist<T> ToList(const std::vector<T>& values)
{
    qzlist<T> list;
    for (const T& v : values)
    {
        list.PushBack(v);
    }
    return list;
}

template <typename T> std::vector<T> ToVector(const qzlist<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

struct welded
{
    std::vector<qzvector3f> positions;
    std::vector<uint32_t> indices;
};

// Starts from empty outputs, so the first welded position gets index 0.
welded Weld(const std::vector<qzvector3f>& positions, const std::vector<uint32_t>& indices)
{
    qzlist<qzvector3f> outPositions;
    qzlist<uint32_t> outIndices;
    EXPECT_TRUE(qzxgl_WeldVertices(ToList(positions), ToList(indices), outPositions, outIndices));
    return {ToVector(outPositions), ToVector(outIndices)};
}

// Bit patterns, so that -0 and 0 differ and the kept position is the first one seen.
std::vector<std::array<uint32_t, 3>> Bits(const std::vector<qzvector3f>& positions)
{
    // By bits a NaN also equals itself, which a float comparison would deny.
    std::vector<std::array<uint32_t, 3>> bits;
    for (const qzvector3f& p : positions)
    {
        bits.push_back({std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)});
    }
    return bits;
}

// The position hash, written out again: FNV-1a 64 of each coordinate's bits (0 for 0, -0 and NaN), combined.
uint64_t PositionHash(const qzvector3f& p)
{
    uint64_t seed = 0;
    for (const float v : {p.x, p.y, p.z})
    {
        // Values that compare equal need the same hash, or they would never meet in a bucket. A
        // NaN is put with the zeros, so (NaN, 0, 0) lands in the bucket of (0, 0, 0).
        const uint32_t bits = v == 0.0f || std::isnan(v) ? 0u : std::bit_cast<uint32_t>(v);
        uint64_t h = 0xcbf29ce484222325ull;
        for (int i = 0; i < 4; ++i)
        {
            h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 0x100000001b3ull;
        }
        // seed feeds into its own update, so the order of the coordinates counts: (1, 2, 0) and
        // (2, 1, 0) are combined differently.
        seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}

// Smallest power of two that is at least positionCount, and no less than 8: 8 gives 8, 24 gives
// 32. The hash is taken mod one less, here 7 and 31, so the modulus is never 0.
uint64_t BucketCount(size_t positionCount)
{
    uint64_t count = 8;
    while (count < positionCount)
    {
        count *= 2;
    }
    return count;
}

// Asks for neither less nor greater in place of ==. Comparisons with a NaN are false, so a NaN
// coordinate passes against anything, while numbers must be exactly equal.
bool Matches(const qzvector3f& a, const qzvector3f& b)
{
    return !(a.x < b.x || a.x > b.x || a.y < b.y || a.y > b.y || a.z < b.z || a.z > b.z);
}

// The same weld by ordered containers. A NaN matches anything, but only what shares its bucket, so the
// reference keeps buckets too: hash mod (bucket count - 1), first match in insertion order.
welded ReferenceWeld(const std::vector<qzvector3f>& positions, const std::vector<uint32_t>& indices)
{
    // Precondition: each index of a complete triangle with three distinct indices is below
    // positions.size().
    welded out;
    std::set<std::array<uint32_t, 3>> faces;
    std::map<uint64_t, std::vector<std::pair<qzvector3f, uint32_t>>> buckets;
    const uint64_t modulus = BucketCount(positions.size()) - 1;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        std::array<uint32_t, 3> key = {indices[t], indices[t + 1], indices[t + 2]};
        // Skipped before any lookup, so its corners add no positions: (0, 0, 1) alone gives empty
        // output.
        if (key[0] == key[1] || key[1] == key[2] || key[0] == key[2])
        {
            continue;
        }
        // Turned before the lookups, so this also decides which corner is numbered first in the
        // output.
        while (key[0] > key[1] || key[0] > key[2])
        {
            key = {key[1], key[2], key[0]};
        }
        // Faces are told apart by source indices, not by position: two triangles on coincident
        // positions with different indices are both kept. A reversed triangle has another key and
        // stays.
        if (!faces.insert(key).second)
        {
            continue;
        }
        std::array<uint32_t, 3> w = {};
        for (int k = 0; k < 3; ++k)
        {
            const qzvector3f& p = positions[key[k]];
            auto& bucket = buckets[PositionHash(p) % modulus];
            // With a NaN several entries can match, and the one added first wins.
            const auto hit =
                std::find_if(bucket.begin(), bucket.end(), [&](const auto& entry) { return Matches(entry.first, p); });
            if (hit != bucket.end())
            {
                w[k] = hit->second;
                continue;
            }
            w[k] = uint32_t(out.positions.size());
            bucket.push_back({p, w[k]});
            out.positions.push_back(p);
        }
        // Corners with different indices may have welded together. The triangle goes, but
        // positions it added stay: (kA, kA, kB) leaves two positions and no indices.
        if (w[0] != w[1] && w[1] != w[2] && w[0] != w[2])
        {
            out.indices.insert(out.indices.end(), w.begin(), w.end());
        }
    }
    return out;
}

bool IsClosedAndConsistent(const qzmodel_hullmesh& mesh)
{
    const qzlist<int32_t>& t = mesh.GetTriangles();
    return qztest_IsClosedAndConsistent(t.data, t.count, mesh.GetVertexCount());
}

const qzvector3f kA = {0.0f, 0.0f, 0.0f};
const qzvector3f kB = {1.0f, 0.0f, 0.0f};
const qzvector3f kC = {1.0f, 1.0f, 0.0f};
const qzvector3f kD = {0.0f, 1.0f, 0.0f};
// This and kNaN hash like kA and match it, so they share its bucket and weld with it.
const qzvector3f kMinusZero = {-0.0f, 0.0f, 0.0f};
const qzvector3f kNaN = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
} // namespace

TEST(qzxgl_weldvertices, EdgeCases)
{
    struct row
    {
        const char* name;
        std::vector<qzvector3f> positions;
        std::vector<uint32_t> indices;
        std::vector<qzvector3f> expectedPositions;
        std::vector<uint32_t> expectedIndices;
    };

    // Output numbers follow first use. In the first zero row, (3, 4, 1) turns into (1, 3, 4); 3
    // welds to 0 and kD is new, which gives (1, 0, 3).
    const row rows[] = {
        {"empty input", {}, {}, {}, {}},
        {"repeat in another rotation dropped", {kA, kB, kC}, {0, 1, 2, 1, 2, 0, 2, 0, 1}, {kA, kB, kC}, {0, 1, 2}},
        {"reversed triangle kept", {kA, kB, kC}, {0, 1, 2, 0, 2, 1}, {kA, kB, kC}, {0, 1, 2, 0, 2, 1}},
        {"rotated so the smallest index leads", {kA, kB, kC}, {2, 0, 1}, {kA, kB, kC}, {0, 1, 2}},
        {"quad of six positions", {kA, kB, kC, kA, kC, kD}, {0, 1, 2, 3, 4, 5}, {kA, kB, kC, kD}, {0, 1, 2, 0, 2, 3}},
        {"corners welding to two positions dropped", {kA, kA, kB}, {0, 1, 2}, {kA, kB}, {}},
        {"repeated corner index skipped", {kA, kB, kC}, {0, 0, 1}, {}, {}},
        {"zero and minus zero weld, first kept",
         {kA, kB, kC, kMinusZero, kD},
         {0, 1, 2, 3, 4, 1},
         {kA, kB, kC, kD},
         {0, 1, 2, 1, 0, 3}},
        {"minus zero first", {kMinusZero, kB, kC, kA}, {0, 1, 2, 3, 2, 1}, {kMinusZero, kB, kC}, {0, 1, 2, 1, 0, 2}},
        {"NaN matches a position in its bucket",
         {kA, kB, kC, kNaN, kD},
         {0, 1, 2, 3, 4, 1},
         {kA, kB, kC, kD},
         {0, 1, 2, 1, 0, 3}},
        {"index past the positions left out", {kA, kB, kC}, {0, 1, 3, 0, 1, 2}, {kA, kB, kC}, {0, 1, 2}},
        {"trailing partial triangle left out", {kA, kB, kC}, {0, 1, 2, 0, 2}, {kA, kB, kC}, {0, 1, 2}},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const welded w = Weld(r.positions, r.indices);
        EXPECT_EQ(Bits(w.positions), Bits(r.expectedPositions));
        EXPECT_EQ(w.indices, r.expectedIndices);
    }
}

TEST(qzxgl_weldvertices, AppendsBehindExistingOutput)
{
    qzlist<qzvector3f> outPositions = ToList<qzvector3f>({kD});
    qzlist<uint32_t> outIndices = ToList<uint32_t>({7, 8, 9});
    outIndices.Reserve(64); // room the caller made stays
    const qzlist<qzvector3f> positions = ToList<qzvector3f>({kA, kB, kC, kA, kC, kD});
    const qzlist<uint32_t> indices = ToList<uint32_t>({0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(qzxgl_WeldVertices(positions, indices, outPositions, outIndices));
    // Earlier output is not welded against: kD is appended again.
    EXPECT_EQ(Bits(ToVector(outPositions)), Bits({kD, kA, kB, kC, kD}));
    // Old indices are left as they are, and new ones count on from the one position already there:
    // kA gets 1 and the second kD gets 4.
    EXPECT_EQ(ToVector(outIndices), (std::vector<uint32_t>{7, 8, 9, 1, 2, 3, 1, 3, 4}));
    // Room for the old position and all 6 input positions, though only 4 are appended.
    EXPECT_GE(outPositions.GetCapacity(), 1 + positions.count);
    EXPECT_EQ(outIndices.GetCapacity(), 64u);
}

TEST(qzxgl_weldvertices, PositionsSharingABucketAreAllFound)
{
    // Twelve distinct positions that all land in one of the 31 used buckets of a 24-position input, twice over:
    // the bucket outgrows its inline entries and every lookup must still find its own position.
    std::vector<qzvector3f> positions;
    for (int i = 1; positions.size() < 12; ++i)
    {
        const qzvector3f p = {float(i), 0.25f, -3.0f};
        if (PositionHash(p) % (BucketCount(24) - 1) == 0)
        {
            positions.push_back(p);
        }
    }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 24; ++i)
    {
        positions.push_back(positions[i % 12]);
        // i = 12, 13, 14 give 23, 22, 21, the copies of 11, 10, 9: triangle (9, 10, 11) reversed.
        // Reversed faces are kept, hence the 24 indices expected below.
        indices.push_back(i < 12 ? i : 35 - i); // the copies in reverse: reversed triangles
    }
    // The loop has pushed 24 onto the first 12. Cut back to 24, the input gets 32 buckets; 36
    // positions would get 64, and the shared bucket would no longer be sure.
    positions.resize(24);
    const welded w = Weld(positions, indices);
    const welded reference = ReferenceWeld(positions, indices);
    EXPECT_EQ(w.positions.size(), 12u);
    EXPECT_EQ(Bits(w.positions), Bits(reference.positions));
    EXPECT_EQ(w.indices, reference.indices);
    EXPECT_EQ(w.indices.size(), 24u);
}

TEST(qzxgl_weldvertices, NaNMatchesOnlyWithinItsBucket)
{
    // Eight positions: 8 buckets, keys at hash mod 7. N hashes like (0, y, -3). P shares its bucket; Q would
    // share it under hash mod 8 and R under hash mod 15, and both come first, so a wrong table finds them.
    // Several y values, so that a wrong hash rarely lands N with P by chance.
    for (const float y : {0.25f, 1.5f, -7.0f, 3.0f, 9.5f, 12.0f})
    {
        SCOPED_TRACE(y);
        const qzvector3f n = {std::numeric_limits<float>::quiet_NaN(), y, -3.0f};
        const uint64_t hn = PositionHash({0.0f, y, -3.0f});
        std::vector<qzvector3f> found;
        // The conditions for P, Q and R in this order. All three share y and z with N, so Matches
        // accepts each of them and only the bucket tells them apart. Mod 15 is what a table of 16
        // buckets would use.
        const std::function<bool(uint64_t)> wanted[] = {
            [&](uint64_t h) { return h % 7 == hn % 7; },
            [&](uint64_t h) { return h % 7 != hn % 7 && (h & 7) == (hn & 7); },
            [&](uint64_t h) { return h % 7 != hn % 7 && h % 15 == hn % 15; },
        };
        for (const auto& want : wanted)
        {
            // If no x from 1 to 999 fits, found stays short and the size check below ends the
            // test.
            for (int i = 1; i < 1000; ++i)
            {
                const qzvector3f p = {float(i), y, -3.0f};
                if (want(PositionHash(p)))
                {
                    found.push_back(p);
                    break;
                }
            }
        }
        ASSERT_EQ(found.size(), 3u);
        const qzvector3f& p = found[0];
        const qzvector3f& q = found[1];
        const qzvector3f& r = found[2];
        // Fillers whose y and z differ from N's, so they cannot match it even in the same bucket.
        const qzvector3f a1 = {100, 100, 101};
        const qzvector3f a2 = {100, 100, 102};
        // N is index 5 and has to weld to P at index 2, not to Q or R before it. The last two
        // positions are in no triangle.
        const welded w = Weld({q, r, p, a1, a2, n, a1, a2}, {0, 1, 2, 3, 4, 5});
        EXPECT_EQ(Bits(w.positions), Bits({q, r, p, a1, a2}));
        EXPECT_EQ(w.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 2}));
    }
}

TEST(qzxgl_weldvertices, MatchesReferenceOnRandomTriangles)
{
    std::mt19937 random(20261213);
    // Few coordinate values (with -0 and NaN) make many coincident positions; the rest are spread out.
    const float grid[] = {-1.0f, -0.0f, 0.0f, 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
    // Six values give at most 216 different grid positions for 3000 entries, so repeats are
    // certain.
    std::uniform_int_distribution<int> gridIndex(0, 5);
    std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
    std::vector<qzvector3f> positions;
    for (int i = 0; i < 6000; ++i)
    {
        if (i % 2 == 0)
        {
            positions.push_back({grid[gridIndex(random)], grid[gridIndex(random)], grid[gridIndex(random)]});
        }
        else
        {
            positions.push_back({spread(random), spread(random), spread(random)});
        }
    }
    std::uniform_int_distribution<uint32_t> index(0, uint32_t(positions.size()) - 1);
    std::uniform_int_distribution<int> choice(0, 19);
    std::vector<uint32_t> indices;
    for (int t = 0; t < 10000; ++t)
    {
        const int c = choice(random);
        // The first triangle has no earlier one to repeat, and the range 0 to t - 1 would be
        // empty.
        if (c < 3 && t > 0)
        {
            // Repeat an earlier triangle, rotated or reversed.
            std::uniform_int_distribution<int> earlier(0, t - 1);
            const size_t e = 3 * size_t(earlier(random));
            const uint32_t a = indices[e];
            const uint32_t b = indices[e + 1];
            const uint32_t d = indices[e + 2];
            // 0 and 1 give the two rotations, which are dropped as repeats; 2 gives the reversal,
            // which counts as another face.
            const std::array<uint32_t, 3> again = c == 0   ? std::array<uint32_t, 3>{b, d, a}
                                                  : c == 1 ? std::array<uint32_t, 3>{d, a, b}
                                                           : std::array<uint32_t, 3>{a, d, b};
            indices.insert(indices.end(), again.begin(), again.end());
        }
        else if (c == 3)
        {
            const uint32_t a = index(random);
            indices.insert(indices.end(), {a, index(random), a});
        }
        else
        {
            indices.insert(indices.end(), {index(random), index(random), index(random)});
        }
    }
    const welded w = Weld(positions, indices);
    const welded reference = ReferenceWeld(positions, indices);
    EXPECT_EQ(Bits(w.positions), Bits(reference.positions));
    EXPECT_EQ(w.indices, reference.indices);
    // The data welds and drops something, or the comparison proves little.
    EXPECT_LT(w.positions.size(), positions.size());
    EXPECT_LT(w.indices.size(), indices.size());
    // More than half the triangles must survive, so that the comparison is not made on nearly
    // empty output.
    EXPECT_GT(w.indices.size(), indices.size() / 2);
}

TEST(qzxgl_weldvertices, HullMeshWelderClosesPointedHulls)
{
    const double x[] = {0.0, 0.3, 0.6, 0.9, 1.2};
    const double zero[] = {0.0, 0.0, 0.0, 0.0, 0.0};
    const double width[] = {0.0, 0.2, 0.25, 0.2, 0.0}; // pointed nose and tail
    const double height[] = {0.0, 0.15, 0.2, 0.15, 0.0};
    const double span[] = {-0.6, -0.2, 0.2, 0.6};
    // Equal to te at both ends, so each tip shrinks to a point.
    const double le[] = {0.05, 0.2, 0.2, 0.05}; // no chord at the tips
    const double te[] = {0.05, -0.1, -0.1, 0.05};
    const qzmodel_fuselagestations fuselage = {nullptr, 5, x, zero, zero, width, height, false};
    const qzmodel_wingstations wing = {nullptr, 4, span, le, te, zero, false};
    qzmodel_wheelshape wheel;
    wheel.radius = 0.1;
    wheel.r0 = {0.2, 0.3, -0.1};

    struct row
    {
        const char* name;
        std::function<bool(qzmodel_hullmesh&)> build;
        uint64_t vertices; // after welding
        uint64_t triangles;
    };

    // The fuselage keeps 3 inner rings of 8 and 2 end points, 26 vertices, with 2 x 8 triangles at
    // the ends and 2 x 16 between. The wing keeps 2 inner sections of 4 and 2 tips, 10 vertices,
    // with 2 x 4 + 8 = 16 triangles.
    const row rows[] = {
        // Nine points at each end become one; cap triangles and half of each end segment collapse.
        {"fuselage", [&](qzmodel_hullmesh& m) { return m.BuildFuselage(fuselage); }, 26, 48},
        // Four points at each tip become one.
        {"wing", [&](qzmodel_hullmesh& m) { return m.BuildWing(wing); }, 10, 16},
        // Nothing coincides on a box.
        {"wheel", [&](qzmodel_hullmesh& m) { return m.BuildWheel(wheel); }, 8, 12},
    };
    // The welder is set on the class, not on one mesh; with it in place, mesh.Weld below goes
    // through qzxgl_WeldHullMesh.
    const qzmodel_hullmesh::Welder previous = qzmodel_hullmesh::GetWelder();
    qzmodel_hullmesh::SetWelder(&qzxgl_WeldHullMesh);
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        qzmodel_hullmesh mesh;
        ASSERT_TRUE(r.build(mesh));
        qzmodel_hullmesh out;
        ASSERT_TRUE(mesh.Weld(out));
        EXPECT_EQ(out.GetVertexCount(), r.vertices);
        EXPECT_EQ(out.GetTriangleCount(), r.triangles);
        EXPECT_LE(out.GetVertexCount(), mesh.GetVertexCount());
        EXPECT_TRUE(IsClosedAndConsistent(out));
    }
    qzmodel_hullmesh::SetWelder(previous);
}

TEST(qzxgl_weldvertices, HullMeshWelderLeavesOutNegativeIndices)
{
    // Three floats per vertex. The fourth vertex repeats the first, so (3, 2, 1) spans the same
    // points as (0, 1, 2) with the opposite winding.
    const qzlist<float> vertices = ToList<float>({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0});
    const qzlist<int32_t> triangles = ToList<int32_t>({0, 1, 2, 0, -1, 2, 3, 2, 1});
    qzlist<float> outVertices = ToList<float>({5, 5, 5});
    qzlist<int32_t> outTriangles;
    ASSERT_TRUE(qzxgl_WeldHullMesh(vertices, triangles, outVertices, outTriangles));
    EXPECT_EQ(ToVector(outVertices), (std::vector<float>{5, 5, 5, 0, 0, 0, 1, 0, 0, 1, 1, 0}));
    // (3, 2, 1) welds to the reverse of the first triangle; indices count behind the vertex already there.
    EXPECT_EQ(ToVector(outTriangles), (std::vector<int32_t>{1, 2, 3, 2, 1, 3}));
}
