/*
 * Turns Vulkan failures into log lines and, for fatal results, a quit request. Call sites hand
 * each VkResult to the check, which looks up the printable name in a fixed table, invokes the
 * installed callback and then logs. The callback pointer is the one piece of changing state held
 * here. The crash report works apart from that path: it collects figures from the current renderer
 * and prints them as a framed block.
 */
#include "renderer/vulkan/qzrenderer_vulkan_result.h"

#include "core/strings/qzstring_u8.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"

#include <atomic>

namespace
{
// Atomic because the check may run on one thread while another installs the callback.
std::atomic<qzrenderer_vulkan_quit_request> quitRequest = nullptr;

struct vk_result_name
{
    VkResult result;
    qzstring_view name;
};

// clang-format off
constexpr vk_result_name kResultNames[] = {
    {VK_NOT_READY, "NOT_READY"},
    {VK_TIMEOUT, "TIMEOUT"},
    {VK_EVENT_SET, "EVENT_SET"},
    {VK_EVENT_RESET, "EVENT_RESET"},
    {VK_INCOMPLETE, "INCOMPLETE"},
    {VK_SUBOPTIMAL_KHR, "SUBOPTIMAL_KHR"},
    {VK_ERROR_OUT_OF_HOST_MEMORY, "ERROR_OUT_OF_HOST_MEMORY"},
    {VK_ERROR_OUT_OF_DEVICE_MEMORY, "ERROR_OUT_OF_DEVICE_MEMORY"},
    {VK_ERROR_INITIALIZATION_FAILED, "ERROR_INITIALIZATION_FAILED"},
    {VK_ERROR_DEVICE_LOST, "ERROR_DEVICE_LOST"},
    {VK_ERROR_MEMORY_MAP_FAILED, "ERROR_MEMORY_MAP_FAILED"},
    {VK_ERROR_LAYER_NOT_PRESENT, "ERROR_LAYER_NOT_PRESENT"},
    {VK_ERROR_EXTENSION_NOT_PRESENT, "ERROR_EXTENSION_NOT_PRESENT"},
    {VK_ERROR_FEATURE_NOT_PRESENT, "ERROR_FEATURE_NOT_PRESENT"},
    {VK_ERROR_INCOMPATIBLE_DRIVER, "ERROR_INCOMPATIBLE_DRIVER"},
    {VK_ERROR_TOO_MANY_OBJECTS, "ERROR_TOO_MANY_OBJECTS"},
    {VK_ERROR_FORMAT_NOT_SUPPORTED, "ERROR_FORMAT_NOT_SUPPORTED"},
    {VK_ERROR_SURFACE_LOST_KHR, "ERROR_SURFACE_LOST_KHR"},
    {VK_ERROR_NATIVE_WINDOW_IN_USE_KHR, "ERROR_NATIVE_WINDOW_IN_USE_KHR"},
    {VK_ERROR_OUT_OF_DATE_KHR, "ERROR_OUT_OF_DATE_KHR"},
    {VK_ERROR_INCOMPATIBLE_DISPLAY_KHR, "ERROR_INCOMPATIBLE_DISPLAY_KHR"},
    {VK_ERROR_VALIDATION_FAILED_EXT, "ERROR_VALIDATION_FAILED_EXT"},
    {VK_ERROR_INVALID_SHADER_NV, "ERROR_INVALID_SHADER_NV"},
};

// clang-format on

constexpr uint32_t ToMiB(uint64_t bytes)
{
    // A shift by 20 divides by 1048576 and drops the rest: 1572864 bytes give 1. The cast loses
    // nothing below 2^52 bytes.
    return uint32_t(bytes >> 20);
}
} // namespace

qzstring_view qzrenderer_vulkan_ResultName(VkResult result)
{
    // VK_SUCCESS has no row in the table, so it falls through to the fallback like an unlisted
    // code. A new result needs only a new row.
    for (const vk_result_name& entry : kResultNames)
    {
        if (entry.result == result)
        {
            return entry.name;
        }
    }
    return "UNKNOWN_ERROR";
}

void qzrenderer_vulkan_SetQuitRequest(qzrenderer_vulkan_quit_request request)
{
    quitRequest.store(request);
}

void qzrenderer_vulkan_CheckResult(VkResult result, uint32_t line)
{
    if (result == VK_SUCCESS)
    {
        return;
    }
    // The pointer is loaded once, so the null test and the call use the same value even if another
    // thread replaces it in between.
    const qzrenderer_vulkan_quit_request request = quitRequest.load();
    if (request != nullptr)
    {
        request();
    }
    qzsysdebug::Debug(true, "qzrenderer_vulkan", "Fatal : VkResult is '%s' at line %u\n",
                      qzrenderer_vulkan_ResultName(result), line);
}

void qzrenderer_vulkan_CrashReport(const qzstring& message)
{
    // The report is written even without a current renderer; both structures then keep the values
    // they were constructed with.
    qzrenderer_statistics statistics;
    qzrenderer* current = qzrenderer::GetCurrent();
    qzrenderer_vulkan_memorystatistics memory;
    if (current != nullptr)
    {
        current->gl_GetStatistics(statistics);
        // The kind test is what makes the downcast valid; another back end supplies only the
        // general statistics.
        if (current->GetKind() == qzrenderer::kind::vulkan)
        {
            memory = static_cast<qzrenderer_vulkan*>(current)->GetMemoryStatistics();
        }
    }
    const qzstring_u8 text = qzstring_u8::ConstructFromString(message);
    constexpr qzstring_view kModule = "qzrenderer_vulkan";
    qzsysdebug::Debug(false, kModule,
                      "\n================================================================================\n");
    qzsysdebug::Debug(false, kModule, "FATAL ERROR: vulkan crash message '%s'\n", text);
    // No newline ends this text or the next one: the figures form one line, closed by the "\n"
    // after the descriptor set count.
    qzsysdebug::Debug(false, kModule, "memb=%u  mema=%u  memt=%uMB", memory.blocks, memory.allocations,
                      ToMiB(memory.bytes));
    qzsysdebug::Debug(false, kModule, "  memdl=%uMB  memdluse=%uMB  memdma=%u  memdmt=%uMB",
                      ToMiB(memory.device_local_bytes), ToMiB(memory.device_local_used_bytes),
                      memory.dedicated_allocations, ToMiB(memory.dedicated_bytes));
    qzsysdebug::Debug(false, kModule, "  pl=%u  pll=%u  ds=%u\n", uint32_t(statistics.pipelines),
                      uint32_t(statistics.pipeline_layouts), uint32_t(statistics.descriptor_sets));
    qzsysdebug::Debug(false, kModule,
                      "================================================================================\n\n");
}
