/*
 * Copies a texture's pixels into a ground image in main memory. The texture is loaded through the
 * cache with its pixels kept, checked, copied and released, so the image does not depend on it
 * afterwards.
 */
#include "xgl/qztexture_groundimage.h"

#include "core/qzstring_path.h"
#include "core/qzsysdebug.h"
#include "physics/qzground.h"
#include "xgl/qztexturecache.h"

#include <cstring>

namespace
{
// Types whose pixels are one byte per component, which is how the ground map reads them.
bool HasByteTexels(int32_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 23 || type == 24 || type == 25 || type == 26;
}
} // namespace

bool qztexture_LoadGroundImage(const char* name, qzground_image& image)
{
    // Cleared before the first check, so a failed load leaves an empty image and not the previous
    // pixels.
    image.width = 0;
    image.height = 0;
    image.components = 0;
    image.pixels.Clear();
    if (name == nullptr)
    {
        return false;
    }
    const qzstring_path path = qzstring_path::ConstructFromChars(std::strlen(name), name);
    qztexture_ref texture = qztexturecache::LoadTexture(path, qztexture_loadoptions::KeepPixels());
    if (!texture)
    {
        return false;
    }
    const int32_t components = qztexture_GetComponentCount(texture->type);
    // Widened before multiplying, so that large sizes do not overflow 32 bits; 512 x 512 with 3
    // components needs 786432 bytes. Surplus bytes are accepted but not copied.
    const uint64_t bytes = uint64_t(texture->width) * uint64_t(texture->height) * uint64_t(components);
    // A texture shared with the renderer may have given its pixels away already.
    if (!HasByteTexels(texture->type) || texture->width <= 0 || texture->pixel_data.count < bytes)
    {
        qzsysdebug::Debug(true, "qzxgl", "(texture '%s' has no 8-bit pixels in memory (type %d, %u bytes))\n", path,
                          texture->type, texture->pixel_data.count);
        texture.Release();
        return false;
    }
    image.width = uint32_t(texture->width);
    image.height = uint32_t(texture->height);
    image.components = uint32_t(components);
    image.pixels.Resize(bytes);
    std::memcpy(image.pixels.data, texture->pixel_data.data, bytes);
    texture.Release();
    return true;
}
