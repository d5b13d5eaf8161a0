#pragma once
#include <cstdint>

// The vertex layout of a mesh: up to eight attribute words and what follows from them (stride, kind mask and a
// layout key). Two layouts are the same when stride and key are equal; buffer sharing and merging compare only
// these. A value record, copied freely; one thread at a time.
class qzxglvertexformat
{
public:
    static constexpr uint32_t kMaxAttributes = 8;
    static constexpr uint32_t kUnusedWord = 0x00030200u; // kind 0, float32, 3 components, offset 0
    static constexpr uint32_t kMaxStride = 255;          // bytes: offsets are stored in 8 bits

    // Component types.
    static constexpr uint8_t kTypeByte = 0;
    static constexpr uint8_t kTypeShort = 1;
    static constexpr uint8_t kTypeFloat = 2;
    static constexpr uint8_t kTypePacked1010102 = 3; // four signed components in 32 bits

    // Not built: no words, stride 0, every word the unused one.
    void Clear();
    // Adds a word with offset 0 (Finish sets the offsets); false when all eight are in use.
    bool AddAttribute(uint8_t kind, uint8_t componentType, uint8_t components);
    // Lays the words out one after another and derives stride, mask and key from them. False, with stride, mask
    // and key 0, when the vertex would pass kMaxStride bytes: the 8-bit offsets would wrap.
    bool Finish();

    bool IsBuilt() const { return stride != 0; }

    bool IsSameLayout(const qzxglvertexformat& other) const
    {
        return stride == other.stride && layout_key == other.layout_key;
    }

    // The parts of one attribute word.
    static uint8_t GetKind(uint32_t word) { return uint8_t(word & 0xFFu); }

    static uint8_t GetComponentType(uint32_t word) { return uint8_t((word >> 8) & 0xFFu); }

    static uint8_t GetComponents(uint32_t word) { return uint8_t((word >> 16) & 0xFFu); }

    static uint8_t GetByteOffset(uint32_t word) { return uint8_t(word >> 24); }

    // Bytes of one attribute: 1, 2 or 4 per component by type, 4 for the packed type, 0 for an unknown type.
    static uint32_t GetAttributeBytes(uint32_t word);

    uint32_t stride = 0;     // bytes per vertex; 0 = not built
    uint32_t kind_mask = 0;  // bit k set when kind k is present
    uint64_t layout_key = 0; // per present kind k: (components × 16 + byte offset) << (8 k)
    uint64_t count = 0;      // words in use
    uint32_t attributes[kMaxAttributes] = {kUnusedWord, kUnusedWord, kUnusedWord, kUnusedWord,
                                           kUnusedWord, kUnusedWord, kUnusedWord, kUnusedWord};
};
