/*
 * Seeds a Vulkan pipeline cache from a file, writes its contents back, and makes the descriptor
 * pool and the occlusion query pool. Loading reads the whole file, compares its header with the
 * physical device and hands the bytes to the driver as initial data; a missing, unreadable or
 * foreign file leads to an empty cache instead. The device and its properties must be known before
 * the cache is created. A null pipeline_cache stands for no cache, and saving then returns false.
 */
#include "core/sys/qzsysdebug.h"
#include "core/sys/qzsysfile.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzvk_api_commands.h"

#include <cstring>

namespace
{
constexpr qzstring_view kPipelineCacheLogModule = "qzrenderer_vulkan";

using PFN_vkCreatePipelineCache_qz = VkResult (*)(VkDevice, const VkPipelineCacheCreateInfo*,
                                                  const VkAllocationCallbacks*, VkPipelineCache*);
using PFN_vkGetPipelineCacheData_qz = VkResult (*)(VkDevice, VkPipelineCache, size_t*, void*);

// Copies the bytes instead of casting the pointer, so a word can be read at any alignment. It is
// taken in the host's byte order: 20 00 00 00 reads as 32 on a little-endian machine.
uint32_t PipelineCacheWord(const uint8_t* bytes)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}
} // namespace

bool qzrenderer_vulkan_PipelineCacheFits(const qzlist<uint8_t>& bytes, const VkPhysicalDeviceProperties& properties)
{
    // Must run before any read: the checks below reach as far as byte 31, the end of the UUID.
    if (bytes.GetCount() < kPipelineCacheHeaderSize)
    {
        return false;
    }
    const uint8_t* data = bytes.data;
    const uint32_t headerLength = PipelineCacheWord(data);
    // The stated header length may exceed the minimum but not the bytes at hand, so a file cut
    // inside its header is refused.
    return headerLength >= kPipelineCacheHeaderSize && headerLength <= bytes.GetCount() &&
           PipelineCacheWord(data + 4) == VK_PIPELINE_CACHE_HEADER_VERSION_ONE &&
           PipelineCacheWord(data + 8) == properties.vendorID && PipelineCacheWord(data + 12) == properties.deviceID &&
           std::memcmp(data + 16, properties.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

qzlist<uint8_t> qzrenderer_vulkan::LoadPipelineCacheFile(const qzstring& path)
{
    qzlist<uint8_t> bytes;
    // A missing or empty file skips the read, and a failed read drops whatever it had stored, so
    // the caller has to test only for an empty list.
    if (qzsysfile_GetFileSize(path) > 0 && qzsysfile_ReadFile(path, bytes) <= 0)
    {
        bytes.FreeAll();
    }
    return bytes;
}

void qzrenderer_vulkan::CreatePipelineCache()
{
    // With no path no cache object is made, and pipeline_cache keeps the value it had.
    if (pipeline_cache_path.IsEmpty())
    {
        return;
    }
    qzlist<uint8_t> bytes = LoadPipelineCacheFile(pipeline_cache_path);
    // Data of another driver or device, or a cut file, are left out: not every driver checks them itself.
    if (!bytes.IsEmpty() && !qzrenderer_vulkan_PipelineCacheFits(bytes, device_properties))
    {
        const qzstring_u8 shown = qzstring_u8::ConstructFromString(pipeline_cache_path);
        qzsysdebug::Debug(true, kPipelineCacheLogModule, "(pipeline cache file '%s' does not fit this device)\n",
                          shown);
        bytes.FreeAll();
    }
    VkPipelineCacheCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    // Size 0 with a null pointer makes the driver start an empty cache.
    info.initialDataSize = bytes.GetCount();
    info.pInitialData = bytes.IsEmpty() ? nullptr : bytes.data;
    // Without a cache pipelines are only slower to make.
    if (qzvk_Call<PFN_vkCreatePipelineCache_qz>(qzvk.vkCreatePipelineCache)(device, &info, nullptr, &pipeline_cache) !=
        VK_SUCCESS)
    {
        pipeline_cache = nullptr;
    }
}

bool qzrenderer_vulkan::SavePipelineCache(const qzstring& path)
{
    if (pipeline_cache == nullptr)
    {
        return false;
    }
    // The data is fetched in two calls: the first, without a buffer, gives the size, the second
    // fills the list.
    const auto getData = qzvk_Call<PFN_vkGetPipelineCacheData_qz>(qzvk.vkGetPipelineCacheData);
    size_t size = 0;
    if (getData(device, pipeline_cache, &size, nullptr) != VK_SUCCESS)
    {
        return false;
    }
    qzlist<uint8_t> bytes;
    bytes.Resize(size, 0);
    // If the cache has grown since the first call the driver answers VK_INCOMPLETE, which also
    // ends here, so partial data is not written.
    if (getData(device, pipeline_cache, &size, bytes.data) != VK_SUCCESS)
    {
        return false;
    }
    // The second call sets size to the bytes it wrote, which can be fewer than first announced.
    bytes.Resize(size);
    // Through a temporary file: a write cut short keeps the previous cache. No path, no file.
    return path.IsEmpty() || qzsysfile_WriteFile(path, bytes);
}

bool qzrenderer_vulkan::CreateDescriptorPool()
{
    using PFN_vkCreateDescriptorPool_qz =
        VkResult (*)(VkDevice, const VkDescriptorPoolCreateInfo*, const VkAllocationCallbacks*, VkDescriptorPool*);
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4096}, {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 4096},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 4096},         {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 4096},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 128},
    };
    VkDescriptorPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Without this flag sets could not be freed one by one, only by resetting the whole pool.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = 4096;
    info.poolSizeCount = uint32_t(sizeof(sizes) / sizeof(sizes[0]));
    info.pPoolSizes = sizes;
    return qzvk_Call<PFN_vkCreateDescriptorPool_qz>(qzvk.vkCreateDescriptorPool)(device, &info, nullptr,
                                                                                 &descriptor_pool) == VK_SUCCESS;
}

bool qzrenderer_vulkan::CreateQueryPool()
{
    using PFN_vkCreateQueryPool_qz =
        VkResult (*)(VkDevice, const VkQueryPoolCreateInfo*, const VkAllocationCallbacks*, VkQueryPool*);
    constexpr uint32_t kOcclusionQueryCount = 128;
    VkQueryPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_OCCLUSION;
    info.queryCount = kOcclusionQueryCount;
    if (qzvk_Call<PFN_vkCreateQueryPool_qz>(qzvk.vkCreateQueryPool)(device, &info, nullptr, &occlusion_query_pool) !=
        VK_SUCCESS)
    {
        occlusion_query_pool = nullptr;
        return false;
    }
    // Rebuilt from nothing, so that the indices 0 to 127 are each in the list once, even if the
    // pool is made again.
    free_queries.FreeAll();
    for (uint32_t i = 0; i < kOcclusionQueryCount; ++i)
    {
        free_queries.PushBack(i);
    }
    return true;
}
