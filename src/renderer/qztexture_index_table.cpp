/*
 * Holds the fixed list of texture channels and answers lookups in it by unit, name or hash. A
 * constant array of C strings and numbers is turned once into rows with string objects and
 * precomputed hashes, and the lookups hand out references or pointers into that one table. Nothing
 * changes the rows after construction, so callers may keep what they get. The name and hash
 * searches walk the rows in unit order and return the first match.
 */
#include "renderer/qztexture_index_table.h"

#include <cstring>

namespace
{
// The literal part of a channel; the unit and the hashes are derived by the table constructor. A
// row's position in kRows is its unit ("diffuse" is 12), so inserting or moving a row renumbers
// the ones after it. kCount must equal the number of rows: a missing one would leave null strings
// for strlen to read.
struct row_text
{
    const char* sampler;
    const char* channel;
    // Index into the names of GetSamplerKindName: the 5 of "bone_transform" gives samplerBuffer.
    int32_t kind;
    int32_t stages;
};

// clang-format off
constexpr row_text kRows[qztexture_index_table::kCount] = {
    {"QZ_TEXTURE_0", "0", 0, 2},
    {"QZ_TEXTURE_1", "1", 0, 2},
    {"QZ_TEXTURE_2", "2", 0, 2},
    {"QZ_TEXTURE_3", "3", 0, 2},
    {"QZ_TEXTURE_4", "4", 0, 2},
    {"QZ_TEXTURE_5", "5", 0, 2},
    {"QZ_TEXTURE_6", "6", 0, 2},
    {"QZ_TEXTURE_7", "7", 0, 2},
    {"QZ_TEXTURE_8", "8", 0, 2},
    {"QZ_TEXTURE_9", "9", 0, 2},
    {"QZ_TEXTURE_10", "10", 0, 2},
    {"QZ_TEXTURE_ARRAY_0", "array_0", 1, 2},
    {"QZ_TEXTURE_DIFFUSE", "diffuse", 0, 2},
    {"QZ_TEXTURE_NORMAL", "normal", 0, 2},
    {"QZ_TEXTURE_SPECULAR", "specular", 0, 2},
    {"QZ_TEXTURE_AMBIENT", "ambient", 0, 2},
    {"QZ_TEXTURE_REFLECTION", "reflection", 0, 2},
    {"QZ_TEXTURE_ENVIRONMENT", "environment", 2, 2},
    {"QZ_TEXTURE_CAUSTICS", "caustics", 1, 2},
    {"QZ_TEXTURE_LUMINANCE", "luminance", 0, 2},
    {"QZ_TEXTURE_ILLUMINATION", "illumination", 0, 2},
    {"QZ_TEXTURE_DIFFUSE1", "diffuse1", 0, 2},
    {"QZ_TEXTURE_DETAIL_DIFFUSE", "detail_diffuse", 0, 2},
    {"QZ_TEXTURE_DETAIL_NORMAL", "detail_normal", 0, 2},
    {"QZ_TEXTURE_DETAIL_SPECULAR", "detail_specular", 0, 2},
    {"QZ_TEXTURE_DECAL_DIFFUSE", "decal_diffuse", 0, 2},
    {"QZ_TEXTURE_VERTEX_DATA", "vertex_data", 0, 1},
    {"QZ_TEXTURE_BONE_TRANSFORM", "bone_transform", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_POSITION", "tree_data_position", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_OTHER", "tree_data_other", 5, 1},
    {"QZ_TEXTURE_TREE_DATA_2D_POSITION", "tree_data_2d_position", 0, 1},
    {"QZ_TEXTURE_TREE_DATA_2D_OTHER", "tree_data_2d_other", 0, 1},
    {"QZ_TEXTURE_TREE_IMAGES", "tree_images", 1, 2},
    {"QZ_TEXTURE_DIFFUSE_ARRAY", "diffuse_array", 1, 2},
    {"QZ_TEXTURE_NORMAL_ARRAY", "normal_array", 1, 2},
    {"QZ_TEXTURE_SPECULAR_ARRAY", "specular_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_DIFFUSE_ARRAY", "detail_diffuse_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_NORMAL_ARRAY", "detail_normal_array", 1, 2},
    {"QZ_TEXTURE_DETAIL_SPECULAR_ARRAY", "detail_specular_array", 1, 2},
    {"QZ_TEXTURE_LUMINANCE_ARRAY", "luminance_array", 1, 2},
    {"QZ_TEXTURE_TERRAIN_INDEX", "terrain_index", 0, 2},
    {"QZ_TEXTURE_TERRAIN_ARRAY", "terrain_array", 1, 2},
    {"QZ_TEXTURE_SHADOWMAP_MAP", "shadowmap_map", 3, 2},
    {"QZ_TEXTURE_SHADOWMAP_MAP_ARRAY", "shadowmap_map_array", 4, 2},
    {"QZ_TEXTURE_SHADOWMAP_LOOKUP", "shadowmap_lookup", 0, 2},
};

// clang-format on

struct table
{
    table()
    {
        for (uint32_t i = 0; i < qztexture_index_table::kCount; ++i)
        {
            qztexture_index_row& row = rows[i];
            row.index = i;
            row.sampler_name = qzstring_u8::ConstructFromCString(kRows[i].sampler);
            row.sampler_kind = kRows[i].kind;
            row.stages = kRows[i].stages;
            row.channel_name = qzstring_u8::ConstructFromCString(kRows[i].channel);
            // Hashed without the terminating zero, so a hash made from the same characters and
            // their length matches.
            row.channel_hash = qzstringhash::FromBytes(kRows[i].channel, std::strlen(kRows[i].channel));
            row.sampler_hash = qzstringhash::FromBytes(kRows[i].sampler, std::strlen(kRows[i].sampler));
        }
    }

