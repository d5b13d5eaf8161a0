/*
 * Manages the textures a material binds to its channels, loads them from a list of folders and
 * compares materials so that equal ones can be drawn together. Both ways of setting a texture look
 * up a channel row and end in Bind, which replaces the channel's entry or appends one. The four UV
 * scale members are copies taken from texture_list by UpdateUVScales, so code that edits the list
 * directly must call it afterwards. ResolveTextures fills the entries from disk, and
 * RemoveInvalidTextures then drops those left without a texture. List order matters, because
 * comparison goes entry by entry.
 */
#include "xgl/geometry/qzxglmaterial.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "renderer/qztexture_index_table.h"
#include "xgl/geometry/qzxgl_drawpatch.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexture_file.h"
#include "xgl/textures/qztexture_ref.h"
#include "xgl/textures/qztexturecache.h"

#include <utility>

namespace
{
constexpr qzstringhash kDiffuse("diffuse");
constexpr qzstringhash kNormal("normal");
constexpr qzstringhash kSpecular("specular");
constexpr qzstringhash kLuminance("luminance");

// The folder, a '/' unless it is empty or ends with one, then the name.
qzstring_path InFolder(const qzstring_path& folder, const qzstring& name)
{
    qzstring_path file = folder;
    const uint64_t length = folder.GetLength();
    // An empty folder adds no slash, so the name stays relative instead of turning into a path
    // from the root.
    if (length != 0 && folder[length - 1] != u'/')
    {
        file.AppendChars(1, "/");
    }
    file.Append(name);
    return file;
}

// The name after its last '/' or '\\'; the whole name when it has none.
qzstring LeafName(const qzstring& name)
{
    // i stands one past the character looked at, so the unsigned counter ends at 0 without
    // wrapping. In "tex/a.png" the slash is at 3, found with i = 4, and the rest from 4 is
    // "a.png".
    for (uint64_t i = name.GetLength(); i > 0; --i)
    {
        if (name[i - 1] == u'/' || name[i - 1] == u'\\')
        {
            return name.SubstringFrom(i);
        }
    }
    return name;
}
} // namespace

void qzxglmaterial::DeclareMembers(qztype& type)
{
    using C = qzxglmaterial;
    type.AddMember(qzmember_Declare("name", &C::name));
    type.AddMember(qzmember_Declare("shader_hint", &C::shader_hint));
    type.AddMember(qzmember_Declare("texture_list", &C::texture_list));
    type.AddMember(qzmember_Declare("uniform_list", &C::uniform_list));
}

QZ_REGISTER_TYPE(qzxglmaterial);

qzxglmaterial::qzxglmaterial(const qzstring_u8& materialName, const qzstring_u8& shaderHint,
                             const qzlist<qz_qztexture_index_pair>& textures,
                             const qzlist<qz_shader_fixed_uniform>& uniforms)
    : name(materialName)
    , shader_hint(shaderHint)
    , texture_list(textures)
    , uniform_list(uniforms)
{
}

qzxglmaterial::qzxglmaterial(qzxglmaterial&& other) noexcept
    : name(std::move(other.name))
    , shader_hint(std::move(other.shader_hint))
    , texture_list(std::move(other.texture_list))
    , uniform_list(std::move(other.uniform_list))
    , diffuse_uv_scale(other.diffuse_uv_scale)
    , normal_uv_scale(other.normal_uv_scale)
    , specular_uv_scale(other.specular_uv_scale)
    , luminance_uv_scale(other.luminance_uv_scale)
{
}

qzxglmaterial& qzxglmaterial::operator=(qzxglmaterial&& other) noexcept
{
    if (this != &other)
    {
        // Swapping hands this material's old strings and lists to other, so the textures they
        // refer to stay referenced until other is destroyed or changed.
        std::swap(name, other.name);
        std::swap(shader_hint, other.shader_hint);
        texture_list.Swap(other.texture_list);
        uniform_list.Swap(other.uniform_list);
        diffuse_uv_scale = other.diffuse_uv_scale;
        normal_uv_scale = other.normal_uv_scale;
        specular_uv_scale = other.specular_uv_scale;
        luminance_uv_scale = other.luminance_uv_scale;
    }
    return *this;
}

// The first entry of the channel decides, even when its texture is empty. The reference may point
// into texture_list, so do not hold it across a change to the list.
const qztexture_ref& qzxglmaterial::GetTexture(qzstringhash channel) const
{
    for (const qz_qztexture_index_pair& entry : texture_list)
    {
        if (entry.channel_hash == channel)
        {
            return entry.texture;
        }
    }
    return qztexture_ref::GetEmpty();
}

qzstring qzxglmaterial::GetTextureName(qzstringhash channel) const
{
    for (const qz_qztexture_index_pair& entry : texture_list)
    {
        if (!(entry.channel_hash == channel))
        {
            continue;
        }
        if (entry.texture)
        {
            const qzstring_u8 bound = entry.texture->GetName();
            return qzstring::ConstructFromChars(bound.GetLength(), bound.GetData());
        }
        // The search goes on after an entry without a texture, so a later entry of the same
        // channel can still supply the name; GetTexture stops at the first.
        qzsysdebug::Debug(true, "qzxgl", "(material '%s' -> texture not set for index '%s')\n", name,
                          entry.channel_name);
    }
    return qzstring();
}

