/*
 * Checks a patch from its raw float layout through to triangles, bounds and shader ownership.
 * MakePatch fills the offset and size arrays and the vertex floats by hand, StripPatch fills only
 * the strip, and Triangles turns the output of AppendTriangles into comparable triples. DrawnStrip
 * is a second, independent reading of a strip, against which random input is compared. Larger
 * tests run a table of named cases, with SCOPED_TRACE putting the case name into a failure
 * message. The two g_Destroyed globals are shared state written by the countingshader destructor,
 * so a test must reset the counter before it creates shaders.
 */
#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzrandomgenerator.h"
#include "support/qztest_logcapture.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using triangle = std::array<uint32_t, 3>;
constexpr uint32_t R = qzxglpatch::kStripRestart;

// A patch with the given attributes (kind, offset, size) and vertex floats.
qzxglpatch MakePatch(std::initializer_list<std::array<int32_t, 3>> attributes, int32_t floatsPerVertex,
                     const std::vector<float>& vertexFloats)
{
    // The name 'p' matters beyond this helper: the layout fault test expects it inside the logged
    // line.
    qzxglpatch patch(qzstring_u8("p"));
    for (const auto& [kind, offset, size] : attributes)
    {
        // The kind is used directly as the array index, so it must stay below the size of the
        // attribute arrays (kinds 0 to 7 appear in these tests). Kinds not listed keep what the
        // constructor gave them.
        patch.vertex_attrib_offset[kind] = offset;
        patch.vertex_attrib_size[kind] = size;
    }
    // Offsets, sizes and vf_size count floats, not bytes. A position of 3, a normal of 3 and a uv
    // of 2 give 8 floats, which the vertex format reports as a stride of 32 bytes.
    patch.vf_size = floatsPerVertex;
    for (float f : vertexFloats)
    {
        patch.vertices.PushBack(f);
    }
    return patch;
}

// Returns the appended indices in groups of three, with base added by AppendTriangles itself. The
// call is expected to return true even when it yields nothing, as for a strip of two indices.
std::vector<triangle> Triangles(const qzxglpatch& patch, uint32_t base = 0)
{
    qzlist<uint32_t> out;
    EXPECT_TRUE(patch.AppendTriangles(out, base));
    std::vector<triangle> result;
    // Written as i + 2 < count so that an empty list cannot wrap the unsigned arithmetic, as count
    // - 2 would.
    for (uint64_t i = 0; i + 2 < out.count; i += 3)
    {
        result.push_back({out[i], out[i + 1], out[i + 2]});
    }
    return result;
}

qzxglpatch StripPatch(const std::vector<uint32_t>& strip)
{
    qzxglpatch patch;
    for (uint32_t i : strip)
    {
        patch.strip_index_list.PushBack(i);
    }
    return patch;
}

// The same triangle with its smallest corner first, winding kept.
triangle Rotated(triangle t)
{
    // Turning the corners round in a cycle keeps the winding, whereas sorting them could reverse
    // it: {3, 2, 1} becomes {2, 1, 3} and then {1, 3, 2}. The strict comparison ends the loop when
    // the smallest corner occurs twice.
    while (t[0] > t[1] || t[0] > t[2])
    {
        t = {t[1], t[2], t[0]};
    }
    return t;
}

// Triangle i of a strip run is (v_i, v_i+1, v_i+2) for even i and (v_i+1, v_i, v_i+2) for odd i; a restart index
// begins a new run.
std::vector<triangle> DrawnStrip(const std::vector<uint32_t>& strip)
{
    std::vector<triangle> result;
    std::vector<uint32_t> run;
    // Emits the triangles of the current run and empties it. Since i counts from the start of the
    // run, the odd and even order begins afresh after a restart. A run of fewer than three
    // indices, such as the empty one between two restarts, gives nothing.
    const auto flush = [&]()
    {
        for (size_t i = 0; i + 2 < run.size(); ++i)
        {
            result.push_back(i % 2 == 0 ? triangle{run[i], run[i + 1], run[i + 2]}
                                        : triangle{run[i + 1], run[i], run[i + 2]});
        }
        run.clear();
    };
    for (uint32_t index : strip)
    {
        if (index == R)
        {
            flush();
        }
        else
        {
            run.push_back(index);
        }
    }
    // The last run has no restart after it, so it must be flushed here or its triangles would be
    // lost.
    flush();
    return result;
}

