/*
 * Makes small single-colour textures on demand and shares them by name through the texture cache.
 * Each public getter only supplies a name and a colour; one helper looks the name up and builds
 * the texel data when the cache has none. The last function is separate: it hands out the colour
 * texture of the scene's global cube map.
 */
#include "scene/materials/qzscene_defaulttextures.h"

#include "core/memory/qzlist.h"
#include "core/strings/qzstring_path.h"
#include "renderer/qzrenderer_fbo.h"
#include "scene/qzscene.h"
#include "xgl/textures/qztexturecache.h"

#include <cstdint>

namespace
{
constexpr int32_t kSize = 8;        // texels a side
constexpr uint32_t kTexels = 85;    // 8 × 8 + 4 × 4 + 2 × 2 + 1 × 1
constexpr float kAnisotropy = 1.0f; // constant texels gain nothing from anisotropic filtering

// The name alone decides a hit: the colour is used only when the texture has to be made, so two
// defaults with different colours need different names.
qztexture_ref GetDefaultTexture(const qzstring_path& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    qztexture_ref found = qztexturecache::Find(name);
    if (found)
    {
        return found;
    }
    qzlist<uint8_t> pixels;
    pixels.Reserve(kTexels * 4);
    // One flat run fills all four mip levels, 85 × 4 = 340 bytes. Since the texels are all alike,
    // the order of levels and rows does not matter.
    for (uint32_t i = 0; i < kTexels; ++i)
    {
        pixels.PushBack(r);
        pixels.PushBack(g);
        pixels.PushBack(b);
        pixels.PushBack(a);
    }
    // Not unique: two threads racing past Find still end up sharing the first one made.
    return qztexturecache::CreateTexture(name, qztexture::kTypeRgba, qztexture::kTarget2d, kSize, kSize, 1, &pixels,
                                         false, 0, 0, 0, kAnisotropy, false, false);
}
} // namespace

qztexture_ref qzscene_GetDefaultReflectionTexture()
{
    return GetDefaultTexture("texture-reflection", 0, 0, 0, 255);
}

qztexture_ref qzscene_GetDefaultSpecularTexture()
{
    return GetDefaultTexture("texture-specular", 0, 0, 0, 0);
}

qztexture_ref qzscene_GetDefaultAmbientTexture()
{
    return GetDefaultTexture("texture-ambient", 255, 255, 255, 255);
}

qztexture_ref qzscene_GetDefaultIlluminationTexture()
{
    return GetDefaultTexture("texture-illumination", 0, 0, 0, 255);
}

qztexture_ref qzscene_GetDefaultLuminanceTexture()
{
    return GetDefaultTexture("texture-luminance", 0, 0, 0, 255);
}

qztexture_ref qzscene_GetDefaultDetailDiffuseTexture()
{
    return GetDefaultTexture("texture-detail-diffuse", 128, 128, 128, 255);
}

qztexture_ref qzscene_GetDefaultDetailSpecularTexture()
{
    return GetDefaultTexture("texture-detail-specular", 128, 128, 128, 255);
}

qztexture_ref qzscene_GetDefaultNormalTexture()
{
    return GetDefaultTexture("texture-normal", 128, 128, 0, 255);
}

const qztexture_ref& qzscene::GetDefaultTextureReference() const
{
    // Either step can come up empty, the cube map without an object or the object without a colour
    // texture. Both end in the shared empty reference, so callers test the reference and never
    // handle a null pointer.
    const qzrenderer_fbo* cube = global_cube_map.GetObject();
    const qztexture_ref* colour = cube != nullptr ? cube->GetColorTextureReference() : nullptr;
    return colour != nullptr ? *colour : qztexture_ref::GetEmpty();
}
