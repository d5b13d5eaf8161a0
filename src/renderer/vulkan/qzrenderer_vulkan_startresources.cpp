/*
 * Creates the resources the Vulkan renderer needs at start and logs the device's memory layout.
 * CreateMainContext has to run first, because the clear buffers and the staging preallocation both
 * use main_context. The staging choice and the log read device_properties and memory_properties,
 * which must be filled in by then.
 */
#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include <algorithm>
#include <memory>

namespace
{
// {count, size in bytes}: an integrated GPU shares its memory with the rest of the program, so it gets fewer.
constexpr uint32_t kStagingTableIntegrated[9][2] = {
    {16, 16384},  {16, 32768},   {16, 65536},  {16, 131072}, {16, 262144},
    {16, 524288}, {16, 1048576}, {4, 1398128}, {4, 2796216},
};
// This table adds up to 280 buffers and about 122 MB; the integrated one to 120 buffers and about
// 48 MB.
constexpr uint32_t kStagingTableOther[9][2] = {
    {32, 16384},  {32, 32768},  {32, 65536},   {32, 131072},  {32, 262144},
    {32, 524288}, {64, 699064}, {12, 1398128}, {12, 2796216},
};
} // namespace

void qzrenderer_vulkan::CreateMainContext()
{
    // The allocator is in place before the thread context is built. main_context is only a plain
    // pointer to what main_context_owner owns and is valid no longer than that.
    allocator = std::make_unique<qzrenderer_vulkan_allocator>(*this);
    main_context_owner = std::make_unique<qzrenderer_vulkan_threadcontext>(*this, qzstring_u8("main"), 25165824u,
                                                                           1572864u, 6291456u, 393216u);
    main_context = main_context_owner.get();
}

void qzrenderer_vulkan::CreateAttachClearBuffers()
{
    attach_clear_index = 0;
    // Dropping the old buffers and resetting the index makes a repeated call start again with four
    // new ones.
    attach_clear_buffers.FreeAll();
    attach_clear_buffers.Reserve(4);
    for (int i = 0; i < 4; ++i)
    {
        attach_clear_buffers.PushBack(
            std::make_unique<qzrenderer_vulkan_framecb>(this, main_context, qzstring_u8("cb_attach_clear")));
    }
}

void qzrenderer_vulkan::PreallocateMainStaging()
{
    const bool integrated = device_properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    // The 9 is the row count of both tables and must change with them.
    main_context->PreallocateStaging(integrated ? kStagingTableIntegrated : kStagingTableOther, 9);
    qzsysdebug::Debug(false, "qzrenderer_vulkan", "integrated gpu = %u\n", integrated ? 1u : 0u);
}

void qzrenderer_vulkan::LogMemoryTypes()
{
    // Limits the loop to the size of Vulkan's fixed array.
    const uint32_t types = std::min<uint32_t>(memory_properties.memoryTypeCount, VK_MAX_MEMORY_TYPES);
    qzsysdebug::Debug(false, "qzrenderer_vulkan", "memory types %u:\n", types);
    for (uint32_t i = 0; i < types; ++i)
    {
        const VkMemoryType& type = memory_properties.memoryTypes[i];
        qzsysdebug::Debug(false, "qzrenderer_vulkan", "  (hi=%u  flags=%s)\n", type.heapIndex,
                          qzrenderer_vulkan_MemoryFlagsToText(type.propertyFlags));
    }
    qzsysdebug::Debug(false, "qzrenderer_vulkan", "\n");
    const uint32_t heaps = std::min<uint32_t>(memory_properties.memoryHeapCount, VK_MAX_MEMORY_HEAPS);
    qzsysdebug::Debug(false, "qzrenderer_vulkan", "memory heaps %u:\n", heaps);
    for (uint32_t i = 0; i < heaps; ++i)
    {
        const VkMemoryHeap& heap = memory_properties.memoryHeaps[i];
        // The shift turns bytes into MB before narrowing: 8589934592 >> 20 is 8192, whereas
        // narrowing first would leave 0.
        qzsysdebug::Debug(false, "qzrenderer_vulkan", "  (flags=%s  size=%uMB)\n",
                          qzrenderer_vulkan_MemoryFlagsToText(heap.flags), uint32_t(heap.size >> 20));
    }
    qzsysdebug::Debug(false, "qzrenderer_vulkan", "\n");
}
