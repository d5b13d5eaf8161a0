// The OpenGL renderer's draw requests with geometry in memory: copied into three persistently mapped streaming
// buffers taken in turn under fences, or, without buffer storage, into small buffers of four size classes taken
// round-robin.
#include "core/sys/qzsysdebug.h"
#include "renderer/opengl/qzrenderer_opengl.h"
#include "renderer/opengl/qzrenderer_opengl_statecache.h"
#include "renderer/opengl/qzrenderer_opengl_streambuffer.h"
#include "renderer/opengl/qzrenderer_opengl_vertexarray.h"
#include "renderer/opengl/qzwinogl_functions.h"
#include "renderer/qzrenderer_mesh.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
// Every refused request in the streaming code is logged under this module name and then dropped;
// nothing is drawn in part.
constexpr char kStreamingModule[] = "qzrenderer_opengl";
// Index offsets start at 0 after a rewind and move in whole multiples of this step, so they stay
// aligned for 16-bit indices whatever the size of the request before.
constexpr uint32_t kIndexStep = 256; // bytes every request advances the index offset at least

// Maps the primitive number of a request to its GL mode: 0 gives lines, 2 a triangle strip, and 1
// as well as every other value separate triangles.
GLenum StreamingPrimitiveMode(uint8_t primitive)
{
    return primitive == 0 ? GL_LINES : (primitive == 2 ? GL_TRIANGLE_STRIP : GL_TRIANGLES);
}

// While a buffer is bound, GL reads the pointer argument of an indexed draw as a byte offset into
// it, so the number is passed in the form of a pointer and never dereferenced.
const void* StreamingByteOffset(uint64_t bytes)
{
    return reinterpret_cast<const void*>(uintptr_t(bytes));
}

// The six fixed layouts of draw requests, by number.
const qzxglvertexformat& Layout(uint32_t number)
{
    // Each word is one attribute as kind, component type and component count. The order of the
    // words is the order of the fields in memory, and Finish comes once after the last one, before
    // the format is used.
    static const auto build = [](std::initializer_list<std::array<uint8_t, 3>> words)
    {
        qzxglvertexformat format;
        for (const auto& [kind, type, components] : words)
        {
            format.AddAttribute(kind, type, components);
        }
        format.Finish();
        return format;
    };
    constexpr uint8_t F = qzxglvertexformat::kTypeFloat;
    constexpr uint8_t B = qzxglvertexformat::kTypeByte;
    // Built once, on the first call, and shared by every later draw. The number is not checked
    // against the six entries; the entry points below pass 1 to 5. An entry has to match the
    // vertex struct streamed with it, because the bytes are copied raw and stepped through with
    // the entry's stride.
    static const qzxglvertexformat layouts[6] = {
        build({{0, F, 3}}),
        build({{2, F, 4}, {0, F, 4}}),
        build({{0, F, 2}, {4, F, 2}}),
        build({{0, F, 4}, {4, F, 4}, {2, F, 4}}),
        build({{0, F, 2}, {4, F, 2}, {2, B, 4}}),
        build({{0, F, 3}, {4, F, 4}, {5, F, 2}, {2, B, 4}}),
    };
    return layouts[number];
}

