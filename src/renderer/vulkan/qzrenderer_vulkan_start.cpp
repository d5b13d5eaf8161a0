/*
 * Remembers the shader folder in a function-local static and starts a Vulkan renderer with it,
 * turning a failed Init into null plus a message.
 */
#include "renderer/vulkan/qzrenderer_vulkan_start.h"

#include "platform/qzplatform_window.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"

namespace
{
qzstring& StartShaderFolder()
{
    static qzstring folder = qzstring::ConstructFromChars(32, "shader_vulkan/");
    return folder;
}
} // namespace

void qzrenderer_vulkan_SetShaderFolder(const qzstring& folder)
{
    StartShaderFolder() = folder;
}

qzrenderer* qzrenderer_vulkan_Start(bool vrSession, bool verticalSync, const qzstring& pipelineCachePath,
                                    qzstring& failure, const std::atomic<bool>* stop)
{
    auto* renderer = new qzrenderer_vulkan();
    if (renderer->Init(StartShaderFolder(), pipelineCachePath, vrSession, verticalSync, stop))
    {
        failure.Clear();
        return renderer;
    }
    // Must come before the delete, because the message is obtained from the renderer itself.
    failure = renderer->GetInitFailure();
    delete renderer;
    qzplatform_window::SetVulkanKind(false);
    return nullptr;
}
