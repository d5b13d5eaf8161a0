/*
 * Covers the growth, assignment, sorting, insertion and reordering of qzlist for plain values and
 * for elements that own memory. Much of it checks exact capacities, because they show whether
 * storage was kept, grown by the step or allocated to fit. The live counters of qzmemory and
 * qzstring reveal leaked or doubly destroyed elements, and are read before and after an operation.
 * Several tests pass a list one of its own elements, which has to survive a reallocation.
 */
#include "core/memory/qzlist.h"
#include "core/memory/qzlist_range.h"
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct vector12
{
    float x, y, z;
};

template <typename T> std::uint64_t CapacityAfterFirstPush()
{
    qzlist<T> list;
    list.PushBack(T());
    return list.capacity;
}

// The text of each element is its index, so a misplaced element can be recognised.
qzlist<qzstring> NumberedStrings(int n)
{
    qzlist<qzstring> list;
    for (int i = 0; i < n; ++i)
    {
        list.PushBack(qzstring::ConstructFromChars(16, std::to_string(i).c_str()));
    }
    return list;
}

struct module_entry
{
    const char* name;
    int order;
};

// The list stores addresses as 64-bit numbers, so the comparer casts them back to entries. It
// returns a sign by comparing, since subtracting could overflow for distant orders.
int CompareOrder(std::uint64_t a, std::uint64_t b)
{
    const int orderA = reinterpret_cast<const module_entry*>(a)->order;
    const int orderB = reinterpret_cast<const module_entry*>(b)->order;
    return orderB < orderA ? 1 : (orderA < orderB ? -1 : 0);
}
} // namespace

// For the plain types the first allocation holds as many elements as fit in 64 bytes: 8 of eight
// bytes, 64 of one byte, and 5 of twelve bytes, as 64 / 12 rounds down.
TEST(qzlist, FirstPushAllocatesTheGrowthStep)
{
    EXPECT_EQ(CapacityAfterFirstPush<std::uint64_t>(), 8u);
    EXPECT_EQ(CapacityAfterFirstPush<std::uint8_t>(), 64u);
    EXPECT_EQ(CapacityAfterFirstPush<std::uint16_t>(), 32u);
    EXPECT_EQ(CapacityAfterFirstPush<std::int32_t>(), 16u);
    EXPECT_EQ(CapacityAfterFirstPush<vector12>(), 5u);
    EXPECT_EQ(CapacityAfterFirstPush<qzstring>(), 4u);
}

TEST(qzlist, NinthPushIntoEightSlotsGivesTwenty)
{
    qzlist<std::uint64_t> list;
    for (std::uint64_t i = 0; i < 9; ++i)
    {
        list.PushBack(i * 3);
        // The ninth push finds the eight slots full; the new capacity of 20 equals 8 × 3/2 + 8.
        EXPECT_EQ(list.capacity, i < 8 ? 8u : 20u);
    }
    for (std::uint64_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(list[i], i * 3);
    }
}

// The second template argument replaces the default step: a byte list starts with 4 slots here
// instead of 64.
TEST(qzlist, RegistryStepIsATemplateParameter)
{
    qzlist<void*, 8> registry;
    registry.PushBack(nullptr);
    EXPECT_EQ(registry.capacity, 8u);
    qzlist<std::uint8_t, 4> records;
    records.PushBack(1);
    EXPECT_EQ(records.capacity, 4u);
}

TEST(qzlist, PlainReserveReallocatesInPlaceAndStringsMove)
{
    qzlist<double> numbers;
    numbers.PushBack(1.5);
    const std::int64_t blocks = qzmemory_GetLiveBlocks();
    const std::int64_t bytes = qzmemory_GetLiveBytes();
    numbers.Reserve(100);
    const std::int64_t blockDelta = qzmemory_GetLiveBlocks() - blocks;
    const std::int64_t byteDelta = qzmemory_GetLiveBytes() - bytes;
    // The same block grew, so the block count stays and the byte count rises by 92 slots of 8
    // bytes, 736 in all.
    EXPECT_EQ(blockDelta, 0);
    EXPECT_EQ(byteDelta, (100 - 8) * 8);
    EXPECT_EQ(numbers.capacity, 100u);
    EXPECT_EQ(numbers[0], 1.5);

    qzlist<qzstring> strings = NumberedStrings(3);
    const std::int32_t live = qzstring::GetLiveCount();
    strings.Reserve(50);
    const std::int32_t liveDelta = qzstring::GetLiveCount() - live;
    // Moving to new storage has to end with as many strings as before: no leftover originals and
    // no lost elements.
    EXPECT_EQ(liveDelta, 0);
    EXPECT_EQ(strings.capacity, 50u);
    EXPECT_TRUE(strings[2] == qzstring("2"));
}

