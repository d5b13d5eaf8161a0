/*
 * Checks how a vertex format packs its attributes. Attributes are added in order, each at the byte
 * where the previous one ended, and Finish then derives the stride, the mask of kinds and the
 * layout key used to compare formats. A vertex may take at most 255 bytes, and beyond that Finish
 * fails and leaves the format unbuilt.
 */
#include "renderer/qzxglvertexformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct attribute
{
    uint8_t kind;
    uint8_t type;
    uint8_t components;
};

// The results of AddAttribute are not looked at. A caller that cares about failure passes a flag,
// which receives the result of Finish.
qzxglvertexformat Build(const std::vector<attribute>& attributes, bool* finished = nullptr)
{
    qzxglvertexformat format;
    for (const attribute& a : attributes)
    {
        format.AddAttribute(a.kind, a.type, a.components);
    }
    const bool ok = format.Finish();
    if (finished != nullptr)
    {
        *finished = ok;
    }
    return format;
}
} // namespace

TEST(qzxglvertexformat, FinishLaysOutWordsAndDerivesStrideMaskAndKey)
{
    constexpr uint8_t F = qzxglvertexformat::kTypeFloat;

    // The mask has one bit per kind: kinds 0, 1 and 4 give 1 + 2 + 16 = 0x13. The key has a byte
    // position per kind, holding components * 16 + offset, so kind 4 with 2 components at offset
    // 24 adds 56 shifted left by 32.
    struct layout_case
    {
        const char* name;
        std::vector<attribute> attributes;
        uint32_t stride;
        uint32_t mask;
        uint64_t key;
        // In the order the attributes were added, not by kind.
        std::vector<uint8_t> offsets;
    };

    // clang-format off
    const layout_case cases[] = {
        {"position normal uv", {{0, F, 3}, {1, F, 3}, {4, F, 2}}, 32, 0x13,
         uint64_t(3 * 16 + 0) | uint64_t(3 * 16 + 12) << 8 | uint64_t(2 * 16 + 24) << 32, {0, 12, 24}},
        {"uv first", {{4, F, 2}, {0, F, 3}, {1, F, 3}}, 32, 0x13,
         uint64_t(2 * 16 + 0) << 32 | uint64_t(3 * 16 + 8) | uint64_t(3 * 16 + 20) << 8, {0, 8, 20}},
        {"bytes, shorts and packed", {{0, 0, 4}, {2, 1, 2}, {1, 3, 4}}, 12, 0x07,
         uint64_t(4 * 16 + 0) | uint64_t(2 * 16 + 4) << 16 | uint64_t(4 * 16 + 8) << 8, {0, 4, 8}},
        {"unknown component type has no size", {{0, 9, 3}, {1, F, 3}}, 12, 0x03,
         uint64_t(3 * 16 + 0) | uint64_t(3 * 16 + 0) << 8, {0, 0}},
        {"empty", {}, 0, 0, 0, {}},
    };
    // clang-format on
    for (const layout_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzxglvertexformat format = Build(c.attributes);
        EXPECT_EQ(format.stride, c.stride);
        EXPECT_EQ(format.kind_mask, c.mask);
        EXPECT_EQ(format.layout_key, c.key);
        // Must hold before the loops, which index the attributes by the expected size.
        ASSERT_EQ(format.count, c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            EXPECT_EQ(qzxglvertexformat::GetByteOffset(format.attributes[i]), c.offsets[i]) << i;
            EXPECT_EQ(qzxglvertexformat::GetKind(format.attributes[i]), c.attributes[i].kind) << i;
        }
        for (size_t i = c.offsets.size(); i < qzxglvertexformat::kMaxAttributes; ++i)
        {
            // Slots past the count have to hold the unused marker, not leftover data.
            EXPECT_EQ(format.attributes[i], qzxglvertexformat::kUnusedWord) << i;
        }
    }
}

TEST(qzxglvertexformat, PermutedOffsetsAreAnotherLayout)
{
    constexpr uint8_t F = qzxglvertexformat::kTypeFloat;
    const qzxglvertexformat a = Build({{0, F, 3}, {1, F, 3}, {4, F, 2}});
    const qzxglvertexformat b = Build({{4, F, 2}, {0, F, 3}, {1, F, 3}});
    const qzxglvertexformat c = Build({{0, F, 3}, {1, F, 3}, {4, F, 2}});
    // Both orders take 32 bytes and have the same mask, so only the offsets inside the key tell
    // them apart.
    EXPECT_EQ(a.stride, b.stride);
    EXPECT_FALSE(a.IsSameLayout(b));
    EXPECT_TRUE(a.IsSameLayout(c));
}

TEST(qzxglvertexformat, RefusesAVertexPastTwoHundredFiftyFiveBytes)
{
    // Eight float attributes of 8 components would reach 256 bytes; the last offset would wrap to 0 in 8 bits.
    qzxglvertexformat format;
    for (uint8_t k = 0; k < 8; ++k)
    {
        // Each attribute takes 8 * 4 = 32 bytes. The eighth starts at 224, which still fits in 8
        // bits, so it is accepted although it ends at 256.
        ASSERT_TRUE(format.AddAttribute(k, qzxglvertexformat::kTypeFloat, 8));
    }
    EXPECT_FALSE(format.AddAttribute(0, qzxglvertexformat::kTypeFloat, 3));
    // A failed Finish leaves the stride and the key at 0, so the format cannot pass for a built
    // one.
    EXPECT_FALSE(format.Finish());
    EXPECT_EQ(format.stride, 0u);
    EXPECT_EQ(format.layout_key, 0u);
    EXPECT_FALSE(format.IsBuilt());

    bool finished = false;
    // Components of type 0 take one byte each, so this vertex is exactly 255 bytes, the largest
    // that is accepted.
    const qzxglvertexformat fits = Build({{0, 0, 255}}, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(fits.stride, 255u);
}