std::vector<float> Floats(const qzlist<float>& list)
{
    return std::vector<float>(list.begin(), list.end());
}

// Slot numbers in the order of destruction; g_Destroyed is both the count and the next free place.
// The array has room for one patch's worth of shaders between resets.
int g_DestroyedOrder[qzxglpatch::kShaderSlots];
int g_Destroyed = 0;

// A shader that does nothing but record its slot when it is destroyed, which makes both the number
// and the order of deletions visible to the ownership test.
class countingshader : public qzxglshader
{
public:
    explicit countingshader(int slot)
        : qzxglshader(qzstring_u8("counting"), qzstring_u8())
        , m_Slot(slot)
    {
    }

    ~countingshader() override { g_DestroyedOrder[g_Destroyed++] = m_Slot; }

    qzxglshader_description& DescribeInterface(qzxglshader_description& description) override { return description; }

private:
    int m_Slot = 0;
};
} // namespace

// The table lists attributes by rising offset, whatever their kind number, and gives byte offsets
// as float offsets times 4. A patch without usable attributes must yield an empty format with
// stride, mask and key all 0.
TEST(qzxglpatch, VertexFormatFollowsTheOffsetOrder)
{
    struct format_case
    {
        const char* name;
        qzxglpatch patch;
        std::vector<std::pair<uint8_t, uint8_t>> words; // kind, byte offset
        uint32_t stride;
        uint32_t mask;
        uint64_t key;
    };

    // The mask has one bit per kind: kinds 0, 1 and 4 give 1 + 2 + 16 = 0x13. The key has one byte
    // per kind, at bit 8 * kind, holding components * 16 + byte offset. For a uv of 2 floats at
    // byte 24 that is 56, shifted by 32. Both layouts share a mask, so only the key tells them
    // apart.
    format_case cases[] = {
        {"position, normal, uv",
         MakePatch({{0, 0, 3}, {1, 3, 3}, {4, 6, 2}}, 8, {}),
         {{0, 0}, {1, 12}, {4, 24}},
         32,
         0x13,
         uint64_t(3 * 16 + 0) | uint64_t(3 * 16 + 12) << 8 | uint64_t(2 * 16 + 24) << 32},
        {"uv first",
         MakePatch({{4, 0, 2}, {0, 2, 3}, {1, 5, 3}}, 8, {}),
         {{4, 0}, {0, 8}, {1, 20}},
         32,
         0x13,
         uint64_t(2 * 16 + 0) << 32 | uint64_t(3 * 16 + 8) | uint64_t(3 * 16 + 20) << 8},
        {"no offsets", MakePatch({}, 8, {}), {}, 0, 0, 0},
        {"size without offset", MakePatch({{0, -1, 3}}, 3, {}), {}, 0, 0, 0},
    };
    for (format_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzxglvertexformat& format = c.patch.GetVertexFormat();
        ASSERT_EQ(format.count, c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i)
        {
            EXPECT_EQ(qzxglvertexformat::GetKind(format.attributes[i]), c.words[i].first);
            EXPECT_EQ(qzxglvertexformat::GetByteOffset(format.attributes[i]), c.words[i].second);
            EXPECT_EQ(qzxglvertexformat::GetComponentType(format.attributes[i]), qzxglvertexformat::kTypeFloat);
        }
        EXPECT_EQ(format.stride, c.stride);
        EXPECT_EQ(format.kind_mask, c.mask);
        EXPECT_EQ(format.layout_key, c.key);
    }
}

