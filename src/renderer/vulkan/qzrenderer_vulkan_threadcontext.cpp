#include "renderer/vulkan/qzrenderer_vulkan_threadcontext.h"

#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_sbch.h"

qzrenderer_vulkan_threadcontext::qzrenderer_vulkan_threadcontext(qzrenderer_vulkan& owner,
                                                                 const qzstring_u8& contextName)
    : renderer(&owner)
    , name(contextName)
{
    VkCommandPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    info.queueFamilyIndex = uint32_t(owner.graphics_family);
    if (owner.device == nullptr || qzvk.vkCreateCommandPool == nullptr ||
        qzvk.vkCreateCommandPool(owner.device, &info, nullptr, &command_pool) != VK_SUCCESS)
    {
        command_pool = nullptr;
        qzrenderer_vulkan::ErrorText("(unable to create command pool for '%s')\n", name);
    }
}

qzrenderer_vulkan_threadcontext::~qzrenderer_vulkan_threadcontext()
{
    // The holders free their command buffers back into the pool first.
    holders.Clear();
    if (command_pool != nullptr)
    {
        qzvk.vkDestroyCommandPool(renderer->device, command_pool, nullptr);
    }
}