TEST(qzlist, AssignStringsKeepsOrReplacesStorage)
{
    qzlist<qzstring> target = NumberedStrings(10);
    target.Reserve(10);
    const qzlist<qzstring> three = NumberedStrings(3);
    const qzlist<qzstring> twenty = NumberedStrings(20);

    const std::int32_t live = qzstring::GetLiveCount();
    target.Assign(three);
    const std::int32_t afterThree = qzstring::GetLiveCount();
    // Three strings fit into the ten slots, so the storage stays and the live count drops from ten
    // to three, by 7.
    EXPECT_EQ(afterThree - live, -7);
    EXPECT_EQ(target.count, 3u);
    EXPECT_EQ(target.capacity, 10u);

    qzlist<qzstring> other = NumberedStrings(10);
    other.Reserve(10);
    const std::int32_t before = qzstring::GetLiveCount();
    other.Assign(twenty);
    const std::int32_t after = qzstring::GetLiveCount();
    // Twenty do not fit, so new storage replaces the old: ten strings go and twenty come. The
    // capacity is exactly 20, without the spare slots that pushing would add.
    EXPECT_EQ(after - before, 10);
    EXPECT_EQ(other.count, 20u);
    EXPECT_EQ(other.capacity, 20u);
    EXPECT_TRUE(other[19] == qzstring("19"));

    // Assigning a list to itself must not destroy the elements before they are read.
    other.Assign(other);
    EXPECT_EQ(other.count, 20u);
}

TEST(qzlist, AssignFillAndResize)
{
    qzlist<std::int32_t> list;
    list.AssignFill(0, 7);
    EXPECT_EQ(list.count, 0u);
    list.AssignFill(5, 7);
    EXPECT_EQ(list.count, 5u);
    EXPECT_EQ(list.capacity, 5u);
    // The fill value comes from the list being refilled and still has to arrive as 7.
    list.AssignFill(2, list[0]);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.capacity, 5u);
    EXPECT_EQ(list[1], 7);
    list.AssignFill(0, 1);
    EXPECT_TRUE(list.IsEmpty());

    qzlist<std::uint8_t> bytes;
    bytes.Resize(4, 0xAB);
    EXPECT_EQ(bytes.capacity, 4u);
    bytes.Resize(2);
    EXPECT_EQ(bytes.count, 2u);
    // Growing from 2 to 6 fills only the new slots: index 1 keeps 0xAB from the first call and
    // index 5 gets 0x11.
    bytes.Resize(6, 0x11);
    EXPECT_EQ(bytes[1], 0xAB);
    EXPECT_EQ(bytes[5], 0x11);
}

TEST(qzlist, ConstructsZerosAndEmptyHasNoStorage)
{
    const qzlist<std::int32_t> zeros(6);
    EXPECT_EQ(zeros.count, 6u);
    EXPECT_EQ(zeros.capacity, 6u);
    for (std::int32_t value : zeros)
    {
        EXPECT_EQ(value, 0);
    }
    // A count of zero allocates nothing, so the data pointer stays null.
    const qzlist<std::uint8_t> none(0);
    EXPECT_EQ(none.data, nullptr);
}

TEST(qzlist, PushBackOfOwnElementSurvivesGrowth)
{
    qzlist<qzstring> list = NumberedStrings(4);
    ASSERT_EQ(list.capacity, 4u);
    // The list is full, so this push reallocates while its argument is an element of the old
    // storage.
    list.PushBack(list[0]);
    EXPECT_TRUE(list[4] == qzstring("0"));
}

