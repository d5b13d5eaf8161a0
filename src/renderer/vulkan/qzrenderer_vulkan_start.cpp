#include "renderer/vulkan/qzrenderer_vulkan_start.h"

#include "platform/qzplatform_window.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"

qzrenderer* qzrenderer_vulkan_Start(bool vrSession, bool verticalSync, const qzstring& pipelineCachePath,
                                    qzstring& failure, const std::atomic<bool>* stop)
{
    auto* renderer = new qzrenderer_vulkan();
    const qzstring folder = qzstring::ConstructFromChars(32, "shader_vulkan/");
    if (renderer->Init(folder, pipelineCachePath, vrSession, verticalSync, stop))
    {
        failure.Clear();
        return renderer;
    }
    failure = renderer->GetInitFailure();
    delete renderer;
    qzplatform_window::SetVulkanKind(false);
    return nullptr;
}