TEST(qzxglpatch, SetVertexFormatDerivesTheFloatLayout)
{
    qzxglpatch patch(qzstring_u8("built"));
    // Seven indices make two whole faces; the seventh, 9, is left over and must not count as a
    // third.
    for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u, 9u})
    {
        patch.index_list.PushBack(i);
    }
    qzxglvertexformat format;
    format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3);
    format.AddAttribute(4, qzxglvertexformat::kTypeFloat, 2);
    // Attributes are added out of kind order on purpose: the float offsets follow the order of
    // adding, so kind 0 starts at 0, kind 4 at 3 and kind 2 at 5. The byte attribute still takes 4
    // floats in that layout, hence 3 + 2 + 4 = 9, and causes the one logged message.
    format.AddAttribute(2, qzxglvertexformat::kTypeByte, 4);
    qztest_logcapture log;
    patch.SetVertexFormat(format);
    EXPECT_EQ(log.Count("(patch 'built' -> do not use non float data type when creating qzxglpatch!)"), 1);
    EXPECT_EQ(patch.num_faces, 2u);
    EXPECT_EQ(patch.vf_size, 9);
    // An absent kind is marked by offset -1 together with size 0.
    const int32_t offsets[8] = {0, -1, 5, -1, 3, -1, -1, -1};
    const int32_t sizes[8] = {3, 0, 4, 0, 2, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(patch.vertex_attrib_offset[k], offsets[k]) << k;
        EXPECT_EQ(patch.vertex_attrib_size[k], sizes[k]) << k;
    }
    EXPECT_EQ(patch.GetVertexFormat().stride, 24u); // 12 + 8 + 4 bytes
}

TEST(qzxglpatch, AppendTrianglesWalksListsAndStrips)
{
    struct triangles_case
    {
        const char* name;
        std::vector<uint32_t> strip;
        std::vector<uint32_t> list;
        uint32_t faces;
        uint32_t base;
        std::vector<triangle> expected;
    };

    // Odd windows come out as (v_i+2, v_i+1, v_i), so window 1, 2, 3 gives {3, 2, 1}. A window
    // with a repeated index is dropped but still counts for the parity: in 0, 0, 1, 2 the second
    // window is odd and gives {2, 1, 0}. When a list is present it is used instead of the strip,
    // up to the smaller of num_faces and the whole triangles in the list, so 9 faces over 5
    // indices give one.
    const triangles_case cases[] = {
        {"strip with restart", {0, 1, 2, 3, R, 4, 5, 6}, {}, 0, 0, {{0, 1, 2}, {3, 2, 1}, {4, 5, 6}}},
        {"degenerate window flips the parity", {0, 0, 1, 2}, {}, 0, 0, {{2, 1, 0}}},
        {"base added", {0, 1, 2, 3}, {}, 0, 10, {{10, 11, 12}, {13, 12, 11}}},
        {"too short", {0, 1}, {}, 0, 0, {}},
        {"restart resets to even", {0, 1, 2, 3, 4, R, 5, 6, 7}, {}, 0, 0, {{0, 1, 2}, {3, 2, 1}, {2, 3, 4}, {5, 6, 7}}},
        {"list wins over strip", {0, 1, 2}, {5, 6, 7, 7, 6, 8}, 2, 1, {{6, 7, 8}, {8, 7, 9}}},
        {"list reads num_faces", {}, {5, 6, 7, 7, 6, 8}, 1, 0, {{5, 6, 7}}},
        {"num_faces clamped to the list", {}, {5, 6, 7, 7, 6}, 9, 0, {{5, 6, 7}}},
    };
    for (const triangles_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglpatch patch = StripPatch(c.strip);
        for (uint32_t i : c.list)
        {
            patch.index_list.PushBack(i);
        }
        patch.num_faces = c.faces;
        EXPECT_EQ(Triangles(patch, c.base), c.expected);
    }
}

TEST(qzxglpatch, RandomStripsGiveTheDrawnTriangles)
{
    // The fixed seed makes each run of the test use the same strips, so a reported round number
    // can be reproduced.
    std::mt19937 random(52);
    for (int round = 0; round < 200; ++round)
    {
        // Distinct indices within each window of three: no degenerate windows, restarts anywhere.
        std::vector<uint32_t> strip;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
        {
            if (random() % 7 == 0)
            {
                strip.push_back(R);
                continue;
            }
            uint32_t index = 0;
            // Draws again while the index equals one of the last two entries. Degenerate windows
            // have to be avoided because AppendTriangles drops them while DrawnStrip would emit
            // them. A restart entry can never match, as drawn values stay below 50.
            do
            {
                index = random() % 50;
            } while ((!strip.empty() && strip.back() == index) ||
                     (strip.size() > 1 && strip[strip.size() - 2] == index));
            strip.push_back(index);
        }
        std::vector<triangle> ours = Triangles(StripPatch(strip));
        std::vector<triangle> drawn = DrawnStrip(strip);
        // The two sides start odd triangles at different corners: for window 1, 2, 3 one gives {3,
        // 2, 1} and the other {2, 1, 3}. Both rotate to {1, 3, 2}, so the comparison still notices
        // a wrong winding or a wrong order of triangles.
        std::transform(ours.begin(), ours.end(), ours.begin(), Rotated);
        std::transform(drawn.begin(), drawn.end(), drawn.begin(), Rotated);
        ASSERT_EQ(ours, drawn) << "round " << round;
    }
}

