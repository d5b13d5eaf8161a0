/*
 * Creates and releases the Vulkan buffers and images behind the renderer's records, each together
 * with its memory. The renderer's create methods check the size and pass the work to the allocator
 * if there is one; otherwise they give each resource an allocation of its own. Both ways run
 * create, requirements, memory type, allocate and bind in that order, and undo the finished steps
 * when a later one fails. Release must take the same way as the creation did, so the renderer's
 * allocator pointer must not change between null and set while a resource lives.
 */
#include "core/sys/qzsysdebug.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_allocator.h"
#include "renderer/vulkan/qzrenderer_vulkan_buffer.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"

#include <type_traits>

namespace
{
constexpr qzstring_view kResourceModule = "qzrenderer_vulkan";
constexpr uint64_t kDedicatedAbove = 0x10000000; // 256 MiB: such buffers would need a block of their own anyway
constexpr uint32_t kHostVisibleBit = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;

// Requirements with the driver's wish for memory of its own, where the second-generation query exists.
template <typename Info, typename Handle, typename Query>
VkMemoryRequirements ResourceRequirements(VkDevice device, bool second, Query query, VkStructureType infoType,
                                          Handle handle, bool& dedicatedWish,
                                          void (*first)(VkDevice, Handle, VkMemoryRequirements*))
{
    // Cleared first, because the first-generation query has no way to report a wish and the caller
    // reads the flag either way.
    dedicatedWish = false;
    VkMemoryRequirements requirements = {};
    if (second && query != nullptr)
    {
        VkMemoryDedicatedRequirements dedicated = {};
        dedicated.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS;
        VkMemoryRequirements2 requirements2 = {};
        requirements2.sType = VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2;
        requirements2.pNext = &dedicated;
        Info info = {};
        info.sType = infoType;
        // Resolved at compile time: each Info type has just one of the two members, so an ordinary
        // if would not compile.
        if constexpr (std::is_same_v<Info, VkBufferMemoryRequirementsInfo2>)
        {
            info.buffer = handle;
        }
        else
        {
            info.image = handle;
        }
        query(device, &info, &requirements2);
        requirements = requirements2.memoryRequirements;
        dedicatedWish = dedicated.prefersDedicatedAllocation != 0 || dedicated.requiresDedicatedAllocation != 0;
        return requirements;
    }
    first(device, handle, &requirements);
    return requirements;
}

// Describes memory that serves a single resource. size is what was allocated and requested_size
// what the driver asked for. The other fields, among them the aligned_offset that the allocator's
// bind calls use, keep their defaults.
qzrenderer_vulkan_memorychunk DedicatedRecord(const VkMemoryRequirements& requirements, uint64_t allocationSize,
                                              VkDeviceMemory memory, void* mapped)
{
    qzrenderer_vulkan_memorychunk record;
    record.used = 1;
    record.dedicated = 1;
    record.size = allocationSize;
    record.requested_size = requirements.size;
    record.memory = memory;
    record.mapped = mapped;
    return record;
}
} // namespace

// Picks the memory type for an image. A request with the lazily allocated bit is searched in up to
// two steps: first for that bit alone, then for device-local memory, and in both the other
// requested bits are dropped. found tells whether the returned index may be used; when it is false
// the index means nothing.
uint32_t qzrenderer_vulkan::FindImageMemoryType(uint32_t typeBits, uint32_t propertyFlags, bool& found) const
{
    const char* name = "image";
    if ((propertyFlags & VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT) != 0)
    {
        int32_t lazyFound = 0;
        const uint32_t lazy =
            FindMemoryType("image_lazy", typeBits, VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT, &lazyFound);
        if (lazyFound != 0)
        {
            found = true;
            return lazy;
        }
        // Without a lazy type the request becomes plain device-local memory under another name for
        // the search. The caller's own flags stay as they were, since propertyFlags is a copy.
        name = "image_dl";
        propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    }
    int32_t typeFound = 0;
    const uint32_t type = FindMemoryType(name, typeBits, propertyFlags, &typeFound);
    found = typeFound != 0;
    if (!found)
    {
        // Logs the line; memory of a type the resource does not allow is never allocated.
        FindMemoryType(name, typeBits, propertyFlags, nullptr);
    }
    return type;
}

