/*
 * Binds a mesh's vertex array, records vertex formats in it and writes vertex and index bytes into
 * its buffers. The state cache mirrors what GL has bound now, while the object's own format and
 * element fields mirror what its vertex array holds; Bind copies the second into the first when it
 * switches arrays. SetVertexFormat and BindElements therefore call Bind before they compare
 * anything with the cache. Writes go through a persistent pointer, a mapped range or
 * glBufferSubData, whichever the object is set up for.
 */
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"

#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_memory.h"
#include "renderer/qzxglvertexformat.h"

#include <cstring>

namespace
{
// Attribute indices 0 to 7 are the ones SetVertexFormat checks for disabling.
constexpr uint32_t kAttributes = 8;

// GL types of the component type codes; codes 0 and 3 are normalised.
GLenum GlType(uint8_t code)
{
    switch (code)
    {
    case qzxglvertexformat::kTypeByte:
        return GL_UNSIGNED_BYTE;
    case qzxglvertexformat::kTypeShort:
        return GL_UNSIGNED_SHORT;
    case qzxglvertexformat::kTypePacked1010102:
        return GL_INT_2_10_10_10_REV;
    default:
        return GL_FLOAT;
    }
}

// The renderer's cache; the back end makes it before any mesh exists and destroys it after the last one.
qzrenderer_opengl_statecache& Cache()
{
    return *qzrenderer_opengl_statecache::Get();
}

bool HasCache()
{
    return qzrenderer_opengl_statecache::Get() != nullptr;
}

// cached is the cache's own field for this target, passed by reference so that the bind and its
// record change together.
void BindBuffer(GLenum target, uint32_t& cached, uint32_t name)
{
    if (cached != name)
    {
        qzgl().glBindBuffer(target, name);
        cached = name;
    }
}

// The 64-bit parameters keep the sum from wrapping: offset 4294967295 plus 2 bytes would come out
// as 1 in 32 bits and seem to fit.
bool RangeFits(uint64_t offset, uint64_t bytes, uint64_t size)
{
    return offset + bytes <= size;
}

// Copies through an explicitly flushed mapped range of the buffer bound to target; a failed map writes nothing.
void WriteMapped(GLenum target, uint32_t offset, const void* data, uint32_t bytes, GLbitfield flags)
{
    void* mapped = qzgl().glMapBufferRange(target, offset, bytes, flags);
    if (mapped == nullptr)
    {
        return;
    }
    std::memcpy(mapped, data, bytes);
    // The flush offset counts from the start of the mapped range, not of the buffer, so it is 0
    // here.
    qzgl().glFlushMappedBufferRange(target, 0, bytes);
    qzgl().glUnmapBuffer(target);
}
} // namespace

qzrenderer_opengl_vertexarray::qzrenderer_opengl_vertexarray(bool create)
{
    if (!create || !HasCache())
    {
        return;
    }
    qzgl().glGenVertexArrays(1, &vertex_array);
    qzgl().glBindVertexArray(vertex_array);
    qzrenderer_opengl_statecache& cache = Cache();
    cache.vertex_array = vertex_array;
    // The element binding is part of the vertex array, and a fresh array has none.
    cache.element_buffer = 0;
    cache.ForgetVertexFormat();
    // A new vertex array has every attribute disabled, whatever the one bound before had.
    cache.vertex_attribute_mask = 0;
}

void qzrenderer_opengl_vertexarray::CountBuffers()
{
    // Takes off what the previous call added before counting again, so a buffer that is resized
    // and counted twice appears once in the figures.
    qzrenderer_memory::Remove(qzrenderer_memory::kind::device_buffers, m_CountedBytes);
    m_CountedBytes =
        uint64_t(vertex_buffer != 0 ? vertex_buffer_size : 0u) + uint64_t(index_buffer != 0 ? index_buffer_size : 0u);
    qzrenderer_memory::Add(qzrenderer_memory::kind::device_buffers, m_CountedBytes);
}