TEST(qzxglpatch, WidenAttribute3InsertsZerosAndMovesLaterAttributes)
{
    std::vector<float> vertex(10);
    for (int i = 0; i < 10; ++i)
    {
        vertex[i] = float(i + 1);
    }
    std::vector<float> two = vertex;
    for (int i = 0; i < 10; ++i)
    {
        two.push_back(float(i + 11));
    }
    // Two vertices are needed to show that the insertion repeats per vertex. Attribute 3 covers
    // floats 6 to 8, so its new fourth component lands at index 9, and attribute 5 moves from 9 to
    // 10. Attributes in front of it keep their offsets.
    qzxglpatch patch = MakePatch({{0, 0, 3}, {1, 3, 3}, {3, 6, 3}, {5, 9, 1}}, 10, two);
    ASSERT_TRUE(patch.WidenAttribute3());
    const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 20};
    EXPECT_EQ(Floats(patch.vertices), expected);
    EXPECT_EQ(patch.vf_size, 11);
    EXPECT_EQ(patch.vertex_attrib_size[3], 4);
    EXPECT_EQ(patch.vertex_attrib_offset[3], 6);
    EXPECT_EQ(patch.vertex_attrib_offset[5], 10);
    EXPECT_EQ(patch.vertex_attrib_offset[1], 3);
    EXPECT_EQ(patch.GetVertexFormat().stride, 44u);

    // Without attribute 3 the call reports false and must leave the vertex data as it was.
    qzxglpatch without = MakePatch({{0, 0, 3}}, 3, {1, 2, 3});
    EXPECT_FALSE(without.WidenAttribute3());
    EXPECT_EQ(Floats(without.vertices), (std::vector<float>{1, 2, 3}));
}

TEST(qzxglpatch, TransformVerticesTurnsPositionsAndNormals)
{
    const qzmatrix4d quarter = qzmatrix4d::FromAxisAngle(std::acos(0.0), qzvector3d{0, 0, 1});
    qzmatrix4d shift;
    // Elements 12 to 14 hold the translation; the rest keeps the default matrix, which the
    // expected values require to be the identity.
    shift.m[12] = 1.0;
    shift.m[13] = 2.0;
    shift.m[14] = 3.0;
    qzmatrix4d flat; // squashes z: a normal along z collapses
    flat.m[10] = 0.0;

    struct transform_case
    {
        const char* name;
        qzmatrix4d matrix;
        std::vector<float> vertex; // position, normal
        std::vector<float> expected;
    };

    // Normals ignore the translation and come back with unit length: {0, 3, 4} has length 5 and
    // becomes {0, 0.6, 0.8}. A normal that is zero before or after the transform cannot be
    // normalised, so {0, 0, 1} takes its place.
    const transform_case cases[] = {
        {"quarter turn about z", quarter, {1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0}},
        {"translation moves positions only", shift, {1, 1, 1, 0, 1, 0}, {2, 3, 4, 0, 1, 0}},
        {"normals are renormalised", shift, {0, 0, 0, 0, 3, 4}, {1, 2, 3, 0, 0.6f, 0.8f}},
        {"zero normal", quarter, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}},
        {"collapsed normal", flat, {0, 0, 5, 0, 0, 1}, {0, 0, 0, 0, 0, 1}},
    };
    for (const transform_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzxglpatch patch = MakePatch({{0, 0, 3}, {1, 3, 3}}, 6, c.vertex);
        patch.TransformVertices(c.matrix, 0, 1);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR(patch.vertices[i], c.expected[i], 1e-6f) << i;
        }
    }
}

