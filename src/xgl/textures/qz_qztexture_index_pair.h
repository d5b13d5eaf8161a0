#pragma once
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qztype.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

struct qztexture_index_row;

// One texture of a material: the bound texture, a copy of its channel's row of the texture-index table, the
// texture's file name and how it is sampled. The mesh file reader fills it through the key functions below
// (channel, name, repeat_s, repeat_t, uvscaling). Owned by its material; one thread at a time.
class qz_qztexture_index_pair
{
public:
    QZ_DECLARE_TYPE(qz_qztexture_index_pair, void, "qz_qztexture_index_pair");

    // No texture, channel "uninitialized" with index 0 and sampler "QZ_TEXTURE_0", repeat off, uv scaling 1.
    qz_qztexture_index_pair();
    // The row's fields and the texture, taken over from the caller (left empty); a bound texture gives the
    // texture name and the repeat flags.
    qz_qztexture_index_pair(const qztexture_index_row& row, qztexture_ref& bound);
    qz_qztexture_index_pair(const qz_qztexture_index_pair& other) = default; // adds a texture reference
    qz_qztexture_index_pair(qz_qztexture_index_pair&& other) noexcept = default;
    qz_qztexture_index_pair& operator=(const qz_qztexture_index_pair& other) = default;
    // Exchanges the textures, then releases the one the source now holds; every other field is taken over.
    qz_qztexture_index_pair& operator=(qz_qztexture_index_pair&& other) noexcept;
    ~qz_qztexture_index_pair() = default;

    // The bound texture's name, stored first when it differs from the kept one; else the kept name.
    qzstring GetTextureName();
    // Binds the texture (its name and repeat flags with it) and releases the one bound before through the
    // caller's reference, which is left empty.
    void SetTexture(qztexture_ref& bound);

    // The keys of the mesh file record.
    qzstring_u8 GetChannel() const { return channel_name; }

    // A channel of the table (byte for byte); anything else is logged and leaves the entry as it was.
    void SetChannel(const qzstring_u8& channel);

    qzstring GetName() const { return texture_name; }

    void SetName(const qzstring& name) { texture_name = name; }

    bool GetRepeatS(); // the bound texture's clamp setting first, when one is bound

    void SetRepeatS(bool repeat) { repeat_s = repeat; }

    bool GetRepeatT();

    void SetRepeatT(bool repeat) { repeat_t = repeat; }

    float GetUvScaling(); // the bound texture's uv scale first, when one is bound

    void SetUvScaling(float scaling) { uv_scaling = scaling; }

    qztexture_ref texture;     // empty when none is bound
    uint32_t index = 0;        // texture unit of the channel
    qzstring_u8 sampler_name;  // "QZ_TEXTURE_DIFFUSE"
    int32_t sampler_kind = 0;  // sampler2D ... usampler2D
    int32_t stages = 2;        // 1 vertex, 2 pixel, 3 both
    qzstringhash channel_hash; // the key by which a material finds the entry
    qzstring_u8 channel_name;  // "diffuse"
    qzstring texture_name;     // file name as read, or the bound texture's name
    bool repeat_s = false;     // false: clamped
    bool repeat_t = false;     // false: clamped
    float uv_scaling = 1.0f;   // scale of the texture coordinates

private:
    void CopyRow(const qztexture_index_row& row);
    void TakeNameAndRepeat(const qztexture& bound);
};