// Fills record with a new buffer of size bytes, or returns false and leaves it as it was. The
// record should be empty on entry: handles it still holds are overwritten, not released.
bool qzrenderer_vulkan::CreateBuffer(qzrenderer_vulkan_buffer& record, uint32_t size, VkFlags usage,
                                     uint32_t propertyFlags, const qzstring_u8& name)
{
    if (size == 0)
    {
        qzsysdebug::Debug(true, kResourceModule, "(buffer '%s' of 0 bytes refused)\n", name);
        return false;
    }
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (allocator != nullptr)
    {
        return allocator->CreateBuffer(record, info, propertyFlags, name);
    }
    VkBuffer buffer = nullptr;
    if (qzvk.vkCreateBuffer(device, &info, nullptr, &buffer) != VK_SUCCESS || buffer == nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, "(unable to create buffer '%s' with %u bytes)\n", name, size);
        return false;
    }
    VkMemoryRequirements requirements = {};
    qzvk.vkGetBufferMemoryRequirements(device, buffer, &requirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    // Index 0 is a valid memory type, so failure is told by this flag and not by the returned
    // index.
    int32_t typeFound = 0;
    allocate.memoryTypeIndex = FindMemoryType("buffer", requirements.memoryTypeBits, propertyFlags, &typeFound);
    if (typeFound == 0)
    {
        FindMemoryType("buffer", requirements.memoryTypeBits, propertyFlags, nullptr);
        qzvk.vkDestroyBuffer(device, buffer, nullptr);
        return false;
    }
    VkDeviceMemory memory = nullptr;
    // The chain below stops at the first failing step and leaves its message here, so one block
    // can undo everything. The messages share one argument list and must keep the name first and
    // the byte count second.
    const char* failure = nullptr;
    void* mapped = nullptr;
    if (qzvk.vkAllocateMemory(device, &allocate, nullptr, &memory) != VK_SUCCESS || memory == nullptr)
    {
        memory = nullptr;
        failure = "(unable to allocate memory for buffer '%s' with %u bytes)\n";
    }
    else if (qzvk.vkBindBufferMemory(device, buffer, memory, 0) != VK_SUCCESS)
    {
        failure = "(unable to bind memory for buffer '%s' with %u bytes)\n";
    }
    else if ((propertyFlags & kHostVisibleBit) != 0 &&
             (qzvk.vkMapMemory(device, memory, 0, size, 0, &mapped) != VK_SUCCESS || mapped == nullptr))
    {
        mapped = nullptr;
        failure = "(unable to map memory for buffer '%s' with %u bytes)\n";
    }
    if (failure != nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, qzstring_view::FromCString(failure), name, requirements.size);
        // What was made is given back at once: the record stays empty.
        qzvk.vkDestroyBuffer(device, buffer, nullptr);
        if (memory != nullptr)
        {
            qzvk.vkFreeMemory(device, memory, nullptr);
        }
        return false;
    }
    // Release needs the renderer; owners that set it already lose nothing.
    record.renderer = this;
    record.buffer = buffer;
    record.size = size;
    record.memory = DedicatedRecord(requirements, allocate.allocationSize, memory, mapped);
    memory_figures.allocations.fetch_add(1);
    // Counts the size asked for, not the allocated size, and Release subtracts the same. A buffer
    // of 100 bytes that needs 256 adds 100 here and takes 100 off later, while record.memory.size
    // holds 256.
    memory_figures.bytes.fetch_add(size);
    return true;
}

