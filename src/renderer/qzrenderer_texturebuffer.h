#pragma once
#include "renderer/qzrenderer_resource.h"

class qztexture;

// The back end's object of one texture buffer: float data that shaders read as a buffer texture. The holder
// owns it and destroys it through this base; the back end that made it derives from it and keeps its texture.
class qzrenderer_texturebuffer : public qzrenderer_resource
{
public:
    // The texture through which a shader's texture set reads the buffer; none where the back end has no such
    // texture, and callers then go without the buffer.
    virtual qztexture* GetSamplerTexture() const { return nullptr; }
};
