/*
 * Hands out aligned offsets into one mapped uniform buffer: Create sets the alignment that
 * TakeSlice rounds and wraps by, so it has to run first.
 */
#include "renderer/vulkan/qzrenderer_vulkan_uniformring.h"

#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzvk_api.h"

void qzrenderer_vulkan_uniformring::Create(qzrenderer_vulkan& owner, const qzstring_u8& ringName, uint32_t bytes)
{
    name = ringName;
    size = bytes;
    write_position = 0;
    used_this_frame = 0;
    const uint64_t deviceAlignment = owner.device_properties.limits.minUniformBufferOffsetAlignment;
    // A reported 0 or anything above 65536 falls back to 256, which keeps the power of two that
    // TakeSlice's mask needs.
    alignment = deviceAlignment > 0 && deviceAlignment <= 0x10000u ? uint32_t(deviceAlignment) : 256u;
    owner.CreateBuffer(buffer, bytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, ringName);
}

uint32_t qzrenderer_vulkan_uniformring::TakeSlice(uint32_t bytes)
{
    // With alignment 256, 300 bytes become 555 & ~255 = 512.
    const uint32_t slice = (bytes + alignment - 1) & ~(alignment - 1);
    if (slice > size || write_position > size - slice)
    {
        write_position = 0;
    }
    const uint32_t offset = write_position;
    write_position += slice;
    used_this_frame += slice;
    return offset;
}
