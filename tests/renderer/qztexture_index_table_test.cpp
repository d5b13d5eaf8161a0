/*
 * Checks the fixed table that ties each texture channel to its unit, its sampler name and its
 * sampler kind. The expected rows are written out by hand and compared with the table one by one,
 * and then each lookup must lead back to the same row. A row's position is its unit, so inserting
 * or moving a row changes the numbers after it. The last test goes through the renderer's own
 * lookup, which takes a hash and logs a line when it finds nothing.
 */
#include "renderer/qzrenderer.h"
#include "renderer/qztexture_index_table.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One row as the table should hold it. The unit is not stored, as it follows from the position:
// eleven numbered channels and array_0 come first, which puts diffuse at 12.
struct expected_row
{
    const char* sampler;
    const char* channel;
    // An index into the names that GetSamplerKindName returns, so 0 is sampler2D and 2 is
    // samplerCube.
    int32_t kind;
    int32_t stages;
};

// clang-format off
const expected_row kExpected[] = {
    {"QZ_TEXTURE_0", "0", 0, 2}, {"QZ_TEXTURE_1", "1", 0, 2}, {"QZ_TEXTURE_2", "2", 0, 2},
    {"QZ_TEXTURE_3", "3", 0, 2}, {"QZ_TEXTURE_4", "4", 0, 2}, {"QZ_TEXTURE_5", "5", 0, 2},
    {"QZ_TEXTURE_6", "6", 0, 2}, {"QZ_TEXTURE_7", "7", 0, 2}, {"QZ_TEXTURE_8", "8", 0, 2},
    {"QZ_TEXTURE_9", "9", 0, 2}, {"QZ_TEXTURE_10", "10", 0, 2}, {"QZ_TEXTURE_ARRAY_0", "array_0", 1, 2},
    {"QZ_TEXTURE_DIFFUSE", "diffuse", 0, 2}, {"QZ_TEXTURE_NORMAL", "normal", 0, 2},
    {"QZ_TEXTURE_SPECULAR", "specular", 0, 2}, {"QZ_TEXTURE_AMBIENT", "ambient", 0, 2},
    {"QZ_TEXTURE_REFLECTION", "reflection", 0, 2}, {"QZ_TEXTURE_ENVIRONMENT", "environment", 2, 2},
    {"QZ_TEXTURE_CAUSTICS", "caustics", 1, 2}, {"QZ_TEXTURE_LUMINANCE", "luminance", 0, 2},
    {"QZ_TEXTURE_ILLUMINATION", "illumination", 0, 2}, {"QZ_TEXTURE_DIFFUSE1", "diffuse1", 0, 2},
    {"QZ_TEXTURE_DETAIL_DIFFUSE", "detail_diffuse", 0, 2}, {"QZ_TEXTURE_DETAIL_NORMAL", "detail_normal", 0, 2},
    {"QZ_TEXTURE_DETAIL_SPECULAR", "detail_specular", 0, 2}, {"QZ_TEXTURE_DECAL_DIFFUSE", "decal_diffuse", 0, 2},
    {"QZ_TEXTURE_VERTEX_DATA", "vertex_data", 0, 1}, {"QZ_TEXTURE_BONE_TRANSFORM", "bone_transform", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_POSITION", "tree_data_position", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_OTHER", "tree_data_other", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_2D_POSITION", "tree_data_2d_position", 0, 1},
    {"QZ_TEXTURE_TREE_DATA_2D_OTHER", "tree_data_2d_other", 0, 1},
    {"QZ_TEXTURE_TREE_IMAGES", "tree_images", 1, 2}, {"QZ_TEXTURE_DIFFUSE_ARRAY", "diffuse_array", 1, 2},
    {"QZ_TEXTURE_NORMAL_ARRAY", "normal_array", 1, 2}, {"QZ_TEXTURE_SPECULAR_ARRAY", "specular_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_DIFFUSE_ARRAY", "detail_diffuse_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_NORMAL_ARRAY", "detail_normal_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_SPECULAR_ARRAY", "detail_specular_array", 1, 2},
    {"QZ_TEXTURE_LUMINANCE_ARRAY", "luminance_array", 1, 2}, {"QZ_TEXTURE_TERRAIN_INDEX", "terrain_index", 0, 2},
    {"QZ_TEXTURE_TERRAIN_ARRAY", "terrain_array", 1, 2}, {"QZ_TEXTURE_SHADOWMAP_MAP", "shadowmap_map", 3, 2},
    {"QZ_TEXTURE_SHADOWMAP_MAP_ARRAY", "shadowmap_map_array", 4, 2},
    {"QZ_TEXTURE_SHADOWMAP_LOOKUP", "shadowmap_lookup", 0, 2},
};

// clang-format on

std::string Text(const qzstring_u8& text)
{
    // Copies by length, so the comparison does not depend on a terminating zero.
    return std::string(text.GetData(), text.GetLength());
}

uint64_t Hash(const char* text)
{
    // Hashes the characters without the terminating zero. Computing it here from the expected text
    // checks the hashes stored in the table instead of trusting them.
    return qzstringhash::FromBytes(text, std::strlen(text)).GetValue();
}
} // namespace