// The ring buffer of class c at slot, made on first use: vertex buffer of the class size, index buffer of half.
qzrenderer_opengl_vertexarray* RingBuffer(qzrenderer_opengl_statecache& cache, uint32_t c, uint32_t slot)
{
    // The slot must be below the class's count, which TakeRingClass ensures with its modulo. The
    // returned object belongs to the mesh in the cache, so callers only borrow it.
    const uint32_t size = cache.ring_sizes[c];
    std::vector<std::unique_ptr<qzrenderer_mesh>>& meshes = cache.ring_meshes[c];
    // The list is sized in one go to the full count, with null entries; a slot gets its buffers
    // only when its turn first comes, so classes that are never asked for cost no GL memory.
    if (meshes.size() < cache.ring_counts[c])
    {
        meshes.resize(cache.ring_counts[c]);
    }
    std::unique_ptr<qzrenderer_mesh>& mesh = meshes[slot];
    if (mesh == nullptr)
    {
        mesh = std::make_unique<qzrenderer_mesh>();
        auto object = std::make_unique<qzrenderer_opengl_vertexarray>(true);
        // One zeroed block serves both buffers: the vertex buffer takes all of it, the index
        // buffer only its first half.
        const std::vector<uint8_t> zeros(size, 0);
        qzgl().glGenBuffers(1, &object->vertex_buffer);
        qzgl().glBindBuffer(GL_ARRAY_BUFFER, object->vertex_buffer);
        // The bind went straight to GL, so the cache has to be told. With a stale record, the
        // check in DrawStreamed could skip a bind that is needed and write into another buffer.
        cache.array_buffer = object->vertex_buffer;
        qzgl().glBufferData(GL_ARRAY_BUFFER, size, zeros.data(), GL_DYNAMIC_DRAW);
        qzgl().glGenBuffers(1, &object->index_buffer);
        qzgl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->index_buffer);
        cache.element_buffer = object->index_buffer;
        // GL keeps the element buffer binding in the vertex array, so it is recorded on the object
        // as well as in the cache.
        object->element_binding = object->index_buffer;
        qzgl().glBufferData(GL_ELEMENT_ARRAY_BUFFER, size / 2, zeros.data(), GL_DYNAMIC_DRAW);
        object->vertex_buffer_size = size;
        object->index_buffer_size = size / 2;
        object->CountBuffers();
        // A format of a single float, four bytes wide, makes size / 4 the vertex count: a class of
        // 1024 bytes gives 256. The draws in the ring path set the layout of their own request and
        // pass their own counts.
        qzxglvertexformat format;
        format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 1);
        format.Finish();
        mesh->vertex_format = format;
        mesh->vertex_count = size / 4;
        mesh->index_count = size / 8;
        mesh->index_size = 2;
        mesh->primitive = 1;
        mesh->name = qzstring_u8("ringbuffer_vb");
        mesh->renderer_object = std::move(object);
    }
    // The cast needs no check at run time, since the object stored when the slot was made is of
    // exactly this type.
    return static_cast<qzrenderer_opengl_vertexarray*>(mesh->renderer_object.get());
}

// The next slot of the first class whose buffers hold bytes; -1 when none does.
int32_t TakeRingClass(qzrenderer_opengl_statecache& cache, uint64_t bytes, uint32_t& slot)
{
    // Classes are tried in index order and the first that fits wins, so the sizes have to ascend
    // for a request to get the smallest suitable one. A class with a count of 0 is skipped, which
    // also keeps the modulo below from dividing by zero.
    for (uint32_t c = 0; c < qzrenderer_opengl_statecache::kRingClasses; ++c)
    {
        if (cache.ring_counts[c] != 0 && cache.ring_sizes[c] >= bytes)
        {
            // The position moves before it is used: with four buffers, a current slot of 3 gives 0
            // next. A buffer therefore comes up again only after all others of its class, which
            // gives the GPU time to finish with it. When no class fits, neither the position nor
            // slot changes.
            cache.ring_current[c] = (cache.ring_current[c] + 1) % cache.ring_counts[c];
            slot = cache.ring_current[c];
            return int32_t(c);
        }
    }
    return -1;
}
} // namespace

// Leaves the current streaming buffer and opens the next one. DrawStreamed and
// gl_DrawMeshStreamedIndices call it in the middle of a frame when a request does not fit; whoever
// holds a buffer pointer across the call must fetch it again, because the current index has moved.
void qzrenderer_opengl::AdvanceStreamBuffer()
{
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr || cache->stream_buffers.empty())
    {
        return;
    }
    // The order matters: the fence has to follow the draws that read this buffer, and the next
    // buffer may be rewound only after its own fence has signalled. With three buffers the index
    // runs 0, 1, 2, 0, so the wait falls on the buffer left longest ago.
    cache->stream_buffers[cache->stream_current]->Fence();
    cache->stream_current = (cache->stream_current + 1) % cache->stream_buffers.size();
    cache->stream_buffers[cache->stream_current]->WaitAndRewind();
}

