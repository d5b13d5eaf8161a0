#pragma once
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan_stagingbuffer.h"

#include <cstdint>

class qzrenderer_vulkan;

// The streamed-draw vertex formats, by format number (0 .. kStreamedFormatCount - 1): the layouts of the streamed
// vertex records. Null for any other number.
constexpr uint32_t kStreamedFormatCount = 6;
const qzxglvertexformat* qzrenderer_vulkan_StreamedFormat(uint32_t format);

// A thread context's host-visible rings for immediate-mode geometry: "vertex_buffer_streamed" and
// "index_buffer_streamed", zero-filled when made. Each frame may claim at most a budget of ring size / swap-chain
// image count, so a ring cycle never overwrites what frames still in flight read. Written only by the thread of
// its thread context; the frame check runs on the render thread while that thread does not draw.
class qzrenderer_vulkan_streambuffers
{
public:
    qzrenderer_vulkan_streambuffers(qzrenderer_vulkan& owner, uint32_t vertexCapacity, uint32_t indexCapacity);

    qzrenderer_vulkan_streambuffers(const qzrenderer_vulkan_streambuffers&) = delete;
    qzrenderer_vulkan_streambuffers& operator=(const qzrenderer_vulkan_streambuffers&) = delete;

    uint8_t* GetVertexMapped() const { return static_cast<uint8_t*>(vertex_ring.buffer.memory.mapped); }

    uint8_t* GetIndexMapped() const { return static_cast<uint8_t*>(index_ring.buffer.memory.mapped); }

    // The frame's check by the present: an overflow line per ring whose claims passed its budget, then both
    // claims back to 0. The positions stay: the rings keep wrapping.
    void CheckFrame();

    uint32_t vertex_position = 0; // byte offset of the next vertex write
    uint32_t index_position = 0;
    uint32_t vertex_bytes_frame = 0; // claimed since the last frame check
    uint32_t index_bytes_frame = 0;
    uint32_t vertex_budget = 0;
    uint32_t index_budget = 0;
    qzrenderer_vulkan_bufferobject vertex_ring;
    qzrenderer_vulkan_bufferobject index_ring;
};