qzrenderer_opengl_vertexarray::~qzrenderer_opengl_vertexarray()
{
    // Comes before the cache check so that the memory figures balance even when the context is
    // already gone.
    qzrenderer_memory::Remove(qzrenderer_memory::kind::device_buffers, m_CountedBytes);
    // Without the cache the renderer and its context are gone, and the names with them.
    if (!HasCache())
    {
        return;
    }
    qzrenderer_opengl_statecache& cache = Cache();
    if (vertex_array != 0)
    {
        qzgl().glDeleteVertexArrays(1, &vertex_array);
        if (cache.vertex_array == vertex_array)
        {
            // GL falls back to vertex array 0, whose state we do not know.
            cache.vertex_array = 0;
            cache.element_buffer = 0;
        }
    }
    if (vertex_buffer != 0)
    {
        qzgl().glDeleteBuffers(1, &vertex_buffer);
        // GL unbinds a deleted buffer and may hand out its name again. A stale entry would then
        // match the new buffer and its bind would be left out.
        cache.array_buffer = cache.array_buffer == vertex_buffer ? 0 : cache.array_buffer;
    }
    if (index_buffer != 0)
    {
        qzgl().glDeleteBuffers(1, &index_buffer);
        cache.element_buffer = cache.element_buffer == index_buffer ? 0 : cache.element_buffer;
    }
    cache.ForgetVertexFormat();
}

void qzrenderer_opengl_vertexarray::Bind()
{
    if (!HasCache())
    {
        return;
    }
    qzrenderer_opengl_statecache& cache = Cache();
    if (vertex_array == 0)
    {
        // Without a vertex array both bindings are global state, so each is compared and set on
        // its own.
        BindBuffer(GL_ARRAY_BUFFER, cache.array_buffer, vertex_buffer);
        BindBuffer(GL_ELEMENT_ARRAY_BUFFER, cache.element_buffer, index_buffer);
        return;
    }
    if (cache.vertex_array == vertex_array)
    {
        return;
    }
    qzgl().glBindVertexArray(vertex_array);
    cache.vertex_array = vertex_array;
    // The vertex array carries its element binding and its attribute pointers.
    cache.element_buffer = element_binding;
    cache.vertex_format = format_identity;
    cache.vertex_stride = format_stride;
    cache.vertex_attribute_mask = format_mask;
    cache.vertex_offset = format_offset;
}

void qzrenderer_opengl_vertexarray::BindElements(uint32_t buffer)
{
    if (!HasCache())
    {
        return;
    }
    Bind();
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, Cache().element_buffer, buffer);
    // Without a vertex array the element binding belongs to no object, and the cache alone keeps
    // track of it.
    if (vertex_array != 0)
    {
        element_binding = buffer;
    }
}

void qzrenderer_opengl_vertexarray::BindVertexBuffer() const
{
    BindBuffer(GL_ARRAY_BUFFER, Cache().array_buffer, vertex_buffer);
}

void qzrenderer_opengl_vertexarray::SetVertexFormat(const qzxglvertexformat& format, uint32_t firstVertexOffset,
                                                    bool force)
{
    if (!HasCache())
    {
        return;
    }
    // Bind loads the cache with the format this vertex array holds, so the comparison below is
    // against this mesh and not the one drawn before.
    Bind();
    qzrenderer_opengl_statecache& cache = Cache();
    // The offset counts too: draws without base-vertex support move the pointers instead of the indices.
    if (!force && cache.vertex_format == format.layout_key && cache.vertex_stride == format.stride &&
        cache.vertex_attribute_mask == format.kind_mask && cache.vertex_offset == firstVertexOffset)
    {
        return;
    }
    // glVertexAttribPointer takes the buffer from the current GL_ARRAY_BUFFER binding, so the
    // vertex buffer has to be bound before the loop.
    BindVertexBuffer();
    for (uint64_t i = 0; i < format.count && i < qzxglvertexformat::kMaxAttributes; ++i)
    {
        const uint32_t word = format.attributes[i];
        const uint32_t index = qzxglvertexformat::GetKind(word);
        const uint8_t type = qzxglvertexformat::GetComponentType(word);
        const bool normalised = type == qzxglvertexformat::kTypeByte || type == qzxglvertexformat::kTypePacked1010102;
        // With a buffer bound, the pointer argument is a byte offset: a first vertex at byte 1024
        // and an attribute 12 bytes into the vertex give 1036.
        const uintptr_t offset = uintptr_t(firstVertexOffset) + qzxglvertexformat::GetByteOffset(word);
        qzgl().glVertexAttribPointer(index, qzxglvertexformat::GetComponents(word), GlType(type),
                                     normalised ? GL_TRUE : GL_FALSE, GLsizei(format.stride),
                                     reinterpret_cast<const void*>(offset));
        if ((cache.vertex_attribute_mask & (1u << index)) == 0)
        {
            qzgl().glEnableVertexAttribArray(index);
        }
    }
    // Attributes left enabled from the previous format would still be fetched. With old mask
    // 0b0111 and new mask 0b0101, index 1 is disabled here.
    for (uint32_t index = 0; index < kAttributes; ++index)
    {
        const uint32_t bit = 1u << index;
        if ((cache.vertex_attribute_mask & bit) != 0 && (format.kind_mask & bit) == 0)
        {
            qzgl().glDisableVertexAttribArray(index);
        }
    }
    cache.vertex_format = format.layout_key;
    cache.vertex_stride = format.stride;
    cache.vertex_attribute_mask = format.kind_mask;
    cache.vertex_offset = firstVertexOffset;
    // The object's own copy is what Bind puts back into the cache when this vertex array becomes
    // current again.
    format_identity = format.layout_key;
    format_stride = format.stride;
    format_mask = format.kind_mask;
    format_offset = firstVertexOffset;
}

