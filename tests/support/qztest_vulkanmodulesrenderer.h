#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzxglvertexformat.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "support/qztest_vulkanrenderpass.h"
#include "xgl/shaders/qzxglshader.h"
#include "xgl/shaders/qzxglshader_description.h"
#include "xgl/shaders/qzxglshader_programref.h"

#include <string>

// A surfaceless renderer on the system's Vulkan device that preloaded the built modules (QZ_SHADER_VULKAN_DIR),
// with a colour-only render pass of one sample for the draws' pipelines; started is false when either failed.
// Tests and benchmarks; one thread.
struct qztest_vulkanmodulesrenderer
{
    qztest_vulkanmodulesrenderer()
    {
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
        renderer.SetSurfaceless(true);
        const std::string modules = std::string(QZ_SHADER_VULKAN_DIR) + "/";
        if (!renderer.Init(qzstring::ConstructFromChars(4096, modules.c_str()), qzstring(), false, true))
        {
            return;
        }
        pass = qztest_ColourRenderPass(renderer.device);
        started = pass != nullptr;
    }

    ~qztest_vulkanmodulesrenderer()
    {
        if (pass != nullptr)
        {
            renderer.PurgePipelinesForRenderPass(pass);
            qzvk.vkDestroyRenderPass(renderer.device, pass, nullptr);
        }
        qzsyswin_handover::SetState(qzsyswin_handover::kNothing);
    }

    qztest_vulkanmodulesrenderer(const qztest_vulkanmodulesrenderer&) = delete;
    qztest_vulkanmodulesrenderer& operator=(const qztest_vulkanmodulesrenderer&) = delete;

    // The vertex format that feeds every input of the shader's program as floats.
    static qzxglvertexformat FloatFormat(const qzxglshader& shader)
    {
        qzxglvertexformat format;
        format.Clear();
        for (const qzxglshader_vertexinput& input : shader.GetProgram().GetRecord()->description.vertex_inputs)
        {
            format.AddAttribute(input.location, qzxglvertexformat::kTypeFloat, input.components);
        }
        format.Finish();
        return format;
    }

    qzrenderer_vulkan renderer;
    VkRenderPass pass = nullptr;
    bool started = false;
};
