#include "xgl/textures/qztexturecache.h"

#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "renderer/qzrenderer.h"
#include "xgl/textures/qztexture_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{
constexpr int32_t kDepthMapType = 23;
constexpr int32_t kDepthStencilType = 24;
constexpr uint64_t kDepthMapTexelBytes = 4;
constexpr uint64_t kDepthStencilTexelBytes = 8;

struct cache_entry
{
    qztexture* texture = nullptr;
    qztexture_block* weak = nullptr; // holds one weak count
};

struct cache_state
{
    std::mutex lock;
    qzlist<cache_entry, 4> entries; // insertion order
};

// Never destroyed: references held by other statics may be released while the program exits.
cache_state& GetState()
{
    static cache_state* state = new cache_state;
    return *state;
}

bool SameName(const qzstring_path& a, const qzstring_path& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetData(), b.GetData(), a.GetLength() * 2) == 0;
}

// The caller holds the cache lock.
void AddEntry(cache_state& state, qztexture_block* block)
{
    block->weak.fetch_add(1, std::memory_order_relaxed);
    state.entries.PushBack(cache_entry{&block->texture, block});
}

// Takes a strong reference to a cached texture once its loader, if any, is done. The caller holds the cache
// lock (so nobody can drop the last reference meanwhile). Empty when the texture is dying or its load failed.
qztexture_ref TakeStrong(cache_entry& entry, qztexture_ref (*adopt)(qztexture_block*))
{
    std::lock_guard<std::mutex> textureLock(entry.texture->lock);
    if (entry.texture->load_failed || !entry.weak->TryAddStrong())
    {
        return qztexture_ref();
    }
    return adopt(entry.weak);
}

// Hands a finished texture to the renderer: created at once where the OpenGL back end allows it, otherwise
// queued for the rendering thread. Its context is current on one thread only, so elsewhere the texture queues
// and is ready after that thread's next ProcessPendingTextures. The caller may hold the texture's lock (queue
// lock comes after it).
void HandToRenderer(qztexture& texture, int32_t levelReduction, bool freePixels, bool createNow)
{
    qzrenderer* renderer = qzrenderer::GetCurrent();
    if (createNow && renderer != nullptr && renderer->GetKind() == qzrenderer::kind::opengl &&
        renderer->CanCreateOnThisThread())
    {
        renderer->CreateDeviceTexture(renderer->GetSharedObject(), nullptr, texture, levelReduction, 0);
        if (freePixels)
        {
            // Under the queue lock: a reader copying the pixels (the ground map) takes that lock too.
            qzrenderer::FreePixels(texture.pixel_data);
        }
        return;
    }
    qzrenderer::QueueTexture(&texture, &texture.pixel_data, levelReduction, freePixels);
}

qzstring_path ToLowerAscii(const qzstring_path& name)
{
    qzstring_path lower = name;
    for (uint64_t i = 0; i < lower.GetLength(); ++i)
    {
        if (lower[i] >= u'A' && lower[i] <= u'Z')
        {
            lower[i] = char16_t(lower[i] - u'A' + u'a');
        }
    }
    return lower;
}

bool NarrowEquals(const qztexture& texture, const qzstring_path& name)
{
    const qzstring_u8 narrow = texture.GetName();
    if (narrow.GetLength() != name.GetLength())
    {
        return false;
    }
    for (uint64_t i = 0; i < name.GetLength(); ++i)
    {
        const char unit = name[i] < 256 ? char(name[i]) : '?';
        if (narrow[i] != unit)
        {
            return false;
        }
    }
    return true;
}

// Lower-cases "A" to "Z" of an extension.
bool ExtensionIs(const qzstring& extension, const char* lower)
{
    const uint64_t length = std::strlen(lower);
    if (extension.GetLength() != length)
    {
        return false;
    }
    for (uint64_t i = 0; i < length; ++i)
    {
        char16_t unit = extension[i];
        if (unit >= u'A' && unit <= u'Z')
        {
            unit = char16_t(unit - u'A' + u'a');
        }
        if (unit != char16_t(lower[i]))
        {
            return false;
        }
    }
    return true;
}
} // namespace