// Common path of the gl_DrawStreamed entry points: applies the shader, copies the geometry into
// the current streaming buffer or a ring buffer, and issues one draw. An indexCount of 0 means a
// plain array draw, and indices may then be null. Indices count from the first vertex passed in,
// not from the start of the GL buffer. A request that cannot be placed is dropped.
void qzrenderer_opengl::DrawStreamed(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                     uint32_t layoutNumber, const void* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount)
{
    if (!ApplyShader(shader))
    {
        return;
    }
    ApplyCommonUniforms(ctx);
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    if (cache == nullptr)
    {
        return;
    }
    const qzxglvertexformat& layout = Layout(layoutNumber);
    const uint32_t stride = layout.stride;
    // Sizes are computed in 64 bits so that a huge count cannot wrap to a small one: 268435456
    // vertices of 16 bytes are 4294967296 bytes, which in 32 bits would be 0 and pass the size
    // checks.
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    const uint64_t indexBytes = uint64_t(indexCount) * 2u;
    const GLenum mode = StreamingPrimitiveMode(primitive);
    if (!cache->stream_buffers.empty())
    {
        qzrenderer_opengl_streambuffer* buffer = cache->stream_buffers[cache->stream_current].get();
        constexpr uint32_t kVertexCapacity = qzrenderer_opengl_streambuffer::kVertexBytes;
        constexpr uint32_t kIndexCapacity = qzrenderer_opengl_streambuffer::kIndexBytes;
        // Tested against the largest size a buffer can reach, before anything is advanced, so a
        // hopeless request costs neither a fence nor a wait.
        if (vertexBytes > kVertexCapacity || indexBytes > kIndexCapacity)
        {
            qzsysdebug::Debug(
                true, kStreamingModule,
                "(streaming buffer too small (vbsize=%u -> vbcapacity=%u)  (ibsize=%u -> ibcapacity=%u)\n", vertexBytes,
                kVertexCapacity, indexBytes, kIndexCapacity);
            return;
        }
        // The extra stride leaves room for rounding the vertex offset up below, which adds at most
        // stride - 1 bytes; on the index side it is only slack. An unmapped buffer reports a
        // capacity of 0, so it always fails this test and never receives a copy.
        if (buffer->m_VertexWriteOffset + stride + vertexBytes >= buffer->GetVertexCapacity() ||
            buffer->m_IndexWriteOffset + stride + indexBytes >= buffer->GetIndexCapacity())
        {
            AdvanceStreamBuffer();
            // The pointer taken above now names the buffer that was just fenced; writing there
            // could change data the GPU is still reading.
            buffer = cache->stream_buffers[cache->stream_current].get();
            // The next buffer is rewound and no longer read: one too small for the request grows first.
            if (!buffer->Reserve(stride + vertexBytes, stride + indexBytes))
            {
                return;
            }
        }
        // Requests of different strides share the buffer, so the offset is rounded up to a whole
        // number of this request's vertices. With a stride of 16, an offset of 100 becomes 112,
        // which is vertex 7; without the rounding, the division for firstVertex would lose the
        // remainder and the draw would start at the wrong bytes.
        buffer->m_VertexWriteOffset = (buffer->m_VertexWriteOffset + stride - 1) / stride * stride;
        const uint32_t vertexOffset = buffer->m_VertexWriteOffset;
        const uint32_t indexOffset = buffer->m_IndexWriteOffset;
        const bool baseVertex = m_Capabilities.draw_base_vertex;
        qzrenderer_opengl_vertexarray& array = *buffer->GetVertexArray();
        // Without base vertices the pointers move to the request, and must be set again for every one.
        array.SetVertexFormat(layout, baseVertex ? 0u : vertexOffset, !baseVertex);
        // The indexed draws below read from the element buffer bound to this vertex array, which
        // gl_DrawMeshStreamedIndices may have pointed elsewhere on other arrays but which here
        // must be the streaming buffer's own.
        array.BindElements(array.index_buffer);
        // The store stays mapped while the GPU draws from it, so a plain copy is enough. What
        // keeps it correct is that each request gets bytes behind all earlier ones, and that
        // offsets return to 0 only after the fence wait.
        std::memcpy(static_cast<uint8_t*>(array.vertex_pointer) + vertexOffset, vertices, vertexBytes);
        // A request without indices passes a null pointer, which must not reach memcpy.
        if (indexBytes > 0)
        {
            std::memcpy(static_cast<uint8_t*>(array.index_pointer) + indexOffset, indices, indexBytes);
        }
        buffer->m_VertexWriteOffset += uint32_t(vertexBytes);
        // Advances to the next multiple of 256 above the data: 600 bytes take 768, exactly 256
        // take 512, and 0 still take 256. Draws without indices therefore use up index space too,
        // and an index buffer of 65536 bytes is full after 256 small requests, even if the vertex
        // buffer has room.
        buffer->m_IndexWriteOffset += uint32_t((indexBytes + kIndexStep) / kIndexStep * kIndexStep);
        // With base vertices the attribute pointers stay at the start of the buffer and the draw
        // skips to the request by vertex number. Without them the pointers already begin at the
        // request, so its first vertex is 0.
        const uint32_t firstVertex = baseVertex ? vertexOffset / stride : 0u;
        if (indexCount == 0)
        {
            qzgl().glDrawArrays(mode, GLint(firstVertex), GLsizei(vertexCount));
        }
        else if (baseVertex)
        {
            // GL adds firstVertex to each index after reading it, so the 16-bit indices can
            // address vertices far beyond number 65535 of the buffer and are copied without being
            // rewritten.
            qzgl().glDrawElementsBaseVertex(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT,
                                            StreamingByteOffset(indexOffset), GLint(firstVertex));
        }
        else
        {
            qzgl().glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, StreamingByteOffset(indexOffset));
        }
        return;
    }
    // Without streaming buffers, the request goes to a ring buffer. The class is chosen by the
    // vertex bytes alone; the index bytes are only checked against it afterwards.
    uint32_t slot = 0;
    const int32_t c = TakeRingClass(*cache, vertexBytes, slot);
    // Indices that do not fit the class's index buffer (half its size) are refused as vertices that do not fit are.
    if (c < 0 || indexBytes > cache->ring_sizes[c] / 2)
    {
        qzsysdebug::Debug(true, kStreamingModule, "(unable to find buffer for draw request:  abs=%u  eabs=%u)\n",
                          vertexBytes, indexBytes);
        return;
    }
    // Fetched before the format is set, because making a slot on first use binds buffers of its
    // own. The offset is 0 since every request starts at the beginning of its ring buffer.
    qzrenderer_opengl_vertexarray& array = *RingBuffer(*cache, uint32_t(c), slot);
    array.SetVertexFormat(layout, 0, false);
    // The array buffer binding is not part of a vertex array in GL, so selecting the array does
    // not provide it, and glBufferSubData writes to whatever is bound.
    if (cache->array_buffer != array.vertex_buffer)
    {
        qzgl().glBindBuffer(GL_ARRAY_BUFFER, array.vertex_buffer);
        cache->array_buffer = array.vertex_buffer;
    }
    qzgl().glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertexBytes), vertices);
    if (indexCount == 0)
    {
        qzgl().glDrawArrays(mode, 0, GLsizei(vertexCount));
        return;
    }
    // Bound before the upload, because the element target writes into the buffer attached to the
    // current vertex array.
    array.BindElements(array.index_buffer);
    qzgl().glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indices);
    // The null pointer is byte offset 0 of the bound element buffer, where the indices were just
    // written.
    qzgl().glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
}