TEST(qzlist, ClearKeepsStorageAndFreeAllReleasesIt)
{
    qzlist<qzstring> list = NumberedStrings(5);
    const std::int32_t live = qzstring::GetLiveCount();
    // Clear destroys the five strings but keeps the slots for reuse; FreeAll also gives up the
    // storage and resets the capacity.
    list.Clear();
    const std::int32_t afterClear = qzstring::GetLiveCount();
    EXPECT_EQ(afterClear - live, -5);
    EXPECT_NE(list.data, nullptr);
    list.FreeAll();
    EXPECT_EQ(list.data, nullptr);
    EXPECT_EQ(list.capacity, 0u);
}

TEST(qzlist, QuickSortGivesTheModuleStartOrder)
{
    // The list holds the addresses of these entries, so they have to stay in place while it is
    // used.
    static const module_entry modules[] = {
        {"qzrandom", 5}, {"qzfile", 4}, {"qzatmosphere", 1}, {"qzsystimer", 1}, {"qzsysinputdevicejoystick", 10}};
    qzlist<std::uint64_t> list;
    for (const module_entry& entry : modules)
    {
        list.PushBack(reinterpret_cast<std::uint64_t>(&entry));
    }
    // Both bounds are inclusive: 0 and 4 cover five elements. Two entries share order 1, and the
    // expected names also fix which of them comes first, so a change in how equal elements are
    // partitioned can fail here.
    qzlist<std::uint64_t>::QuickSort(list, 0, 4, CompareOrder);
    const char* expected[] = {"qzatmosphere", "qzsystimer", "qzfile", "qzrandom", "qzsysinputdevicejoystick"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(reinterpret_cast<const module_entry*>(list[i])->name, expected[i]);
    }
}

TEST(qzlist, QuickSortSortsAndLeavesShortListsAlone)
{
    qzlist<std::uint64_t> one;
    one.PushBack(42);
    qzlist<std::uint64_t>::QuickSort(one, 0, 0, [](std::uint64_t, std::uint64_t) { return 0; });
    EXPECT_EQ(one[0], 42u);
    qzlist<std::uint64_t> empty;
    // An empty list has no last index, and count - 1 would wrap around in unsigned arithmetic, so
    // this call checks that case.
    empty.Sort([](std::uint64_t, std::uint64_t) { return 0; });

    qzlist<std::uint64_t> values;
    std::uint64_t seed = 12345;
    for (int i = 0; i < 500; ++i)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top ten bits, giving values from 0 to 1023; among 500 of them
        // duplicates are likely. The fixed seed repeats the same sequence each time.
        values.PushBack(seed >> 54);
    }
    values.Sort([](std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); });
    for (std::uint64_t i = 1; i < values.count; ++i)
    {
        ASSERT_LE(values[i - 1], values[i]);
    }
}

