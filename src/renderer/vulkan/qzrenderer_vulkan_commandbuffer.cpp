/*
 * Binds a Vulkan command buffer's lifetime to its wrapper: destruction reports a wrapper still
 * marked active, then returns the buffer to its pool.
 */
#include "renderer/vulkan/qzrenderer_vulkan_commandbuffer.h"

#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"

qzrenderer_vulkan_commandbuffer::qzrenderer_vulkan_commandbuffer(qzrenderer_vulkan* owner, VkCommandPool pool,
                                                                 const qzstring_u8& bufferName)
    : renderer(owner)
    , command_pool(pool)
    , name(bufferName)
{
}

qzrenderer_vulkan_commandbuffer::~qzrenderer_vulkan_commandbuffer()
{
    if (active.load())
    {
        qzrenderer_vulkan::Error("WaitForCompletion issue\n");
        qzrenderer_vulkan::Error("WaitForCompletion issue -> should not be active\n");
    }
    // The constructor leaves command_buffer null, so a wrapper that never got a buffer frees
    // nothing.
    if (command_buffer != nullptr && renderer != nullptr)
    {
        qzvk.vkFreeCommandBuffers(renderer->device, command_pool, 1, &command_buffer);
    }
}