TEST(qztexture_index_table, HoldsTheChannelsRowByRow)
{
    // A row added to or removed from the table stops the build until the expected list has the
    // same length.
    static_assert(std::size(kExpected) == qztexture_index_table::kCount);
    for (uint32_t i = 0; i < qztexture_index_table::kCount; ++i)
    {
        SCOPED_TRACE(kExpected[i].channel);
        const qztexture_index_row& row = qztexture_index_table::GetRow(i);
        EXPECT_EQ(row.index, i);
        EXPECT_EQ(Text(row.sampler_name), kExpected[i].sampler);
        EXPECT_EQ(Text(row.channel_name), kExpected[i].channel);
        EXPECT_EQ(row.sampler_kind, kExpected[i].kind);
        EXPECT_EQ(row.stages, kExpected[i].stages);
        EXPECT_EQ(row.channel_hash.GetValue(), Hash(kExpected[i].channel));
        EXPECT_EQ(row.sampler_hash.GetValue(), Hash(kExpected[i].sampler));
        // The lookups are compared by address, so they must return the table's own row and not a
        // copy.
        EXPECT_EQ(qztexture_index_table::FindByIndex(i), &row);
        EXPECT_EQ(qztexture_index_table::FindByChannelName(row.channel_name), &row);
        // Channel and sampler hashes share this one lookup. Since each has to lead back to its own
        // row, the loop also shows that no hash is shared between two rows.
        EXPECT_EQ(qztexture_index_table::FindByHash(row.channel_hash), &row);
        EXPECT_EQ(qztexture_index_table::FindByHash(row.sampler_hash), &row);
    }
    // The first index past the end gives null.
    EXPECT_EQ(qztexture_index_table::FindByIndex(qztexture_index_table::kCount), nullptr);
}

TEST(qztexture_index_table, ChannelNamesMatchByteForByte)
{
    // Covers a change of case, a trailing space, a shortened name and a sampler name. The last
    // exists in the table, but this lookup searches channel names only.
    const char* absent[] = {"DIFFUSE", "diffuse ", "diffus", "", "QZ_TEXTURE_DIFFUSE"};
    for (const char* name : absent)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qztexture_index_table::FindByChannelName(name, std::strlen(name)), nullptr);
    }
    // The length is passed separately, and 7 is the exact length of the name.
    EXPECT_EQ(qztexture_index_table::FindByChannelName("diffuse", 7)->index, 12u);
}

TEST(qztexture_index_table, SamplerKindsNameTheirDeclarations)
{
    // The order matters, as the position of each name is its kind.
    const char* names[] = {"sampler2D",     "sampler2DArray", "samplerCube", "sampler2DShadow", "sampler2DArrayShadow",
                           "samplerBuffer", "usampler2D"};
    for (int32_t kind = 0; kind < 7; ++kind)
    {
        EXPECT_STREQ(qztexture_index_table::GetSamplerKindName(kind), names[kind]);
    }
    // A kind outside 0 to 6, on either side, still gets a string rather than a null pointer, so a
    // caller can print the result.
    EXPECT_STREQ(qztexture_index_table::GetSamplerKindName(7), "");
    EXPECT_STREQ(qztexture_index_table::GetSamplerKindName(-1), "");
}

TEST(qzrenderer, GetTextureIndexFindsChannelAndSamplerHashes)
{
    // name hashed, unit
    const std::pair<const char*, int32_t> cases[] = {
        {"shadowmap_map", 42}, {"diffuse", 12}, {"QZ_TEXTURE_0", 0}, {"QZ_TEXTURE_SHADOWMAP_LOOKUP", 44}};
    qztest_logcapture log;
    for (const auto& [name, unit] : cases)
    {
        SCOPED_TRACE(name);
        // The renderer takes the bare hash value, and either the channel name or the sampler name
        // leads to the unit.
        EXPECT_EQ(qzrenderer::GetTextureIndex(Hash(name)), unit);
    }
    // Lookups that succeed must log nothing, so the two lines counted below come from the two
    // failures alone.
    EXPECT_EQ(log.Count("invalid index name"), 0);
    // Hashing keeps the case, so the upper-case form of an existing channel is as unknown as an
    // invented name.
    EXPECT_EQ(qzrenderer::GetTextureIndex(Hash("DIFFUSE")), -1);
    EXPECT_EQ(qzrenderer::GetTextureIndex(Hash("no_such_channel")), -1);
    EXPECT_EQ(log.Count("qzrenderer"), 2);
    EXPECT_EQ(log.Count("invalid index name"), 2);
}
