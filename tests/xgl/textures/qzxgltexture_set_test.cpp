/*
 * Checks a small set of texture bindings, each an index with a texture pointer, held in index
 * order, and the key hashed from it. GetKey computes the key when none is stored, and an insertion
 * that is accepted resets it. GetCachedKey shows the stored value without computing it, which is
 * how the tests see the state of the cache.
 */
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qzxgltexture_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace
{
// Fake texture addresses: a set only stores and hashes them.
qztexture* TextureAt(uintptr_t address)
{
    return reinterpret_cast<qztexture*>(address);
}

// Reads the bindings in stored order and does not sort, so the tests see the order the set itself
// keeps.
std::vector<uint32_t> BindingIndices(const qzxgltexture_set& set)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < set.GetCount(); ++i)
    {
        indices.push_back(set.GetBinding(i).index);
    }
    return indices;
}
} // namespace

TEST(qzxgltexture_set, InsertKeepsIndicesSortedAndEqualOnesInArrivalOrder)
{
    qzxgltexture_set set;
    set.Add(7, TextureAt(0x70));
    set.Add(3, TextureAt(0x30));
    set.Insert({5, TextureAt(0x50)});
    EXPECT_EQ(BindingIndices(set), (std::vector<uint32_t>{3, 5, 7}));
    set.Add(5, TextureAt(0x51));
    EXPECT_EQ(BindingIndices(set), (std::vector<uint32_t>{3, 5, 5, 7}));
    EXPECT_EQ(set.GetBinding(1).texture, TextureAt(0x50));
    EXPECT_EQ(set.GetBinding(2).texture, TextureAt(0x51));
}

TEST(qzxgltexture_set, SeventeenthInsertionIsIgnored)
{
    qzxgltexture_set set;
    for (uint32_t i = 0; i < 16; ++i)
    {
        // The indices fall from 40 to 25, so each insertion goes to the front. Index 0 below would
        // land there too if it were accepted.
        set.Add(40 - i, TextureAt(0x1000 + i));
    }
    // Computes the key while the set is full, so that the last check can tell an ignored insertion
    // from one that reset it.
    const uint64_t key = set.GetKey();
    set.Add(0, TextureAt(0x9999));
    EXPECT_EQ(set.GetCount(), 16u);
    EXPECT_EQ(set.GetBinding(0).index, 25u);
    EXPECT_EQ(set.GetCachedKey(), key);
}

TEST(qzxgltexture_set, KeyIsCachedUntilAnInsertionAndCopiedAsItIs)
{
    qzxgltexture_set set;
    EXPECT_EQ(set.GetKey(), 0u) << "an empty set";
    set.Add(1, TextureAt(0x10));
    EXPECT_EQ(set.GetCachedKey(), qzxgltexture_set::kKeyNotComputed);
    const uint64_t key = set.GetKey();
    EXPECT_EQ(set.GetCachedKey(), key);
    qzxgltexture_set copy;
    copy.Copy(set);
    EXPECT_EQ(copy.GetCachedKey(), key);
    EXPECT_EQ(copy.GetCount(), 1u);
    set.Add(2, TextureAt(0x20));
    EXPECT_EQ(set.GetCachedKey(), qzxgltexture_set::kKeyNotComputed);
    EXPECT_NE(set.GetKey(), key);
    // Another set's uncomputed key is copied as such.
    copy.Copy(set);
    qzxgltexture_set fresh;
    fresh.Add(9, TextureAt(0x90));
    // The target holds a computed key at this point; keeping it would give the new contents the
    // key of the old textures.
    copy.Copy(fresh);
    EXPECT_EQ(copy.GetCachedKey(), qzxgltexture_set::kKeyNotComputed);
}

TEST(qzxgltexture_set, IndicesDoNotEnterTheKey)
{
    qzxgltexture_set a;
    a.Add(1, TextureAt(0x100));
    a.Add(2, TextureAt(0x200));
    qzxgltexture_set b;
    b.Add(12, TextureAt(0x100));
    b.Add(30, TextureAt(0x200));
    EXPECT_EQ(a.GetKey(), b.GetKey());
    qzxgltexture_set swapped;
    swapped.Add(1, TextureAt(0x200));
    swapped.Add(2, TextureAt(0x100));
    EXPECT_NE(a.GetKey(), swapped.GetKey()) << "the order of the textures does";
}

TEST(qzxgltexture_set, KeyMatchesIndependentComputation)
{
    if (!qztest_tempfolder::HavePython())
    {
        GTEST_SKIP() << "python3 not available";
    }
    const uintptr_t pointers[] = {0x1000, 0x7f3a12345678, 0xdeadbeef00};
    qzxgltexture_set set;
    for (uint32_t i = 0; i < 3; ++i)
    {
        set.Add(i, TextureAt(pointers[i]));
    }
    qztest_tempfolder folder("qzxgltexture_set_test");
    const std::string output = folder.File("key.txt");
    ASSERT_TRUE(qztest_tempfolder::RunReference("qzxgltexture_set_reference.py", {"1000", "7f3a12345678", "deadbeef00"},
                                                output));
    std::ifstream in(output);
    // If the file cannot be read this stays 0, and the comparison with the fixed number fails.
    uint64_t expected = 0;
    in >> expected;
    EXPECT_EQ(set.GetKey(), expected);
    // Holds the script to a fixed number too, so a change made alike on both sides is still
    // noticed.
    EXPECT_EQ(expected, 12674012972996273535ull);
}
