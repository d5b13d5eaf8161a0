/*
 * Creates one GL uniform buffer beside a zeroed CPU copy and sends the start of that copy on
 * request. A writer fills the memory from Map, then EndWrite hands the full size to Upload, which
 * writes by buffer name or through the GL_UNIFORM_BUFFER target. Each bind made here is recorded
 * in the state cache when there is one.
 */
#include "renderer/opengl/qzrenderer_opengl_uniformbuffer.h"

#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <algorithm>

qzrenderer_opengl_uniformbuffer::qzrenderer_opengl_uniformbuffer(uint32_t size, uint32_t binding,
                                                                 const qzstring_u8& name, bool bufferStorage,
                                                                 bool directStateAccess)
    : m_Size(size)
    , m_Binding(binding)
    , m_Name(name)
    , m_DirectStateAccess(directStateAccess)
{
    m_Data.AssignFill(size, 0);
    glbuffer& created = *m_Buffers.PushBack(glbuffer());
    qzgl().glGenBuffers(1, &created.buffer);
    qzgl().glBindBuffer(GL_UNIFORM_BUFFER, created.buffer);
    if (bufferStorage)
    {
        // Immutable storage accepts glBufferSubData only when made with GL_DYNAMIC_STORAGE_BIT,
        // which Upload depends on.
        qzgl().glBufferStorage(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_STORAGE_BIT);
    }
    else
    {
        qzgl().glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    }
    // Binding to an index also binds the general GL_UNIFORM_BUFFER target, hence the cache update
    // that follows.
    qzgl().glBindBufferBase(GL_UNIFORM_BUFFER, binding, created.buffer);
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        cache->uniform_buffer = created.buffer;
    }
}

qzrenderer_opengl_uniformbuffer::~qzrenderer_opengl_uniformbuffer()
{
    for (glbuffer& pair : m_Buffers)
    {
        qzgl().glDeleteBuffers(1, &pair.buffer);
        if (pair.fence != nullptr)
        {
            qzgl().glDeleteSync(static_cast<GLsync>(pair.fence));
        }
    }
    if (qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get())
    {
        // If another buffer was bound, the zero only costs one extra bind later.
        cache->uniform_buffer = 0;
    }
}

void qzrenderer_opengl_uniformbuffer::Upload(uint32_t byteCount)
{
    const uint32_t count = std::min(byteCount, m_Size);
    const uint32_t buffer = m_Buffers[0].buffer;
    if (m_DirectStateAccess)
    {
        // A write by name leaves the bindings alone, so the cache needs no update.
        qzgl().glNamedBufferSubData(buffer, 0, count, m_Data.data);
        return;
    }
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr || cache->uniform_buffer != buffer)
    {
        qzgl().glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        if (cache != nullptr)
        {
            cache->uniform_buffer = buffer;
        }
    }
    qzgl().glBufferSubData(GL_UNIFORM_BUFFER, 0, count, m_Data.data);
}
