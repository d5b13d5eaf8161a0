/*
 * Draws geometry supplied per call by copying it into host-visible ring buffers and recording a
 * draw that reads it there. DrawStreamed copies vertices and optional 16-bit indices;
 * DrawStreamedIndices copies indices only and uses a mesh's own vertex buffer. Both take the rings
 * of the draw's thread context, count the bytes against a per-frame budget, go back to offset 0 at
 * the ring's end, copy, record, then advance. The counts grow until CheckFrame clears them, so
 * without it later draws would be refused. Vertex layouts come from a table built on first use.
 */
#include "renderer/vulkan/qzrenderer_vulkan_streambuffers.h"

#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_drawcontext.h"
#include "renderer/vulkan/qzrenderer_vulkan_mesh.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include <cstring>

namespace
{
constexpr qzstring_view kStreamLogModule = "qzrenderer_vulkan";
constexpr uint32_t kStreamIndexTypeUint16 = 0;

// {kind, component type, components} of each format's attributes in vertex order; kind 0xFF ends a row.
constexpr uint8_t kStreamFormatRows[kStreamedFormatCount][4][3] = {
    {{0, qzxglvertexformat::kTypeFloat, 3}, {0xFF, 0, 0}, {0xFF, 0, 0}, {0xFF, 0, 0}},
    {{2, qzxglvertexformat::kTypeFloat, 4}, {0, qzxglvertexformat::kTypeFloat, 4}, {0xFF, 0, 0}, {0xFF, 0, 0}},
    {{0, qzxglvertexformat::kTypeFloat, 2}, {4, qzxglvertexformat::kTypeFloat, 2}, {0xFF, 0, 0}, {0xFF, 0, 0}},
    {{0, qzxglvertexformat::kTypeFloat, 4},
     {4, qzxglvertexformat::kTypeFloat, 4},
     {2, qzxglvertexformat::kTypeFloat, 4},
     {0xFF, 0, 0}},
    {{0, qzxglvertexformat::kTypeFloat, 2},
     {4, qzxglvertexformat::kTypeFloat, 2},
     {2, qzxglvertexformat::kTypeByte, 4},
     {0xFF, 0, 0}},
    {{0, qzxglvertexformat::kTypeFloat, 3},
     {4, qzxglvertexformat::kTypeFloat, 4},
     {5, qzxglvertexformat::kTypeFloat, 2},
     {2, qzxglvertexformat::kTypeByte, 4}},
};

// Turns the rows above into finished vertex formats, one per format number, so they are complete
// as soon as the object exists.
struct streamformattable
{
    streamformattable()
    {
        for (uint32_t f = 0; f < kStreamedFormatCount; ++f)
        {
            formats[f].Clear();
            for (const auto& row : kStreamFormatRows[f])
            {
                // Only filled slots become attributes. The last format fills its four slots and
                // has no end row, so the array bound ends the loop, not 0xFF.
                if (row[0] != 0xFF)
                {
                    formats[f].AddAttribute(row[0], row[1], row[2]);
                }
            }
            formats[f].Finish();
        }
    }

    qzxglvertexformat formats[kStreamedFormatCount];
};

void StreamMakeRing(qzrenderer_vulkan& owner, qzrenderer_vulkan_bufferobject& ring, uint32_t size, VkFlags usage)
{
    // Host-coherent memory lets the draws write with memcpy alone; without that property their
    // writes would need an explicit flush. A size of 0 or a failed creation skips the frame stamp,
    // and the draw functions test the mapped pointer before they write.
    if (size == 0 ||
        !owner.CreateBuffer(ring.buffer, size, usage | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, ring.name))
    {
        return;
    }
    // Zeroed, so a draw that reads past what was written this frame reads zeros, not old memory.
    if (ring.buffer.memory.mapped != nullptr)
    {
        std::memset(ring.buffer.memory.mapped, 0, size);
    }
    ring.creation_frame = owner.frame_counter;
}
} // namespace

const qzxglvertexformat* qzrenderer_vulkan_StreamedFormat(uint32_t format)
{
    // Built once, on the first call; C++ makes that thread-safe for a local static. The returned
    // pointers stay valid until static objects are destroyed at exit.
    static const streamformattable table;
    return format < kStreamedFormatCount ? &table.formats[format] : nullptr;
}

