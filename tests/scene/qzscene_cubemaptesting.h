#pragma once
#include "renderer/qzrenderer_fbo.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "support/qztest_nullrenderer.h"
#include "xgl/textures/qztexture.h"

#include <memory>
#include <string>
#include <vector>

// The null renderer with working cube-map targets, for the cube-map tests. Tests only.
namespace qzscene_cubemaptesting
{
// A cube-map target with a colour texture for the null renderer.
class cubefbo : public qzrenderer_fbo
{
public:
    qztexture* GetColorTexture() override { return &texture; }

    qzlist<uint8_t> pixels;
    qztexture texture{qztexture::kTypeRgba, 2, 256, 256, 1, 0, 1, 1, true, 9, 0.0f, qzstring_path("cube"), pixels};
};

// The null renderer that makes cube maps and opens every render pass, noting each pass's layer, name and clears.
class cuberenderer : public qztest_nullrenderer
{
public:
    struct pass
    {
        int32_t layer = -1;
        std::string name;
        bool clears = false;
        qzrenderer_rect viewport;
        const qzrenderer_framebuffer* target = nullptr;
    };

    bool gl_FramebufferCreateCubemap(void* handle, qzrenderer_framebuffer& framebuffer, int32_t type, bool first,
                                     bool second) override
    {
        qztest_nullrenderer::gl_FramebufferCreateCubemap(handle, framebuffer, type, first, second);
        framebuffer.fbo = std::make_unique<cubefbo>();
        return true;
    }

    bool gl_RenderPassBegin(qzrenderer_state* ctx, qzrenderer_framebuffer* framebuffer, int32_t layer,
                            bool clearColorFlag, bool clearDepth, bool clearStencil, const float* clearColor,
                            const qzrenderer_rect& viewport, const char* passName) override
    {
        qztest_nullrenderer::gl_RenderPassBegin(ctx, framebuffer, layer, clearColorFlag, clearDepth, clearStencil,
                                                clearColor, viewport, passName);
        passes.push_back(pass{layer, passName, clearColorFlag && clearDepth && clearStencil, viewport, framebuffer});
        return true;
    }

    void gl_TextureGenerateMipmaps(qzrenderer_state* ctx, qztexture& texture) override
    {
        qztest_nullrenderer::gl_TextureGenerateMipmaps(ctx, texture);
        mipmapped.push_back(&texture);
    }

    std::vector<pass> passes;
    std::vector<const qztexture*> mipmapped;
};
} // namespace qzscene_cubemaptesting
