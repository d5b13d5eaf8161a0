#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "platform/qzplatform_video.h"
#include "platform/qzplatform_window.h"
#include "platform/qzsyswin_handover.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_records.h"
#include "renderer/vulkan/qzrenderer_vulkan.h"
#include "renderer/vulkan/qzrenderer_vulkan_functions.h"
#include "renderer/vulkan/qzrenderer_vulkan_image.h"
#include "renderer/vulkan/qzrenderer_vulkan_texture.h"
#include "support/qztest_vulkanrenderpass.h"
#include "xgl/shaders/qzxglshader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// A lavapipe renderer on a 320 × 240 window with the built modules, and the frame of the end-to-end test and its
// benchmark: the presenting record clears the window, draws 64 streamed triangles, and a small texture object is
// made and let go of; then the swap. Null renderer without lavapipe, a display or a start. Render thread (the
// caller's) only.
class qztest_vulkanframe
{
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;
    static constexpr uint32_t kTriangles = 64;

    explicit qztest_vulkanframe(const std::string& modules)
    {
        if (access("/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", R_OK) != 0 || std::getenv("DISPLAY") == nullptr)
        {
            return;
        }
        setenv("RCSIM_HEADLESS", "1", 1);
        if (!qzplatform_video::Start() || !qzplatform_window::Create("rcsim vulkan frame", 0, 0, kWidth, kHeight, true))
        {
            return;
        }
        std::unique_ptr<qzrenderer_vulkan> made;
        qzsyswin_handover::RunAsRenderThread(
            [&made, &modules]
            {
                made = std::make_unique<qzrenderer_vulkan>();
                if (!made->Init(qzstring::ConstructFromChars(4096, modules.c_str()), qzstring(), false, true))
                {
                    made.reset();
                }
            },
            &RecreateWindow);
        if (made == nullptr)
        {
            return;
        }
        // The driver keeps a little of what drawing needs until the process ends; kept loaded, its name stays on
        // those allocations and the leak check's list of system libraries covers them.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD);
        dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NOLOAD);
        for (const auto& shader : made->preloaded_shaders)
        {
            if (shader->GetName() == qzstring_u8::ConstructFromCString("simple_vcolor"))
            {
                m_Shader = shader.get();
            }
        }
        if (m_Shader == nullptr)
        {
            return;
        }
        std::unique_ptr<qzrenderer_fbo> window;
        made->gl_FramebufferCreateForSwapChain(window);
        m_Screen.fbo = std::move(window);
        m_Vertices.Resize(kTriangles * 3);
        renderer = std::move(made);
    }

    ~qztest_vulkanframe()
    {
        if (renderer != nullptr)
        {
            renderer->gl_Finish();
            m_Record.state.reset();
            m_Screen.fbo.reset();
            renderer.reset();
        }
        qzplatform_window::SetVulkanKind(false);
        qzplatform_window::Destroy();
        qzplatform_video::Stop();
    }

    qztest_vulkanframe(const qztest_vulkanframe&) = delete;
    qztest_vulkanframe& operator=(const qztest_vulkanframe&) = delete;

    // One frame; false when the window's pass did not open.
    bool Frame(uint32_t number)
    {
        qzrenderer_state* state = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_Record, true);
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        const qzrenderer_rect viewport = {0, 0, kWidth, kHeight, 1.0f};
        const bool opened = state != nullptr && renderer->gl_RenderPassBegin(state, &m_Screen, 0, true, true, true,
                                                                             colour, viewport, "frame");
        if (opened)
        {
            renderer->gl_ViewportSet(state, viewport);
            qzrenderer_pipelinestate opaque;
            opaque.cull_mode = 0;
            opaque.depth_test_disabled = 1;
            opaque.depth_write_disabled = 1;
            renderer->gl_PipelineStateSet(state, opaque);
            // Small triangles across the window, moving with the frame number.
            for (uint32_t i = 0; i < m_Vertices.GetCount(); ++i)
            {
                qzrenderer_vertex1& v = m_Vertices[i];
                const float x = -0.9f + 0.028f * float(i / 3) + 0.001f * float(number % 10);
                v.position[0] = x + (i % 3 == 1 ? 0.02f : 0.0f);
                v.position[1] = i % 3 == 2 ? 0.1f : -0.1f;
                v.position[2] = 0.0f;
                v.position[3] = 1.0f;
                v.attribute2[0] = 1.0f;
                v.attribute2[1] = float(i % 7) / 7.0f;
                v.attribute2[2] = 0.5f;
                v.attribute2[3] = 1.0f;
            }
            renderer->gl_DrawStreamedLayout1(state, *m_Shader, 1, m_Vertices);
            renderer->gl_RenderPassEnd(state);
        }
        if (state != nullptr)
        {
            renderer->gl_CommandBufferEnd(state, 0);
        }
        ReleaseTexture();
        renderer->gl_SwapBuffer();
        return opened;
    }

    std::unique_ptr<qzrenderer_vulkan> renderer;

private:
    static void RecreateWindow()
    {
        qzplatform_window::Destroy();
        qzplatform_window::Create("rcsim vulkan frame", 0, 0, kWidth, kHeight, true);
    }

    // A 4 × 4 texture object made and deleted: its image goes to the release list.
    void ReleaseTexture()
    {
        auto texture = std::make_unique<qzrenderer_vulkan_texture>(renderer.get(), 4, 4, 1,
                                                                   qzstring_u8::ConstructFromCString("tex_frame"));
        VkImageCreateInfo info =
            qztest_Rgba8ImageInfo(4, 4, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
        renderer->CreateImage(texture->image, info, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, texture->name);
    }

    qzxglshader* m_Shader = nullptr;
    qzrenderer_framebuffer m_Screen;
    qzrenderer_commandbuffer m_Record{qzstring_u8::ConstructFromCString("present")};
    qzlist<qzrenderer_vertex1> m_Vertices;
};