qztexture_ref qztexturecache::Find(const qzstring_path& name)
{
    cache_state& state = GetState();
    std::lock_guard<std::mutex> cacheLock(state.lock);
    for (cache_entry& entry : state.entries)
    {
        if (SameName(entry.texture->name, name))
        {
            return TakeStrong(entry, &qztexture_ref::Adopt);
        }
    }
    return qztexture_ref();
}

qztexture_ref qztexturecache::CreateTexture(const qzstring_path& name, int32_t type, int32_t target, int32_t width,
                                            int32_t height, int32_t depth, const qzlist<uint8_t>* pixels,
                                            bool singleLevel, int32_t clampS, int32_t clampT, int32_t nearest,
                                            float anisotropy, bool unique, bool createNow)
{
    const qzstring_path lower = ToLowerAscii(name);
    cache_state& state = GetState();
    std::unique_lock<std::mutex> cacheLock(state.lock);
    if (!unique)
    {
        for (cache_entry& entry : state.entries)
        {
            // A listed texture's name never changes, but a loader may still be filling its type and sizes: those
            // are compared under its lock, once the load is done.
            if (!NarrowEquals(*entry.texture, lower))
            {
                continue;
            }
            std::lock_guard<std::mutex> textureLock(entry.texture->lock);
            const qztexture& cached = *entry.texture;
            if (!cached.load_failed && cached.type == type && cached.target == target && cached.width == width &&
                cached.height == height && cached.depth == depth && entry.weak->TryAddStrong())
            {
                return qztexture_ref::Adopt(entry.weak);
            }
        }
    }
    const int32_t mipCount = singleLevel ? 1 : qztexture_GetLevelCount(width, height, type);
    qzlist<uint8_t> copy;
    if (pixels != nullptr)
    {
        copy = *pixels;
    }
    qztexture description(type, target, width, height, depth, nearest, clampS, clampT, !singleLevel, mipCount,
                          anisotropy < 0.0f ? 0.0f : anisotropy, lower, copy);
    qztexture_block* block = new qztexture_block(std::move(description));
    AddEntry(state, block);
    qztexture_ref result = qztexture_ref::Adopt(block);
    cacheLock.unlock();

    HandToRenderer(block->texture, 0, true, createNow);
    return result;
}

qztexture_ref qztexturecache::AdoptTexture(qztexture&& description)
{
    cache_state& state = GetState();
    std::lock_guard<std::mutex> cacheLock(state.lock);
    qztexture_block* block = new qztexture_block(std::move(description));
    AddEntry(state, block);
    return qztexture_ref::Adopt(block);
}

qztexture_ref qztexturecache::LoadTexture(const qzstring_path& name, const qztexture_loadoptions& options)
{
    qzstring_path normalized = name;
    normalized.NormalizeSeparators();
    if (normalized.GetLength() < 5)
    {
        return qztexture_ref();
    }
    qzstring_path path;
    if (!qztexture_ResolveFileName(normalized, path))
    {
        qzsysdebug::Debug(true, "qzxgl", "failed to load texture '%s'\n", name);
        return qztexture_ref();
    }

    cache_state& state = GetState();
    std::unique_lock<std::mutex> cacheLock(state.lock);
    for (cache_entry& entry : state.entries)
    {
        if (SameName(entry.texture->name, path))
        {
            // A failed or dying namesake is passed over: this call tries the file again.
            qztexture_ref shared = TakeStrong(entry, &qztexture_ref::Adopt);
            if (shared)
            {
                return shared;
            }
        }
    }

    qzlist<uint8_t> noPixels;
    qztexture placeholder(qztexture::kTypeRgba, qztexture::kTarget2d, 0, 0, 0, options.nearest, options.clamp_s,
                          options.clamp_t, options.mipmapped, 0, options.anisotropy < 0.0f ? 0.0f : options.anisotropy,
                          path, noPixels);
    placeholder.width = 0;
    placeholder.height = 0;
    placeholder.depth = 0;
    qztexture_block* block = new qztexture_block(std::move(placeholder));
    qztexture& texture = block->texture;
    AddEntry(state, block);
    qztexture_ref result = qztexture_ref::Adopt(block);
    // Locked before the cache is let go: a lookup of the same path must wait for this load, never see the
    // unfilled placeholder.
    std::unique_lock<std::mutex> textureLock(texture.lock);
    cacheLock.unlock();

    const qzstring extension = path.GetExtension();
    bool loaded = false;
    if (ExtensionIs(extension, "ttx"))
    {
        loaded = qztexture_LoadTtx(path, texture);
    }
    else if (ExtensionIs(extension, "basis"))
    {
        loaded = qztexture_LoadBasis(path, texture);
    }
    else if (ExtensionIs(extension, "bmp"))
    {
        loaded = qztexture_LoadBmp(path, texture, options.bottom_row_first);
    }

    if (!loaded)
    {
        qzsysdebug::Debug(true, "qzxgl", "failed to load texture '%s' (%d)\n", path, -1);
        texture.load_failed = true;
        textureLock.unlock();
        result.Release();
        return qztexture_ref();
    }
    if (!options.keep_from_renderer)
    {
        HandToRenderer(texture, options.level_reduction, options.free_pixels, !options.defer_creation);
    }
    textureLock.unlock();
    return result;
}

