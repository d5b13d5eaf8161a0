/*
 * Starts and takes down the Vulkan back end and holds its statistics, memory-type search and log
 * functions. Init builds from the outside in: loader, window, instance, surface, physical and
 * logical device, swap chain, then the pools, contexts and shaders that need the device. A step
 * that reports failure leaves its message in m_InitFailure and ends the start at once. The
 * destructor therefore tests handles for null, waits for the GPU, and destroys the device's
 * objects before the device and the instance last.
 */
#include "renderer/vulkan/qzrenderer_vulkan.h"

#include "core/sys/qzsysdebug.h"
#include "platform/qzplatform_vulkan.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/vulkan/qzrenderer_vulkan_framecb.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_program.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_commonblock.h"
#include "xgl/shaders/qzxglshader_folder.h"

namespace
{
constexpr qzstring_view kVulkanLogModule = "qzrenderer_vulkan";
} // namespace

// Makes no Vulkan call: until Init runs, the handles are null and the destructor finds nothing to
// destroy.
qzrenderer_vulkan::qzrenderer_vulkan()
    : qzrenderer(kind::vulkan)
{
}

qzrenderer_vulkan::~qzrenderer_vulkan()
{
    if (device != nullptr)
    {
        // Null when the start stopped after the device was made but before GetQueues.
        if (graphics_queue != nullptr)
        {
            qzvk.vkQueueWaitIdle(graphics_queue);
        }
        qzvk.vkDeviceWaitIdle(device);
        // The preloaded shaders' programs hold modules of this device; so may records that others still hold.
        preloaded_shaders.FreeAll();
        qzrenderer_vulkan_program::ReleaseModulesOf(*this);
        // Has to come before the cache is destroyed below, since the data are read back from the
        // driver's cache object.
        SavePipelineCache(pipeline_cache_path);
        DestroyFrameResources();
        DestroySwapChain();
        {
            // Sets go back to the pool, and pipelines and layouts, before the pool goes; a context that outlives
            // this teardown then holds none.
            std::lock_guard lock(context_list_mutex);
            for (qzrenderer_vulkan_threadcontext* context : thread_contexts)
            {
                context->ReleaseDescriptorObjects();
            }
        }
        // Destroying the pool frees the sets still allocated from it, which is why the contexts
        // had to let go of theirs first.
        if (descriptor_pool != nullptr)
        {
            qzvk.vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
        }
        if (pipeline_cache != nullptr)
        {
            qzvk.vkDestroyPipelineCache(device, pipeline_cache, nullptr);
        }
        // Only what was made: a start that failed loading the device's entry points has some of them null.
        if (occlusion_query_pool != nullptr)
        {
            qzvk.vkDestroyQueryPool(device, occlusion_query_pool, nullptr);
        }
        if (image_available_semaphore != nullptr)
        {
            qzvk.vkDestroySemaphore(device, image_available_semaphore, nullptr);
        }
        if (render_finished_semaphore != nullptr)
        {
            qzvk.vkDestroySemaphore(device, render_finished_semaphore, nullptr);
        }
        attach_clear_buffers.FreeAll();
        // The main context's staging and ring buffers go here, while the allocator and the device
        // still exist.
        main_context_owner.reset();
        // The queue has drained: what waited for frames in flight can go now.
        for (qzrenderer_vulkan_bufferrelease& entry : buffer_releases)
        {
            // Released without looking at the frame stamp, which matters only while frames may
            // still be in flight.
            entry.buffer.Release();
        }
        buffer_releases.FreeAll();
        {
            std::lock_guard lock(texture_release_mutex);
            for (std::unique_ptr<qzrenderer_vulkan_texturerelease>& entry : texture_releases)
            {
                entry->Destroy();
            }
            texture_releases.FreeAll();
        }
        // After every buffer and texture release above and before vkDestroyDevice: device memory
        // has to be freed while its device exists.
        allocator.reset();
        if (surface != nullptr)
        {
            // The swap chain made on this surface is already gone, as Vulkan demands. Nulling the
            // handle keeps the block after this one from destroying it twice.
            qzvk.vkDestroySurfaceKHR(instance, surface, nullptr);
            surface = nullptr;
        }
        qzvk.vkDestroyDevice(device, nullptr);
        device = nullptr;
    }
    if (surface != nullptr && qzvk.vkDestroySurfaceKHR != nullptr)
    {
        // A start that failed between the surface and the device.
        qzvk.vkDestroySurfaceKHR(instance, surface, nullptr);
        surface = nullptr;
    }
    if (instance != nullptr)
    {
        // A start that stopped loading the instance's entry points may not have reached this one.
        PFN_vkDestroyInstance destroyInstance = qzvk.vkDestroyInstance;
        if (destroyInstance == nullptr && qzvk.vkGetInstanceProcAddr != nullptr)
        {
            destroyInstance =
                reinterpret_cast<PFN_vkDestroyInstance>(qzvk.vkGetInstanceProcAddr(instance, "vkDestroyInstance"));
        }
        if (destroyInstance != nullptr)
        {
            destroyInstance(instance, nullptr);
        }
        instance = nullptr;
    }
}

