#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"

#include "core/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"

namespace
{
constexpr GLbitfield kStorageFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
} // namespace

qzrenderer_opengl_streambuffer::qzrenderer_opengl_streambuffer() = default;

qzrenderer_opengl_streambuffer::~qzrenderer_opengl_streambuffer()
{
    if (m_Fence != nullptr)
    {
        qzgl().glDeleteSync(static_cast<GLsync>(m_Fence));
    }
    // The vertex array deletes its buffers, which unmaps them, and corrects the cache.
}

bool qzrenderer_opengl_streambuffer::Create()
{
    m_Array = std::make_unique<qzrenderer_opengl_vertexarray>(true);
    qzrenderer_opengl_vertexarray& array = *m_Array;
    qzgl().glGenBuffers(1, &array.vertex_buffer);
    qzgl().glGenBuffers(1, &array.index_buffer);
    qzgl().glBindBuffer(GL_ARRAY_BUFFER, array.vertex_buffer);
    qzgl().glBufferStorage(GL_ARRAY_BUFFER, kVertexBytes, nullptr, kStorageFlags);
    array.vertex_pointer = qzgl().glMapBufferRange(GL_ARRAY_BUFFER, 0, kVertexBytes, kStorageFlags);
    // The element binding belongs to the vertex array bound now.
    qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, array.index_buffer);
    qzgl().glBufferStorage(GL_ELEMENT_ARRAY_BUFFER, kIndexBytes, nullptr, kStorageFlags);
    array.index_pointer = qzgl().glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, kIndexBytes, kStorageFlags);
    array.element_binding = array.index_buffer;
    array.vertex_buffer_size = kVertexBytes;
    array.index_buffer_size = kIndexBytes;
    array.CountBuffers();
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache != nullptr)
    {
        cache->array_buffer = array.vertex_buffer;
        cache->element_buffer = array.index_buffer;
    }
    if (array.vertex_pointer == nullptr || array.index_pointer == nullptr)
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
