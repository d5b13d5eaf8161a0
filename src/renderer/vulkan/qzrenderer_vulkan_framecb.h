#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzvk_api.h"

class qzrenderer_vulkan;
class qzrenderer_vulkan_threadcontext;

// One entry of a draw context's ring: a primary command buffer from the thread context's pool and its fence
// (made unsignalled). Idle → Begin → recording → End → idle with commands ready; the frame submission sets
// fence_pending, and WaitForFence makes it idle again. Failed creation steps leave null handles and an error line.
// Used by the thread of its draw context.
class qzrenderer_vulkan_framecb
{
public:
    qzrenderer_vulkan_framecb(qzrenderer_vulkan* owner, qzrenderer_vulkan_threadcontext* context,
                              const qzstring_u8& bufferName);
    ~qzrenderer_vulkan_framecb(); // waits for a pending fence first

    qzrenderer_vulkan_framecb(const qzrenderer_vulkan_framecb&) = delete;
    qzrenderer_vulkan_framecb& operator=(const qzrenderer_vulkan_framecb&) = delete;

    // The command buffer, begun for one submission; null (with an error line) when it is already recording, its
    // fence is still pending or the begin failed.
    VkCommandBuffer Begin();
    // False (with an error line) when not recording or when the end failed; recording stops either way.
    bool End();
    // True at once without a pending fence; else waits up to 100 s and resets the fence. A failed or timed-out
    // wait is logged and the buffer counts as idle.
    bool WaitForFence();

    qzrenderer_vulkan* renderer = nullptr;
    qzrenderer_vulkan_threadcontext* thread_context = nullptr;
    VkCommandBuffer command_buffer = nullptr;
    VkFence fence = nullptr;
    bool recording = false;
    bool fence_pending = false; // set by the submission that carried the fence
    qzstring_u8 name;
};
