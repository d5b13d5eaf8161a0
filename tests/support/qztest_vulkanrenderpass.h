#pragma once

#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzvk_api.h"

// A colour-only render pass of one sample into R8G8B8A8_UNORM, cleared on load, as a framebuffer of the scene would
// have; null when the device refuses it.
inline VkRenderPass qztest_ColourRenderPass(VkDevice device)
{
    VkAttachmentDescription attachment = {};
    attachment.format = VkFormat(37); // R8G8B8A8_UNORM
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAttachmentReference reference = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    VkRenderPassCreateInfo create = {};
    create.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    create.attachmentCount = 1;
    create.pAttachments = &attachment;
    create.subpassCount = 1;
    create.pSubpasses = &subpass;
    VkRenderPass pass = nullptr;
    if (qzvk.vkCreateRenderPass(device, &create, nullptr, &pass) != VK_SUCCESS)
    {
        return nullptr;
    }
    return pass;
}

// A 2D R8G8B8A8_UNORM image of one level, one layer and one sample, for the usage, its layout undefined.
inline VkImageCreateInfo qztest_Rgba8ImageInfo(uint32_t width, uint32_t height, VkFlags usage)
{
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = 1;
    info.format = VK_FORMAT_R8G8B8A8_UNORM;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.usage = usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}
