#pragma once
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "renderer/qzrenderer_state.h"
#include "support/qztest_recordingrenderer.h"

#include <memory>
#include <string>
#include <vector>

// The recording renderer whose framebuffers and render passes succeed and whose command buffers have a context,
// so an off-screen pass runs through with its matrices recorded. Tests only.
class qztest_targetrenderer final : public qztest_recordingrenderer
{
public:
    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer*, bool) override { return &state; }

    bool gl_FramebufferCreate(void* handle, qzrenderer_framebuffer& framebuffer, int32_t attachment, bool depth,
                              bool stencil) override
    {
        qztest_recordingrenderer::gl_FramebufferCreate(handle, framebuffer, attachment, depth, stencil);
        framebuffer.fbo = std::make_unique<qzrenderer_fbo>();
        created.push_back(framebuffer.name.GetData());
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer, bool clearColor,
                            bool clearDepth, bool clearStencil, const float* clearColour,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_recordingrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColor, clearDepth, clearStencil,
                                                     clearColour, viewport, passName);
        return true;
    }

    // The draws of the latest calls through the named shader, in order.
    std::vector<draw_record> DrawsOf(const std::string& shaderName) const
    {
        std::vector<draw_record> found;
        for (const draw_record& draw : draws)
        {
            if (draw.shader_name == shaderName)
            {
                found.push_back(draw);
            }
        }
        return found;
    }

    qzrenderer_state state{qzstring_u8("target")};
    std::vector<std::string> created; // framebuffer names, in order
};