// Draws a mesh from its own vertex buffer with indices supplied for this one call. Only the
// indices are streamed, so the size checks leave vertices out and the mesh's vertex data stays
// untouched.
void qzrenderer_opengl::gl_DrawMeshStreamedIndices(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                   qzrenderer_mesh& mesh, const qzlist<uint16_t>& indices)
{
    if (indices.IsEmpty() || !ApplyShader(shader))
    {
        return;
    }
    ApplyCommonUniforms(ctx);
    qzrenderer_opengl_statecache* cache = qzrenderer_opengl_statecache::Get();
    // Yields null both for a mesh that has no renderer object yet and for an object of another
    // type; such a mesh is not drawn.
    auto* object = dynamic_cast<qzrenderer_opengl_vertexarray*>(mesh.renderer_object.get());
    if (cache == nullptr || object == nullptr)
    {
        return;
    }
    const uint64_t indexBytes = indices.count * 2u;
    const GLenum mode = StreamingPrimitiveMode(primitive);
    if (!cache->stream_buffers.empty())
    {
        constexpr uint32_t kIndexCapacity = qzrenderer_opengl_streambuffer::kIndexBytes;
        if (indexBytes > kIndexCapacity)
        {
            qzsysdebug::Debug(true, kStreamingModule,
                              "(streaming indices buffer too small (ibsize=%u -> ibcapacity=%u)\n", indexBytes,
                              kIndexCapacity);
            return;
        }
        qzrenderer_opengl_streambuffer* buffer = cache->stream_buffers[cache->stream_current].get();
        // No stride is added here, unlike in DrawStreamed, since no vertex offset has to be
        // rounded. If the indices do not fit, the whole buffer is left, including its free vertex
        // space.
        if (buffer->m_IndexWriteOffset + indexBytes >= buffer->GetIndexCapacity())
        {
            AdvanceStreamBuffer();
            buffer = cache->stream_buffers[cache->stream_current].get();
            if (!buffer->Reserve(0, indexBytes))
            {
                return;
            }
        }
        object->SetVertexFormat(mesh.vertex_format, 0, false);
        const qzrenderer_opengl_vertexarray& stream = *buffer->GetVertexArray();
        // The mesh's vertex array now refers to the streaming index buffer and keeps doing so
        // after the draw. Code that draws the mesh with its own indices has to bind its own
        // element buffer first.
        object->BindElements(stream.index_buffer);
        const uint32_t indexOffset = buffer->m_IndexWriteOffset;
        std::memcpy(static_cast<uint8_t*>(stream.index_pointer) + indexOffset, indices.data, indexBytes);
        // The same step as in DrawStreamed; both share this offset, so both must keep it a
        // multiple of 256.
        buffer->m_IndexWriteOffset += uint32_t((indexBytes + kIndexStep) / kIndexStep * kIndexStep);
        qzgl().glDrawElements(mode, GLsizei(indices.count), GL_UNSIGNED_SHORT, StreamingByteOffset(indexOffset));
        return;
    }
    uint32_t slot = 0;
    // The class is asked for eight times the index bytes. Its index buffer is half the class size,
    // so the indices fill at most a quarter of it: 100 indices are 200 bytes, need a class of at
    // least 1600, and go into an index buffer of at least 800.
    const int32_t c = TakeRingClass(*cache, indexBytes * 8u, slot);
    if (c < 0)
    {
        qzsysdebug::Debug(true, kStreamingModule, "(unable to find buffer for draw request:  eabs=%u)\n", indexBytes);
        return;
    }
    const qzrenderer_opengl_vertexarray& ring = *RingBuffer(*cache, uint32_t(c), slot);
    // Follows RingBuffer for a reason: making a slot binds that slot's buffers, and the draw must
    // end up with the mesh's vertex array and only the index buffer borrowed from the ring.
    object->SetVertexFormat(mesh.vertex_format, 0, false);
    if (indexBytes <= ring.index_buffer_size)
    {
        object->BindElements(ring.index_buffer);
        qzgl().glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indices.data);
    }
    qzgl().glDrawElements(mode, GLsizei(indices.count), GL_UNSIGNED_SHORT, nullptr);
}

