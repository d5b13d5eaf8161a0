#pragma once
#include "renderer/opengl/qzrenderer_opengl_texture.h"

#include <cstdint>

class qzrenderer_opengl;
class qztexture;

// Makes and fills the GL textures of the OpenGL back end: format table, sampling, storage, the choice of the
// first uploaded level by texture quality, and the later sub-image updates and mip-map generation. Render
// thread, with the renderer's context current.
class qzrenderer_opengl_texturebuilder
{
public:
    // The GL formats of a texture type and its bytes per pixel times two (compressed types use half bytes);
    // false for a type the back end cannot make (PVRTC, Basis, anything outside the table).
    static bool GetFormats(int32_t type, int32_t version, qzrenderer_opengl_texture::formats& glFormats,
                           uint32_t& bytesTimesTwo);
    static bool IsCompressed(int32_t type); // block-compressed types 10 to 22
    // The GL target of a texture target code (2D for an unknown code).
    static uint32_t GetTarget(int32_t target);

    // Replaces the texture's GL object by a new one made from its description and pixel data. quality < 0:
    // the renderer's mip-level drop; sizeLimit 0: none. False, with the error line, when nothing could be made.
    static bool Create(const qzrenderer_opengl& renderer, qztexture& texture, int32_t quality, uint32_t sizeLimit);

    // Writes width × height texels at x, y (clipped to the texture) of level 0 and, with allLevels, the levels
    // below, each level's bytes following the previous level's in data.
    static void Update(const qzrenderer_opengl& renderer, qztexture& texture, const void* data, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t layer, bool allLevels);
    static void GenerateMipmaps(const qzrenderer_opengl& renderer, qztexture& texture);
};
