#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"

#include <cstdint>

class qzrenderer_vulkan;

// A host-visible uniform buffer that per-draw uniforms are carved from, slice by slice, and read through dynamic
// offsets (a thread context's "ub_common" and "ub_custom"). Used by the thread of its thread context.
class qzrenderer_vulkan_uniformring
{
public:
    qzrenderer_vulkan_uniformring() = default;

    ~qzrenderer_vulkan_uniformring() { buffer.Release(); }

    qzrenderer_vulkan_uniformring(const qzrenderer_vulkan_uniformring&) = delete;
    qzrenderer_vulkan_uniformring& operator=(const qzrenderer_vulkan_uniformring&) = delete;

    // Makes the buffer of bytes, named after the ring, with slices at the device's uniform offset alignment. A
    // buffer that cannot be made leaves the ring empty (the allocator says why).
    void Create(qzrenderer_vulkan& owner, const qzstring_u8& ringName, uint32_t bytes);
    // The offset of the next slice of bytes rounded up to the alignment; the ring starts over at 0 when the slice
    // would pass its end.
    uint32_t TakeSlice(uint32_t bytes);

    void Release() { buffer.Release(); }

    uint8_t* GetMapped() const { return static_cast<uint8_t*>(buffer.memory.mapped); }

    qzstring_u8 name;
    qzrenderer_vulkan_buffer buffer;
    uint32_t size = 0;
    uint32_t write_position = 0;
    uint32_t alignment = 1;       // a power of two
    uint32_t used_this_frame = 0; // bytes handed out since the frame's check
};
