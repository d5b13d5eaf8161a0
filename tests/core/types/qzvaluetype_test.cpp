/*
 * Checks the registry of value types against a fixed table: the order, names and ids of the
 * entries, the default value each one creates, and how entries come and go with their objects. The
 * first two tests compare the registry index by index with kTable, so they need it to hold exactly
 * the table's entries when they run. The last two add entries of a local subclass through
 * unique_ptr, whose release takes them out again even when a failed ASSERT leaves the test early.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/types/qzvaluetype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// Selects how CreateValueGivesTheDefault checks a fresh value: raw zero bytes, an identity matrix
// of float or double, or an empty qzstring.
enum class Default
{
    Zeros,
    IdentityFloat32,
    IdentityFloat64,
    String,
};

struct Expected
{
    std::string_view name;
    uint64_t typeId;
    // Also tells a 3x3 matrix from a 4x4 one. string8 has 0 because its check does not read the
    // size.
    uint64_t size; // bytes of the value
    Default value;
};

// clang-format off
const Expected kTable[] = {
    {"bool",            0xc101010101010101, 1,  Default::Zeros},
    {"int8",            0xc324212624272126, 1,  Default::Zeros},
    {"int16",           0xc34164716ed123a2, 2,  Default::Zeros},
    {"int32",           0xc34634723ed123a2, 4,  Default::Zeros},
    {"int64",           0x9fde9219ac209add, 8,  Default::Zeros},
    {"uint8",           0x020202020256769e, 1,  Default::Zeros},
    {"uint16",          0xc231609164af169e, 2,  Default::Zeros},
    {"uint32",          0xc23e709884af8c9e, 4,  Default::Zeros},
    {"uint64",          0xf382702ad28e62bc, 8,  Default::Zeros},
    {"float32",         0xb8eaac75a0647f08, 4,  Default::Zeros},
    {"float64",         0xb82349a9e5cba34f, 8,  Default::Zeros},
    {"vector2_float32", 0x8a8e9f739a901835, 8,  Default::Zeros},
    {"vector3_float32", 0xa343cd24ade23425, 12, Default::Zeros},
    {"vector4_float32", 0x64457f37658e3789, 16, Default::Zeros},
    {"matrix3_float32", 0xa318431234564758, 36, Default::IdentityFloat32},
    {"matrix4_float32", 0xa428431234564758, 64, Default::IdentityFloat32},
    {"vector2_float64", 0xba736781080a9c0f, 16, Default::Zeros},
    {"vector3_float64", 0xa343a2d3a4c23425, 24, Default::Zeros},
    {"vector4_float64", 0x6445a21d8de3a4c9, 32, Default::Zeros},
    {"matrix3_float64", 0xa318435745784758, 72, Default::IdentityFloat64},
    {"matrix4_float64", 0x39890127a0ef821a, 128, Default::IdentityFloat64},
    {"string8",         0xa428768cbd736e62, 0,  Default::String},
    {"qzstringhash",    0xa19fe82145ac8924, 8,  Default::Zeros},
};
// clang-format on

constexpr uint64_t kEntryCount = sizeof(kTable) / sizeof(kTable[0]);

qzstring TypeName(std::string_view text)
{
    // Passing the length along with the pointer means the view needs no closing zero.
    return qzstring::ConstructFromChars(text.size(), text.data());
}

// Stands for an entry a test builds and destroys itself.
class qztest_valuetype final : public qzvaluetype
{
public:
    using qzvaluetype::qzvaluetype;

    // The tests that use this class never ask it for a value, so null is enough.
    void* CreateValue() const override { return nullptr; }
};

// Wants exactly 1 where row equals column and exactly 0 elsewhere; for n = 3 the ones sit at
// indexes 0, 4 and 8. An identity equals its transpose, so this cannot tell column order from row
// order.
template <typename T> bool IsIdentity(const void* value, int n)
{
    const T* m = static_cast<const T*>(value);
    for (int column = 0; column < n; ++column)
    {
        for (int row = 0; row < n; ++row)
        {
            if (m[column * n + row] != (row == column ? T(1) : T(0)))
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

TEST(qzvaluetype, RegistryHoldsTheEntriesInTableOrder)
{
    const qzvaluetype::Registry registry = qzvaluetype::GetRegistered();
    // Has to be an ASSERT: with a shorter registry the loop below would index past its end.
    ASSERT_EQ(registry.GetCount(), kEntryCount);
    for (uint64_t i = 0; i < kEntryCount; ++i)
    {
        SCOPED_TRACE(kTable[i].name);
        EXPECT_EQ(registry[i]->GetName(), TypeName(kTable[i].name));
        EXPECT_EQ(registry[i]->GetTypeId(), kTable[i].typeId);
        EXPECT_TRUE(registry[i]->GetBases().IsEmpty());
        EXPECT_TRUE(registry[i]->GetDerived().IsEmpty());
        EXPECT_TRUE(registry[i]->GetMembers().IsEmpty());
    }
}

TEST(qzvaluetype, CreateValueGivesTheDefault)
{
    const qzvaluetype::Registry registry = qzvaluetype::GetRegistered();
    ASSERT_EQ(registry.GetCount(), kEntryCount);
    for (uint64_t i = 0; i < kEntryCount; ++i)
    {
        SCOPED_TRACE(kTable[i].name);
        // Taken before the value is created, so that a string made or leaked by CreateValue shows
        // up as a difference.
        const int32_t liveStrings = qzstring::GetLiveCount();
        void* value = registry[i]->CreateValue();
        ASSERT_NE(value, nullptr);
        switch (kTable[i].value)
        {
        case Default::Zeros:
        {
            // 64 bytes cover the largest Zeros entry, vector4_float64 with 32; a larger entry
            // needs a larger array. The comparison is on bytes, so a -0.0 would fail.
            const uint8_t zeros[64] = {};
            EXPECT_EQ(std::memcmp(value, zeros, kTable[i].size), 0);
            break;
        }
        case Default::IdentityFloat32:
            // Nine floats take 36 bytes and sixteen take 64, so the size decides n; for double the
            // 3x3 size is 72.
            EXPECT_TRUE(IsIdentity<float>(value, kTable[i].size == 36 ? 3 : 4));
            break;
        case Default::IdentityFloat64:
            EXPECT_TRUE(IsIdentity<double>(value, kTable[i].size == 72 ? 3 : 4));
            break;
        case Default::String:
            EXPECT_EQ(qzstring::GetLiveCount(), liveStrings + 1);
            EXPECT_EQ(static_cast<qzstring*>(value)->GetLength(), 0u);
            qzmemory_Destroy(static_cast<qzstring*>(value));
            EXPECT_EQ(qzstring::GetLiveCount(), liveStrings);
            // Goes straight to the next entry, because the string is already destroyed. A break
            // would leave only the switch and hand the same pointer to qzmemory_Free.
            continue;
        }
        EXPECT_EQ(qzstring::GetLiveCount(), liveStrings);
        qzmemory_Free(value);
    }
}

TEST(qzvaluetype, DestructorRemovesOnlyItsOwnEntry)
{
    // Later lines rely on this being a snapshot: its count and pointers must stay as they are
    // while entries are added and removed.
    const qzvaluetype::Registry before = qzvaluetype::GetRegistered();
    auto first = std::make_unique<qztest_valuetype>(1, "first");
    auto middle = std::make_unique<qztest_valuetype>(2, nullptr);
    auto last = std::make_unique<qztest_valuetype>(3, "last");
    {
        const qzvaluetype::Registry grown = qzvaluetype::GetRegistered();
        ASSERT_EQ(grown.GetCount(), before.GetCount() + 3);
        EXPECT_EQ(grown[before.GetCount()], first.get());
        EXPECT_EQ(grown[before.GetCount() + 1], middle.get());
        EXPECT_EQ(grown[before.GetCount() + 2], last.get());
        EXPECT_EQ(middle->GetName().GetLength(), 0u); // null name
        EXPECT_EQ(first->GetName(), TypeName("first"));
    }

    middle.reset(); // the later entry moves down one place
    {
        const qzvaluetype::Registry shrunk = qzvaluetype::GetRegistered();
        ASSERT_EQ(shrunk.GetCount(), before.GetCount() + 2);
        EXPECT_EQ(shrunk[before.GetCount()], first.get());
        EXPECT_EQ(shrunk[before.GetCount() + 1], last.get());
    }

    first.reset();
    last.reset();
    const qzvaluetype::Registry after = qzvaluetype::GetRegistered();
    ASSERT_EQ(after.GetCount(), before.GetCount());
    for (uint64_t i = 0; i < after.GetCount(); ++i)
    {
        // Compares pointers, so the earlier entries must be the same objects in the same places,
        // not just equal in number.
        EXPECT_EQ(after[i], before[i]);
    }
}

TEST(qzvaluetype, DestroyingEveryEntryEmptiesTheRegistry)
{
    // What exit-time destruction does to the static entries, here on entries the test owns: one a
    // registered name, destroyed in creation order as well as in reverse.
    const uint64_t staticCount = qzvaluetype::GetRegistered().GetCount();
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse);
        std::unique_ptr<qztest_valuetype> entries[kEntryCount];
        for (uint64_t i = 0; i < kEntryCount; ++i)
        {
            // The view is copied into a std::string because the constructor takes a plain pointer
            // without a length, and c_str() gives a closing zero.
            const std::string name(kTable[i].name);
            entries[i] = std::make_unique<qztest_valuetype>(kTable[i].typeId, name.c_str());
        }
        // These entries repeat the ids and names of the static ones, yet the count must grow by
        // the full kEntryCount, so duplicates are not merged.
        ASSERT_EQ(qzvaluetype::GetRegistered().GetCount(), staticCount + kEntryCount);
        for (uint64_t i = 0; i < kEntryCount; ++i)
        {
            // With 23 entries the reverse run goes from index 22 down to 0. The forward run
            // removes the oldest test entry each time, while later ones still follow it.
            entries[reverse ? kEntryCount - 1 - i : i].reset();
        }
        EXPECT_EQ(qzvaluetype::GetRegistered().GetCount(), staticCount);
    }
}
