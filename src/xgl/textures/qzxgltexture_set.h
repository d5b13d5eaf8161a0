#pragma once
#include <cstdint>

class qztexture;

// Which texture is bound to which texture index for one draw: up to 16 bindings sorted by index, with a cached
// key by which the Vulkan back end finds the descriptor sets it built before for the same textures. A plain
// value of fixed size, copied freely; it holds no references on the textures. Drawing thread.
class qzxgltexture_set
{
public:
    static constexpr uint32_t kMaxBindings = 16;
    static constexpr uint64_t kKeyNotComputed = ~0ull;

    struct binding
    {
        uint32_t index = 0;           // row of the texture-index table
        qztexture* texture = nullptr; // not owned
    };

    // After the last binding of a lower or equal index; a full set ignores it. Resets the key.
    void Insert(const binding& entry);

    void Add(uint32_t index, qztexture* texture) { Insert({index, texture}); }

    // Count, every binding and the key as they are.
    void Copy(const qzxgltexture_set& from);
    // The bound textures hashed in order (the indices do not count); 0 for an empty set. Cached until the next
    // insertion.
    uint64_t GetKey();

    uint32_t GetCount() const { return m_Count; }

    const binding& GetBinding(uint32_t i) const { return m_Bindings[i]; }

    // The cached key, all ones when not computed.
    uint64_t GetCachedKey() const { return m_Key; }

private:
    uint32_t m_Count = 0;
    binding m_Bindings[kMaxBindings] = {};
    uint64_t m_Key = 0; // an empty set's key
};
