/*
 * Creates, binds and deletes one GL texture object and writes sub-images into it. Uploads are
 * collected first: a caller opens a batch, adds regions to it and ends it, which flushes every
 * pending batch region by region. Regions hold pointers to their pixels rather than copies, so the
 * memory must stay valid until the flush. Bindings are tracked per texture unit in the shared
 * state cache, and each path that binds or deletes here updates that record, since a stale entry
 * would suppress a bind that is needed.
 */
#include "renderer/opengl/qzrenderer_opengl_texture.h"

#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer.h"

namespace
{
// Marks a unit whose binding is no longer known. Zero would not do, because it is also the name of
// an object that was never created, and BindToUnit would take the two for equal.
constexpr uint32_t kUnknownBinding = 0xFFFFFFFFu;
} // namespace

bool qzrenderer_opengl_uploadbatch::Add(const qzrenderer_opengl_uploadregion& region)
{
    // Counted before the limit is tested: a 17th region of 64 bytes still raises total by 64,
    // while count stays at 16.
    total += region.size;
    if (count >= kMaxRegions)
    {
        return false;
    }
    regions[count++] = region;
    return true;
}

qzrenderer_opengl_texture::qzrenderer_opengl_texture(qztexture* owner, uint32_t target, const formats& glFormats)
    : m_Target(target)
    , m_Formats(glFormats)
    , m_Owner(owner)
{
    // The entry is null when the GL functions are not loaded. The object then exists with name 0,
    // and a flush merely discards its batches.
    if (qzgl().glGenTextures == nullptr)
    {
        return;
    }
    qzgl().glGenTextures(1, &m_Name);
    if (m_Name == 0)
    {
        return;
    }
    qzgl().glBindTexture(target, m_Name);
    // Buffer textures have no sampling state, and GL reports an error when a wrap mode is set on
    // one.
    if (target != GL_TEXTURE_BUFFER)
    {
        qzgl().glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(glFormats.wrap_s));
        qzgl().glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(glFormats.wrap_t));
    }
    // The bind above bypassed BindToUnit, so the unit that was active is recorded here.
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        cache->textures[cache->active_texture_unit % qzrenderer_opengl_statecache::kTextureUnits] = m_Name;
    }
}

// Has no owner and leaves the formats at 0. The destructor therefore skips the creation queue, but
// it does delete the adopted name, so nobody else may delete it.
qzrenderer_opengl_texture::qzrenderer_opengl_texture(uint32_t target, uint32_t name)
    : m_Name(name)
    , m_Target(target)
{
}

qzrenderer_opengl_texture::~qzrenderer_opengl_texture()
{
    if (m_Owner != nullptr)
    {
        qzrenderer::UnqueueTexture(m_Owner);
    }
    if (m_Name != 0 && qzgl().glDeleteTextures != nullptr)
    {
        qzgl().glDeleteTextures(1, &m_Name);
    }
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        // GL may hand a deleted name out again. If a unit still listed it, BindToUnit would take
        // the new texture for bound and skip the call, so all units are reset.
        for (uint32_t& binding : cache->textures)
        {
            binding = kUnknownBinding;
        }
    }
}

bool qzrenderer_opengl_texture::BindToUnit(uint32_t unit)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    const uint32_t slot = unit % qzrenderer_opengl_statecache::kTextureUnits;
    if (cache != nullptr && cache->textures[slot] == m_Name)
    {
        return false;
    }
    if (cache != nullptr)
    {
        cache->textures[slot] = m_Name;
    }
    // The pointer is loaded only when the extension is listed, so its presence is the extension's.
    if (qzgl().glBindMultiTextureEXT != nullptr)
    {
        // This call names its unit directly, so the active unit does not change and its record is
        // left alone.
        qzgl().glBindMultiTextureEXT(GL_TEXTURE0 + unit, m_Target, m_Name);
        return true;
    }
    // Without the extension the active unit has to be switched first, because glBindTexture acts
    // on that unit only. The switch is skipped when the cache shows the unit active.
    if (cache == nullptr || cache->active_texture_unit != unit)
    {
        qzgl().glActiveTexture(GL_TEXTURE0 + unit);
        if (cache != nullptr)
        {
            cache->active_texture_unit = unit;
        }
    }
    qzgl().glBindTexture(m_Target, m_Name);
    return true;
}

