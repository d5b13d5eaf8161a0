/*
 * Keeps one texture entry of a material: the bound texture, a copy of its channel's table row, and
 * cached name and sampling values. The mesh file reader sets the entry by key through the
 * accessors registered here, while code that already holds a texture uses the row constructor or
 * SetTexture. A bound texture takes precedence, because the repeat and scaling getters refresh
 * their field from it before answering, so a value set by key lasts only while nothing is bound.
 */
#include "xgl/textures/qz_qztexture_index_pair.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "renderer/qztexture_index_table.h"

#include <utility>

namespace
{
using pair = qz_qztexture_index_pair;

// The getters consult the bound texture and keep what they find, as reading the key would.
pair& Mutable(const void* object)
{
    // The accessors hand over a const object, yet the refreshing getters write to their fields, so
    // the const is removed here.
    return *static_cast<pair*>(const_cast<void*>(object));
}
} // namespace

// Every key goes through the entry's own functions: setting a channel looks it up in the texture-index table.
void qz_qztexture_index_pair::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareAccessor<qzstring_u8>(
        "channel", +[](const void* o) { return Mutable(o).GetChannel(); },
        +[](void* o, const qzstring_u8& v) { static_cast<pair*>(o)->SetChannel(v); }));
    type.AddMember(qzmember_DeclareAccessor<qzstring>(
        "name", +[](const void* o) { return Mutable(o).GetName(); },
        +[](void* o, const qzstring& v) { static_cast<pair*>(o)->SetName(v); }));
    type.AddMember(qzmember_DeclareAccessor<bool>(
        "repeat_s", +[](const void* o) { return Mutable(o).GetRepeatS(); },
        +[](void* o, const bool& v) { static_cast<pair*>(o)->SetRepeatS(v); }));
    type.AddMember(qzmember_DeclareAccessor<bool>(
        "repeat_t", +[](const void* o) { return Mutable(o).GetRepeatT(); },
        +[](void* o, const bool& v) { static_cast<pair*>(o)->SetRepeatT(v); }));
    type.AddMember(qzmember_DeclareAccessor<float>(
        "uvscaling", +[](const void* o) { return Mutable(o).GetUvScaling(); },
        +[](void* o, const float& v) { static_cast<pair*>(o)->SetUvScaling(v); }));
}

QZ_REGISTER_TYPE(qz_qztexture_index_pair);

namespace
{
qzstring Widen(const qzstring_u8& text)
{
    return qzstring::ConstructFromChars(text.GetLength(), text.GetData());
}

// A texture's clamp setting: 1 clamps, every other value repeats.
bool Repeats(int32_t clamp)
{
    // For example 1 gives false, while 0 and 2 both give true.
    return clamp != 1;
}
} // namespace

qz_qztexture_index_pair::qz_qztexture_index_pair()
    : sampler_name("QZ_TEXTURE_0")
    , channel_hash("uninitialized")
    , channel_name("uninitialized")
{
}

qz_qztexture_index_pair::qz_qztexture_index_pair(const qztexture_index_row& row, qztexture_ref& bound)
{
    CopyRow(row);
    // The texture is taken over before it is inspected, so the name and flags below are read from
    // the member and not from the emptied reference.
    texture = std::move(bound);
    bound.Release();
    if (texture)
    {
        TakeNameAndRepeat(*texture.Get());
    }
}

qz_qztexture_index_pair& qz_qztexture_index_pair::operator=(qz_qztexture_index_pair&& other) noexcept
{
    // Without this test, assigning an entry to itself would release its own texture.
    if (this != &other)
    {
        std::swap(texture, other.texture);
        other.texture.Release();
        index = other.index;
        sampler_name = std::move(other.sampler_name);
        sampler_kind = other.sampler_kind;
        stages = other.stages;
        channel_hash = other.channel_hash;
        channel_name = std::move(other.channel_name);
        texture_name = std::move(other.texture_name);
        repeat_s = other.repeat_s;
        repeat_t = other.repeat_t;
        uv_scaling = other.uv_scaling;
    }
    return *this;
}

qzstring qz_qztexture_index_pair::GetTextureName()
{
    if (texture)
    {
        qzstring bound = Widen(texture->GetName());
        if (!(bound == texture_name))
        {
            texture_name = bound;
        }
    }
    return texture_name;
}

void qz_qztexture_index_pair::SetTexture(qztexture_ref& bound)
{
    if (bound)
    {
        // This must come before the swap, after which the caller's reference holds the old
        // texture. An empty reference unbinds and leaves the name and flags as they were.
        TakeNameAndRepeat(*bound.Get());
    }
    std::swap(texture, bound);
    bound.Release();
}

void qz_qztexture_index_pair::SetChannel(const qzstring_u8& channel)
{
    const qztexture_index_row* row = qztexture_index_table::FindByChannelName(channel);
    // The row is looked up before anything is changed, so an unknown channel cannot leave the
    // entry half updated.
    if (row == nullptr)
    {
        qzsysdebug::Debug(true, "qzxgl", "(index name '%s' not supported.  texture='%s')\n", channel, texture_name);
        return;
    }
    CopyRow(*row);
}

bool qz_qztexture_index_pair::GetRepeatS()
{
    if (texture)
    {
        repeat_s = Repeats(texture->clamp_s);
    }
    return repeat_s;
}

bool qz_qztexture_index_pair::GetRepeatT()
{
    if (texture)
    {
        repeat_t = Repeats(texture->clamp_t);
    }
    return repeat_t;
}

float qz_qztexture_index_pair::GetUvScaling()
{
    if (texture)
    {
        uv_scaling = texture->uv_scale;
    }
    return uv_scaling;
}

void qz_qztexture_index_pair::CopyRow(const qztexture_index_row& row)
{
    // All six fields come from the same row, which keeps the hash, the name and the texture unit
    // of the channel in step.
    index = row.index;
    sampler_name = row.sampler_name;
    sampler_kind = row.sampler_kind;
    stages = row.stages;
    channel_hash = row.channel_hash;
    channel_name = row.channel_name;
}

void qz_qztexture_index_pair::TakeNameAndRepeat(const qztexture& bound)
{
    // The uv scale is not taken here; GetUvScaling reads it from the bound texture when asked.
    texture_name = Widen(bound.GetName());
    repeat_s = Repeats(bound.clamp_s);
    repeat_t = Repeats(bound.clamp_t);
}
