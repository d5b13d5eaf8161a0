#pragma once
#include "renderer/qzrenderer_resource.h"

// The back end's object of one texture buffer: float data that shaders read as a buffer texture. The holder
// owns it and destroys it through this base; the back end that made it derives from it and keeps its texture.
class qzrenderer_texturebuffer : public qzrenderer_resource
{
};
