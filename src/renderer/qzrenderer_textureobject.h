#pragma once
#include "renderer/qzrenderer_resource.h"

// The back end's device object of one texture (an OpenGL name, a Vulkan image). The texture owns it and
// destroys it through this base; the back end that made it derives from it.
class qzrenderer_textureobject : public qzrenderer_resource
{
};