bool qzxglmaterial::SetTextureByIndexName(const qzstring_u8& channel, qztexture_ref& texture)
{
    const qztexture_index_row* row = qztexture_index_table::FindByChannelName(channel);
    // An unknown channel is refused before the list is touched; AddTexture does the same for an
    // unknown index.
    if (row == nullptr)
    {
        qzsysdebug::Debug(true, "qzxgl", "index name '%s' is unknown\n", channel);
        return false;
    }
    return Bind(*row, texture);
}

bool qzxglmaterial::AddTexture(uint32_t index, qztexture_ref& texture)
{
    const qztexture_index_row* row = qztexture_index_table::FindByIndex(index);
    if (row == nullptr)
    {
        qzsysdebug::Debug(true, "qzxgl", "(fatal error AddTexture %u)\n", index);
        return false;
    }
    return Bind(*row, texture);
}

// Keeps a channel to one entry as long as it had at most one before: only the first match is
// replaced, and duplicates behind it stay until RemoveDuplicateChannels. Binding the texture
// already there changes nothing and still returns true.
bool qzxglmaterial::Bind(const qztexture_index_row& row, qztexture_ref& texture)
{
    for (qz_qztexture_index_pair& entry : texture_list)
    {
        if (entry.channel_hash == row.channel_hash)
        {
            if (!(entry.texture == texture))
            {
                entry.SetTexture(texture);
                UpdateUVScales();
            }
            return true;
        }
    }
    texture_list.EmplaceBack(row, texture);
    UpdateUVScales();
    return true;
}

// Removes each entry of the channel. The swap can reorder the rest: taking B from A, B, C, D
// leaves A, D, C, and since comparison follows list order, this material may then differ from one
// with the same textures.
void qzxglmaterial::RemoveTexture(qzstringhash channel)
{
    for (uint64_t i = 0; i < texture_list.count;)
    {
        if (texture_list[i].channel_hash == channel)
        {
            texture_list.RemoveAtSwap(i); // the moved-in last entry is looked at next
        }
        else
        {
            ++i;
        }
    }
    UpdateUVScales();
}

// The earliest entry of a channel wins: diffuse A, normal N, diffuse B becomes diffuse A, normal
// N.
void qzxglmaterial::RemoveDuplicateChannels()
{
    for (uint64_t i = 0; i < texture_list.count; ++i)
    {
        for (uint64_t j = i + 1; j < texture_list.count;)
        {
            if (texture_list[j].channel_hash == texture_list[i].channel_hash)
            {
                qzsysdebug::Debug(true, "qzxgl", "(remove double index name texture (%s %s) -> (%s %s)\n",
                                  texture_list[i].channel_name, texture_list[i].texture_name,
                                  texture_list[j].channel_name, texture_list[j].texture_name);
                // j stays put, because the next entry has moved into this place.
                texture_list.RemoveAt(j);
            }
            else
            {
                ++j;
            }
        }
    }
    UpdateUVScales();
}

void qzxglmaterial::UpdateUVScales()
{
    // Start from 1 so that a channel no longer in the list loses its old scale. If a channel
    // occurs twice, the last entry sets the scale.
    diffuse_uv_scale = 1.0;
    normal_uv_scale = 1.0;
    specular_uv_scale = 1.0;
    luminance_uv_scale = 1.0;
    for (const qz_qztexture_index_pair& entry : texture_list)
    {
        const double scale = entry.uv_scaling;
        if (entry.channel_hash == kDiffuse)
        {
            diffuse_uv_scale = scale;
        }
        else if (entry.channel_hash == kNormal)
        {
            normal_uv_scale = scale;
        }
        else if (entry.channel_hash == kSpecular)
        {
            specular_uv_scale = scale;
        }
        else if (entry.channel_hash == kLuminance)
        {
            luminance_uv_scale = scale;
        }
    }
}

