/*
 * Packs a mesh's vertex attributes into 32-bit words and derives the vertex layout from them. The
 * order of calls is Clear, AddAttribute in memory order, then Finish; an attribute added later
 * needs Finish again, since AddAttribute leaves stride, mask and key as they were.
 */
#include "renderer/qzxglvertexformat.h"

void qzxglvertexformat::Clear()
{
    stride = 0;
    kind_mask = 0;
    layout_key = 0;
    count = 0;
    for (uint32_t& word : attributes)
    {
        word = kUnusedWord;
    }
}

bool qzxglvertexformat::AddAttribute(uint8_t kind, uint8_t componentType, uint8_t components)
{
    if (count >= kMaxAttributes)
    {
        return false;
    }
    attributes[count] = uint32_t(kind) | uint32_t(componentType) << 8 | uint32_t(components) << 16;
    ++count;
    return true;
}

uint32_t qzxglvertexformat::GetAttributeBytes(uint32_t word)
{
    const uint32_t components = GetComponents(word);
    switch (GetComponentType(word))
    {
    case kTypeByte:
        return components;
    case kTypeShort:
        return 2 * components;
    case kTypeFloat:
        return 4 * components;
    case kTypePacked1010102:
        return 4;
    default:
        return 0;
    }
}

bool qzxglvertexformat::Finish()
{
    stride = 0;
    kind_mask = 0;
    layout_key = 0;
    uint32_t offset = 0;
    for (uint64_t i = 0; i < count && i < kMaxAttributes; ++i)
    {
        uint32_t& word = attributes[i];
        const uint32_t bytes = GetAttributeBytes(word);
        if (offset + bytes > kMaxStride)
        {
            stride = 0;
            kind_mask = 0;
            layout_key = 0;
            return false;
        }
        // The old offset byte is masked out first, so Finish can run again on the same words.
        word = (word & 0x00FFFFFFu) | offset << 24;
        const uint32_t kind = GetKind(word);
        kind_mask |= 1u << (kind % 32);
        // Example: kind 0 with 3 floats gives 3 × 16 + 0 = 48 at bit 0; kind 1 with 2 floats then
        // starts at byte 12 and gives 2 × 16 + 12 = 44 at bit 8, with stride 20.
        layout_key |= uint64_t(GetComponents(word) * 16u + offset) << ((kind * 8u) % 64u);
        offset += bytes;
    }
    // Without attributes this is 0: the call succeeds, yet IsBuilt stays false.
    stride = offset;
    return true;
}
