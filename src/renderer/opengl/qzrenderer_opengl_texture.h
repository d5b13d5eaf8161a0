#pragma once
#include "renderer/qzrenderer_textureobject.h"

#include <cstdint>

// The GL texture object of one texture: its name and target. The texture owns it.
// TODO: creation, uploads and level selection arrive with the OpenGL texture code; until then only a binder's needs
// are here, and no texture gets one, so shader texture binding skips every texture.
class qzrenderer_opengl_texture : public qzrenderer_textureobject
{
public:
    qzrenderer_opengl_texture(uint32_t target, uint32_t name)
        : m_Target(target)
        , m_Name(name)
    {
    }

    uint32_t GetTarget() const { return m_Target; }

    uint32_t GetTextureName() const { return m_Name; }

private:
    uint32_t m_Target = 0; // GL_TEXTURE_2D, ...
    uint32_t m_Name = 0;
};