// Returns true when some texture was not found, not on success. Folder order is priority, and both
// forms of a name are tried in one folder before the next: for "shared/wood.png" with folders
// "paint" and "base", paint/shared/wood.png, paint/wood.png, base/shared/wood.png, then
// base/wood.png.
bool qzxglmaterial::ResolveTextures(const qzlist<qzstring_path>& folders)
{
    bool missing = false;
    for (qz_qztexture_index_pair& entry : texture_list)
    {
        // A mesh may name a shared texture by a path (into data/texture, say); a paint-scheme folder replaces it
        // by a file of the same name, so each folder is also asked for the name without its folders.
        const qzstring leaf = LeafName(entry.texture_name);
        bool found = false;
        for (const qzstring_path& folder : folders)
        {
            qzstring_path file = InFolder(folder, entry.texture_name);
            qzstring_path onDisk;
            if (!qztexture_ResolveFileName(file, onDisk))
            {
                // Equal lengths mean the name has no folder part, so a second lookup would ask for
                // the same file.
                if (leaf.GetLength() == entry.texture_name.GetLength())
                {
                    continue;
                }
                file = InFolder(folder, leaf);
                if (!qztexture_ResolveFileName(file, onDisk))
                {
                    continue;
                }
            }
            qztexture_loadoptions options;
            // A texture already bound passes its clamping on to its replacement; otherwise the
            // entry's repeat flags decide, where repeat true means clamp 0.
            options.clamp_s = entry.texture ? entry.texture->clamp_s : (entry.repeat_s ? 0 : 1);
            options.clamp_t = entry.texture ? entry.texture->clamp_t : (entry.repeat_t ? 0 : 1);
            options.anisotropy = 16.0f;
            qztexture_ref loaded = qztexturecache::LoadTexture(file, options);
            if (loaded)
            {
                // The entry takes over the loaded texture's name and clamping, so its own fields
                // agree with what is bound.
                entry.texture_name = loaded->name.ToString();
                entry.repeat_s = loaded->clamp_s != 1;
                entry.repeat_t = loaded->clamp_t != 1;
            }
            // A file that exists ends the search even when loading it yields no texture; the entry
            // is then empty but not counted as missing.
            entry.texture = std::move(loaded);
            found = true;
            break;
        }
        if (!found)
        {
            qzsysdebug::Debug(true, "qzxgl", "(texture '%s' not found)\n", entry.texture_name);
            // Drops a texture bound earlier as well. The name stays, so a later call with other
            // folders can still find it.
            entry.texture.Release();
            missing = true;
        }
    }
    return missing;
}

uint32_t qzxglmaterial::RemoveInvalidTextures()
{
    uint32_t removed = 0;
    uint64_t i = 0;
    while (i < texture_list.count)
    {
        if (texture_list.data[i].texture)
        {
            ++i;
            continue;
        }
        qzsysdebug::Debug(true, "qzxgl", "(remove invalid texture at index '%s')\n", texture_list.data[i].channel_name);
        // The last entry moves into place i, so i must not advance or that entry would go
        // unchecked.
        texture_list.RemoveAtSwap(i);
        ++removed;
    }
    return removed;
}

namespace
{
bool ClampS(const qz_qztexture_index_pair& entry)
{
    // Gives one answer for loaded and unloaded entries, so that EntriesEqual can compare an
    // unloaded a with a loaded b.
    return entry.texture.IsEmpty() ? !entry.repeat_s : entry.texture->clamp_s == 1;
}

bool ClampT(const qz_qztexture_index_pair& entry)
{
    return entry.texture.IsEmpty() ? !entry.repeat_t : entry.texture->clamp_t == 1;
}

// a's view of b; a loaded texture against none is a different entry (nothing to compare it with).
bool EntriesEqual(const qz_qztexture_index_pair& a, const qz_qztexture_index_pair& b)
{
    if (!a.texture.IsEmpty())
    {
        if (b.texture.IsEmpty())
        {
            return false;
        }
        const qztexture& ta = *a.texture.Get();
        const qztexture& tb = *b.texture.Get();
        // Neither less nor greater means equal without a tolerance, though a NaN scale matches any
        // other. Loaded textures are compared by their own uv_scale, unloaded entries by
        // uv_scaling.
        return ta.clamp_s == tb.clamp_s && ta.clamp_t == tb.clamp_t && ta.name == tb.name &&
               !(ta.uv_scale < tb.uv_scale) && !(ta.uv_scale > tb.uv_scale) && a.channel_hash == b.channel_hash;
    }
    return a.texture_name == b.texture_name && a.channel_name == b.channel_name && ClampS(a) == ClampS(b) &&
           ClampT(a) == ClampT(b) && !(a.uv_scaling < b.uv_scaling) && !(a.uv_scaling > b.uv_scaling);
}

bool TexturesEqual(const qzlist<qz_qztexture_index_pair>& a, const qzlist<qz_qztexture_index_pair>& b)
{
    if (a.count != b.count)
    {
        return false;
    }
    // Compared place by place: diffuse, normal does not equal normal, diffuse.
    for (uint64_t i = 0; i < a.count; ++i)
    {
        if (!EntriesEqual(a[i], b[i]))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool qzxglmaterial::MatchesDrawPatch(const qzxgl_drawpatch& group) const
{
    // The material's name is not compared, so differently named materials can share a draw group.
    // This material is the a side of EntriesEqual: its loaded texture never matches a group entry
    // without one.
    return shader_hint == group.shader_hint && qzxgl_UniformsEqual(uniform_list, group.uniform_list) &&
           TexturesEqual(texture_list, group.texture_list);
}

// Ignores names and the cached UV scales. The result can depend on the side: an unloaded material
// may equal a loaded one by texture names, while the loaded one asked about the unloaded one says
// no.
bool qzxglmaterial::Equals(const qzxglmaterial& other) const
{
    return shader_hint == other.shader_hint && qzxgl_UniformsEqual(uniform_list, other.uniform_list) &&
           TexturesEqual(texture_list, other.texture_list);
}