void qzrenderer_opengl_vertexarray::WriteVertices(uint32_t offset, const void* data, uint32_t bytes, uint32_t mapFlags)
{
    // A persistent mapping is plain memory to the CPU, so no GL binding is needed. No fence is
    // waited for here; the caller must know that the GPU is done with the range.
    if (vertex_pointer != nullptr)
    {
        std::memcpy(static_cast<uint8_t*>(vertex_pointer) + offset, data, bytes);
        return;
    }
    BindVertexBuffer();
    if (map_vertices)
    {
        WriteMapped(GL_ARRAY_BUFFER, offset, data, bytes, mapFlags);
    }
    else
    {
        qzgl().glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
    }
}

void qzrenderer_opengl_vertexarray::UpdateVertices(uint32_t offset, const void* data, uint32_t bytes)
{
    if (!RangeFits(offset, bytes, vertex_buffer_size) || data == nullptr || bytes == 0 || vertex_static || !HasCache())
    {
        return;
    }
    // The invalidate flag lets the driver drop the old contents of the range, which holds no loss
    // because every byte of it is overwritten. Update below maps without that flag.
    WriteVertices(offset, data, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
}

void qzrenderer_opengl_vertexarray::Update(uint32_t vertexOffset, const void* vertices, uint32_t vertexBytes,
                                           uint32_t firstIndex, uint32_t indexCount, const uint16_t* indices)
{
    const uint64_t indexOffset = uint64_t(firstIndex) * 2u;
    const uint64_t indexBytes = uint64_t(indexCount) * 2u;
    // All checks come before the first write, so a bad index range also holds back the vertices.
    // With null vertices the byte count is taken as 0, yet vertexOffset itself must still lie
    // within the buffer.
    if (!RangeFits(vertexOffset, vertices != nullptr ? vertexBytes : 0u, vertex_buffer_size) ||
        !RangeFits(indexOffset, indexBytes, index_buffer_size) || !HasCache() ||
        (vertices != nullptr && vertexBytes > 0 && vertex_static) || (indexBytes > 0 && index_static))
    {
        return;
    }
    if (vertices != nullptr && vertexBytes > 0)
    {
        if (vertex_pointer == nullptr)
        {
            Bind();
        }
        WriteVertices(vertexOffset, vertices, vertexBytes, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    if (indices == nullptr || indexBytes == 0)
    {
        return;
    }
    if (index_pointer != nullptr)
    {
        // indexOffset is in bytes, two per index: firstIndex 300 writes from byte 600.
        std::memcpy(static_cast<uint8_t*>(index_pointer) + indexOffset, indices, indexBytes);
        return;
    }
    // The element binding belongs to the vertex array, so this mesh's must be bound before its buffer is written.
    BindElements(index_buffer);
    if (map_indices)
    {
        WriteMapped(GL_ELEMENT_ARRAY_BUFFER, uint32_t(indexOffset), indices, uint32_t(indexBytes),
                    GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    else
    {
        qzgl().glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(indexOffset), GLsizeiptr(indexBytes), indices);
    }
}
