#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qztype.h"
#include "xgl/shaders/qz_shader_fixed_uniform.h"
#include "xgl/textures/qz_qztexture_index_pair.h"

#include <cstdint>

class qztexture_ref;
class qzxgl_drawpatch;

// A material of a mesh: its name, the hint from which the model visuals choose a shader, its textures by channel
// (at most one per channel once de-duplicated) and fixed uniform values. The uv scales of the diffuse, normal,
// specular and luminance channels are derived from the entries. Owned by a scene or a node; one thread at a time.
class qzxglmaterial
{
public:
    QZ_DECLARE_TYPE(qzxglmaterial, void, "qzxglmaterial");

    qzxglmaterial() = default;
    // Copies of the lists; the uv scales stay 1 until an operation recomputes them.
    qzxglmaterial(const qzstring_u8& materialName, const qzstring_u8& shaderHint,
                  const qzlist<qz_qztexture_index_pair>& textures, const qzlist<qz_shader_fixed_uniform>& uniforms);
    qzxglmaterial(qzxglmaterial&& other) noexcept;
    qzxglmaterial& operator=(qzxglmaterial&& other) noexcept; // exchanges the lists, copies the uv scales
    qzxglmaterial(const qzxglmaterial&) = delete;
    qzxglmaterial& operator=(const qzxglmaterial&) = delete;

    // The texture of the channel's first entry; the empty reference when there is none.
    const qztexture_ref& GetTexture(qzstringhash channel) const;
    // The name of the first of the channel's entries with a texture bound; each earlier one without a texture is
    // logged. Empty when none gives a name.
    qzstring GetTextureName(qzstringhash channel) const;
    // Binds the texture to the channel of that name (or index): a channel's entry takes the new texture, or a
    // new entry is appended. The caller's reference is consumed unless the entry held that texture already. False,
    // logged and without change, for a channel the table does not hold.
    bool SetTextureByIndexName(const qzstring_u8& channel, qztexture_ref& texture);
    bool AddTexture(uint32_t index, qztexture_ref& texture);
    // Removes every entry of the channel (the last entry fills each gap).
    void RemoveTexture(qzstringhash channel);
    // Keeps the first entry of each channel, logging each later one it removes; order kept.
    void RemoveDuplicateChannels();
    // The four uv scales from the entries; a later entry of a channel overrides an earlier one.
    void UpdateUVScales();
    // Loads each entry's texture from the first folder that holds its file (names as other systems wrote them
    // are matched case-insensitively); a folder without the file as named is asked for the name without its
    // folders, so a paint-scheme folder replaces a texture by a file of the same name. An entry whose file is in
    // none is logged and keeps no texture. True when some file was not found.
    bool ResolveTextures(const qzlist<qzstring_path>& folders);
    // Removes, with an error line each, the entries that hold no texture (the last entry fills each gap); the
    // number removed.
    uint32_t RemoveInvalidTextures();

    // Whether a built piece can use this material: same shader hint and uniforms, textures compared as Equals
    // does. The name does not count.
    bool MatchesDrawPatch(const qzxgl_drawpatch& group) const;
    // Same shader hint, uniforms and textures: a loaded texture by its clamping, name and uv scale and the
    // channel, one not loaded by its file name, channel, effective clamping and uv scaling. A loaded texture never
    // equals an entry without one. The name does not count.
    bool Equals(const qzxglmaterial& other) const;

    qzstring_u8 name;
    qzstring_u8 shader_hint;
    qzlist<qz_qztexture_index_pair> texture_list; // in file order
    qzlist<qz_shader_fixed_uniform> uniform_list;
    double diffuse_uv_scale = 1.0;
    double normal_uv_scale = 1.0;
    double specular_uv_scale = 1.0;
    double luminance_uv_scale = 1.0;

private:
    bool Bind(const qztexture_index_row& row, qztexture_ref& texture);
};