// The reference points into a vector: opening another batch may move the elements, so it must not
// be used after the next call or after a flush.
qzrenderer_opengl_uploadbatch& qzrenderer_opengl_texture::BeginUploadBatch(bool layered, bool compressed)
{
    m_Batches.emplace_back();
    m_Batches.back().layered = layered;
    m_Batches.back().compressed = compressed;
    return m_Batches.back();
}

void qzrenderer_opengl_texture::EndUploadBatch(bool directStateAccess)
{
    FlushUploads(directStateAccess);
}

void qzrenderer_opengl_texture::FlushUploads(bool directStateAccess)
{
    if (m_Name == 0)
    {
        m_Batches.clear();
        return;
    }
    if (!directStateAccess)
    {
        BindToUnit(0);
    }
    // Rows are packed without padding. A row of 3 pixels with 3 bytes each is 9 bytes long; under
    // GL's default alignment of 4 it would be read as 12 and the image would shear. The default is
    // restored after the loop for other uploads.
    qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const qzrenderer_opengl_uploadbatch& batch : m_Batches)
    {
        for (uint32_t i = 0; i < batch.count && i < qzrenderer_opengl_uploadbatch::kMaxRegions; ++i)
        {
            UploadRegion(batch, batch.regions[i], directStateAccess);
        }
    }
    qzgl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_Batches.clear();
}

void qzrenderer_opengl_texture::UploadRegion(const qzrenderer_opengl_uploadbatch& batch,
                                             const qzrenderer_opengl_uploadregion& region, bool directStateAccess)
{
    const void* data = region.data + region.offset;
    const GLsizei size = GLsizei(region.size);
    if (batch.layered)
    {
        // Array and 3D regions go to their layer, compressed or not.
        if (batch.compressed)
        {
            // The entry table has no named form of this call: bind instead.
            if (directStateAccess)
            {
                BindToUnit(0);
            }
            // Each region covers a single layer, hence the depth of 1. A compressed upload names
            // the internal format instead of a pixel format and type, and passes the byte size.
            qzgl().glCompressedTexSubImage3D(m_Target, region.level, 0, 0, region.layer, region.width, region.height, 1,
                                             m_Formats.internal_format, size, data);
            return;
        }
        if (directStateAccess && qzgl().glTextureSubImage3D != nullptr)
        {
            qzgl().glTextureSubImage3D(m_Name, region.level, region.x, region.y, region.layer, region.width,
                                       region.height, 1, m_Formats.format, m_Formats.data_type, data);
            return;
        }
        if (directStateAccess)
        {
            BindToUnit(0);
        }
        qzgl().glTexSubImage3D(m_Target, region.level, region.x, region.y, region.layer, region.width, region.height, 1,
                               m_Formats.format, m_Formats.data_type, data);
        return;
    }
    // A cube map's regions name their face; every other target is written as itself.
    const bool cube = m_Target == GL_TEXTURE_CUBE_MAP;
    // GL numbers the six face targets consecutively from positive X, so the layer can be added:
    // layer 2 is positive Y, and the modulo maps layer 8 to the same face.
    const GLenum target = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + (region.layer % 6)) : m_Target;
    // The named 2D calls take a texture name but no face, so cube maps use the bound form even
    // with direct state access.
    const bool named = directStateAccess && !cube;
    if (batch.compressed)
    {
        // The entry is tested as well as the flag; if it is null, the texture is bound and the
        // ordinary call below does the upload.
        if (named && qzgl().glCompressedTextureSubImage2D != nullptr)
        {
            qzgl().glCompressedTextureSubImage2D(m_Name, region.level, 0, 0, region.width, region.height,
                                                 m_Formats.internal_format, size, data);
            return;
        }
        if (directStateAccess)
        {
            BindToUnit(0);
        }
        qzgl().glCompressedTexSubImage2D(target, region.level, 0, 0, region.width, region.height,
                                         m_Formats.internal_format, size, data);
        return;
    }
    if (named && qzgl().glTextureSubImage2D != nullptr)
    {
        qzgl().glTextureSubImage2D(m_Name, region.level, region.x, region.y, region.width, region.height,
                                   m_Formats.format, m_Formats.data_type, data);
        return;
    }
    if (directStateAccess)
    {
        BindToUnit(0);
    }
    qzgl().glTexSubImage2D(target, region.level, region.x, region.y, region.width, region.height, m_Formats.format,
                           m_Formats.data_type, data);
}