// Same course as CreateBuffer, with the create info supplied by the caller. The record must be
// empty on entry. On failure it has no image, though its renderer may be set, and Release on it
// does nothing.
bool qzrenderer_vulkan::CreateImage(qzrenderer_vulkan_image& record, const VkImageCreateInfo& info,
                                    uint32_t propertyFlags, const qzstring_u8& name)
{
    record.renderer = this;
    if (info.extent.width == 0 || info.extent.height == 0 || info.extent.depth == 0)
    {
        qzsysdebug::Debug(true, kResourceModule, "(image '%s' of size 0 refused)\n", name);
        return false;
    }
    if (allocator != nullptr)
    {
        return allocator->CreateImage(record, info, propertyFlags, name);
    }
    VkImage image = nullptr;
    if (qzvk.vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS || image == nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, "(unable to create image '%s')\n", name);
        return false;
    }
    VkMemoryRequirements requirements = {};
    qzvk.vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    bool typeFound = false;
    allocate.memoryTypeIndex = FindImageMemoryType(requirements.memoryTypeBits, propertyFlags, typeFound);
    if (!typeFound)
    {
        qzvk.vkDestroyImage(device, image, nullptr);
        return false;
    }
    VkDeviceMemory memory = nullptr;
    void* mapped = nullptr;
    const char* failure = nullptr;
    if (qzvk.vkAllocateMemory(device, &allocate, nullptr, &memory) != VK_SUCCESS || memory == nullptr)
    {
        memory = nullptr;
        failure = "(error allocating image '%s' memory with %u bytes)\n";
    }
    else if (qzvk.vkBindImageMemory(device, image, memory, 0) != VK_SUCCESS)
    {
        failure = "(error binding image '%s' memory with %u bytes)\n";
    }
    else if ((propertyFlags & kHostVisibleBit) != 0 &&
             (qzvk.vkMapMemory(device, memory, 0, requirements.size, 0, &mapped) != VK_SUCCESS || mapped == nullptr))
    {
        mapped = nullptr;
        failure = "(error mapping image '%s' memory with %u bytes)\n";
    }
    if (failure != nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, qzstring_view::FromCString(failure), name, requirements.size);
        qzvk.vkDestroyImage(device, image, nullptr);
        if (memory != nullptr)
        {
            qzvk.vkFreeMemory(device, memory, nullptr);
        }
        return false;
    }
    record.image = image;
    record.memory = DedicatedRecord(requirements, allocate.allocationSize, memory, mapped);
    memory_figures.allocations.fetch_add(1);
    memory_figures.bytes.fetch_add(requirements.size);
    return true;
}

// Returns the first format of the list that the device can use as a depth attachment with optimal
// tiling; the order of the list is the order of preference. If D32 with stencil is not supported
// but D24 with stencil is, out becomes VK_FORMAT_D24_UNORM_S8_UINT. When none fits, out keeps its
// old value.
bool qzrenderer_vulkan::ChooseDepthFormat(VkPhysicalDevice physicalDevice, VkFormat& out, bool withStencil)
{
    const VkFormat stencil[] = {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT};
    // The second choice has a stencil part although none was asked for, so callers must derive the
    // image aspects from the format they get, not from withStencil.
    const VkFormat plain[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM};
    // Both arrays need the same length: with different lengths the conditional would yield a
    // pointer, which a range-based loop cannot walk.
    for (const VkFormat format : withStencil ? stencil : plain)
    {
        VkFormatProperties properties = {};
        qzvk.vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &properties);
        if ((properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0)
        {
            out = format;
            return true;
        }
    }
    return false;
}