// Only stores the size; a swap chain that already exists keeps its own until it is made again.
void qzrenderer_vulkan::SetWindowSize(int32_t width, int32_t height)
{
    m_WindowWidth = width;
    m_WindowHeight = height;
}

float qzrenderer_vulkan_AnisotropyFor(const VkPhysicalDeviceProperties& properties)
{
    return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? 0.0f : properties.limits.maxSamplerAnisotropy;
}

void qzrenderer_vulkan::ReportInitFailure(const char* message)
{
    qzsysdebug::Debug(true, kVulkanLogModule, "(%s)\n", message);
    // The start hook hands the message back: only the start-up's final outcome reaches the window thread.
    m_InitFailure = qzstring::ConstructFromChars(4096, message);
}

bool qzrenderer_vulkan::Init(const qzstring& shaderFolder, const qzstring& pipelineCachePath, bool vr, bool vsyncFlag,
                             const std::atomic<bool>* stop)
{
    // Cleared first, so that a successful start leaves no message from an earlier attempt.
    m_InitFailure.Clear();
    pipeline_cache_path = pipelineCachePath;
    // Set before PreloadNamedShaders further down, which loads shader files.
    qzxglshader_folder::Set(qzstring_u8::ConstructFromString(shaderFolder));
    if (!qzrenderer_vulkan_LoadGlobalFunctions())
    {
        ReportInitFailure("unable to load vulkan library");
        return false;
    }
    if (!m_Surfaceless)
    {
        // SDL makes surfaces only on a window made for Vulkan, from the loader it loaded itself. A loader without a
        // driver offers no surface extension: no Vulkan window could be made, and asking for one would cost the
        // pilot's full-screen window before the OpenGL start that follows.
        if (!qzplatform_vulkan::LoadLibrary(qzrenderer_vulkan_GetLoaderPath()))
        {
            ReportInitFailure("vulkan library not loaded for windows");
            return false;
        }
        // The kind has to be set before the request, since a surface can be made only on a window
        // created for Vulkan.
        qzplatform_window::SetVulkanKind(true);
        if (!qzsyswin_handover::RequestNewWindow(stop))
        {
            ReportInitFailure("unable to create surface");
            return false;
        }
        int32_t width = 0;
        int32_t height = 0;
        // Read from the new window, not the old one; CreateSwapChain asks for this size later.
        qzplatform_vulkan::GetDrawableSize(width, height);
        SetWindowSize(width, height);
    }
    // Passed by reference: CreateInstance may change it, and the device choice works with the
    // result.
    uint32_t apiVersion = VK_API_VERSION_1_0;
    if (!CreateInstance(vr, apiVersion))
    {
        ReportInitFailure("unable to create vk instance with required extensions");
        return false;
    }
    // Surface creation and the device choice below call entry points loaded here, so nothing may
    // move above this line.
    if (!qzrenderer_vulkan_LoadInstanceFunctions(instance))
    {
        ReportInitFailure("loading instance level funcs failed");
        return false;
    }
    if (!m_Surfaceless && !CreateWindowSurface())
    {
        ReportInitFailure("unable to create surface");
        return false;
    }
    // An empty candidate, with a null handle, means that no device qualified. The extensions
    // enabled on the logical device are those collected for the chosen one.
    const qzrenderer_vulkan_devicecandidate chosen = PickPhysicalDevice(apiVersion);
    if (chosen.handle == nullptr)
    {
        ReportInitFailure("no suitable physical device");
        return false;
    }
    if (!CreateLogicalDevice(chosen.enabled_extensions))
    {
        ReportInitFailure("unable to create logical device");
        return false;
    }
    // A missing required entry point would be called as null later: the start fails here instead.
    if (!qzrenderer_vulkan_LoadDeviceFunctions(*this, device))
    {
        ReportInitFailure("loading device level funcs failed");
        return false;
    }
    LogMemoryTypes();
    // Shader blocks use std140 offsets in this back end; the table is ready before any shader is
    // preloaded.
    qzxglshader_InitCommonUniformTable(qzxglshader_description::Layout::Std140);
    GetQueues();
    vsync = vsyncFlag ? 1 : 0;
    if (!m_Surfaceless && !CreateSwapChain(vsync != 0))
    {
        ReportInitFailure("unable to create swap chain");
        return false;
    }
    if (!CreateSemaphores())
    {
        ReportInitFailure("unable to create semaphores");
        return false;
    }
    if (!CreateDescriptorPool())
    {
        ReportInitFailure("unable to create descriptor pools");
        return false;
    }
    // Makes the allocator and the main context, which the clear command buffers and the staging
    // buffers below are built on.
    CreateMainContext();
    // Not checked, because a start without a cache still works: pipeline_cache stays null and
    // pipelines are built without one.
    CreatePipelineCache();
    if (!CreateQueryPool())
    {
        ReportInitFailure("unable to create query pool");
        return false;
    }
    CreateAttachClearBuffers();
    // Asks whether vertex buffers may hold four signed components packed in 32 bits;
    // gl_HasPackedVertexFormat reports the answer.
    VkFormatProperties packed = {};
    qzvk.vkGetPhysicalDeviceFormatProperties(physical_device, VK_FORMAT_A2B10G10R10_SNORM_PACK32, &packed);
    packed_normal_support = (packed.bufferFeatures & VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT) != 0 ? 1 : 0;
    SetMaxTextureSize(int32_t(device_properties.limits.maxImageDimension2D));
    SetMaxAnisotropy(qzrenderer_vulkan_AnisotropyFor(device_properties));
    if (device_properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU)
    {
        qzsysdebug::Debug(false, kVulkanLogModule, "anisotropic filter off on the software rasterizer\n");
    }
    SetMipLevelDrop(0);
    SetDepthReversed(true);
    PreallocateMainStaging();
    SetDriverTexts(qzstring_u8("vulkan"), qzstring_u8::ConstructFromChars(256, device_properties.deviceName),
                   qzstring_u8("vulkan"));
    // Comes late because loading shaders relies on the renderer's limits, contexts and caches set
    // up above.
    PreloadNamedShaders();
    // These resources exist per swap-chain image, so there is nothing to make while swapchain is
    // null.
    if (!m_Surfaceless && swapchain != nullptr && !CreateFrameResources())
    {
        ReportInitFailure("unable to create swap chain");
        return false;
    }
    // Last, after every step that can fail, so that readiness is never announced for a start that
    // then returns false.
    qzsyswin_handover::SetReady();
    return true;
}

