#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"

#include "core/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"

namespace
{
constexpr GLbitfield kStorageFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

// Binds through the cache, so the cache stays true to the driver.
void BindVertexArray(GLuint name)
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    qzgl().glBindVertexArray(name);
    if (cache != nullptr)
    {
        cache->vertex_array = name;
        cache->ForgetVertexFormat();
    }
}
} // namespace

qzrenderer_opengl_streambuffer::~qzrenderer_opengl_streambuffer()
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (m_Fence != nullptr)
    {
        qzgl().glDeleteSync(static_cast<GLsync>(m_Fence));
    }
    // Deleting a buffer unmaps it.
    if (m_VertexBuffer != 0)
    {
        qzgl().glDeleteBuffers(1, &m_VertexBuffer);
    }
    if (m_IndexBuffer != 0)
    {
        qzgl().glDeleteBuffers(1, &m_IndexBuffer);
    }
    if (m_VertexArray != 0)
    {
        qzgl().glDeleteVertexArrays(1, &m_VertexArray);
    }
    if (cache != nullptr && (m_VertexArray != 0 || m_VertexBuffer != 0))
    {
        cache->vertex_array = cache->vertex_array == m_VertexArray ? 0 : cache->vertex_array;
        cache->array_buffer = cache->array_buffer == m_VertexBuffer ? 0 : cache->array_buffer;
        cache->element_buffer = cache->element_buffer == m_IndexBuffer ? 0 : cache->element_buffer;
        cache->ForgetVertexFormat();
    }
}

bool qzrenderer_opengl_streambuffer::Create()
{
    qzgl().glGenVertexArrays(1, &m_VertexArray);
    BindVertexArray(m_VertexArray);
    qzgl().glGenBuffers(1, &m_VertexBuffer);
    qzgl().glGenBuffers(1, &m_IndexBuffer);
    qzgl().glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    qzgl().glBufferStorage(GL_ARRAY_BUFFER, kVertexBytes, nullptr, kStorageFlags);
    m_Vertices = qzgl().glMapBufferRange(GL_ARRAY_BUFFER, 0, kVertexBytes, kStorageFlags);
    // The element binding belongs to the vertex array bound now.
    qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    qzgl().glBufferStorage(GL_ELEMENT_ARRAY_BUFFER, kIndexBytes, nullptr, kStorageFlags);
    m_Indices = qzgl().glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, kIndexBytes, kStorageFlags);
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache != nullptr)
    {
        cache->array_buffer = m_VertexBuffer;
        cache->element_buffer = m_IndexBuffer;
    }
    if (m_Vertices == nullptr || m_Indices == nullptr)
    {
        qzsysdebug::Debug(true, "qzrenderer_opengl", "(streaming buffer could not be mapped)\n");
        return false;
    }
    return true;
}

void qzrenderer_opengl_streambuffer::Fence()
{
    if (m_Fence != nullptr)
    {
        qzgl().glDeleteSync(static_cast<GLsync>(m_Fence));
    }
    m_Fence = qzgl().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void qzrenderer_opengl_streambuffer::WaitAndRewind()
{
    if (m_Fence != nullptr)
    {
        for (;;)
        {
            const GLenum result = qzgl().glClientWaitSync(static_cast<GLsync>(m_Fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1);
            if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED)
            {
                break;
            }
            // A failed wait would fail for ever; the context is lost, and writing on cannot make it worse.
            if (result == GL_WAIT_FAILED)
            {
                qzsysdebug::Debug(true, "qzrenderer_opengl", "(streaming buffer fence wait failed)\n");
                break;
            }
        }
        qzgl().glDeleteSync(static_cast<GLsync>(m_Fence));
        m_Fence = nullptr;
    }
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}