// The number handed to DrawStreamed picks the layout, and the element type of the list has to have
// exactly that layout. Changing one of the two without the other makes GL read the vertices at
// wrong offsets. An empty list returns before the shader is applied.
void qzrenderer_opengl::gl_DrawStreamedLayout2(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<qzrenderer_vertex2>& vertices)
{
    if (!vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 2, vertices.data, uint32_t(vertices.count), nullptr, 0);
    }
}

void qzrenderer_opengl::gl_DrawStreamedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                               const qzlist<qzrenderer_vertex1>& vertices)
{
    if (!vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 1, vertices.data, uint32_t(vertices.count), nullptr, 0);
    }
}

// Draws part of two lists, so many small draws can share one pair of them. The indices of the
// range are relative to firstVertex: with a firstVertex of 100, an index of 0 reads vertices[100].
void qzrenderer_opengl::gl_DrawStreamedIndexedRange(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                    uint32_t indexCount, uint32_t firstIndex,
                                                    const qzlist<uint16_t>& indices, uint32_t vertexCount,
                                                    uint32_t firstVertex, const qzlist<qzrenderer_vertex5>& vertices)
{
    // A range past the end of its list would read beyond it: such a request is dropped like an empty one.
    if (indexCount == 0 || vertexCount == 0 || uint64_t(firstIndex) + indexCount > indices.count ||
        uint64_t(firstVertex) + vertexCount > vertices.count)
    {
        return;
    }
    // Only the chosen vertices and indices are copied. Index values are not checked against
    // vertexCount; one beyond it would read bytes of another request.
    DrawStreamed(ctx, shader, primitive, 5, vertices.data + firstVertex, vertexCount, indices.data + firstIndex,
                 indexCount);
}

// Streams both lists whole. With 16-bit indices, only the first 65536 vertices of the list can be
// reached.
void qzrenderer_opengl::gl_DrawStreamedIndexedLayout5(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex5>& vertices)
{
    if (!indices.IsEmpty() && !vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 5, vertices.data, uint32_t(vertices.count), indices.data,
                     uint32_t(indices.count));
    }
}

// If either list is empty nothing is drawn; an empty index list does not fall back to a plain
// array draw.
void qzrenderer_opengl::gl_DrawStreamedIndexedLayout4(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex4>& vertices)
{
    if (!indices.IsEmpty() && !vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 4, vertices.data, uint32_t(vertices.count), indices.data,
                     uint32_t(indices.count));
    }
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout3(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex3>& vertices)
{
    if (!indices.IsEmpty() && !vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 3, vertices.data, uint32_t(vertices.count), indices.data,
                     uint32_t(indices.count));
    }
}

void qzrenderer_opengl::gl_DrawStreamedIndexedLayout1(qzrenderer_state* ctx, qzxglshader& shader, uint8_t primitive,
                                                      const qzlist<uint16_t>& indices,
                                                      const qzlist<qzrenderer_vertex1>& vertices)
{
    if (!indices.IsEmpty() && !vertices.IsEmpty())
    {
        DrawStreamed(ctx, shader, primitive, 1, vertices.data, uint32_t(vertices.count), indices.data,
                     uint32_t(indices.count));
    }
}