// Creates the buffer and finds memory for it: an allocation of its own where the driver wants one
// or the buffer is very large, otherwise a chunk from Allocate. The record is filled after the
// bind, so a failure leaves it untouched.
bool qzrenderer_vulkan_allocator::CreateBuffer(qzrenderer_vulkan_buffer& record, const VkBufferCreateInfo& info,
                                               uint32_t propertyFlags, const qzstring_u8& name)
{
    const VkDevice device = m_Renderer.device;
    VkBuffer buffer = nullptr;
    if (qzvk.vkCreateBuffer(device, &info, nullptr, &buffer) != VK_SUCCESS || buffer == nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, "(unable to create buffer '%s' with %u bytes)\n", name,
                          uint32_t(info.size));
        return false;
    }
    bool dedicatedWish = false;
    const VkMemoryRequirements requirements = ResourceRequirements<VkBufferMemoryRequirementsInfo2>(
        device, m_Renderer.buffer_requirements2 != 0, qzvk.vkGetBufferMemoryRequirements2KHR,
        VK_STRUCTURE_TYPE_BUFFER_MEMORY_REQUIREMENTS_INFO_2, buffer, dedicatedWish, qzvk.vkGetBufferMemoryRequirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    int32_t found = 0;
    allocate.memoryTypeIndex = m_Renderer.FindMemoryType("buffer", requirements.memoryTypeBits, propertyFlags, &found);
    if (found == 0)
    {
        m_Renderer.FindMemoryType("buffer", requirements.memoryTypeBits, propertyFlags, nullptr);
        qzvk.vkDestroyBuffer(device, buffer, nullptr);
        return false;
    }
    qzrenderer_vulkan_memorychunk memory;
    // The comparison is strict: a buffer that needs exactly 268435456 bytes still goes to Allocate
    // unless the driver wishes otherwise, while one byte more tries an allocation of its own.
    if (dedicatedWish || requirements.size > kDedicatedAbove)
    {
        VkMemoryDedicatedAllocateInfo dedicated = {};
        dedicated.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
        dedicated.buffer = buffer;
        // Chained on a copy, so that allocate stays without the pointer for the Allocate call
        // below; dedicated lives in this block only and the pointer would dangle there.
        VkMemoryAllocateInfo chained = allocate;
        chained.pNext = &dedicated;
        VkDeviceMemory own = nullptr;
        if (qzvk.vkAllocateMemory(device, &chained, nullptr, &own) == VK_SUCCESS && own != nullptr)
        {
            void* mapped = nullptr;
            if ((propertyFlags & kHostVisibleBit) != 0 &&
                (qzvk.vkMapMemory(device, own, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS || mapped == nullptr))
            {
                mapped = nullptr;
                qzsysdebug::Debug(true, kResourceModule, "(error mapping buffer '%s' memory with %u bytes)\n", name,
                                  requirements.size);
            }
            memory = DedicatedRecord(requirements, allocate.allocationSize, own, mapped);
            AddDedicated(memory);
        }
    }
    if (memory.memory == nullptr)
    {
        // The temporary string lives until this statement ends, so the name pointer is valid for
        // the length of the call only.
        memory = Allocate(qzstring_u8(name).GetTerminatedData(), 1, requirements, propertyFlags, allocate,
                          (propertyFlags & kHostVisibleBit) != 0);
        if (memory.memory == nullptr)
        {
            qzsysdebug::Debug(true, kResourceModule, "(error getting memory for buffer '%s' with %u bytes)\n", name,
                              requirements.size);
            qzvk.vkDestroyBuffer(device, buffer, nullptr);
            return false;
        }
    }
    // Reached with memory but no address for it. The buffer is still created, so a caller that
    // writes through mapped has to test it for null first.
    if ((propertyFlags & kHostVisibleBit) != 0 && memory.mapped == nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, "(error mapping memory for buffer '%s' with %u bytes)\n", name,
                          requirements.size);
    }
    if (qzvk.vkBindBufferMemory(device, buffer, memory.memory, memory.aligned_offset) != VK_SUCCESS)
    {
        qzsysdebug::Debug(true, kResourceModule, "(error binding buffer '%s' memory with %u bytes)\n", name,
                          requirements.size);
        qzvk.vkDestroyBuffer(device, buffer, nullptr);
        Free(memory);
        return false;
    }
    record.renderer = &m_Renderer;
    record.buffer = buffer;
    record.size = uint32_t(info.size);
    record.memory = memory;
    PublishStatistics();
    return true;
}

