/*
 * Runs the file helpers against real files in a temporary folder, and checks both their return
 * values and what is on disk afterwards. The fixture owns that folder and offers plain
 * standard-library and POSIX calls for laying out and reading back files, so that a helper is not
 * judged by another helper alone. Small converters turn the project's lists and strings into
 * standard containers, which compare by contents and print readably when a check fails. The tests
 * reach the fixture through an alias named like the test suite. Many tests loop over a table
 * within one folder, so files left by an earlier row are still there for the later ones.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A fresh folder under /tmp per test, removed afterwards.
class qzsysfile_folder : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, where
    // m_Root is then empty and names nothing to remove.
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qzsysfile_testXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }

    void TearDown() override
    {
        // With an error_code the removal reports a failure instead of throwing, so a cleanup
        // problem does not end the test run.
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }

    // Path relative to the folder as an 8-bit (UTF-8) text for the test's own file calls.
    std::string Native(const std::string& relative) const { return m_Root + "/" + relative; }

    // The same path as the helpers take it (ASCII only).
    qzstring_path Path(const std::string& relative) const
    {
        const std::string full = Native(relative);
        return qzstring_path::ConstructFromChars(full.size(), full.c_str());
    }

    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // file is complete before a helper looks at it. An existing file is emptied first. The parent
    // folder has to exist already, because a failed open passes silently.
    void Put(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream(Native(relative), std::ios::binary) << bytes;
    }

    // A missing file reads as "" just like an empty one. Where the difference matters, the tests
    // ask for the file size as well.
    std::string Get(const std::string& relative) const
    {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Makes one level per call, so parents come first. The result is not checked.
    void MakeFolder(const std::string& relative) const { mkdir(Native(relative).c_str(), 0755); }

    // Every name in the folder, to show that no temporary file was left behind.
    std::vector<std::string> Names() const
    {
        // The order in which a directory is read is unspecified, hence the sort before returning.
        // Subfolders are listed by name but not entered, and an unreadable folder gives an empty
        // list.
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Root, ec))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Has no slash at the end. Native("") therefore yields the folder with one trailing slash,
    // which the listing tests use as their folder argument.
    std::string m_Root;
};

// Builds the text from pointer and count, so zero bytes inside the list survive.
std::string ByteString(const qzlist<uint8_t>& list)
{
    return std::string(reinterpret_cast<const char*>(list.data), list.count);
}

qzlist<uint8_t> List(const std::string& bytes)
{
    qzlist<uint8_t> list;
    for (char c : bytes)
    {
        // The cast keeps the bit pattern where char is signed: '\xE9' is -23 there and becomes
        // 233.
        list.PushBack(uint8_t(c));
    }
    return list;
}

// The length is handed over explicitly, which lets a test pass units that are no valid text, such
// as a high surrogate at the end.
qzstring FileText(const std::u16string& units)
{
    return qzstring::ConstructFromUtf16(units.size(), units.data());
}

std::u16string UnitsOf(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

// Takes the 8-bit names as raw bytes without decoding them, so an expected é is the single byte E9
// here and not the UTF-8 pair C3 A9.
std::vector<std::string> Strings(const qzlist<qzstring_u8>& list)
{
    std::vector<std::string> out;
    for (const qzstring_u8& s : list)
    {
        out.emplace_back(s.GetData(), s.GetLength());
    }
    return out;
}

// Same for UTF-16 names, compared unit by unit.
std::vector<std::u16string> Strings(const qzlist<qzstring_path>& list)
{
    std::vector<std::u16string> out;
    for (const qzstring_path& s : list)
    {
        out.emplace_back(s.GetData(), s.GetLength());
    }
    return out;
}

using qzsysfile = qzsysfile_folder;
} // namespace

// A result above zero is the number of bytes read. The negative codes tell the failures apart: -1
// for an empty path, -2 for a missing file or a folder, -3 when there is nothing to read at the
// offset, -5 when the offset lies beyond the end.
TEST_F(qzsysfile, ReadFileReturnsItsResultCodes)
{
    Put("empty", "");
    Put("ten", "0123456789");
    MakeFolder("folder");

    struct Case
    {
        const char* name;
        uint64_t offset;
        // Zero means no limit: offset 4 with max 0 reads the remaining 6 of 10 bytes, while max 3
        // stops after "456".
        uint64_t max;
        int64_t result;
        const char* bytes;
    };

    // The offsets walk over the end of the ten bytes: 9 leaves one byte although five are asked
    // for, 10 is exactly the end and gives -3, 11 is past it and gives -5. UINT64_MAX must give -5
    // too, which a signed comparison or a wrapping addition would miss.
    const Case cases[] = {
        {"empty", 0, 0, -3, ""},  {"ten", 0, 0, 10, "0123456789"}, {"ten", 4, 0, 6, "456789"},
        {"ten", 4, 3, 3, "456"},  {"ten", 9, 5, 1, "9"},           {"ten", 10, 0, -3, ""},
        {"ten", 11, 0, -5, ""},   {"ten", UINT64_MAX, 0, -5, ""},  {"missing", 0, 0, -2, ""},
        {"folder", 0, 0, -2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.offset) + " " + std::to_string(c.max));
        // Starts with old contents, since the list must come back empty after a failure and hold
        // nothing but the new bytes after a success.
        qzlist<uint8_t> bytes = List("stale");
        EXPECT_EQ(qzsysfile_ReadFile(Path(c.name), bytes, c.offset, c.max), c.result);
        EXPECT_EQ(ByteString(bytes), c.bytes);
    }
    qzlist<uint8_t> bytes;
    EXPECT_EQ(qzsysfile_ReadFile(qzstring_path(), bytes), -1);
}

// Zero is a valid size, so failures need negative values: an empty file gives 0, a missing one or
// a folder -2, an empty path -1.
TEST_F(qzsysfile, GetFileSizeTellsMissingFromEmpty)
{
    Put("empty", "");
    Put("ten", "0123456789");
    MakeFolder("folder");
    EXPECT_EQ(qzsysfile_GetFileSize(qzstring()), -1);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("missing")), -2);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("folder")), -2);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("empty")), 0);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("ten")), 10);
}

TEST_F(qzsysfile, GetFileTimeIsTheLastChangeInNanoseconds)
{
    Put("file", "x");
    MakeFolder("folder");
    struct stat info;
    ASSERT_EQ(stat(Native("file").c_str(), &info), 0);
    // Widened to 64 bits before the multiplication, as seconds times 1000000000 do not fit into 32
    // bits.
    EXPECT_EQ(qzsysfile_GetFileTime(Path("file")), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    // Access and change time are far apart, so a helper that reads the wrong field is caught. The
    // second entry gives 1700000000 * 1000000000 + 123456789 = 1700000000123456789.
    const timespec times[2] = {{1000, 5}, {1700000000, 123456789}}; // access, change
    ASSERT_EQ(utimensat(AT_FDCWD, Native("file").c_str(), times, 0), 0);
    EXPECT_EQ(qzsysfile_GetFileTime(Path("file")), 1700000000123456789);
    EXPECT_EQ(qzsysfile_GetFileTime(qzstring()), -1);
    EXPECT_EQ(qzsysfile_GetFileTime(Path("missing")), -2);
    EXPECT_EQ(qzsysfile_GetFileTime(Path("folder")), -2);
}

// The rows build on each other: "a/b/c" creates three levels, and the later "a/b/c/" and "a" then
// find their folders in place, which counts as success. A regular file in the way, as the last
// name or in the middle, makes the call fail.
TEST_F(qzsysfile, CreateFoldersMakesEveryMissingLevel)
{
    MakeFolder("half");
    Put("file", "x");
    const std::pair<std::string, bool> cases[] = {
        {"a/b/c", true}, {"a/b/c/", true}, {"half/made/", true}, {"a", true}, {"file", false}, {"file/below", false},
    };
    for (const auto& [name, made] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzsysfile_CreateFolders(Path(name)), made);
        struct stat info;
        // Compares the disk with the expected answer in both directions. For "file" stat succeeds
        // but finds no folder, which matches the expected false.
        EXPECT_EQ(stat(Native(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode), made);
    }
    EXPECT_FALSE(qzsysfile_CreateFolders(qzstring()));
}

// The result counts UTF-16 units, not bytes or characters: the third row has 10 bytes and gives 7
// units, two of them for the emoji. One malformed sequence turns the whole text into Latin-1, so
// ED A0 80, an encoded surrogate, comes out as three separate units.
TEST_F(qzsysfile, ReadTextFileDecodesUtf8OrFallsBackToLatin1)
{
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xEF\xBB\xBFhello", u"hello"},
        {"\xE9", u"\u00E9"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
        {"bad \xED\xA0\x80", u"bad \u00ED\u00A0\u0080"},
    };
    for (const auto& [bytes, units] : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        Put("text", bytes);
        qzstring text;
        EXPECT_EQ(qzsysfile_ReadTextFile(Path("text"), text), int64_t(units.size()));
        EXPECT_EQ(UnitsOf(text), units);
    }
    Put("empty", "");
    // Reading text does not tell an empty file from a missing one. Both give -1 and clear the
    // former text.
    for (const char* name : {"empty", "missing"})
    {
        qzstring text("stale");
        EXPECT_EQ(qzsysfile_ReadTextFile(Path(name), text), -1);
        EXPECT_EQ(text.GetLength(), 0u);
    }
}

TEST_F(qzsysfile, WriteTextFileWritesUtf8WithoutByteOrderMark)
{
    // The literal is split before "b" because a hex escape would otherwise take the b as one more
    // digit. The rows share one file name, so the empty text in the last row also has to cut an
    // existing file down to nothing.
    const std::tuple<std::u16string, bool, std::string> cases[] = {
        {u"a\U0001F600b", true,
         "a\xF0\x9F\x98\x80"
         "b"},
        {u"\u00E9\u4E2D", true, "\xC3\xA9\xE4\xB8\xAD"},
        {u"", true, ""},
    };
    for (const auto& [units, result, bytes] : cases)
    {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(qzsysfile_WriteTextFile(Path("out.txt"), FileText(units)), result);
        EXPECT_EQ(Get("out.txt"), bytes);
    }
}

TEST_F(qzsysfile, WriteTextFileEndingInAHighSurrogateWritesNothing)
{
    // D83D is the first half of a surrogate pair and has no second half here. The text is refused
    // as a whole: "abc" is not written either, no new file appears, and an old one keeps its
    // contents.
    EXPECT_FALSE(qzsysfile_WriteTextFile(Path("new.txt"), FileText(u"abc\xD83D")));
    EXPECT_EQ(qzsysfile_GetFileSize(Path("new.txt")), -2);
    Put("old.txt", "kept");
    EXPECT_FALSE(qzsysfile_WriteTextFile(Path("old.txt"), FileText(u"abc\xD83D")));
    EXPECT_EQ(Get("old.txt"), "kept");
}

// Each 8-bit character stands for the code point of the same value, so E9 becomes C3 A9 and 80
// becomes C2 80, while 7F stays a single byte. Four characters make six bytes, and reading them
// back gives four units again.
TEST_F(qzsysfile, WriteTextFile8WritesHighBytesAsTwoByteUtf8)
{
    const qzstring_u8 text = qzstring_u8::ConstructFromCString("a\xE9\x80\x7F");
    EXPECT_TRUE(qzsysfile_WriteTextFile8(Path("out.txt"), text));
    EXPECT_EQ(Get("out.txt"), "a\xC3\xA9\xC2\x80\x7F");
    qzstring back;
    EXPECT_EQ(qzsysfile_ReadTextFile(Path("out.txt"), back), 4);
    EXPECT_EQ(UnitsOf(back), u"a\u00E9\u0080\u007F");
}

TEST_F(qzsysfile, WriteFileReplacesTheFileWhole)
{
    // The old contents are longer than the new ones, so a write that merely overwrote the start
    // would leave a tail behind.
    Put("settings", "old contents that are longer");
    EXPECT_TRUE(qzsysfile_WriteFile(Path("settings"), List("new")));
    EXPECT_EQ(Get("settings"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"settings"});
    // An empty list still creates the file. The size check tells this from a missing file, which
    // would give -2.
    EXPECT_TRUE(qzsysfile_WriteFile(Path("empty"), qzlist<uint8_t>()));
    EXPECT_EQ(qzsysfile_GetFileSize(Path("empty")), 0);
}

TEST_F(qzsysfile, WriteFileKeepsThePermissionsOfTheFileItReplaces)
{
    Put("private", "old");
    // 0600 is stricter than the 0644 a new shared file gets under a mask of 022, so a replacement
    // that took default permissions would show up in the mode.
    chmod(Native("private").c_str(), 0600);
    EXPECT_TRUE(qzsysfile_WriteFile(Path("private"), List("new")));
    struct stat info = {};
    ASSERT_EQ(stat(Native("private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(qzsysfile, OwnerOnlyTextFileIsCreatedPrivateButAReplacedFileKeepsItsMode)
{
    // The mask belongs to the whole process and decides the mode of new files, so it is fixed for
    // the expected 0644 and put back at the end. The loop uses EXPECT rather than ASSERT so that a
    // failed check still reaches that last line.
    const mode_t previousMask = umask(022);

    struct access_case
    {
        const char* name;
        bool existing;
        qzsysfile_access access;
        unsigned expected;
    };

    // The access argument counts at creation only: the third row asks for OwnerOnly but replaces a
    // file with mode 0644, which stays 0644.
    const access_case cases[] = {{"new-private", false, qzsysfile_access::OwnerOnly, 0600u},
                                 {"new-shared", false, qzsysfile_access::Shared, 0644u},
                                 {"old-shared", true, qzsysfile_access::OwnerOnly, 0644u}};
    for (const access_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.existing)
        {
            Put(c.name, "old");
            chmod(Native(c.name).c_str(), 0644);
        }
        EXPECT_TRUE(qzsysfile_WriteTextFile(Path(c.name), FileText(u"new"), c.access));
        struct stat info = {};
        EXPECT_EQ(stat(Native(c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
        EXPECT_EQ(Get(c.name), "new");
    }
    umask(previousMask);
}

TEST_F(qzsysfile, NamedPipesAreNotOpened)
{
    // Opening a pipe for reading normally blocks until a writer comes. No writer exists here, so a
    // helper that simply opened the path would hang instead of returning -2.
    ASSERT_EQ(mkfifo(Native("pipe").c_str(), 0600), 0);
    qzlist<uint8_t> bytes;
    EXPECT_EQ(qzsysfile_ReadFile(Path("pipe"), bytes), -2);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("pipe")), -2);
}

TEST_F(qzsysfile, FailedWriteKeepsTheOldFileAndNoTemporary)
{
    // The writes fail for different reasons: the target is a folder, the parent is missing, the
    // path is empty, or it ends in a separator and so names no file. The final listing proves that
    // none of them left a temporary file beside the folder.
    MakeFolder("folder");
    EXPECT_FALSE(qzsysfile_WriteFile(Path("folder"), List("x")));
    EXPECT_FALSE(qzsysfile_WriteFile(Path("missing/file"), List("x")));
    EXPECT_FALSE(qzsysfile_WriteFile(qzstring_path(), List("x")));
    EXPECT_FALSE(qzsysfile_WriteFile(Path("trailing/"), List("x")));
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

TEST_F(qzsysfile, DeleteFileRemovesFilesOnly)
{
    Put("file", "x");
    MakeFolder("folder");
    EXPECT_TRUE(qzsysfile_DeleteFile(Path("file")));
    // The file is already gone, and deleting a missing file counts as a failure.
    EXPECT_FALSE(qzsysfile_DeleteFile(Path("file")));
    EXPECT_FALSE(qzsysfile_DeleteFile(Path("folder")));
    EXPECT_FALSE(qzsysfile_DeleteFile(qzstring_path()));
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

TEST_F(qzsysfile, PathExistsIgnoresTrailingSeparators)
{
    MakeFolder("config");
    Put("file", "x");
    // "?ile" and "confi*" would match existing names as patterns, so they show that wildcards are
    // taken literally. "file/" is found although the system itself rejects a slash after a regular
    // file, which is why the separators have to be cut off first.
    const std::pair<std::string, bool> cases[] = {
        {"config", true}, {"config/", true},  {"config\\\\", true}, {"config//", true}, {"file", true},
        {"file/", true},  {"missing", false}, {"*", false},         {"?ile", false},    {"confi*", false},
    };
    for (const auto& [name, exists] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzsysfile_PathExists(Path(name)), exists);
    }
    EXPECT_FALSE(qzsysfile_PathExists(qzstring_path()));
    // A path made of separators alone means the root folder. Cutting off its trailing separators
    // must not leave an empty path, which does not exist.
    EXPECT_TRUE(qzsysfile_PathExists(qzstring_path("///")));
    EXPECT_TRUE(qzsysfile_PathExists(qzstring_path("\\")));
}

// On Linux a backslash is an ordinary character in a file name. Without conversion
// "data\sub\file.txt" would be one odd name in the top folder, and a write would create it there,
// so the result is checked through the path with slashes.
TEST_F(qzsysfile, BackslashesOpenTheSameFileAsSlashes)
{
    MakeFolder("data");
    MakeFolder("data/sub");
    Put("data/sub/file.txt", "abc");
    qzlist<uint8_t> bytes;
    EXPECT_EQ(qzsysfile_ReadFile(Path("data\\sub\\file.txt"), bytes), 3);
    EXPECT_EQ(qzsysfile_GetFileSize(Path("data\\sub/file.txt")), 3);
    EXPECT_TRUE(qzsysfile_WriteFile(Path("data\\sub\\file.txt"), List("xy")));
    EXPECT_EQ(Get("data/sub/file.txt"), "xy");
    EXPECT_TRUE(qzsysfile_DeleteFile(Path("data\\sub\\file.txt")));
    EXPECT_FALSE(qzsysfile_PathExists(Path("data/sub/file.txt")));
}

TEST_F(qzsysfile, RefusesPathsLongerThan1023Units)
{
    Put("file", "abc");
    // Repeated slashes keep naming the same file at any length.
    const std::string relative = std::string(1023 - Native("file").size(), '/') + "file";
    // The temporary folder has 25 characters, so "file" in it has 30. 993 extra slashes bring the
    // path to exactly 1023, the longest accepted length, and the next line adds one more.
    ASSERT_EQ(Native(relative).size(), 1023u);
    const std::string longer = "/" + relative;
    qzlist<uint8_t> bytes;
    EXPECT_EQ(qzsysfile_ReadFile(Path(relative), bytes), 3);
    EXPECT_EQ(qzsysfile_ReadFile(Path(longer), bytes), -2);
    EXPECT_EQ(qzsysfile_GetFileSize(Path(longer)), -2);
    qzstring text;
    // The text reader gives -1 here where the byte reader gives -2, as it has one code for its
    // failures.
    EXPECT_EQ(qzsysfile_ReadTextFile(Path(longer), text), -1);
    EXPECT_FALSE(qzsysfile_PathExists(Path(longer)));
    EXPECT_FALSE(qzsysfile_WriteFile(Path(longer), List("x")));
    EXPECT_FALSE(qzsysfile_DeleteFile(Path(longer)));
    // The refused write and delete must not have reached the file, which a path cut to fit would
    // still name.
    EXPECT_EQ(Get("file"), "abc");
}

TEST_F(qzsysfile, ListFilesMatchesWithoutCaseAndCutsExtensions)
{
    for (const char* name : {"song.mp3", "SONG2.MP3", ".mp3", "notes.txt", "README", "\xE4\xB8\xAD.mp3", "a.b.mp3"})
    {
        Put(name, "x");
    }
    Put("\xFF\xFE.mp3", "x"); // not UTF-8: left out everywhere
    MakeFolder("dir.mp3");

    struct Case
    {
        const char* pattern;
        bool keepExtension;
        std::vector<std::string> names;
    };

    // Cutting removes the last extension, so "a.b.mp3" becomes "a.b", but ".mp3" stays whole
    // because nothing would be left. "*.*" also matches README, which has no dot, and "song?.mp3"
    // needs exactly one more character, so "song.mp3" is out. The Chinese name is missing
    // throughout because it does not fit into 8-bit text. Sorting goes by byte, capitals before
    // small letters.
    const Case cases[] = {
        {"*.mp3", false, {".mp3", "SONG2", "a.b", "song"}},
        {"*.mp3", true, {".mp3", "SONG2.MP3", "a.b.mp3", "song.mp3"}},
        {"*.MP3", true, {".mp3", "SONG2.MP3", "a.b.mp3", "song.mp3"}},
        {"*.*", true, {".mp3", "README", "SONG2.MP3", "a.b.mp3", "notes.txt", "song.mp3"}},
        {"song?.mp3", true, {"SONG2.MP3"}},
        {"*.wav", true, {}},
        {"", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        qzlist<qzstring_u8> list;
        const std::string pattern = c.pattern;
        qzsysfile_ListFiles(list, Path(""), qzstring_path::ConstructFromChars(pattern.size(), pattern.c_str()),
                            c.keepExtension, true);
        EXPECT_EQ(Strings(list), c.names);
    }
}

TEST_F(qzsysfile, ListFilesTakesAnyFolderSpelling)
{
    MakeFolder("music");
    Put("music/b.ogg", "x");
    Put("music/a.ogg", "x");
    for (const std::string folder : {"music", "music/", "music\\", "music\\\\"})
    {
        SCOPED_TRACE(folder);
        qzlist<qzstring_u8> list;
        qzsysfile_ListFiles(list, Path(folder), qzstring_path("*.ogg"), false, true);
        EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b"}));
    }
    qzlist<qzstring_u8> list;
    // The old entry has to vanish although the folder cannot be read. Otherwise a caller would
    // take it for a result.
    list.PushBack(qzstring_u8("stale"));
    EXPECT_EQ(qzsysfile_ListFiles(list, Path("missing"), qzstring_path("*"), true, true).GetCount(), 0u);
    EXPECT_EQ(qzsysfile_ListFiles(list, qzstring_path(), qzstring_path("*"), true, true).GetCount(), 0u);
    // The last argument turns sorting off. The order is then up to the file system, so the test
    // sorts the names itself before comparing.
    qzsysfile_ListFiles(list, Path("music"), qzstring_path("*"), true, false);
    std::vector<std::string> unsorted = Strings(list);
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::string>{"a.ogg", "b.ogg"}));
}

TEST_F(qzsysfile, ListFilesUtf16KeepsEveryNameWhole)
{
    for (const char* name : {"song.mp3", "\xE4\xB8\xAD.mp3", "\xC3\xA9t\xC3\xA9.mp3", "Z.mp3"})
    {
        Put(name, "x");
    }
    Put("\xFF.mp3", "x");
    MakeFolder("dir.mp3");
    // This listing takes no flags: the expected names keep their extensions and are sorted by unit
    // value, Z (5A), s (73), é (E9), then 4E2D. The 8-bit listing below drops the last name and
    // holds é as one byte.
    qzlist<qzstring_path> list;
    qzsysfile_ListFilesUtf16(list, Path(""), qzstring_path("*.mp3"));
    EXPECT_EQ(Strings(list), (std::vector<std::u16string>{u"Z.mp3", u"song.mp3", u"\u00E9t\u00E9.mp3", u"\u4E2D.mp3"}));
    qzlist<qzstring_u8> narrow;
    qzsysfile_ListFiles(narrow, Path(""), qzstring_path("*.mp3"), true, true);
    EXPECT_EQ(Strings(narrow), (std::vector<std::string>{"Z.mp3", "song.mp3", "\xE9t\xE9.mp3"}));
}

TEST_F(qzsysfile, ListFoldersLeavesOutDotNames)
{
    for (const char* name : {"b", "a", ".hidden", "C"})
    {
        MakeFolder(name);
    }
    Put("file", "x");
    // A link counts as what it points to: "link" is listed among the folders and "filelink" among
    // the files.
    std::filesystem::create_directory_symlink(Native("a"), Native("link"));
    std::filesystem::create_symlink(Native("file"), Native("filelink"));
    qzlist<qzstring_path> list;
    qzsysfile_ListFolders(list, Path("*"));
    EXPECT_EQ(Strings(list), (std::vector<std::u16string>{u"C", u"a", u"b", u"link"}));
    const std::string backslashed = m_Root + "\\*";
    qzsysfile_ListFolders(list, qzstring_path::ConstructFromChars(backslashed.size(), backslashed.c_str()));
    EXPECT_EQ(list.GetCount(), 4u);
    // The list still holds four names from the call before, so a count of zero shows that a
    // missing folder clears it.
    qzsysfile_ListFolders(list, Path("missing/*"));
    EXPECT_EQ(list.GetCount(), 0u);
    qzlist<qzstring_u8> files;
    qzsysfile_ListFiles(files, Path(""), qzstring_path("*"), true, true);
    EXPECT_EQ(Strings(files), (std::vector<std::string>{"file", "filelink"}));
}

TEST_F(qzsysfile, FindPathIgnoringCaseMatchesEachComponent)
{
    MakeFolder("Data");
    MakeFolder("Data/Tex");
    Put("Data/Tex/Grass.BMP", "g");
    // Both spellings exist side by side, which needs a file system that tells case apart.
    MakeFolder("twins");
    Put("twins/a.bmp", "1");
    Put("twins/A.bmp", "2");
    // "SKY" comes before "sky" in byte order but is a file, so a search that took the first match
    // without checking its type would end there.
    MakeFolder("mixed");
    Put("mixed/SKY", "file");
    MakeFolder("mixed/sky");
    Put("mixed/sky/x.bmp", "x");
    // asked for, found ("" for none)
    const std::pair<const char*, const char*> cases[] = {
        {"Data/Tex/Grass.BMP", "Data/Tex/Grass.BMP"},
        {"data/TEX/Grass.BMP", "Data/Tex/Grass.BMP"},   // folders
        {"Data/Tex/grass.BMP", "Data/Tex/Grass.BMP"},   // name
        {"Data/Tex/Grass.bmp", "Data/Tex/Grass.BMP"},   // extension
        {"DATA\\tex\\GRASS.bmp", "Data/Tex/Grass.BMP"}, // separators
        {"data//tex/grass.bmp", "Data/Tex/Grass.BMP"},  // a doubled separator
        {"twins/a.bmp", "twins/a.bmp"},                 // the exact spelling wins
        {"twins/A.bmp", "twins/A.bmp"},
        {"TWINS/A.BMP", "twins/A.bmp"},         // else the first in byte order
        {"MIXED/Sky/X.bmp", "mixed/sky/x.bmp"}, // a file is passed over where a folder is needed
        {"Data/Tex/Gras.bmp", ""},
        {"Data/Tex/Grass.BMP/more", ""}, // through a file: no folder to read
        {"nowhere/Grass.BMP", ""},
    };
    for (const auto& [asked, found] : cases)
    {
        SCOPED_TRACE(asked);
        // Given a value beforehand to show that a failed search leaves the caller's path
        // untouched.
        qzstring_path path("unchanged");
        const bool resolved = qzsysfile_FindPathIgnoringCase(Path(asked), path);
        EXPECT_EQ(resolved, found[0] != 0);
        const std::string expected = resolved ? Native(found) : "unchanged";
        // Copying char by char into 16-bit units is correct because the names in this table are
        // ASCII.
        EXPECT_EQ(UnitsOf(path.ToString()), std::u16string(expected.begin(), expected.end()));
    }
}

// Case is ignored for A to Z only: "AB" finds "ab", but U+00C4 does not find U+00E4.
TEST_F(qzsysfile, FindPathIgnoringCaseLeavesNonAsciiLettersExact)
{
    MakeFolder("ab\xc3\xa4");
    Put("ab\xc3\xa4/f.bmp", "f");
    qzstring_path found;
    const std::u16string exact = u"AB\u00e4/F.BMP";
    const std::u16string other = u"AB\u00c4/F.BMP";
    const std::string root = m_Root + "/";
    // The fixture's Path takes ASCII only, so the UTF-16 part is appended to a base path instead.
    qzstring_path base = qzstring_path::ConstructFromChars(root.size(), root.c_str());
    ASSERT_TRUE(qzsysfile_FindPathIgnoringCase(base.ConcatString(FileText(exact)), found));
    EXPECT_EQ(UnitsOf(found.ToString()), std::u16string(root.begin(), root.end()) + u"ab\u00e4/f.bmp");
    EXPECT_FALSE(qzsysfile_FindPathIgnoringCase(base.ConcatString(FileText(other)), found));
    EXPECT_FALSE(qzsysfile_FindPathIgnoringCase(qzstring_path(), found));
}