// Each figure is loaded on its own without a lock, so figures read while the allocator works may
// belong to slightly different moments.
qzrenderer_vulkan_memorystatistics qzrenderer_vulkan::GetMemoryStatistics() const
{
    qzrenderer_vulkan_memorystatistics figures;
    figures.blocks = memory_figures.blocks.load();
    figures.allocations = memory_figures.allocations.load();
    figures.bytes = memory_figures.bytes.load();
    figures.device_local_bytes = memory_figures.device_local_bytes.load();
    figures.device_local_used_bytes = memory_figures.device_local_used_bytes.load();
    figures.dedicated_allocations = memory_figures.dedicated_allocations.load();
    figures.dedicated_bytes = memory_figures.dedicated_bytes.load();
    return figures;
}

// Memory figures are current totals and stay; the recording counters are taken and zeroed, so they
// cover the time since the previous call. Two regular callers would split the counts between them.
qzrenderer_statistics& qzrenderer_vulkan::gl_GetStatistics(qzrenderer_statistics& statistics)
{
    statistics = qzrenderer_statistics();
    statistics.memory_blocks = int32_t(memory_figures.blocks.load());
    statistics.memory_allocations = int32_t(memory_figures.allocations.load());
    statistics.memory_bytes = memory_figures.bytes.load();
    // One exchange instead of a load and a store: a draw counted by another thread in between is
    // not lost.
    statistics.draw_calls = int32_t(stat_draw_calls.exchange(0));
    statistics.descriptor_binds = int32_t(stat_descriptor_binds.exchange(0));
    statistics.matrix_updates = int32_t(stat_matrix_updates.exchange(0));
    statistics.elements = stat_elements.exchange(0);
    statistics.primitives = stat_primitives.exchange(0);
    stat_texture_updates.store(0); // counted, not reported
    return statistics;
}

