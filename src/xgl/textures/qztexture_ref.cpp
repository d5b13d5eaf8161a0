/*
 * Shares one texture among many holders by counting references in the block that contains it.
 * Copies raise the strong count and releases lower it without a lock while other holders remain;
 * the last one is handed to the texture cache. The texture is destroyed when the strong count
 * ends, but the block's memory stays until the weak count reaches zero as well.
 */
#include "xgl/textures/qztexture_ref.h"

#include "core/strings/qzstring_path.h"
#include "xgl/textures/qztexturecache.h"

#include <new>
#include <utility>

// A union member is not constructed by itself, so the texture is built in place here.
qztexture_block::qztexture_block(qztexture&& description)
{
    ::new (static_cast<void*>(&texture)) qztexture(std::move(description));
}

bool qztexture_block::TryAddStrong()
{
    uint32_t count = strong.load(std::memory_order_relaxed);
    while (count != 0)
    {
        // A failed exchange reloads count, so the loop sees a drop to 0 and never revives a dying
        // texture.
        if (strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
        {
            return true;
        }
    }
    return false;
}

void qztexture_block::DropLastStrong()
{
    // Zero is stored before the destructor runs, so that TryAddStrong refuses from here on.
    // DropWeak comes last because it may delete this block.
    strong.store(0, std::memory_order_release);
    texture.~qztexture();
    DropWeak();
}

void qztexture_block::DropWeak()
{
    if (weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete this;
    }
}

qztexture_ref::qztexture_ref(const qztexture_ref& other)
    : m_Texture(other.m_Texture)
    , m_Control(other.m_Control)
{
    if (m_Control != nullptr)
    {
        // Relaxed order is enough: other already holds a count, so the texture cannot die
        // meanwhile.
        m_Control->strong.fetch_add(1, std::memory_order_relaxed);
    }
}

qztexture_ref::qztexture_ref(qztexture_ref&& other) noexcept
    : m_Texture(std::exchange(other.m_Texture, nullptr))
    , m_Control(std::exchange(other.m_Control, nullptr))
{
}

qztexture_ref& qztexture_ref::operator=(const qztexture_ref& other)
{
    if (this != &other)
    {
        // The new count is taken before the old one is dropped, in case releasing the old texture
        // destroys other.
        qztexture_ref copy(other);
        Release();
        std::swap(m_Texture, copy.m_Texture);
        std::swap(m_Control, copy.m_Control);
    }
    return *this;
}

qztexture_ref& qztexture_ref::operator=(qztexture_ref&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Texture = std::exchange(other.m_Texture, nullptr);
        m_Control = std::exchange(other.m_Control, nullptr);
    }
    return *this;
}

qztexture_ref qztexture_ref::Adopt(qztexture_block* block)
{
    qztexture_ref result;
    if (block != nullptr)
    {
        result.m_Texture = &block->texture;
        result.m_Control = block;
    }
    return result;
}

const qztexture_ref& qztexture_ref::GetEmpty()
{
    static const qztexture_ref empty;
    return empty;
}

qztexture_ref qztexture_ref::Load(const qzstring_path& name)
{
    qztexture_loadoptions options;
    options.clamp_s = 1;
    options.clamp_t = 1;
    options.anisotropy = 16.0f;
    return qztexturecache::LoadTexture(name, options);
}

void qztexture_ref::Release()
{
    qztexture_block* block = std::exchange(m_Control, nullptr);
    m_Texture = nullptr;
    if (block == nullptr)
    {
        return;
    }
    // Only a count above 1 is dropped here without a lock: going from 1 to 0 must happen under the cache
    // lock, so that two holders releasing at once cannot both skip taking the texture out of the cache.
    uint32_t count = block->strong.load(std::memory_order_acquire);
    while (count > 1)
    {
        // With three holders, 3 becomes 2 and the call ends; if a failed exchange reloads 1, the
        // loop stops and ReleaseLast takes over.
        if (block->strong.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
        {
            return;
        }
    }
    qztexturecache::ReleaseLast(*block);
}
