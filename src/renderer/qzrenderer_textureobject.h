#pragma once

// The back end's device object of one texture (an OpenGL name, a Vulkan image). The texture owns it and
// destroys it through this base; the back end that made it derives from it.
class qzrenderer_textureobject
{
public:
    qzrenderer_textureobject() = default;
    qzrenderer_textureobject(const qzrenderer_textureobject&) = delete;
    qzrenderer_textureobject& operator=(const qzrenderer_textureobject&) = delete;
    virtual ~qzrenderer_textureobject() = default;
};