// Unlike the buffer version it has no size limit for dedicated memory: only the driver's wish
// leads there. The record is filled before the bind, so a failed bind can be undone by Release,
// which leaves the record empty.
bool qzrenderer_vulkan_allocator::CreateImage(qzrenderer_vulkan_image& record, const VkImageCreateInfo& info,
                                              uint32_t propertyFlags, const qzstring_u8& name)
{
    const VkDevice device = m_Renderer.device;
    VkImage image = nullptr;
    if (qzvk.vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS || image == nullptr)
    {
        qzsysdebug::Debug(true, kResourceModule, "(unable to create image '%s')\n", name);
        return false;
    }
    bool dedicatedWish = false;
    const VkMemoryRequirements requirements = ResourceRequirements<VkImageMemoryRequirementsInfo2>(
        device, m_Renderer.image_requirements2 != 0, qzvk.vkGetImageMemoryRequirements2KHR,
        VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2, image, dedicatedWish, qzvk.vkGetImageMemoryRequirements);
    VkMemoryAllocateInfo allocate = {};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    bool typeFound = false;
    allocate.memoryTypeIndex = m_Renderer.FindImageMemoryType(requirements.memoryTypeBits, propertyFlags, typeFound);
    if (!typeFound)
    {
        qzvk.vkDestroyImage(device, image, nullptr);
        return false;
    }
    qzrenderer_vulkan_memorychunk memory;
    if (dedicatedWish)
    {
        VkMemoryDedicatedAllocateInfo dedicated = {};
        dedicated.sType = VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
        dedicated.image = image;
        VkMemoryAllocateInfo chained = allocate;
        chained.pNext = &dedicated;
        VkDeviceMemory own = nullptr;
        if (qzvk.vkAllocateMemory(device, &chained, nullptr, &own) == VK_SUCCESS && own != nullptr)
        {
            // Dedicated image memory is never mapped.
            memory = DedicatedRecord(requirements, allocate.allocationSize, own, nullptr);
            AddDedicated(memory);
        }
    }
    if (memory.memory == nullptr)
    {
        // Either host bit asks for a mapping. Device-local alone is 1 and 1 & 6 is 0, so no
        // mapping; device-local plus host-visible is 3 and 3 & 6 is 2, so mapped memory is asked
        // for.
        const bool map =
            (propertyFlags & (VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)) != 0;
        memory = Allocate(qzstring_u8(name).GetTerminatedData(), 0, requirements, propertyFlags, allocate, map);
        if (memory.memory == nullptr)
        {
            qzsysdebug::Debug(true, kResourceModule, "(error getting memory for image '%s' with %u bytes)\n", name,
                              requirements.size);
            qzvk.vkDestroyImage(device, image, nullptr);
            return false;
        }
    }
    record.renderer = &m_Renderer;
    record.image = image;
    record.memory = memory;
    if (qzvk.vkBindImageMemory(device, image, memory.memory, memory.aligned_offset) != VK_SUCCESS)
    {
        qzsysdebug::Debug(true, kResourceModule, "(error binding image '%s' memory with %u bytes)\n", name,
                          requirements.size);
        record.Release();
        return false;
    }
    PublishStatistics();
    return true;
}

// Gives back the buffer and its memory and leaves an empty record, so a second call does nothing.
// The device must have finished with the buffer, since nothing here waits for it.
void qzrenderer_vulkan_buffer::Release()
{
    if (renderer == nullptr || buffer == nullptr)
    {
        return;
    }
    qzvk.vkDestroyBuffer(renderer->device, buffer, nullptr);
    if (renderer->allocator != nullptr)
    {
        renderer->allocator->Free(memory);
    }
    else
    {
        renderer->memory_figures.allocations.fetch_sub(1);
        renderer->memory_figures.bytes.fetch_sub(size);
        // Freeing mapped memory unmaps it.
        qzvk.vkFreeMemory(renderer->device, memory.memory, nullptr);
    }
    *this = qzrenderer_vulkan_buffer();
}

// Takes over the buffer of other and leaves other empty, so one record alone owns the handles.
// Whatever this record held is released first.
void qzrenderer_vulkan_buffer::MoveAssign(qzrenderer_vulkan_buffer& other)
{
    // Without this test a move onto itself would release the buffer and then copy the emptied
    // record.
    if (&other == this)
    {
        return;
    }
    Release();
    *this = other;
    // The copy above duplicated the handles; without this reset both records would release the
    // same buffer.
    other = qzrenderer_vulkan_buffer();
}

// Like the buffer version, it tests the allocator pointer at release time to choose how the memory
// goes back, and it does not wait for the device to finish with the image.
void qzrenderer_vulkan_image::Release()
{
    if (renderer == nullptr || image == nullptr)
    {
        return;
    }
    if (renderer->allocator != nullptr)
    {
        qzvk.vkDestroyImage(renderer->device, image, nullptr);
        renderer->allocator->Free(memory);
    }
    else
    {
        if (memory.mapped != nullptr)
        {
            qzvk.vkUnmapMemory(renderer->device, memory.memory);
        }
        renderer->memory_figures.allocations.fetch_sub(1);
        // Takes off the amount CreateImage added, which was the driver's size and is kept in
        // requested_size; image records have no size field of their own.
        renderer->memory_figures.bytes.fetch_sub(memory.requested_size);
        qzvk.vkDestroyImage(renderer->device, image, nullptr);
        qzvk.vkFreeMemory(renderer->device, memory.memory, nullptr);
    }
    *this = qzrenderer_vulkan_image();
}
