#pragma once
#include "renderer/qzrenderer_resource.h"

class qztexture;

// The back end's object behind a framebuffer record (an OpenGL framebuffer with its attachments, a Vulkan
// render target). The record owns it and destroys it through this base; the back end that made it derives from
// it. Render thread only.
class qzrenderer_fbo : public qzrenderer_resource
{
public:
    // The colour attachment as a texture shaders can sample; null for targets without one (the window's back
    // buffer, depth-only targets).
    virtual qztexture* GetColorTexture() { return nullptr; }
};