uint64_t qztexturecache::GetCount()
{
    cache_state& state = GetState();
    std::lock_guard<std::mutex> cacheLock(state.lock);
    return state.entries.count;
}

namespace
{
// The sum of bytesOf over the live textures: under the cache lock a live texture cannot go, as its last release
// needs the lock to leave the list. A loader holds the texture's lock while it fills the sizes and pixels; the
// overlay and the memory report do not wait for it, and count that texture as 0.
template <typename Bytes> uint64_t SumLiveTextures(Bytes bytesOf)
{
    cache_state& state = GetState();
    std::lock_guard<std::mutex> cacheLock(state.lock);
    uint64_t bytes = 0;
    for (const cache_entry& entry : state.entries)
    {
        if (entry.weak->strong.load(std::memory_order_acquire) == 0)
        {
            continue;
        }
        std::unique_lock<std::mutex> textureLock(entry.texture->lock, std::try_to_lock);
        if (textureLock.owns_lock())
        {
            bytes += bytesOf(*entry.texture);
        }
    }
    return bytes;
}
} // namespace

uint64_t qztexturecache::GetTextureBytes(const qztexture& texture)
{
    const uint64_t layers = uint64_t(std::max(texture.depth, 1));
    // Depth textures have one level whatever their mipmap flag says, and the renderers keep 32-bit depths (with
    // stencil padded to 64 bits), where the size table gives one and two bytes a texel.
    if (texture.type == kDepthMapType || texture.type == kDepthStencilType)
    {
        const uint64_t texels = uint64_t(std::max(texture.width, 0)) * uint64_t(std::max(texture.height, 0));
        return texels * layers * (texture.type == kDepthMapType ? kDepthMapTexelBytes : kDepthStencilTexelBytes);
    }
    return qztexture_GetDataSize64(texture.width, texture.height, texture.type, texture.mipmapped) * layers;
}

uint64_t qztexturecache::GetLiveBytes()
{
    return SumLiveTextures(&GetTextureBytes);
}

uint64_t qztexturecache::GetLiveBytes(bool (*chosen)(const qztexture& texture))
{
    return SumLiveTextures([chosen](const qztexture& texture)
                           { return chosen != nullptr && chosen(texture) ? GetTextureBytes(texture) : 0; });
}

uint64_t qztexturecache::GetPixelBytes()
{
    return SumLiveTextures([](const qztexture& texture) { return uint64_t(texture.pixel_data.GetCount()); });
}

void qztexturecache::ReleaseLast(qztexture_block& block)
{
    cache_state& state = GetState();
    {
        std::lock_guard<std::mutex> cacheLock(state.lock);
        // Another holder may have appeared (Find, LoadTexture) before the lock was taken: then this release only
        // drops a count. Once the count is 1 under the lock, no one else can reach the texture.
        uint32_t count = block.strong.load(std::memory_order_acquire);
        while (count > 1)
        {
            if (block.strong.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            {
                return;
            }
        }
        uint64_t index = state.entries.count;
        for (uint64_t i = 0; i < state.entries.count; ++i)
        {
            if (state.entries[i].texture == &block.texture)
            {
                index = i;
                break;
            }
        }
        const bool cached = index < state.entries.count;
        {
            std::lock_guard<std::mutex> textureLock(block.texture.lock);
            qzrenderer::UnqueueTexture(&block.texture);
            if (cached)
            {
                state.entries.RemoveAt(index);
            }
        }
        if (cached)
        {
            block.DropWeak(); // the entry's
        }
    }
    block.DropLastStrong();
}
