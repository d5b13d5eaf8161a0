/*
 * Pins down the general UTF-16 string: its 32-unit inline buffer, its growth rule, and the text
 * operations built on it. Make and Repeat produce the inputs and Text turns results back into
 * bytes for comparison. Many tests watch capacity and buffer address as well as text, because
 * exact reservation, copying in place and handing over a heap block are part of the expected
 * behaviour. Others use the live string count and the live byte count of the allocator to check
 * that construction and release balance. The last test provokes a failed allocation in a child
 * process.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Latin-1 text of a string; units ≥ 256 show as "#" so a failed narrowing is visible.
std::string Text(const qzstring& s)
{
    std::string out;
    for (const char16_t unit : s)
    {
        out += unit < 256 ? static_cast<char>(unit) : '#';
    }
    return out;
}

qzstring Make(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Appending unit by unit makes the capacity follow the growth steps: 40, 50 or 60 units sit in a
// buffer of 80, and 100 units in one of 152. Tests rely on that slack to tell an exact reservation
// from a grown one.
qzstring Repeat(char16_t unit, uint64_t count)
{
    qzstring s;
    for (uint64_t i = 0; i < count; ++i)
    {
        s.AppendChar(unit);
    }
    return s;
}
} // namespace

TEST(qzstring, GrowsByHalfPlus32)
{
    qzstring s;
    for (int i = 0; i < 32; ++i)
    {
        s.AppendChar(static_cast<char16_t>(u'a' + i % 26));
    }
    const bool inlineAt32 = !s.IsOnHeap() && s.GetCapacity() == 32;
    s.AppendChar(u'!');

    EXPECT_TRUE(inlineAt32);
    EXPECT_TRUE(s.IsOnHeap());
    // Unit 33 overflows the inline buffer, and the new capacity is 32 + 16 + 32 = 80.
    EXPECT_EQ(s.GetCapacity(), 80u);
    EXPECT_EQ(s.GetLength(), 33u);
    EXPECT_EQ(Text(s), "abcdefghijklmnopqrstuvwxyzabcdef!");

    // Adds 48 units to the 33 present, so the 81st forces the second growth, to 120 + 32 = 152.
    for (int i = 33; i < 81; ++i)
    {
        s.AppendChar(u'x');
    }
    EXPECT_EQ(s.GetCapacity(), 80u * 3 / 2 + 32);
}

TEST(qzstring, AppendReservesTheNeedWhenItExceedsTheGrowthStep)
{
    struct test_case
    {
        uint64_t start;
        uint64_t appended;
        uint64_t capacity;
    };

    // The new capacity is the larger of the need and the growth step of 80. 30 + 10 needs 40 and
    // gets 80; 20 + 61 needs 81 and gets exactly that. What fits in 32 units stays inline.
    const test_case cases[] = {{0, 100, 100}, {0, 32, 32}, {30, 10, 80}, {0, 0, 32}, {20, 61, 81}};
    for (const auto& [start, appended, capacity] : cases)
    {
        qzstring s = Repeat(u'a', start);
        s.Append(Repeat(u'b', appended));
        SCOPED_TRACE(appended);
        EXPECT_EQ(s.GetCapacity(), capacity);
        EXPECT_EQ(s.GetLength(), start + appended);
    }
}

TEST(qzstring, AppendOfItselfSurvivesTheBufferMove)
{
    // 25 units doubled to 50 no longer fit inline, so the buffer moves while the argument still
    // refers to the same string. The old units must stay readable until they are copied.
    qzstring s = Make("0123456789012345678901234");
    s.Append(s);
    EXPECT_EQ(Text(s), "01234567890123456789012340123456789012345678901234");
}

TEST(qzstring, ConstructFromCharsStopsAtMaximumOrZero)
{
    struct test_case
    {
        uint64_t max;
        const char* text;
        const char* expected;
    };

    // The maximum is an upper limit, not a length: copying ends earlier at a zero, and a null
    // pointer gives an empty string even with a maximum of 4.
    const test_case cases[] = {{10, "abc", "abc"}, {2, "abc", "ab"}, {0, "abc", ""}, {3, "", ""}, {4, nullptr, ""}};
    for (const auto& [max, text, expected] : cases)
    {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Text(qzstring::ConstructFromChars(max, text)), expected);
    }
}

TEST(qzstring, LongCharsAreReservedExactly)
{
    const std::string text(40, 'k');
    const qzstring s = qzstring::ConstructFromChars(text.size(), text.c_str());
    // The length is known up front, so 40 units are reserved instead of the growth step of 80.
    EXPECT_EQ(s.GetCapacity(), 40u);
    EXPECT_EQ(Text(s), text);
}

TEST(qzstring, LiteralsAndUtf16Construct)
{
    const qzstring literal = "model";
    const char16_t units[] = {u'a', 0x20AC, u'b', 0, u'c'};
    const qzstring wide = qzstring::ConstructFromUtf16(5, units);

    EXPECT_EQ(Text(literal), "model");
    // The zero at index 3 ends the text although five units were offered, so 'c' is missing; the
    // '#' is 0x20AC.
    EXPECT_EQ(Text(wide), "a#b");
}

TEST(qzstring, BytesWidenByteForUnit)
{
    qzstring_u8 bytes;
    // These are the bytes that are negative where char is signed. Each must become 0x0080 to
    // 0x00FF; a sign-extending copy would yield 0xFF80 and up.
    for (int b = 0x80; b <= 0xFF; ++b)
    {
        bytes.AppendChar(static_cast<char>(b));
    }
    const qzstring s = qzstring::ConstructFromBytes(bytes);
    qzstring appended;
    appended.AppendChars(bytes.GetLength(), bytes.GetData());

    ASSERT_EQ(s.GetLength(), 128u);
    for (uint64_t i = 0; i < 128; ++i)
    {
        EXPECT_EQ(s[i], static_cast<char16_t>(0x80 + i));
        EXPECT_EQ(appended[i], static_cast<char16_t>(0x80 + i));
    }
    // The returned pointer leads to the unit just written. The temporary string lives until the
    // comparison is done, so reading through it is valid.
    EXPECT_EQ(*qzstring().AppendChar8('\xE9'), 0xE9);
}

TEST(qzstring, CompareReturnsFirstUnitDifferenceThenLengthOrder)
{
    struct test_case
    {
        const char* a;
        const char* b;
        int compare;
        int noCase;
    };

    // The result is the difference of the first unlike units: 'A' - 'a' = 65 - 97 = -32. Ignoring
    // case folds to capitals, which "z" against "[" reveals: 122 - 91 = 31 becomes 90 - 91 = -1.
    // Only ASCII letters fold, so E9 and C9 still differ by 0x20.
    const test_case cases[] = {
        {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1}, {"abc", "ab", 1, 1}, {"abc", "abc", 0, 0},
        {"ABC", "abc", -32, 0}, {"", "", 0, 0},        {"b", "a", 1, 1},    {"\xE9", "\xC9", 0x20, 0x20},
        {"a", "", 1, 1},        {"z", "[", 31, -1},
    };
    for (const auto& [a, b, compare, noCase] : cases)
    {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_EQ(Make(a).Compare(Make(b)), compare);
        EXPECT_EQ(Make(a).CompareNoCase(Make(b)), noCase);
    }
}

TEST(qzstring, CompareNLooksAtNUnits)
{
    struct test_case
    {
        const char* a;
        const char* b;
        uint64_t n;
        int expected;
    };

    // A limit beyond both ends is allowed. "abcd" against "ab" with 10 agrees on two units and
    // then yields the length difference, 4 - 2 = 2.
    const test_case cases[] = {{"abcx", "abcy", 3, 0}, {"abcx", "abcy", 4, -1}, {"ab", "abc", 3, -1},
                               {"ab", "abc", 2, 0},    {"abcd", "ab", 10, 2},   {"", "", 1, 0}};
    for (const auto& [a, b, n, expected] : cases)
    {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_EQ(Make(a).CompareN(Make(b), n), expected);
    }
}

TEST(qzstring, FindGivesFirstIndexOrMinusOne)
{
    struct test_case
    {
        const char* text;
        const char* needle;
        int64_t found;
        int64_t foundNoCase;
    };

    // An empty needle is never found, not even at index 0. Of overlapping matches the first
    // counts, so "aa" in "aaa" gives 0.
    const test_case cases[] = {{"hello", "", -1, -1}, {"hello", "ll", 2, 2},       {"hello", "hello!", -1, -1},
                               {"hello", "o", 4, 4},  {"aaa", "aa", 0, 0},         {"Hello", "LL", -1, 2},
                               {"", "a", -1, -1},     {"x&ouml;", "&OUML;", -1, 1}};
    for (const auto& [text, needle, found, foundNoCase] : cases)
    {
        SCOPED_TRACE(std::string(text) + " / " + needle);
        EXPECT_EQ(Make(text).Find(Make(needle)), found);
        EXPECT_EQ(Make(text).FindNoCase(Make(needle)), foundNoCase);
    }
}

TEST(qzstring, InsertPlacesTextBeforeUnitN)
{
    struct test_case
    {
        const char* inserted;
        uint64_t at;
        const char* expected;
    };

    // An index equal to the length appends; one past it, 4 here, leaves the string unchanged.
    const test_case cases[] = {
        {"XY", 0, "XYabc"}, {"XY", 1, "aXYbc"}, {"XY", 3, "abcXY"}, {"XY", 4, "abc"}, {"", 1, "abc"}};
    for (const auto& [inserted, at, expected] : cases)
    {
        qzstring s = "abc";
        s.Insert(Make(inserted), at);
        SCOPED_TRACE(expected);
        EXPECT_EQ(Text(s), expected);
    }

    qzstring self = "ab";
    // Making room shifts the tail of the very text being inserted. The result must be a + ab + b,
    // built from the text as it was before the call.
    self.Insert(self, 1);
    EXPECT_EQ(Text(self), "aabb");
}

TEST(qzstring, ReplaceWithCharTurnsEntitiesIntoOneUnit)
{
    struct test_case
    {
        const char* text;
        const char* pattern;
        char16_t unit;
        const char* expected;
    };

    // A written unit can begin the next match: "&amp;amp;" turns into "&amp;" and then into "&".
    // Replacing "a" by 'a' recreates the pattern and must still come to an end.
    const test_case cases[] = {{"M&ouml;we &ouml;", "&ouml;", 0xF6, "M\xF6we \xF6"},
                               {"&amp;amp;", "&amp;", u'&', "&"},
                               {"none", "&amp;", u'&', "none"},
                               {"aaa", "a", u'a', "aaa"}};
    for (const auto& [text, pattern, unit, expected] : cases)
    {
        qzstring s = Make(text);
        s.ReplaceWithChar(Make(pattern), unit);
        SCOPED_TRACE(expected);
        EXPECT_EQ(Text(s), expected);
    }
}

TEST(qzstring, SubstringsClipToTheEnd)
{
    struct test_case
    {
        uint64_t first;
        uint64_t last;
        const char* expected;
    };

    // First and last are both included, so 0 to 0 gives one unit. A first index at the end, or a
    // last before the first, gives an empty result.
    const test_case cases[] = {{1, 3, "ell"}, {1, 100, "ello"}, {5, 6, ""}, {3, 2, ""}, {0, 0, "h"}};
    for (const auto& [first, last, expected] : cases)
    {
        // The old text proves that the output is overwritten even when the result is empty.
        qzstring out = "stale";
        Make("hello").GetSubstring(first, last, out);
        SCOPED_TRACE(expected);
        EXPECT_EQ(Text(out), expected);
    }

    qzstring self = "hello";
    // Output and source are the same object here, so the wanted units must not be cleared before
    // they are moved.
    self.GetSubstring(1, 2, self);
    EXPECT_EQ(Text(self), "el");
    EXPECT_EQ(Text(Make("hello").SubstringFrom(2)), "llo");
    EXPECT_EQ(Text(Make("hello").SubstringFrom(5)), "");
    EXPECT_EQ(Text(Make("hello").SubstringFrom(9)), "");
}

TEST(qzstring, ConcatenationsBuildNewStrings)
{
    const qzstring a = "abc";
    const qzstring long40 = Repeat(u'z', 40);

    EXPECT_EQ(Text(a.Concat("de")), "abcde");
    // 3 + 40 = 43 units are reserved exactly, without the slack of the growth step.
    EXPECT_EQ(a.Concat(long40).GetCapacity(), 43u);
    EXPECT_EQ(Text(a.ConcatChar(u'!')), "abc!");
    EXPECT_EQ(Text(a), "abc");
    EXPECT_EQ(Text(qzstring::ConstructConcat(qzstring_view("list_"), "float64")), "list_float64");
}

TEST(qzstring, CopyReservesTheExactLength)
{
    // The source has room for 80 units but holds 50; copies take over the length, not the
    // capacity.
    const qzstring source = Repeat(u'q', 50);
    const qzstring copy(source);
    qzstring assigned = "short";
    assigned = source;

    EXPECT_EQ(copy.GetCapacity(), 50u);
    EXPECT_EQ(copy.Compare(source), 0);
    EXPECT_EQ(assigned.GetCapacity(), 50u);
    EXPECT_EQ(assigned.Compare(source), 0);
}

TEST(qzstring, AssignCopiesInPlaceAndIgnoresItself)
{
    qzstring s = Repeat(u'a', 40);
    // Both strings hold 40 units in buffers of 80, so the assignment needs no new block. The
    // unchanged address afterwards also covers the self-assignment below.
    const char16_t* heap = s.GetData();
    const qzstring other = Repeat(u'b', 40);
    s = other;
    const qzstring& same = s;
    s = same;

    EXPECT_EQ(s.GetData(), heap);
    EXPECT_EQ(s.Compare(other), 0);

    s.AssignChars(3, "xyz!");
    EXPECT_EQ(Text(s), "xyz");
}

TEST(qzstring, MoveAssignCoversTheFourBufferCases)
{
    // Inline target, inline source.
    qzstring target = "old";
    qzstring source = "new";
    target.MoveAssign(source);
    EXPECT_EQ(Text(target), "new");
    EXPECT_TRUE(source.IsEmpty());

    // Inline target, heap source: the buffer changes hands.
    qzstring heapSource = Repeat(u'h', 40);
    const char16_t* buffer = heapSource.GetData();
    target.MoveAssign(heapSource);
    EXPECT_EQ(target.GetData(), buffer);
    EXPECT_EQ(target.GetLength(), 40u);
    EXPECT_FALSE(heapSource.IsOnHeap());
    EXPECT_TRUE(heapSource.IsEmpty());

    // Heap target, heap source: exchanged, the source keeps the target's former text.
    qzstring other = Repeat(u'o', 50);
    target.MoveAssign(other);
    EXPECT_EQ(target.Compare(Repeat(u'o', 50)), 0);
    EXPECT_EQ(other.Compare(Repeat(u'h', 40)), 0);

    // Heap target, inline source: copied into the target's heap buffer.
    const char16_t* kept = target.GetData();
    qzstring small = "tiny";
    // The move operator follows the same rule as MoveAssign: an inline text offers no block to
    // take, so its units are copied and the source is emptied.
    target = std::move(small);
    EXPECT_EQ(target.GetData(), kept);
    EXPECT_EQ(Text(target), "tiny");
    EXPECT_TRUE(small.IsEmpty());
}

TEST(qzstring, MoveConstructionTakesTheHeapBuffer)
{
    qzstring source = Repeat(u'm', 60);
    const char16_t* buffer = source.GetData();
    // The capacity of 80 travels with the block; an exact 60 would mean that the text had been
    // copied.
    const uint64_t capacity = source.GetCapacity();
    const qzstring moved = qzstring::ConstructMove(source);
    qzstring inlineSource = "abc";
    const qzstring movedInline(std::move(inlineSource));

    EXPECT_EQ(moved.GetData(), buffer);
    EXPECT_EQ(moved.GetCapacity(), capacity);
    EXPECT_FALSE(source.IsOnHeap());
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(Text(movedInline), "abc");
    EXPECT_TRUE(inlineSource.IsEmpty());
}

TEST(qzstring, LiveCountReturnsAfterConstructionAndDestruction)
{
    // Only differences from this baseline are compared, so strings that live elsewhere in the
    // process do not matter.
    const int32_t before = qzstring::GetLiveCount();
    int32_t during = 0;
    {
        qzstring a;
        qzstring b = "b";
        qzstring c = a.Concat(b);
        qzstring d(std::move(c));
        qzstring e = qzstring::ConstructCopy(d);
        // Five named strings are alive here. c counts although its text has moved to d, because a
        // moved-from string lives until its scope ends.
        during = qzstring::GetLiveCount();
    }
    const int32_t after = qzstring::GetLiveCount();

    EXPECT_EQ(during - before, 5);
    EXPECT_EQ(after, before);
}

TEST(qzstring, ReleaseFreesTheHeapBlockAndReturnsInline)
{
    qzstring s = Repeat(u'r', 100);
    const uint64_t capacity = s.GetCapacity();
    const int64_t before = qzmemory_GetLiveBytes();
    s.Release();
    const int64_t after = qzmemory_GetLiveBytes();

    // 100 units sit in a capacity of 152, at two bytes a unit plus 16 more for the block: 304 + 16
    // = 320 bytes.
    EXPECT_EQ(before - after, static_cast<int64_t>(capacity * 2 + 16));
    EXPECT_FALSE(s.IsOnHeap());
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 32u);
}

TEST(qzstring, ReserveDiscardDropsTheText)
{
    qzstring s = "keep";
    s.ReserveDiscard(200);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 200u);
    // Ten units fit inline, so the request gives up the heap block of 200 instead of keeping it.
    s.ReserveDiscard(10);
    EXPECT_FALSE(s.IsOnHeap());
}

TEST(qzstring, BufferFailureAbortsInsteadOfWritingThroughNull)
{
    // 2^62 units of two bytes are 2^63 bytes, which no allocator can supply. The statement runs in
    // a child process, and its error output must contain the given text.
    EXPECT_DEATH(qzstring().Reserve(uint64_t{1} << 62), "out of memory");
}
