#pragma once
#include "xgl/textures/qztexture.h"

#include <atomic>
#include <cstdint>

class qzstring_path;

// Control block and texture in one allocation. The strong count keeps the texture, the weak count the block;
// all strong holders together hold one weak count, and each cache entry holds one. Both start at 1.
struct qztexture_block
{
    explicit qztexture_block(qztexture&& description);
    qztexture_block(const qztexture_block&) = delete;
    qztexture_block& operator=(const qztexture_block&) = delete;

    ~qztexture_block() {} // the texture is destroyed by DropStrong, never here

    bool TryAddStrong();   // false when the texture is already dying (strong count 0)
    void DropLastStrong(); // the caller held the only strong count and the texture left the cache
    void DropWeak();       // frees the block at zero

    std::atomic<uint32_t> strong = 1;
    std::atomic<uint32_t> weak = 1;

    union
    {
        qztexture texture;
    };
};

// A counted reference to a shared texture, held by every user of it: meshes, scenery, menus, fonts. The last
// release takes the texture out of the cache and the renderer's creation queue before destroying it. Copying
// and releasing are safe on any thread; one reference object belongs to one thread at a time.
class qztexture_ref
{
public:
    qztexture_ref() = default;
    qztexture_ref(const qztexture_ref& other);
    qztexture_ref(qztexture_ref&& other) noexcept;
    qztexture_ref& operator=(const qztexture_ref& other);
    qztexture_ref& operator=(qztexture_ref&& other) noexcept;

    ~qztexture_ref() { Release(); }

    // The empty reference that material channels without a texture answer with.
    static const qztexture_ref& GetEmpty();

    // A named texture as menus and the painter load it: clamped both ways, anisotropy 16, otherwise the mesh
    // texture options. Empty when no file was found or it could not be loaded.
    static qztexture_ref Load(const qzstring_path& name);

    // Drops this reference; empty afterwards. Nothing for an empty reference.
    void Release();

    qztexture* Get() const { return m_Texture; }

    qztexture* operator->() const { return m_Texture; }

    bool IsEmpty() const { return m_Texture == nullptr; }

    explicit operator bool() const { return m_Texture != nullptr; }

    uint32_t GetUseCount() const { return m_Control != nullptr ? m_Control->strong.load() : 0; }

    bool operator==(const qztexture_ref& other) const { return m_Texture == other.m_Texture; }

private:
    friend class qztexturecache;

    // A new reference to the block's texture; the block's strong count already counts it.
    static qztexture_ref Adopt(qztexture_block* block);

    qztexture* m_Texture = nullptr;
    qztexture_block* m_Control = nullptr;
};
