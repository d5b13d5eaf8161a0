/*
 * Checks the helpers that empty a token list, delete listed objects and append one list to
 * another, along with the length and hash of a string view literal. The container tests look at
 * storage as well as contents: the live-block count, the inline state, the data pointer or the
 * capacity shows whether memory was released, kept or grown. Deletions are counted by a component
 * whose destructor raises a counter.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_view.h"
#include "core/strings/qzstringhash.h"
#include "core/strings/qztokens.h"
#include "physics/model/qzmodel_utilities.h"
#include "physics/model/qzuniverse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
int g_UtilitiesDeleted = 0;

class qzmodel_utilities_testpart : public qzuniverse
{
public:
    ~qzmodel_utilities_testpart() override { ++g_UtilitiesDeleted; }
};
} // namespace

TEST(qzmodel_ClearTokens, ReturnsToTheInlineRoom)
{
    const int64_t blocks = qzmemory_GetLiveBlocks();
    qztokens tokens;
    // Twelve tokens are more than the inline room takes, and each has text on the heap as well, so
    // clearing has two kinds of storage to give back.
    for (int i = 0; i < 12; ++i)
    {
        tokens.PushBack(qzstring_u8("a token long enough to sit on the heap"));
    }
    ASSERT_FALSE(tokens.IsInline());
    qzmodel_ClearTokens(tokens);
    EXPECT_TRUE(tokens.IsInline());
    EXPECT_EQ(tokens.GetCount(), 0u);
    EXPECT_EQ(qzmemory_GetLiveBlocks(), blocks);

    tokens.PushBack(qzstring_u8("x"));
    qzmodel_ClearTokens(tokens);
    EXPECT_TRUE(tokens.IsInline());
    EXPECT_EQ(tokens.GetCount(), 0u);
}

TEST(qzmodel_DeleteObjects, SkipsNullEntriesAndKeepsTheStorage)
{
    g_UtilitiesDeleted = 0;
    qzlist<qzuniverse*> objects;
    // Nulls stand before and between the objects, so a loop that ended at the first null would
    // delete nothing.
    objects.PushBack(nullptr);
    objects.PushBack(qzmemory_Create<qzmodel_utilities_testpart>());
    objects.PushBack(nullptr);
    objects.PushBack(qzmemory_Create<qzmodel_utilities_testpart>());
    const qzuniverse* const* storage = objects.data;
    qzmodel_DeleteObjects(objects);
    EXPECT_EQ(g_UtilitiesDeleted, 2);
    EXPECT_EQ(objects.count, 0u);
    EXPECT_EQ(objects.data, storage);
    qzmodel_DeleteObjects(objects); // an empty list is left alone
    EXPECT_EQ(g_UtilitiesDeleted, 2);
}

TEST(qzlist_AppendList, GrowsToTheLargerOfNeedAndHalfPlusEight)
{
    struct Case
    {
        uint64_t reserved; // capacity of the list before
        uint64_t held;     // entries in it
        uint64_t added;
        uint64_t capacity; // after
    };

    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 0},    // nothing to add: no storage
        {0, 0, 3, 8},    // 0 * 3/2 + 8
        {8, 8, 1, 20},   // 8 * 3/2 + 8
        {8, 8, 30, 38},  // the need is larger
        {10, 4, 6, 10},  // fits: no growth
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.reserved << " " << c.held << " " << c.added);
        qzlist<uint64_t> list;
        // No row holds more entries than it reserves, so the pushes below leave this capacity as
        // it is and growth is measured from it.
        list.Reserve(c.reserved);
        qzlist<uint64_t> other;
        for (uint64_t i = 0; i < c.held; ++i)
        {
            list.PushBack(i);
        }
        for (uint64_t i = 0; i < c.added; ++i)
        {
            other.PushBack(100 + i);
        }
        qzlist_AppendList(list, other);
        EXPECT_EQ(list.capacity, c.capacity);
        ASSERT_EQ(list.count, c.held + c.added);
        for (uint64_t i = 0; i < list.count; ++i)
        {
            // Old entries keep their values and new ones count up from 100: with 8 held, index 9
            // must read 101.
            EXPECT_EQ(list[i], i < c.held ? i : 100 + i - c.held);
        }
    }
}

TEST(qzlist_AppendList, AppendsAListToItself)
{
    qzlist<uint64_t> list;
    for (uint64_t i = 0; i < 8; ++i)
    {
        list.PushBack(i);
    }
    // The list is exactly full, so the append has to find new storage while the same list is also
    // its source. Entries must not be read through the old storage once that is released.
    ASSERT_EQ(list.count, list.capacity);
    qzlist_AppendList(list, list);
    ASSERT_EQ(list.count, 16u);
    for (uint64_t i = 0; i < 16; ++i)
    {
        // The second half repeats the first, so index 11 reads 3.
        EXPECT_EQ(list[i], i % 8);
    }
}

TEST(qzstring_view, SixtyFourCharacterLiteral)
{
    constexpr qzstring_view view{"(%s) %s: mass=%.3f position=(%.3f %.3f %.3f) bodies=%d joints=%d"};
    // The terminating null is not counted, though the literal itself takes 65 bytes.
    static_assert(view.length == 64);
    EXPECT_EQ(std::string(view.text), "(%s) %s: mass=%.3f position=(%.3f %.3f %.3f) bodies=%d joints=%d");
    EXPECT_EQ(view.hash, qzstringhash::FromBytes(view.text, 64));
}
