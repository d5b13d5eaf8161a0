/*
 * Pins down the path string, which holds 112 UTF-16 units inline and moves to the heap beyond
 * that. Most tests build a path from byte text, run one operation and turn the result back into
 * bytes with Latin1, so the expectations can be plain literals. They cover growth, separator
 * clean-up, splitting off names and extensions, conversions from the sibling string types,
 * comparison and moves.
 */
#include "core/strings/qzstring_concatliteral.h"
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstring_view.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A unit of 256 or more becomes '#', so a wrongly widened byte shows up in the comparison.
template <typename S> std::string Latin1(const S& s)
{
    std::string out;
    for (const char16_t unit : s)
    {
        out += unit < 256 ? static_cast<char>(unit) : '#';
    }
    return out;
}

qzstring_path Path(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}
} // namespace

TEST(qzstring_path, GrowsByHalfPlus32AfterInline112)
{
    qzstring_path p;
    for (int i = 0; i < 112; ++i)
    {
        p.AppendChar(u'p');
    }
    const bool inlineAt112 = !p.IsOnHeap();
    p.AppendChar(u'!');

    EXPECT_TRUE(inlineAt112);
    // Unit 113 no longer fits, so the capacity grows to 112 + 56 + 32 = 200.
    EXPECT_EQ(p.GetCapacity(), 200u);
    EXPECT_EQ(p[112], u'!');
    EXPECT_EQ(p[0], u'p');
}

TEST(qzstring_path, AppendGrowsOneUnitAtATime)
{
    const qzstring long113 = qzstring::ConstructFromChars(113, std::string(113, 'a').c_str());
    qzstring_path p;
    p.Append(long113);
    // The capacity is that of the growth step from 112, not the exact need of 113.
    EXPECT_EQ(p.GetCapacity(), 200u);
    EXPECT_EQ(p.GetLength(), 113u);
}

TEST(qzstring_path, NormalizeSeparatorsCollapsesRunsAndKeepsShares)
{
    // Two equal separators at the start mark a share and come out as two backslashes, even when
    // written "//". A mixed pair such as "\/a" is an ordinary run and shrinks to "/a". Elsewhere a
    // run becomes one slash.
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\server\\a//b", "\\\\server/a/b"},
        {"a//b", "a/b"},
        {"//x\\/y", "\\\\x/y"},
        {"/", "/"},
        {"", ""},
        {"a\\b\\", "a/b/"},
        {"\\/a", "/a"},
        {"\\\\", "\\\\"},
    };
    for (const auto& [input, expected] : cases)
    {
        qzstring_path p = Path(input);
        p.NormalizeSeparators();
        SCOPED_TRACE(input);
        EXPECT_EQ(Latin1(p), expected);
    }
}

TEST(qzstring_path, GetExtensionTakesTextAfterTheLastDot)
{
    // The search for the dot does not stop at a separator, hence "c/d" from "a/b.c/d". A dot at
    // index 0 does not start an extension, so ".txt" gives an empty one.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b.c/d", "c/d"}, {".txt", ""}, {"file.txt", "txt"}, {"file.", ""}, {"noext", ""}, {"a.b.c", "c"}, {"", ""},
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        EXPECT_EQ(Latin1(Path(input).GetExtension()), expected);
    }
}

TEST(qzstring_path, GetFileNameWithoutExtensionCutsFolderAndLastDot)
{
    // A separator at index 0 does not end a folder, so "/abc" stays whole. A dot that opens the
    // name is kept, as in ".hidden", while ".a.b" is cut at its second dot.
    const std::pair<std::string, std::string> cases[] = {
        {"x/y/file.name.txt", "file.name"},
        {"/abc", "/abc"},
        {"x\\y.z", "y"},
        {"dir/.hidden", ".hidden"},
        {"plain", "plain"},
        {"", ""},
        {"dir/", ""},
        {".a.b", ".a"},
    };
    for (const auto& [input, expected] : cases)
    {
        SCOPED_TRACE(input);
        EXPECT_EQ(Latin1(Path(input).GetFileNameWithoutExtension()), expected);
    }
}