    qztexture_index_row rows[qztexture_index_table::kCount];
};

// Built on first use, which the static below makes happen during static initialisation; a reader in another
// unit's initialiser still finds it whole.
const table& GetTable()
{
    // A local static is initialised exactly once, even when several threads arrive together.
    static const table instance;
    return instance;
}

// Forces the build at start-up; nothing reads the reference itself, hence maybe_unused.
[[maybe_unused]] const table& g_BuiltAtStart = GetTable();
} // namespace

const qztexture_index_row& qztexture_index_table::GetRow(uint32_t index)
{
    // An index of 45 or more gives row 0, so the reference is valid for any value. Use FindByIndex
    // where a bad index has to be noticed.
    return GetTable().rows[index < kCount ? index : 0];
}

const qztexture_index_row* qztexture_index_table::FindByIndex(uint32_t index)
{
    return index < kCount ? &GetTable().rows[index] : nullptr;
}

const qztexture_index_row* qztexture_index_table::FindByChannelName(const qzstring_u8& name)
{
    return FindByChannelName(name.GetData(), name.GetLength());
}

const qztexture_index_row* qztexture_index_table::FindByChannelName(const char* name, uint64_t length)
{
    for (const qztexture_index_row& row : GetTable().rows)
    {
        // The lengths are compared first, so memcmp stays inside both names and "diffuse" does not
        // match "diffuse1". The name needs no terminating zero.
        if (row.channel_name.GetLength() == length && std::memcmp(row.channel_name.GetData(), name, length) == 0)
        {
            return &row;
        }
    }
    return nullptr;
}

const qztexture_index_row* qztexture_index_table::FindByHash(qzstringhash hash)
{
    for (const qztexture_index_row& row : GetTable().rows)
    {
        // Both hashes of a row are tested before the next row, so the lowest unit wins if two
        // names ever share a hash.
        if (row.channel_hash == hash || row.sampler_hash == hash)
        {
            return &row;
        }
    }
    return nullptr;
}

const char* qztexture_index_table::GetSamplerKindName(int32_t kind)
{
    static constexpr const char* kNames[] = {"sampler2D",       "sampler2DArray",       "samplerCube",
                                             "sampler2DShadow", "sampler2DArrayShadow", "samplerBuffer",
                                             "usampler2D"};
    // The 7 is the length of kNames: a new kind needs a name there and a higher bound here.
    return kind >= 0 && kind < 7 ? kNames[kind] : "";
}
