#pragma once
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"

#include <cstdint>

// One texture channel: the unit through which shaders and the renderer address it, the sampler uniform that
// shader code declares for it and the short channel name that mesh files and code use.
struct qztexture_index_row
{
    uint32_t index = 0;
    qzstring_u8 sampler_name;  // "QZ_TEXTURE_DIFFUSE"
    int32_t sampler_kind = 0;  // 0 sampler2D ... 6 usampler2D, see GetSamplerKindName
    int32_t stages = 2;        // 1 vertex, 2 pixel, 3 both
    qzstringhash channel_hash; // of channel_name
    qzstring_u8 channel_name;  // "diffuse"
    qzstringhash sampler_hash; // of sampler_name; older callers look channels up by it
};

// The system's one list of texture channels, 45 rows in unit order, built during static initialisation and
// read-only afterwards, so any thread may read it. Materials, shader descriptions and the renderer share it.
class qztexture_index_table
{
public:
    static constexpr uint32_t kCount = 45;

    static const qztexture_index_row& GetRow(uint32_t index); // index below kCount
    // Null when no row matches.
    static const qztexture_index_row* FindByIndex(uint32_t index);
    static const qztexture_index_row* FindByChannelName(const qzstring_u8& name); // byte for byte
    static const qztexture_index_row* FindByChannelName(const char* name, uint64_t length);
    // Either the channel name's hash or the sampler name's.
    static const qztexture_index_row* FindByHash(qzstringhash hash);

    // GLSL declaration of a sampler kind; empty for a kind outside 0..6.
    static const char* GetSamplerKindName(int32_t kind);
};
