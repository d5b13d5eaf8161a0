#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzrenderer_vulkan_commandbuffer.h"
#include "renderer/vulkan/qzvk_api.h"

#include <atomic>

class qzrenderer_vulkan;
class qzrenderer_vulkan_stagingbuffer;
class qzrenderer_vulkan_threadcontext;

// A staging command holder: the command buffer of a thread context that carries uploads made outside any draw
// context, with its fence, the semaphore its submission signals and the staging buffers its commands read, kept in
// use until the fence has signalled. Free → recording → queued → in flight → free again (Poll or Wait). Poll and
// Wait run under the thread context's holder mutex; the submitting thread sets in_flight.
class qzrenderer_vulkan_sbch
{
public:
    qzrenderer_vulkan_sbch(qzrenderer_vulkan* owner, qzrenderer_vulkan_threadcontext* context,
                           const qzstring_u8& holderName);
    ~qzrenderer_vulkan_sbch(); // waits for an in-flight fence first

    qzrenderer_vulkan_sbch(const qzrenderer_vulkan_sbch&) = delete;
    qzrenderer_vulkan_sbch& operator=(const qzrenderer_vulkan_sbch&) = delete;

    // True exactly when the holder was in flight and its fence has signalled; its staging buffers are then
    // released and the holder is free again.
    bool Poll();
    // Waits (up to 100 s) for an in-flight holder and frees it. A failed wait keeps the staging buffers in use.
    void Wait();

    qzrenderer_vulkan* renderer = nullptr;
    qzstring_u8 name; // the thread context's name followed by "_sbch"
    std::atomic<bool> in_flight{false};
    VkFence fence = nullptr;
    VkSemaphore semaphore = nullptr;
    qzrenderer_vulkan_commandbuffer commands; // named after the holder plus "cb"
    qzlist<qzrenderer_vulkan_stagingbuffer*> staging;

private:
    void ReleaseStaging();
};