// Walks the types from index 0, shifting the mask along. With typeBits 10 (binary 1010) only types
// 1 and 3 are looked at; if propertyFlags is 6 and their flags are 1 and 6, the result is 3. A
// result of 0 may be a real match or a failure, which only found tells apart.
uint32_t qzrenderer_vulkan::FindMemoryType(const char* name, uint32_t typeBits, uint32_t propertyFlags,
                                           int32_t* found) const
{
    // A copy is shifted, so the error line below can still print the mask as it was asked for.
    uint32_t bits = typeBits;
    for (uint32_t i = 0; i < memory_properties.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i, bits >>= 1)
    {
        // A type with more properties than asked for also matches; the lowest index wins.
        if ((bits & 1) != 0 && (memory_properties.memoryTypes[i].propertyFlags & propertyFlags) == propertyFlags)
        {
            if (found != nullptr)
            {
                *found = 1;
            }
            return i;
        }
    }
    // A caller that passes found can try other flags after a miss, so no error is logged for it.
    if (found != nullptr)
    {
        *found = 0;
        return 0;
    }
    qzsysdebug::Debug(true, kVulkanLogModule, "(unable to find suitable memory type for '%s':  tbits=%u  prop=%u)\n",
                      name, typeBits, propertyFlags);
    return 0;
}

// Writes one line without arguments. The log functions below differ in the argument they pass on,
// and the format's placeholders have to match its type and number.
void qzrenderer_vulkan::Log(const char* format)
{
    qzsysdebug::Debug(false, kVulkanLogModule, qzstring_view::FromCString(format));
}

void qzrenderer_vulkan::LogText(const char* format, const qzstring_u8& text)
{
    qzsysdebug::Debug(false, kVulkanLogModule, qzstring_view::FromCString(format), text);
}

void qzrenderer_vulkan::LogWideText(const char* format, const qzstring& text)
{
    qzsysdebug::Debug(false, kVulkanLogModule, qzstring_view::FromCString(format), text);
}

// The placeholders are filled in the order first, second.
void qzrenderer_vulkan::LogTwoCounts(const char* format, uint32_t first, uint32_t second)
{
    qzsysdebug::Debug(false, kVulkanLogModule, qzstring_view::FromCString(format), first, second);
}

void qzrenderer_vulkan::LogFlag(const char* format, bool flag)
{
    qzsysdebug::Debug(false, kVulkanLogModule, qzstring_view::FromCString(format), flag);
}

// The first argument of Debug is the error flag: true here and in the Error functions below, false
// in the Log functions above.
void qzrenderer_vulkan::Error(const char* format)
{
    qzsysdebug::Debug(true, kVulkanLogModule, qzstring_view::FromCString(format));
}

void qzrenderer_vulkan::ErrorText(const char* format, const qzstring_u8& text)
{
    qzsysdebug::Debug(true, kVulkanLogModule, qzstring_view::FromCString(format), text);
}

void qzrenderer_vulkan::ErrorWideText(const char* format, const qzstring& text)
{
    qzsysdebug::Debug(true, kVulkanLogModule, qzstring_view::FromCString(format), text);
}

void qzrenderer_vulkan::ErrorCount(const char* format, int32_t count)
{
    qzsysdebug::Debug(true, kVulkanLogModule, qzstring_view::FromCString(format), count);
}