TEST(qzlist_ConstructFromRange, CopiesTheRangeWithExactCapacity)
{
    const qzstring_u8 suffixes[] = {qzstring_u8("_nomerge"), qzstring_u8("_dynamic"),
                                    qzstring_u8("_a_suffix_long_enough_to_live_on_the_heap")};
    // Taken after the source strings exist. The inner block destroys the lists before the count is
    // compared, so any copy left behind would show.
    const int64_t liveBlocks = qzmemory_GetLiveBlocks();
    {
        const qzlist<qzstring_u8> list = qzlist_ConstructFromRange(std::begin(suffixes), std::end(suffixes));
        ASSERT_EQ(list.GetCount(), 3u);
        EXPECT_EQ(list.GetCapacity(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(list[i], suffixes[i]);
            EXPECT_NE(list[i].GetData(), suffixes[i].GetData()) << "copies, not views";
        }
        // The range is half open: +1 to +2 is one element, and two equal pointers give an empty
        // list without storage.
        const qzlist<qzstring_u8> middle = qzlist_ConstructFromRange(suffixes + 1, suffixes + 2);
        EXPECT_EQ(middle.GetCapacity(), 1u);
        EXPECT_EQ(middle[0], suffixes[1]);
        const qzlist<qzstring_u8> empty = qzlist_ConstructFromRange(suffixes + 2, suffixes + 2);
        EXPECT_EQ(empty.GetCapacity(), 0u);
        EXPECT_EQ(empty.data, nullptr);
    }
    EXPECT_EQ(qzmemory_GetLiveBlocks(), liveBlocks);
}

namespace
{
std::vector<int> Elements(const qzlist<int>& list)
{
    return {list.begin(), list.end()};
}

qzlist<int> ListOf(std::initializer_list<int> values)
{
    qzlist<int> list;
    for (int v : values)
    {
        list.PushBack(v);
    }
    return list;
}
} // namespace

TEST(qzlist, InsertAtGoesBeforeTheIndexAndAppendsAtOrPastTheEnd)
{
    struct Case
    {
        std::uint64_t index;
        std::vector<int> expected;
    };

    // Index 3 equals the count and 100 lies beyond it; both append.
    const Case cases[] = {{0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {3, {1, 2, 3, 9}}, {100, {1, 2, 3, 9}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        qzlist<int> list = ListOf({1, 2, 3});
        list.InsertAt(c.index, 9);
        EXPECT_EQ(Elements(list), c.expected);
    }
    // Inserting one of its own elements while the list grows.
    qzlist<std::string> strings;
    // Fills the list exactly to its first capacity so that the insertion below has to grow it. The
    // 40-character strings hold separate memory in common standard libraries, so reading one from
    // released storage would be noticed.
    for (std::uint64_t i = 0; i < strings.kGrowthStep; ++i)
    {
        strings.PushBack(std::string(40, static_cast<char>('a' + i % 26)));
    }
    ASSERT_EQ(strings.count, strings.capacity);
    // The argument is the last element, which itself moves one place while room is made at the
    // front. Afterwards first and last have to be equal.
    strings.InsertAt(0, strings[strings.count - 1]);
    EXPECT_EQ(strings[0], strings.Back());
}

// The results follow from finding the anchor's index first, then removing the element and
// inserting it at that index, or one further for "after". With anchor 4 and element 1 the index is
// 3; removing 1 leaves {2, 3, 4, 5}, and inserting at 3 gives {2, 3, 4, 1, 5}. An element behind
// the anchor does not shift it, so it lands where the name suggests.
TEST(qzlist, MovesLandOnePlaceFurtherForAnElementThatStoodBeforeTheAnchor)
{
    struct Case
    {
        const char* move;
        // Anchor and element are values to search for, not indices.
        int anchor;
        int element;
        std::vector<int> expected;
    };

    const Case cases[] = {
        {"before", 4, 1, {2, 3, 4, 1, 5}}, // stood before: behind the anchor, not before it
        {"before", 2, 4, {1, 4, 2, 3, 5}}, {"after", 2, 4, {1, 2, 4, 3, 5}},
        {"after", 3, 1, {2, 3, 4, 1, 5}},  // stood before: two behind the anchor
        {"after", 5, 2, {1, 3, 4, 5, 2}},  // past the end: appended
        {"after", 9, 2, {1, 2, 3, 4, 5}},  // absent anchor
        {"before", 2, 9, {1, 2, 3, 4, 5}}, // absent element
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.move) + " " + std::to_string(c.anchor) + " " + std::to_string(c.element));
        qzlist<int> list = ListOf({1, 2, 3, 4, 5});
        if (std::string(c.move) == "before")
        {
            qzlist<int>::MoveBefore(list, c.anchor, c.element);
        }
        else
        {
            qzlist<int>::MoveAfter(list, c.anchor, c.element);
        }
        EXPECT_EQ(Elements(list), c.expected);
    }
}

TEST(qzlist, MoveToEndTakesAnIndexBelowTheCount)
{
    qzlist<int> list = ListOf({1, 2, 3});
    qzlist<int>::MoveToEnd(list, 0);
    EXPECT_EQ(Elements(list), (std::vector<int>{2, 3, 1}));
    // Index 3 equals the count, so nothing moves and the order from the first call remains.
    qzlist<int>::MoveToEnd(list, 3);
    EXPECT_EQ(Elements(list), (std::vector<int>{2, 3, 1}));
}
