#include "xgl/textures/qztexture_groundimage.h"

#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "physics/collision/qzground.h"
#include "renderer/qzrenderer.h"
#include "xgl/textures/qztexturecache.h"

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
    // Type and sizes are fixed once the load is done; only the pixels can change under a shared texture.
    const bool byteTexels = HasByteTexels(texture->type) && texture->width > 0;
    const int32_t components = qztexture_GetComponentCount(texture->type);
    const uint64_t bytes = byteTexels ? uint64_t(texture->width) * uint64_t(texture->height) * uint64_t(components) : 0;
    // A texture shared with the renderer may be giving its pixels away on the rendering thread right now: they
    // are copied under the lock that the freeing takes.
    qzlist<uint8_t> pixels;
    const uint64_t held = qzrenderer::CopyPixels(texture->pixel_data, bytes, pixels);
    if (!byteTexels || held < bytes)
    {
        qzsysdebug::Debug(true, "qzxgl", "(texture '%s' has no 8-bit pixels in memory (type %d, %u bytes))\n", path,
                          texture->type, held);
        if (!HasByteTexels(texture->type) && texture->width > 0)
        {
            // No pixels, but the real sizes, so that the ground map's error line names the image it refused.
            image.width = uint32_t(texture->width);
            image.height = uint32_t(texture->height);
            image.components = uint32_t(components);
        }
        texture.Release();
        return false;
    }
    image.width = uint32_t(texture->width);
    image.height = uint32_t(texture->height);
    image.components = uint32_t(components);
    image.pixels.Swap(pixels);
    texture.Release();
    return true;
}
