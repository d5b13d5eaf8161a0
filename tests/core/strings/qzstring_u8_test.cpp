/*
 * Pins down the byte string, the 8-bit sibling of the UTF-16 string, with 36 bytes inline and its
 * own growth step. Texts go in through the various constructors and append calls and come back
 * through StdString for comparison. Two points recur: which calls stop at a zero byte and which
 * copy by count, and what happens when a string is both input and output. The rest covers
 * narrowing, ASCII lower case, searching, moves and the terminated form.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
// Built from pointer and length, so a zero inside the text survives into the comparison.
std::string StdString(const qzstring_u8& s)
{
    return std::string(s.GetData(), s.GetLength());
}
} // namespace

TEST(qzstring_u8, GrowsByHalfPlus64AfterInline36)
{
    qzstring_u8 s;
    for (int i = 0; i < 36; ++i)
    {
        s.PushBack('b');
    }
    const bool inlineAt36 = !s.IsOnHeap();
    s.AppendChar('!');

    EXPECT_TRUE(inlineAt36);
    // Byte 37 overflows the inline buffer, and the capacity becomes 36 + 18 + 64 = 118.
    EXPECT_EQ(s.GetCapacity(), 118u);
    EXPECT_EQ(StdString(s), std::string(36, 'b') + "!");
}

TEST(qzstring_u8, UnitsAbove255NarrowToQuestionMark)
{
    // 0xFF is the last unit that fits in a byte and 0x100 the first that does not, so the limit is
    // tested from both sides.
    const char16_t units[] = {u'A', 0x80, 0xFF, 0x100, 0x20AC, u'z'};
    qzstring wide;
    for (const char16_t unit : units)
    {
        wide.AppendChar(unit);
    }
    EXPECT_EQ(StdString(qzstring_u8::ConstructFromString(wide)), "A\x80\xFF??z");
}

TEST(qzstring_u8, ConstructsFromCharsAndCStrings)
{
    EXPECT_EQ(StdString(qzstring_u8::ConstructFromChars(10, "abc")), "abc");
    EXPECT_EQ(StdString(qzstring_u8::ConstructFromChars(2, "abc")), "ab");
    EXPECT_EQ(StdString(qzstring_u8::ConstructFromCString("key")), "key");
    EXPECT_TRUE(qzstring_u8::ConstructFromCString(nullptr).IsEmpty());
    EXPECT_EQ(StdString(qzstring_u8("literal")), "literal");
}

TEST(qzstring_u8, FromLiteralAndStringJoinsWhateverTheTextHolds)
{
    // The third text has a zero in the middle; the explicit counts 3 and 9 keep std::string from
    // ending there (6 for the prefix plus 3).
    const std::pair<std::string, std::string> cases[] = {{"", "?lang="},
                                                         {"en", "?lang=en"},
                                                         {std::string("a\0b", 3), std::string("?lang=a\0b", 9)},
                                                         {std::string(100, 'x'), "?lang=" + std::string(100, 'x')}};
    for (const auto& [text, joined] : cases)
    {
        SCOPED_TRACE(text.size());
        qzstring_u8 in;
        // Copies by count; AppendChars would stop at the zero and lose the 'b'.
        in.AppendRaw(text.data(), text.size());
        qzstring_u8 out("old text");
        EXPECT_EQ(&qzstring_u8::FromLiteralAndString(out, "?lang=", in), &out);
        EXPECT_EQ(StdString(out), joined);
    }
    // The text may be the output itself.
    qzstring_u8 self("abc");
    // The prefix must not overwrite "abc" before it has been read, since text and output share one
    // buffer.
    EXPECT_EQ(StdString(qzstring_u8::FromLiteralAndString(self, "prefix", self)), "prefixabc");
}

TEST(qzstring_u8, ConcatViewsStopsEachViewAtAZero)
{
    const char embedded[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(StdString(qzstring_u8::ConstructConcatViews(qzstring_view("list_"), qzstring_view("float64"))),
              "list_float64");
    // The view counts four characters, but copying ends at the zero at index 2, so 'c' is dropped.
    EXPECT_EQ(StdString(qzstring_u8::ConstructConcatViews(qzstring_view(embedded, 4), qzstring_view("x"))), "abx");
}

TEST(qzstring_u8, AssignAndAppendCharsStopAtMaximumOrZero)
{
    qzstring_u8 s = "old text";
    s.AssignChars(3, "abcdef");
    EXPECT_EQ(StdString(s), "abc");
    s.AppendChars(10, "de");
    EXPECT_EQ(StdString(s), "abcde");
    // The limit applies to the characters added, not to the total length: one of "fgh" is taken.
    s.AppendChars(1, "fgh");
    EXPECT_EQ(StdString(s), "abcdef");
    s.Append(s);
    EXPECT_EQ(StdString(s), "abcdefabcdef");
}

TEST(qzstring_u8, ToLowerFoldsOnlyAsciiCapitals)
{
    // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII and catch a range that is one too
    // wide. C0 is a capital in Latin-1 but stays as it is.
    qzstring_u8 s = "AbZ[\xC0@";
    s.ToLower();
    EXPECT_EQ(StdString(s), "abz[\xC0@");
}

TEST(qzstring_u8, FindGivesFirstByteIndexOrMinusOne)
{
    struct test_case
    {
        const char* text;
        const char* needle;
        int64_t expected;
    };

    // Each row runs through Find and FindView, which must agree. The search respects case, and an
    // empty needle is not found.
    const test_case cases[] = {{"token list", "list", 6}, {"aaa", "aa", 0}, {"abc", "", -1},
                               {"abc", "abcd", -1},       {"", "a", -1},    {"abc", "C", -1}};
    for (const auto& [text, needle, expected] : cases)
    {
        SCOPED_TRACE(std::string(text) + " / " + needle);
        EXPECT_EQ(qzstring_u8::ConstructFromCString(text).Find(qzstring_u8::ConstructFromCString(needle)), expected);
        EXPECT_EQ(qzstring_u8::ConstructFromCString(text).FindView(qzstring_view::FromCString(needle)), expected);
    }
}

TEST(qzstring_u8, MoveAndCopyFollowTheBufferRules)
{
    qzstring_u8 heap = qzstring_u8::ConstructFromCString(std::string(50, 'h').c_str());
    qzstring_u8 copy = qzstring_u8::ConstructCopy(heap);
    // A copy reserves exactly its 50 bytes.
    EXPECT_EQ(copy.GetCapacity(), 50u);

    qzstring_u8 target = qzstring_u8::ConstructFromCString(std::string(60, 't').c_str());
    // Both sides own heap blocks, so they are exchanged and the source keeps the 60 bytes of the
    // target.
    target.MoveAssign(heap);
    EXPECT_EQ(StdString(target), std::string(50, 'h'));
    EXPECT_EQ(StdString(heap), std::string(60, 't'));

    qzstring_u8 moved = qzstring_u8::ConstructMove(target);
    EXPECT_EQ(StdString(moved), std::string(50, 'h'));
    EXPECT_TRUE(target.IsEmpty());
}

TEST(qzstring_u8, TerminatedDataEndsInAZeroOutsideTheLength)
{
    qzstring_u8 full;
    // Exactly 36 bytes fill the inline buffer, so the closing zero needs a place beyond them, and
    // the length must still read 36 afterwards.
    for (int i = 0; i < 36; ++i)
    {
        full.PushBack('f');
    }
    const std::string terminated = full.GetTerminatedData();
    EXPECT_EQ(terminated, std::string(36, 'f'));
    EXPECT_EQ(full.GetLength(), 36u);
}
