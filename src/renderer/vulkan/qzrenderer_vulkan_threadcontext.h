#pragma once
#include "core/qzlist.h"
#include "core/qzstring_u8.h"
#include "renderer/vulkan/qzvk_api.h"

#include <cstdint>
#include <memory>
#include <mutex>

class qzrenderer_vulkan;
class qzrenderer_vulkan_sbch;
class qzrenderer_vulkan_stagingbuffer;

// The recording state of one thread: its command pool (which allocates the rings of the draw contexts made on the
// thread and the buffers of its staging command holders), its staging buffers and staging command holders. Only the
// command pool is made so far; the caches, uniform rings and staging pools come with the thread contexts' own
// construction. Made and destroyed on its thread; the holder list is shared with the submitting thread under
// holder_mutex.
class qzrenderer_vulkan_threadcontext
{
public:
    // Creates the command pool (resettable buffers, the renderer's graphics family); on failure an error line and a
    // null pool.
    qzrenderer_vulkan_threadcontext(qzrenderer_vulkan& owner, const qzstring_u8& contextName);
    ~qzrenderer_vulkan_threadcontext();

    qzrenderer_vulkan_threadcontext(const qzrenderer_vulkan_threadcontext&) = delete;
    qzrenderer_vulkan_threadcontext& operator=(const qzrenderer_vulkan_threadcontext&) = delete;

    qzrenderer_vulkan* renderer = nullptr;
    qzstring_u8 name; // "main" for the renderer's own context, else the thread's name
    VkCommandPool command_pool = nullptr;
    std::mutex fixed_staging_mutex;
    qzlist<qzrenderer_vulkan_stagingbuffer*> fixed_staging;
    std::mutex transient_staging_mutex;
    qzlist<qzrenderer_vulkan_stagingbuffer*> transient_staging;
    std::mutex holder_mutex;
    qzlist<std::unique_ptr<qzrenderer_vulkan_sbch>> holders;
    qzrenderer_vulkan_sbch* current_holder = nullptr; // null when none is open
    int32_t staging_nesting = 0;                      // raised by gl_StagingBuffersBegin, lowered by its end
    uint64_t pipeline_layout_count = 0;
};