TEST(qzxglpatch, VertexRangesAreClampedToTheVertexCount)
{
    qzmatrix4d shift;
    shift.m[12] = 1.0;
    qzxglpatch patch = MakePatch({{0, 0, 3}}, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2});
    // The arguments are first vertex and count. Starting at 1 with a count of 100 touches vertices
    // 1 and 2 only, and starting at 3, the vertex count, touches none. Scaling from 2 then turns
    // (3, 2, 2) into (6, 6, 8).
    patch.TransformVertices(shift, 1, 100);
    patch.TransformVertices(shift, 3, 1);
    patch.ScalePositions(qzvector3d{2, 3, 4}, 2, 5);
    EXPECT_EQ(Floats(patch.vertices), (std::vector<float>{0, 0, 0, 2, 1, 1, 6, 6, 8}));
}

TEST(qzxglpatch, BoundsOfThePositions)
{
    // The positions start at float 2 of each 5 and are (0, 0, 0) and (2, 0, 0). The uv values of 9
    // lie outside these bounds, so reading at a wrong offset would show in the maximum.
    qzxglpatch patch = MakePatch({{4, 0, 2}, {0, 2, 3}}, 5, {9, 9, 0, 0, 0, 9, 9, 2, 0, 0});
    qzvector3d centre;
    double radius = 0.0;
    qzvector3d minimum;
    qzvector3d maximum;
    patch.GetBounds(centre, radius, minimum, maximum);
    EXPECT_NEAR(centre.x, 1.0, 1e-12);
    EXPECT_NEAR(centre.y, 0.0, 1e-12);
    EXPECT_NEAR(radius, 1.0, 1e-12);
    EXPECT_EQ(minimum.x, 0.0);
    EXPECT_EQ(maximum.x, 2.0);
    EXPECT_EQ(maximum.y, 0.0);

    qzlist<qzvector3d> positions;
    // An entry put in beforehand shows that AppendPositions adds to the list and does not clear
    // it: 1 + 2 makes 3.
    positions.PushBack(qzvector3d{7, 7, 7});
    ASSERT_TRUE(patch.AppendPositions(positions));
    ASSERT_EQ(positions.count, 3u);
    EXPECT_EQ(positions[2].x, 2.0);
}

TEST(qzxglpatch, AlphaTestNamesTheAlphaTypesOfTheFirstTexture)
{
    const std::vector<int32_t> alpha = {2, 11, 12, 13, 17, 19, 22};
    qzxglmaterial material;
    qzxglpatch patch;
    // The next three checks go one step further each time: no material, a material with an empty
    // texture list, then a list entry whose texture is null. Each must answer false without
    // following a null pointer.
    EXPECT_FALSE(qzxgl_HasAlphaTexture(patch));
    patch.material = &material;
    EXPECT_FALSE(qzxgl_HasAlphaTexture(patch));
    material.texture_list.EmplaceBack();
    EXPECT_FALSE(qzxgl_HasAlphaTexture(patch)); // an entry without a texture
    for (int32_t type = 0; type < qztexture::kTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        // Each type gets a texture name of its own, so no two rounds ask the texture cache for the
        // same name.
        const std::string name = "alpha_test_" + std::to_string(type);
        qzlist<uint8_t> pixels;
        pixels.Resize(64, 0);
        material.texture_list[0].texture =
            qztexturecache::CreateTexture(qzstring_path::ConstructFromChars(name.size(), name.c_str()), type,
                                          qztexture::kTarget2d, 2, 2, 1, &pixels, true, 0, 0, 0, 0.0f, true, false);
        ASSERT_TRUE(material.texture_list[0].texture);
        EXPECT_EQ(qzxgl_HasAlphaTexture(patch), std::count(alpha.begin(), alpha.end(), type) == 1);
    }
}