qzrenderer_vulkan_streambuffers::qzrenderer_vulkan_streambuffers(qzrenderer_vulkan& owner, uint32_t vertexCapacity,
                                                                 uint32_t indexCapacity)
    : vertex_ring(&owner, qzstring_u8::ConstructFromCString("vertex_buffer_streamed"))
    , index_ring(&owner, qzstring_u8::ConstructFromCString("index_buffer_streamed"))
{
    StreamMakeRing(owner, vertex_ring, vertexCapacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    StreamMakeRing(owner, index_ring, indexCapacity, VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
    // Without a swap chain (tests) one frame may use the whole ring.
    const uint32_t images = owner.swapchain_image_count != 0 ? owner.swapchain_image_count : 1;
    // The division rounds down: a ring of 1000 bytes over 3 images gives each frame 333.
    vertex_budget = vertexCapacity / images;
    index_budget = indexCapacity / images;
}

// Refused draws have added their bytes too, so the printed total can be higher than what was
// copied. A total equal to the budget is still within it, as in the draw functions.
void qzrenderer_vulkan_streambuffers::CheckFrame()
{
    if (vertex_bytes_frame > vertex_budget)
    {
        qzsysdebug::Debug(true, kStreamLogModule, "(sbv buffer overflow:  tused=%u  reserved=%u)\n", vertex_bytes_frame,
                          vertex_budget);
    }
    if (index_bytes_frame > index_budget)
    {
        qzsysdebug::Debug(true, kStreamLogModule, "(sbi buffer overflow:  tused=%u  reserved=%u)\n", index_bytes_frame,
                          index_budget);
    }
    vertex_bytes_frame = 0;
    index_bytes_frame = 0;
}

// Counts and firstIndex are in elements, not bytes, and null indices mean a draw without indices.
// A missing context, format or mapped vertex ring drops the draw silently; a size or budget
// refusal logs a line.
void qzrenderer_vulkan::DrawStreamed(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive,
                                     uint32_t format, uint32_t vertexCount, const void* vertices, uint32_t indexCount,
                                     uint32_t firstIndex, const uint16_t* indices)
{
    qzrenderer_vulkan_threadcontext* context = draw.GetThreadContext();
    const qzxglvertexformat* layout = qzrenderer_vulkan_StreamedFormat(format);
    qzrenderer_vulkan_streambuffers* rings = context != nullptr ? context->stream_buffers.get() : nullptr;
    if (rings == nullptr || layout == nullptr || rings->GetVertexMapped() == nullptr)
    {
        return;
    }
    const uint32_t stride = layout->stride;
    // Both sizes are computed in 64 bits, so a huge count cannot wrap to a small value and pass
    // the size test below.
    const uint64_t n = uint64_t(stride) * vertexCount;
    const uint64_t k = indices != nullptr ? 2ull * indexCount : 0;
    // A draw no ring could hold would pass the ring's end however it wrapped: refused before anything moves.
    if (n > rings->vertex_ring.buffer.size ||
        (k != 0 && (rings->GetIndexMapped() == nullptr || k > rings->index_ring.buffer.size)))
    {
        qzsysdebug::Debug(true, kStreamLogModule,
                          "(thread '%s':  streamed draw larger than its ring (%u vertex bytes of %u, %u index bytes "
                          "of %u))\n",
                          context->name, uint32_t(n), rings->vertex_ring.buffer.size, uint32_t(k),
                          rings->index_ring.buffer.size);
        return;
    }
    // An aligned position still moves on by a whole vertex: firstVertex is the position / stride.
    const uint32_t pad = stride - rings->vertex_position % stride;
    // With a stride of 12 and a position of 50 the pad is 12 - 2 = 10, and the copy starts at 60,
    // vertex 5. From 60 the pad is 12 and the copy starts at 72.
    rings->vertex_position += pad;
    rings->vertex_bytes_frame += pad + uint32_t(n);
    rings->index_bytes_frame += uint32_t(k);
    // Tested after the claim is added, and the claim is not taken back, so a frame over budget
    // also refuses later, smaller draws here.
    if (rings->vertex_bytes_frame > rings->vertex_budget || rings->index_bytes_frame > rings->index_budget)
    {
        qzsysdebug::Debug(true, kStreamLogModule,
                          "(thread '%s':  streaming buffer overflow (vbcapacity=%u->%u)  (ibcapacity=%u->%u)\n",
                          context->name, rings->vertex_bytes_frame, rings->vertex_budget, rings->index_bytes_frame,
                          rings->index_budget);
        return;
    }
    // An exact fit wraps as well: position 900 plus 100 bytes in a ring of 1000 starts again at 0.
    // Both positions go back even if one ring is full, and 0 is a whole vertex for every stride.
    if (rings->vertex_position + n >= rings->vertex_ring.buffer.size ||
        (k != 0 && rings->index_position + k >= rings->index_ring.buffer.size))
    {
        rings->vertex_position = 0;
        rings->index_position = 0;
    }
    std::memcpy(rings->GetVertexMapped() + rings->vertex_position, vertices, n);
    if (k != 0)
    {
        // Only the drawn range is copied, so the recorded draw starts at the ring position and no
        // longer needs firstIndex.
        std::memcpy(rings->GetIndexMapped() + rings->index_position, indices + firstIndex, k);
    }
    // index_position grows by 2 bytes per index and so stays even: byte 36 is index 18, with no
    // remainder.
    RecordDraw(draw, shader, primitive, 0, *layout, rings->vertex_ring.buffer.buffer, vertexCount,
               rings->vertex_position, rings->index_ring.buffer.buffer, k != 0 ? indexCount : 0,
               rings->index_position / 2, kStreamIndexTypeUint16, nullptr, 0, 0);
    rings->vertex_position += uint32_t(n);
    rings->index_position += uint32_t(k);
}

// The vertices stay in the mesh's own buffer, so only the index ring is claimed and written.
void qzrenderer_vulkan::DrawStreamedIndices(qzrenderer_vulkan_drawcontext& draw, qzxglshader& shader, uint8_t primitive,
                                            qzrenderer_mesh& mesh, const uint16_t* indices, uint32_t indexCount)
{
    qzrenderer_vulkan_threadcontext* context = draw.GetThreadContext();
    qzrenderer_vulkan_streambuffers* rings = context != nullptr ? context->stream_buffers.get() : nullptr;
    // The cast gives null both for a mesh without a renderer object and for an object of another
    // type; either way nothing is drawn.
    auto* object = dynamic_cast<qzrenderer_vulkan_mesh*>(mesh.renderer_object.get());
    if (rings == nullptr || object == nullptr || rings->GetIndexMapped() == nullptr || indexCount == 0)
    {
        return;
    }
    const uint64_t k = 2ull * indexCount;
    if (k > rings->index_ring.buffer.size)
    {
        qzsysdebug::Debug(true, kStreamLogModule,
                          "(thread '%s':  streamed indices larger than their ring (%u bytes of %u))\n", context->name,
                          uint32_t(k), rings->index_ring.buffer.size);
        return;
    }
    rings->index_bytes_frame += uint32_t(k);
    if (rings->index_bytes_frame > rings->index_budget)
    {
        qzsysdebug::Debug(true, kStreamLogModule, "(streaming indices buffer overflow (ibcapacity=%u->%u)\n",
                          rings->index_bytes_frame, rings->index_budget);
        return;
    }
    // The vertex position goes back too, though no vertices are written here, so the two rings
    // restart together as in DrawStreamed.
    if (rings->index_position + k >= rings->index_ring.buffer.size)
    {
        rings->index_position = 0;
        rings->vertex_position = 0;
    }
    std::memcpy(rings->GetIndexMapped() + rings->index_position, indices, k);
    // The vertex offset is 0 because the mesh's data is read from the start of its buffer; only
    // the first index depends on the ring.
    RecordDraw(draw, shader, primitive, 0, mesh.vertex_format, object->vertex_buffer.buffer.buffer, mesh.vertex_count,
               0, rings->index_ring.buffer.buffer, indexCount, rings->index_position / 2, kStreamIndexTypeUint16,
               nullptr, 0, 0);
    rings->index_position += uint32_t(k);
}
