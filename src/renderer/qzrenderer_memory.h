#pragma once
#include <cstdint>

// What a back end holds in the driver beside the texture cache's textures, for the memory report of the test
// switch: the render targets' multisample, depth and stencil buffers, and the device buffers (meshes, streaming
// rings, indirect, storage and texture buffers). Back ends add the bytes of what they make and take them off
// when they delete it. Any thread.
class qzrenderer_memory
{
public:
    enum class kind : uint8_t
    {
        target_buffers,
        device_buffers,
    };

    static void Add(kind what, uint64_t bytes);
    static void Remove(kind what, uint64_t bytes);
    static uint64_t Get(kind what);

    // Bytes a driver keeps for one sample of a render buffer of that internal format (a GL enum value): a depth
    // of 32-bit floats with stencil takes 8, as drivers pad it; 4 for a format it does not know.
    static uint32_t GetSampleBytes(uint32_t internalFormat);
};