TEST(qzxglpatch, OwnsItsShadersAndDeletesThemLastSlotFirst)
{
    g_Destroyed = 0;
    {
        qzxglpatch moved;
        {
            qzxglpatch patch(qzstring_u8("shaded"));
            for (int i = 0; i < qzxglpatch::kShaderSlots; ++i)
            {
                patch.shaders[i] = qzmemory_Create<countingshader>(i);
                patch.shader_ids[i] = uint32_t(i + 1);
            }
            patch.vertices.PushBack(1.0f);
            // The move must null the source's shader pointers. Otherwise the end of the inner
            // scope would destroy shaders that now belong to moved, and the count checked after it
            // would not be 0.
            moved = std::move(patch);
            EXPECT_EQ(patch.shaders[0], nullptr);
            EXPECT_TRUE(patch.vertices.IsEmpty());
            EXPECT_TRUE(patch.name.IsEmpty());
        }
        EXPECT_EQ(g_Destroyed, 0);
        EXPECT_EQ(moved.shader_ids[4], 5u);
        EXPECT_EQ(moved.vertices.count, 1u);
        // Frees the vertex data while the patch lives on; its shaders are destroyed when the outer
        // scope ends.
        moved.FreeSourceData();
        EXPECT_TRUE(moved.vertices.IsEmpty());
    }
    ASSERT_EQ(g_Destroyed, qzxglpatch::kShaderSlots);
    for (int i = 0; i < qzxglpatch::kShaderSlots; ++i)
    {
        // Entry 0 must hold the highest slot and the last entry slot 0.
        EXPECT_EQ(g_DestroyedOrder[i], qzxglpatch::kShaderSlots - 1 - i);
    }
}

TEST(qzxglpatch, LayoutsThatDoNotFitTheirDataAreReportedAndNeverReadPast)
{
    struct fault_case
    {
        const char* name;
        qzxglpatch patch;
        uint32_t faces;
        uint32_t indices;
        const char* line; // nullptr: a sound layout
    };

    // Each faulty case breaks one rule: a size of 5, an attribute ending at 2 + 3 = 5 in a vertex
    // of 4 floats, a position of 3 floats in a vertex of 2, and 3 faces that need 9 indices where
    // 4 exist.
    fault_case cases[] = {
        {"sound", MakePatch({{0, 0, 3}}, 3, {1, 2, 3}), 1, 3, nullptr},
        {"size above 4", MakePatch({{0, 0, 5}}, 5, {1, 2, 3, 4, 5}), 0, 0, "attribute size above 4"},
        {"attribute past the vertex", MakePatch({{0, 0, 3}, {1, 2, 3}}, 4, {1, 2, 3, 4}), 0, 0,
         "attribute beyond the vertex size"},
        {"positions past the vertex", MakePatch({{0, 0, 3}}, 2, {1, 2, 3, 4}), 0, 0,
         "attribute beyond the vertex size"},
        {"more faces than indices", MakePatch({{0, 0, 3}}, 3, {1, 2, 3}), 3, 4, "face count above the index count"},
    };
    for (fault_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < c.indices; ++i)
        {
            c.patch.index_list.PushBack(0);
        }
        c.patch.num_faces = c.faces;
        // The capture has to exist before IsValid runs. Validation and the format request together
        // may log the fault only once.
        qztest_logcapture log;
        const bool sound = c.line == nullptr;
        EXPECT_EQ(c.patch.IsValid(), sound);
        EXPECT_EQ(c.patch.GetVertexFormat().IsBuilt(), sound);
        if (!sound)
        {
            EXPECT_EQ(log.Count(std::string("(invalid patch 'p': ") + c.line + ")"), 1);
        }
        // Triangles depend on the indices alone, so a faulty vertex layout does not stop them. In
        // the last case 4 indices give 1 triangle although 3 faces are claimed.
        EXPECT_EQ(Triangles(c.patch).size(), c.indices / 3);
        // Whatever the layout claims, positions and transforms stay inside the vertex data (ASan watches).
        qzlist<qzvector3d> positions;
        c.patch.AppendPositions(positions);
        c.patch.TransformVertices(qzmatrix4d::FromAxisAngle(1.0, qzvector3d{0, 0, 1}), 0, 10);
        c.patch.ScalePositions(qzvector3d{2, 2, 2}, 0, 10);
        EXPECT_LE(positions.count * 3, c.patch.vertices.count);
    }
}
