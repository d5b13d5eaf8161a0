/*
 * Keeps a vertex and an index buffer mapped for writing while the GPU draws from them. Reserve
 * picks the sizes and has Create allocate and map a fresh pair whenever they must change. Nothing
 * in GL stops the CPU from overwriting data still being read, so Fence has to follow the draws
 * that use the buffers, and WaitAndRewind has to come before writing from the start again.
 */
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"

#include <algorithm>

namespace
{
// Used for both storage and mapping, since GL refuses a persistent or coherent mapping of storage
// created without those bits. Coherent lets the GPU see writes without an explicit flush.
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

// Storage from glBufferStorage can't be resized, so each new size needs new buffers. On failure
// m_Array stays set but IsMapped is false.
bool qzrenderer_opengl_streambuffer::Create(uint32_t vertexBytes, uint32_t indexBytes)
{
    m_Array = std::make_unique<qzrenderer_opengl_vertexarray>(true);
    qzrenderer_opengl_vertexarray& array = *m_Array;
    qzgl().glGenBuffers(1, &array.vertex_buffer);
    qzgl().glGenBuffers(1, &array.index_buffer);
    qzgl().glBindBuffer(GL_ARRAY_BUFFER, array.vertex_buffer);
    qzgl().glBufferStorage(GL_ARRAY_BUFFER, vertexBytes, nullptr, kStorageFlags);
    array.vertex_pointer = qzgl().glMapBufferRange(GL_ARRAY_BUFFER, 0, vertexBytes, kStorageFlags);
    // The element binding belongs to the vertex array bound now.
    qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, array.index_buffer);
    qzgl().glBufferStorage(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, kStorageFlags);
    array.index_pointer = qzgl().glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, kStorageFlags);
    array.element_binding = array.index_buffer;
    array.vertex_buffer_size = vertexBytes;
    array.index_buffer_size = indexBytes;
    array.CountBuffers();
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache != nullptr)
    {
        // The binds above went straight to GL, so the cache is told of them here.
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

// Doubles each size until it is strictly larger than the request or reaches its limit. Below the
// limit, a capacity of 1024 stays for a request of 1023 but becomes 2048 for 1024. Remaking loses
// the contents and the old mapped pointers.
bool qzrenderer_opengl_streambuffer::Reserve(uint64_t vertexBytes, uint64_t indexBytes)
{
    const uint32_t vertexCapacity = GetVertexCapacity();
    const uint32_t indexCapacity = GetIndexCapacity();
    // An unmapped buffer (a refused remake) starts again from the first sizes.
    uint32_t vertexSize = vertexCapacity > 0 ? vertexCapacity : kFirstVertexBytes;
    uint32_t indexSize = indexCapacity > 0 ? indexCapacity : kFirstIndexBytes;
    while (vertexSize <= vertexBytes && vertexSize < kVertexBytes)
    {
        vertexSize = std::min(vertexSize * 2u, kVertexBytes);
    }
    while (indexSize <= indexBytes && indexSize < kIndexBytes)
    {
        indexSize = std::min(indexSize * 2u, kIndexBytes);
    }
    if (vertexSize == vertexCapacity && indexSize == indexCapacity)
    {
        return true;
    }
    m_Array.reset();
    if (Create(vertexSize, indexSize))
    {
        return true;
    }
    qzsysdebug::Debug(true, "qzrenderer_opengl", "(streaming buffer could not grow to %u and %u bytes)\n", vertexSize,
                      indexSize);
    m_Array.reset();
    // Goes back to the former sizes, yet still returns false because the growth failed.
    if (vertexCapacity > 0 && indexCapacity > 0)
    {
        Create(vertexCapacity, indexCapacity);
    }
    return false;
}

// Zero while unmapped, which makes Reserve start from the first sizes and always create.
uint32_t qzrenderer_opengl_streambuffer::GetVertexCapacity() const
{
    return IsMapped() ? m_Array->vertex_buffer_size : 0u;
}

uint32_t qzrenderer_opengl_streambuffer::GetIndexCapacity() const
{
    return IsMapped() ? m_Array->index_buffer_size : 0u;
}

bool qzrenderer_opengl_streambuffer::IsMapped() const
{
    return m_Array != nullptr && m_Array->vertex_pointer != nullptr && m_Array->index_pointer != nullptr;
}

// A new fence signals only after all earlier commands complete, so it also covers what the
// replaced one guarded.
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
            // The timeout is one nanosecond, so an expired wait simply loops. The flush bit gets
            // the fence submitted; without it the loop might never end.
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
