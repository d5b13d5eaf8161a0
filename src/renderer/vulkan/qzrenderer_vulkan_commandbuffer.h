#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/vulkan/qzvk_api.h"

#include <atomic>

class qzrenderer_vulkan;

// The thin wrapper of the Vulkan command buffer inside a staging command holder. Active from a successful end of
// recording until the holder sees its fence signalled; the submitting and the recording threads both touch that
// flag, hence atomic. Destroying an active wrapper is a fault of the caller, reported and then freed anyway.
class qzrenderer_vulkan_commandbuffer
{
public:
    qzrenderer_vulkan_commandbuffer(qzrenderer_vulkan* owner, VkCommandPool pool, const qzstring_u8& bufferName);
    ~qzrenderer_vulkan_commandbuffer(); // the WaitForCompletion check, then the buffer goes back to its pool

    qzrenderer_vulkan_commandbuffer(const qzrenderer_vulkan_commandbuffer&) = delete;
    qzrenderer_vulkan_commandbuffer& operator=(const qzrenderer_vulkan_commandbuffer&) = delete;

    bool GetIsActiveFlag() const { return active.load(); }

    qzrenderer_vulkan* renderer = nullptr;
    VkCommandBuffer command_buffer = nullptr;
    VkCommandPool command_pool = nullptr;
    // Written by the recording thread; read by the present's poll of every context too.
    std::atomic<bool> recording{false};
    std::atomic<bool> active{false};
    qzstring_u8 name;
};
