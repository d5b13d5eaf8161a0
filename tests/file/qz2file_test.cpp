/*
 * Checks the text form of qz2file in both directions: saved objects are compared with exact text,
 * and handwritten, cut or randomly damaged text is loaded into objects whose fields are then
 * inspected. SavedText turns an object into a string, SmallFile wraps member lines in a file block
 * and an object block, and LoadBytes feeds a string to a new loader, so most tests need no disk.
 * Tests of log output create the qztest_logcapture before the call under test and read its text
 * afterwards. Objects are local to their test, except for the static child record of qztest_node.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "file/qz2file_fixture.h"
#include "file/qz2file_target.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

void WriteBytes(const std::string& file, const std::string& bytes)
{
    // Binary mode keeps line feeds as they are on platforms that would otherwise write CR LF. The
    // stream closes when it goes out of scope, so the file is complete once the function returns.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string ReadBytes(const std::string& file)
{
    // A file that can't be opened gives an empty string, not an error, so a comparison with the
    // expected text is what exposes it.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ToUtf8(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        // Keeps one byte per 16-bit unit, which leaves ASCII text unchanged. The Latin-1 test
        // looks at the units of the label directly instead.
        out.push_back(char(unit));
    }
    return out;
}

std::string SavedText(const qztyped_pointer& target)
{
    qzstring text;
    qz2file::WriteText(text, target);
    return ToUtf8(text);
}

// Loads bytes as if read from a file.
bool LoadBytes(const std::string& bytes, const qztyped_pointer& target)
{
    // A new loader for each call means no bytes are left over from an earlier load. The result is
    // whatever DetectForm returns after it has looked at the contents and read them.
    qz2file loader;
    for (char c : bytes)
    {
        // Plain char may be signed, so the cast turns a byte such as 0xE9 into 233 rather than a
        // negative number.
        loader.GetContents().PushBack(uint8_t(c));
    }
    return loader.DetectForm(target);
}

// A small file of the test class in the text form; members are inserted at the object's content.
std::string SmallFile(const std::string& content, const char* className = "qztest_everything")
{
    // The content goes in without added indentation or line ends, so callers supply their own.
    // Empty content gives a valid file with an empty object block.
    return std::string("<[file][][]\n    <[") + className + "][][]\n" + content + "    >\n>\n";
}
} // namespace

TEST(qz2file, SaveFileWritesTheNineLineExampleByteForByte)
{
    qztest_compressed record;
    record.m_SizeUncompressed = 5;
    record.m_SizeCompressed = 3;
    record.m_ChecksumUncompressed = 7;
    record.m_ChecksumCompressed = 9;
    record.m_Compressed.PushBack(1);
    record.m_Compressed.PushBack(2);
    record.m_Compressed.PushBack(3);
    qztest_tempfolder folder("qz2file_test");
    const std::string file = folder.File("record.qzc");
    const qz2file saver{};
    ASSERT_TRUE(saver.SaveFile(ToPath(file), Target(record)));

    // The list value has a space after its last item as well, hence "1 2 3 " with a trailing
    // blank.
    const std::vector<std::string> expected = {
        "<[file][][]",
        "    <[qztest_compressed][][]",
        "        <[uint64][SizeUncompressed][5]>",
        "        <[uint64][SizeCompressed][3]>",
        "        <[uint32][ChecksumUncompressed][7]>",
        "        <[uint32][ChecksumCompressed][9]>",
        "        <[list_uint8][Compressed][1 2 3 ]>",
        "    >",
        ">",
    };
    const std::string bytes = ReadBytes(file);
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < bytes.size())
    {
        const std::string::size_type end = bytes.find('\n', start);
        // Besides checking the last line, this assertion keeps the loop finite: without a line
        // feed, end would be npos, end + 1 would wrap to 0 and the split would start over.
        ASSERT_NE(end, std::string::npos) << "every line ends in a line feed";
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }

    qztest_compressed read;
    qz2file loader;
    ASSERT_TRUE(loader.LoadFile(ToPath(file), Target(read)));
    EXPECT_EQ(read.m_SizeUncompressed, 5u);
    EXPECT_EQ(read.m_SizeCompressed, 3u);
    EXPECT_EQ(read.m_ChecksumUncompressed, 7u);
    EXPECT_EQ(read.m_ChecksumCompressed, 9u);
    ASSERT_EQ(read.m_Compressed.count, 3u);
    EXPECT_EQ(read.m_Compressed[2], 3);
}

TEST(qz2file, RoundTripRestoresEveryKindBaseRecordListAndArray)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::string text = SavedText(Target(original));
    EXPECT_EQ(text.find("Speed"), std::string::npos) << "computed outputs are not saved";
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    // Records in a list are written as blocks named "element" with their index as the value, each
    // level indented by four more spaces: 8 for the list, 12 for the record, 16 for its member.
    EXPECT_NE(text.find("        <[list_qztest_point][Points][]\n            <[qztest_point][element][0]\n"
                        "                <[float64][X][1.5]>\n"),
              std::string::npos);

    qztest_tempfolder folder("qz2file_test");
    const std::string file = folder.File("everything.txt");
    const qz2file saver{};
    ASSERT_TRUE(saver.SaveFile(ToPath(file), Target(original)));
    qztest_everything read;
    qz2file loader;
    ASSERT_TRUE(loader.LoadFile(ToPath(file), Target(read)));
    // Comparing the saved texts covers all written members at once. A member that the writer left
    // out would be missing from both texts, so the checks below compare some fields directly.
    EXPECT_EQ(SavedText(Target(read)), text);
    EXPECT_EQ(read.m_Mass, original.m_Mass);
    EXPECT_EQ(read.m_Label, original.m_Label);
    ASSERT_EQ(read.m_Points.count, 2u);
    EXPECT_EQ(read.m_Points[1].m_Label, original.m_Points[1].m_Label);
    EXPECT_EQ(read.m_Corners[1].m_X, original.m_Corners[1].m_X);
    EXPECT_EQ(read.m_Centre.m_X, original.m_Centre.m_X);

    // The same text with CR LF line ends and tabs for the indentation gives the same object.
    std::string windows;
    // Spaces inside values turn into tabs too, such as those in "a label with spaces". The final
    // comparison therefore holds only if the reader gives tabs back as spaces within values as
    // well.
    for (char c : text)
    {
        if (c == '\n')
        {
            windows += "\r\n";
        }
        else if (c == ' ')
        {
            windows += '\t';
        }
        else
        {
            windows += c;
        }
    }
    qztest_everything fromWindows;
    ASSERT_TRUE(LoadBytes(windows, Target(fromWindows)));
    EXPECT_EQ(SavedText(Target(fromWindows)), text);
}

TEST(qz2file, DetectFormRefusesShortFilesAndAcceptsTheByteOrderMark)
{
    qztest_everything object;
    object.m_Mass = 7.0;
    EXPECT_FALSE(LoadBytes("<[file][][]", Target(object))) << "11 bytes are too few for the form test";
    EXPECT_FALSE(LoadBytes("", Target(object)));
    // Neither refused load may touch the object, so the mass set above is still there.
    EXPECT_EQ(object.m_Mass, 7.0);

    const std::string file = SmallFile("<[float64][Mass][2.5]>\n");
    EXPECT_TRUE(LoadBytes("\xEF\xBB\xBF" + file, Target(object)));
    EXPECT_EQ(object.m_Mass, 2.5);
}

TEST(qz2file, LoadFileOfMissingFileLogsAndLeavesObject)
{
    qztest_everything object;
    object.m_Mass = 3.0;
    qz2file loader;
    const qztest_logcapture log;
    EXPECT_FALSE(loader.LoadFile(qzstring_path("/nonexistent/qz2file/file.qzc"), Target(object)));
    EXPECT_NE(log.GetText().find("(qz2file::LoadFile failed. error loading file '/nonexistent/qz2file/file.qzc')"),
              std::string::npos);
    EXPECT_EQ(object.m_Mass, 3.0);
    // The loader keeps the path it was asked for even when the load fails.
    EXPECT_EQ(loader.GetPath(), qzstring_path("/nonexistent/qz2file/file.qzc"));
}

TEST(qz2file, TextReaderEdgeCases)
{
    // One load and the three fields it should leave behind; a field the text doesn't set is
    // expected at its default. A value ends at the first "]", so "a]b" gives "a" and the leftover
    // is passed over before Count is read. The class name in the file doesn't have to match the
    // target: the block naming qztest_compressed still sets Mass to 6. An unknown block is skipped
    // with its contents, so the Mass of 9 inside Nope never reaches the object.
    struct text_case
    {
        const char* name;
        std::string file;
        double mass;       // expected Mass
        int32_t count;     // expected Count
        const char* label; // expected Label
    };

    // Defaults before each load: Mass 1, Count 4, Label "old".
    // clang-format off
    const text_case cases[] = {
        {"any order, partly absent", SmallFile("<[string8][Label][new]>\n<[float64][Mass][2]>\n"), 2.0, 4, "new"},
        {"named twice, last wins", SmallFile("<[float64][Mass][2]>\n<[float64][Mass][3]>\n"), 3.0, 4, "old"},
        {"base-class member binds", SmallFile("<[int32][Count][9]>\n"), 1.0, 9, "old"},
        {"compact pair", SmallFile("[Mass][2.5]\n"), 2.5, 4, "old"},
        {"compact pair after comment text", SmallFile("[Mass]  junk  [2.5]\n"), 2.5, 4, "old"},
        {"other class named", SmallFile("<[float64][Mass][6]>\n", "qztest_compressed"), 6.0, 4, "old"},
        {"value cut at ]", SmallFile("<[string8][Label][a]b]>\n<[int32][Count][5]>\n"), 1.0, 5, "a"},
        {"block without fields", SmallFile("<>\n<[float64][Mass][8]>\n<[int32][Count][6]>\n"), 8.0, 6, "old"},
        {"comment lines", SmallFile("// <[float64][Mass][9]>\n  <[float64][Mass][4]> // [Count][7]\n"), 4.0, 4, "old"},
        {"unknown name skipped whole", SmallFile("<[x][Nope][]\n<[float64][Mass][9]>\n>\n<[int32][Count][2]>\n"), 1.0, 2, "old"},
        {"link member not read", SmallFile("<[float64][Link][5]>\n<[int32][Count][3]>\n"), 1.0, 3, "old"},
        // The stray "[" pairs with the next field, which leaves [Mass][3] a compact pair.
        {"stray marks", SmallFile("] [ > < ]\n<[float64][Mass][3]>\n"), 3.0, 4, "old"},
        {"text after the object ignored", SmallFile("") + "<[float64][Mass][5]>\n", 1.0, 4, "old"},
        {"file block without object", "<[file][][] nothing here >", 1.0, 4, "old"},
    };
    // clang-format on
    for (const text_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_everything object;
        object.m_Mass = 1.0;
        object.m_Count = 4;
        object.m_Label = qzstring("old");
        // Odd text isn't an error here: all these cases load with true, even the one that has no
        // object block.
        EXPECT_TRUE(LoadBytes(c.file, Target(object)));
        EXPECT_EQ(object.m_Mass, c.mass);
        EXPECT_EQ(object.m_Count, c.count);
        EXPECT_EQ(ToUtf8(object.m_Label), c.label);
    }
}

// A text that ends inside a block (a cut file) or a head that is neither form is refused with an error line;
// what was read before the cut stays.
TEST(qz2file, CutTextsAndUnknownHeadsFailWithALogLine)
{
    // This text is 90 bytes long. Dropping the last 2 removes only the ">" of the file block and
    // its line feed, so Mass has already been read as 5. Half of it, 45 bytes, ends just inside
    // the type name of the Mass field, so Mass keeps its 1.
    const std::string whole = SmallFile("<[float64][Mass][5]>\n<[int32][Count][6]>\n");

    // The first two cases differ by one "]". With it the value is complete and is stored although
    // the field never closes; without it Mass keeps the 1 set before the load.
    const struct
    {
        const char* name;
        std::string file;
        double mass;
        const char* line;
    } cases[] = {
        {"closing marks missing", "<[file][][]\n<[qztest_everything][][]\n<[float64][Mass][5]", 5.0,
         "ends inside a block"},
        {"value field left open", "<[file][][]\n<[qztest_everything][][]\n<[float64][Mass][5", 1.0,
         "ends inside a block"},
        {"file block left open", "<[file][][] nothing here", 1.0, "ends inside a block"},
        {"cut before the file closes", whole.substr(0, whole.size() - 2), 5.0, "ends inside a block"},
        {"cut in half", whole.substr(0, whole.size() / 2), 1.0, "ends inside a block"},
        {"head overwritten", std::string(32, '\xA5') + whole.substr(32), 1.0, "damaged at its head"},
        {"too short", "<[file][][]", 1.0, "too short"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qztest_everything object;
        object.m_Mass = 1.0;
        const qztest_logcapture log;
        EXPECT_FALSE(LoadBytes(c.file, Target(object)));
        EXPECT_EQ(object.m_Mass, c.mass);
        EXPECT_NE(log.GetText().find("ERROR"), std::string::npos) << log.GetText();
        EXPECT_NE(log.GetText().find(c.line), std::string::npos) << log.GetText();
    }
}

TEST(qz2file, CommentLineInsideMultiLineValueIsBlanked)
{
    qztest_everything object;
    // The comment line holds a "]" that would end the value early if comments were not blanked
    // before values are read. Only the start and end of the label are checked, so what stands in
    // place of the blanked text is left open.
    ASSERT_TRUE(LoadBytes(SmallFile("<[string8][Label][first\n  // hidden ]\nlast]>\n"), Target(object)));
    const std::string label = ToUtf8(object.m_Label);
    EXPECT_EQ(label.find("hidden"), std::string::npos);
    EXPECT_EQ(label.substr(0, 6), "first\n");
    EXPECT_EQ(label.substr(label.size() - 5), "\nlast");
}

TEST(qz2file, ListsAreReplacedWhenPresentAndKeptWhenAbsent)
{
    qztest_everything object;
    object.m_Points.EmplaceBack()->m_X = 10.0;
    object.m_Points.EmplaceBack()->m_X = 11.0;
    ASSERT_TRUE(LoadBytes(SmallFile("<[float64][Mass][2]>\n"), Target(object)));
    ASSERT_EQ(object.m_Points.count, 2u);

    // A list named in the text replaces the old one instead of adding to it: two points before,
    // one after, with X of 3.
    ASSERT_TRUE(LoadBytes(SmallFile("<[list_qztest_point][Points][]\n"
                                    "  <[qztest_point][element][0]\n    <[float64][X][3]>\n  >\n>\n"),
                          Target(object)));
    ASSERT_EQ(object.m_Points.count, 1u);
    EXPECT_EQ(object.m_Points[0].m_X, 3.0);
}

TEST(qz2file, ArrayWithMoreChildrenThanElementsSkipsTheSurplus)
{
    qztest_everything object;
    std::string content = "<[array_qztest_point][Corners][]\n";
    for (int i = 0; i < 4; ++i)
    {
        // Child i carries X of i + 1, so children 0 and 1 fill the two corners with 1 and 2. The
        // nested Deep block makes skipping children 2 and 3 depend on matching inner blocks:
        // stopping at the first ">" would lose the place, and Count after the array would not be
        // read properly.
        content += "  <[qztest_point][element][" + std::to_string(i) + "]\n    <[float64][X][" + std::to_string(i + 1) +
                   "]>\n    <[x][Deep][]\n <[a][b][c]>\n >\n  >\n";
    }
    content += ">\n<[int32][Count][12]>\n";
    ASSERT_TRUE(LoadBytes(SmallFile(content), Target(object)));
    EXPECT_EQ(object.m_Corners[0].m_X, 1.0);
    EXPECT_EQ(object.m_Corners[1].m_X, 2.0);
    EXPECT_EQ(object.m_Count, 12) << "the member after the array is still read";
}

TEST(qz2file, Latin1BytesReadOneUnitPerByteAndZeroEndsTheText)
{
    qztest_everything object;
    // The zero byte is added as its own string because a string built from a literal would stop at
    // it. The Mass line behind it must never be read.
    const std::string file = SmallFile(std::string("<[string8][Label][caf\xE9]>\n<[int32][Count][3]>\n") +
                                       std::string(1, '\0') + "<[float64][Mass][9]>\n");
    // The zero cuts the text inside the object block: refused as a cut file, what came before it read.
    EXPECT_FALSE(LoadBytes(file, Target(object)));
    ASSERT_EQ(object.m_Label.GetLength(), 4u);
    EXPECT_EQ(object.m_Label[3], char16_t(0xE9));
    EXPECT_EQ(object.m_Count, 3);
    EXPECT_EQ(object.m_Mass, 0.0);
}

TEST(qz2file, UnknownNamesAreWarnedWithClassAndHash)
{
    qztest_everything object;
    const qztest_logcapture log;
    // The two spellings of an unknown member give different messages: the full field is reported
    // with the hash of its name, the compact pair without one. Both are warnings, and the load
    // still succeeds.
    ASSERT_TRUE(LoadBytes(SmallFile("<[float64][Nope][1]>\n[Gone][2]\n"), Target(object)));
    const std::string text = log.GetText();
    const std::string hash = std::to_string(qzstringhash::Compute("Nope").value);
    EXPECT_NE(text.find("WARNING:  property 'Nope' is not a member of type 'qztest_everything'  hash=" + hash + ".\n"),
              std::string::npos);
    EXPECT_NE(text.find("WARNING:  property 'Gone' is not a member of type 'qztest_everything'.\n"), std::string::npos);
    EXPECT_EQ(text.find("ERROR"), std::string::npos);
}

TEST(qz2file, ValueWithClosingBracketIsWrittenWithAWarning)
{
    qztest_everything object;
    object.m_Label = qzstring("a]b");
    const qztest_logcapture log;
    const std::string text = SavedText(Target(object));
    // The writer puts the "]" out unescaped. Reading this text back would give the label "a",
    // since a value ends at the first "]".
    EXPECT_NE(text.find("<[string8][Label][a]b]>"), std::string::npos);
    EXPECT_NE(log.GetText().find("WARNING:  value of property 'Label' contains ']' and will not read back whole\n"),
              std::string::npos);
}

TEST(qz2file, DeepNestingStopsAtTheDepthLimitWithOneWarning)
{
    std::string content;
    // A reader that recursed once per block with no limit could run out of stack on 20000 levels.
    // The closing marks balance the opening ones, so the Value of 2 added after them belongs to
    // the outermost node again.
    for (int i = 0; i < 20000; ++i)
    {
        content += "<[qztest_node][Child][]";
    }
    content += "<[float64][Value][5]>";
    for (int i = 0; i < 20000; ++i)
    {
        content += ">";
    }
    content += "<[float64][Value][2]>";
    qztest_node node;
    const qztest_logcapture log;
    ASSERT_TRUE(LoadBytes(SmallFile(content, "qztest_node"), Target(node)));
    // All the Child blocks share this static object, so a 5 read at any depth would show up here.
    // The check also relies on no earlier test having changed its Value.
    EXPECT_EQ(qztest_node::s_Shared.m_Value, 0.0) << "the innermost value lies beyond the limit";
    EXPECT_EQ(node.m_Value, 2.0) << "reading goes on after the skipped blocks";
    const std::string text = log.GetText();
    const std::string warning = "records nested deeper than 256 levels skipped";
    ASSERT_NE(text.find(warning), std::string::npos);
    // The first and the last occurrence are at the same position, so the warning appears exactly
    // once, not once per skipped block.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
}

TEST(qz2file, SaveFileIntoMissingFolderFails)
{
    qztest_everything object;
    const qz2file saver{};
    EXPECT_FALSE(saver.SaveFile(qzstring_path("/nonexistent/qz2file/out.txt"), Target(object)));
}

TEST(qz2file, SaveFileReplacesAnExistingFile)
{
    qztest_tempfolder folder("qz2file_test");
    const std::string file = folder.File("settings.mcf");
    WriteBytes(file, "old contents that are longer than the new ones would be, padded out a good deal further");
    qztest_compressed record;
    const qz2file saver{};
    ASSERT_TRUE(saver.SaveFile(ToPath(file), Target(record)));
    // The file must equal the text written to memory from the same object, so nothing of the old
    // contents may remain.
    EXPECT_EQ(ReadBytes(file), SavedText(Target(record)));
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder.GetPath()), std::filesystem::directory_iterator{}), 1)
        << "no temporary file is left behind";
}

TEST(qzstring_ConcatLiteral4, AppendsTheExtensionUnchanged)
{
    // The extension is appended without a look at how the path ends: "a.qzd" gets a second one,
    // and an empty path becomes the extension alone. Callers have to know whether one is already
    // there.
    EXPECT_EQ(qzstring_ConcatLiteral4(qzstring_path("models/plane"), ".qzd"), qzstring_path("models/plane.qzd"));
    EXPECT_EQ(qzstring_ConcatLiteral4(qzstring_path("a.qzd"), ".qzd"), qzstring_path("a.qzd.qzd"));
    EXPECT_EQ(qzstring_ConcatLiteral4(qzstring_path(""), ".tsh"), qzstring_path(".tsh"));
}

TEST(qz2file, MutatedTextFilesNeverCrash)
{
    qztest_everything original;
    qztest_FillEverything(original);
    const std::string valid = SavedText(Target(original));
    // The fixed seed makes each run produce the same damaged files, so a crash can be reproduced.
    std::mt19937 random(20261213);
    const char marks[] = "<>[]/\n \r\t";
    for (int i = 0; i < 10000; ++i)
    {
        std::string file = valid;
        const int edits = 1 + int(random() % 8);
        // Erasing or cutting can leave the string empty; the loop stops then, because the modulo
        // below would divide by zero.
        for (int e = 0; e < edits && !file.empty(); ++e)
        {
            const size_t at = random() % file.size();
            switch (random() % 5)
            {
            case 0:
                file[at] = char(random());
                break;
            case 1:
                // Subtracting one leaves out the terminating zero of the literal, so only the nine
                // marks are drawn, which are characters the text form gives a meaning or treats as
                // space.
                file[at] = marks[random() % (sizeof(marks) - 1)];
                break;
            case 2:
                // Removes 1 to 16 bytes; near the end, erase stops at the end of the string.
                file.erase(at, 1 + random() % 16);
                break;
            case 3:
                file.insert(at, 1, marks[random() % (sizeof(marks) - 1)]);
                break;
            default:
                file.resize(at);
                break;
            }
        }
        qztest_everything object;
        // The result is ignored because damaged text may be accepted or refused. The test only
        // asks that the reader returns.
        LoadBytes(file, Target(object));
    }
}

TEST(qz2file, TextReaderSkipsLinkMembers)
{
    qztest_everything object;
    // Link is named once as a full field and once as a compact pair; both are passed over without
    // failing the load.
    ASSERT_TRUE(LoadBytes(SmallFile("<[float64][Link][5]>\n[Link][6]\n"), Target(object)));
    EXPECT_FALSE(object.m_Link.IsConnected());
}