TEST(qzstring_path, TrimResizeAndSubstring)
{
    qzstring_path p = "abcdef";
    p.TrimEnd(2);
    EXPECT_EQ(Latin1(p), "abcd");
    // Trimming more than the four units left empties the path; the length must not wrap below
    // zero.
    p.TrimEnd(10);
    EXPECT_TRUE(p.IsEmpty());

    p = "ab";
    p.Resize(4);
    EXPECT_EQ(p.GetLength(), 4u);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 0);
    p.Resize(1);
    EXPECT_EQ(Latin1(p), "a");
    // 150 units exceed the inline 112, so the zero fill must also hold after the move to the heap.
    p.Resize(150);
    EXPECT_EQ(p.GetLength(), 150u);
    EXPECT_EQ(p[149], 0);

    const qzstring_path source = "hello";
    // Both arguments are indexes and the last one is included: 1 to 3 gives "ell". A last index
    // past the end is clipped, and a last before the first gives an empty path.
    EXPECT_EQ(Latin1(source.Substring(1, 3)), "ell");
    EXPECT_EQ(Latin1(source.Substring(2, 99)), "llo");
    EXPECT_EQ(Latin1(source.Substring(5, 9)), "");
    EXPECT_EQ(Latin1(source.Substring(3, 1)), "");
}

TEST(qzstring_path, ConversionsAndConcatenationsWidenByteForUnit)
{
    qzstring_u8 bytes;
    // Where char is signed, E9 is negative; widening it with its sign would give 0xFFE9, which
    // Latin1 would show as '#'.
    bytes.AppendChar('\xE9');
    bytes.AppendChar('x');
    const qzstring_path base = "dir/";

    EXPECT_EQ(Latin1(qzstring_path::ConstructFromBytes(bytes)), "\xE9x");
    EXPECT_EQ(Latin1(base.ConcatBytes(bytes)), "dir/\xE9x");
    EXPECT_EQ(Latin1(base.ConcatString("file")), "dir/file");
    EXPECT_EQ(Latin1(base.ConcatPath(base)), "dir/dir/");
    EXPECT_EQ(Latin1(base.ConcatChar(u'z')), "dir/z");
    EXPECT_EQ(Latin1(base.ToString()), "dir/");
    EXPECT_EQ(Latin1(qzstring_path::ConstructFromView(qzstring_view("scenery"))), "scenery");

    qzstring_path appended = base;
    appended.AppendView(qzstring_view("models"));
    // Source and destination are one object, so the ten units present before the call are what
    // gets copied, giving 20.
    appended.Append(appended);
    EXPECT_EQ(Latin1(appended), "dir/modelsdir/models");
}

TEST(qzstring_path, CompareFollowsTheStringRules)
{
    EXPECT_EQ(Path("abc").Compare(Path("abd")), -1);
    EXPECT_EQ(Path("ab").Compare(Path("abc")), -1);
    EXPECT_EQ(Path("b").Compare(Path("a")), 1);
    EXPECT_TRUE(Path("same") == Path("same"));
}

TEST(qzstring_path, MoveAssignExchangesHeapBuffers)
{
    qzstring_path target = Path(std::string(150, 't'));
    qzstring_path source = Path(std::string(130, 's'));
    // Both texts exceed the inline buffer, so the two heap blocks trade places and the source ends
    // up with the 150 units of the target.
    target.MoveAssign(source);
    EXPECT_EQ(Latin1(target), std::string(130, 's'));
    EXPECT_EQ(Latin1(source), std::string(150, 't'));

    qzstring_path moved = qzstring_path::ConstructMove(target);
    EXPECT_EQ(moved.GetLength(), 130u);
    EXPECT_TRUE(target.IsEmpty());
}

TEST(qzstring_ConcatLiteral, AppendsEveryCharacterOfTheLiteral)
{
    EXPECT_EQ(qzstring_ConcatLiteral(qzstring_path("texture/grass"), "_specular"),
              qzstring_path("texture/grass_specular"));
    EXPECT_EQ(qzstring_ConcatLiteral(qzstring_path("models/plane"), ".qzd"), qzstring_path("models/plane.qzd"));
    EXPECT_EQ(qzstring_ConcatLiteral(qzstring_path(""), "_specular"), qzstring_path("_specular"));
    const std::string longName(150, 'a'); // past the inline buffer
    // 150 + 2 = 152: the terminating zero of the literal is not counted.
    const qzstring_path path = qzstring_ConcatLiteral(qzstring_path::ConstructFromChars(150, longName.c_str()), ".x");
    EXPECT_EQ(path.GetLength(), 152u);
}
