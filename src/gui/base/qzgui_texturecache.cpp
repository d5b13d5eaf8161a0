#include "gui/base/qzgui_texturecache.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "gui/base/qzgui_log.h"
#include "gui/base/qzguitexturematrix.h"
#include "renderer/qzrenderer.h"
#include "xgl/textures/qztexture.h"
#include "xgl/textures/qztexturecache.h"

#include <mutex>

namespace
{
qzlist<qztexture_ref, 4>& Cache()
{
    static qzlist<qztexture_ref, 4> cache;
    return cache;
}
} // namespace

bool qzgui_NamesAgreeBeforeLast(const qzstring_path& candidate, const qzstring& name, uint64_t ignored)
{
    if (name.GetLength() < ignored)
    {
        return false;
    }
    const uint64_t compared = name.GetLength() - ignored;
    if (candidate.GetLength() < compared)
    {
        return false;
    }
    for (uint64_t i = 0; i < compared; ++i)
    {
        if (candidate[i] != name[i])
        {
            return false;
        }
    }
    return true;
}

const qzlist<qztexture_ref, 4>& qzgui_GetTextureCache()
{
    return Cache();
}

qztexture_ref qzgui_FindCachedTexture(const qzstring& name)
{
    for (const qztexture_ref& texture : Cache())
    {
        if (texture && qzgui_NamesAgreeBeforeLast(texture->name, name, 3))
        {
            return texture;
        }
    }
    return {};
}

qztexture_ref qzgui_LoadMenuTexture(const qzstring& name, int32_t /*loaderFlag*/)
{
    if (qztexture_ref cached = qzgui_FindCachedTexture(name))
    {
        return cached;
    }
    // Skins test their alpha in the pixels, with y and v counted from the top row as the region table does;
    // sprites are drawn 1:1 and need no mip chain.
    qztexture_loadoptions options;
    options.free_pixels = false;
    options.bottom_row_first = false;
    options.mipmapped = false;
    options.clamp_s = 1;
    options.clamp_t = 1;
    qztexture_ref texture = qztexturecache::LoadTexture(qzstring_path::ConstructFromString(name), options);
    if (!texture)
    {
        qzsysdebug::Debug(true, "qzguibase", "loading menu texture '%s'\n", name);
        return {};
    }
    if (qzrenderer* renderer = qzrenderer::GetCurrent())
    {
        renderer->ProcessPendingTextures(renderer->GetSharedObject(), nullptr);
    }
    // The hit tests read the alpha alone: kept apart, it lets the pixels go once the renderer holds the texture
    // (without a renderer they stay, for its creation).
    qzguitexturematrix_KeepAlphaPlane(texture);
    {
        std::lock_guard<std::mutex> lock(texture->lock);
        if (texture->renderer_object)
        {
            texture->pixel_data.FreeAll();
        }
    }
    Cache().PushBack(texture);
    return texture;
}

void qzgui_LoadComplexTexture(const qzstring& name, int32_t loaderFlag)
{
    if (qzgui_FindCachedTexture(name))
    {
        return;
    }
    if (!qzgui_LoadMenuTexture(name, loaderFlag))
    {
        qzgui_Log("Complex Texture file '%s' not found!\n", name);
        return;
    }
    const qzlist<qzguitexturematrix*>& registry = qzguitexturematrix_Registry();
    for (uint64_t i = 0; i < registry.count; ++i)
    {
        registry[i]->ResolveRegions(name);
    }
}

void qzgui_ReleaseTextureCache()
{
    qzguitexturematrix_ForgetAlphaPlanes();
    Cache().FreeAll();
}
