/*
 * Runs shader include expansion and source loading on real files in a temporary folder and
 * compares the resulting text byte for byte. Includes are found in that folder although it is
 * never passed to the expansion, so each test creates the folder before it expands anything.
 * Failures are observed through a log capture that must exist before the call. The expected texts
 * for cyclic includes are built from the code's own limits.
 */
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_shaderfolder.h"
#include "xgl/qzxglshader_testing.h"
#include "xgl/shaders/qzshader_file.h"
#include "xgl/shaders/qzxglshader_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using qzxglshader_testing::Text;

qzstring_u8 Bytes(const std::string& text)
{
    // The explicit length lets a zero byte pass into the string, which the last check of the
    // stripping test needs.
    return qzstring_u8::ConstructFromChars(text.size(), text.data());
}

// A temporary shader folder of this suite.
class shaderfolder : public qztest_shaderfolder
{
public:
    shaderfolder()
        : qztest_shaderfolder("qzxglshader_source_test")
    {
    }
};

std::string Expand(const std::string& text)
{
    qzstring_u8 out;
    qzxglshader_ExpandIncludes(Bytes(text), out);
    return Text(out);
}
} // namespace

TEST(qzxglshader_ExpandIncludes, StripsLinesByteExactly)
{
    const shaderfolder folder;
    folder.Write("light.tsi", "  // lighting\r\nvec3 light;\r\n");
    // Only spaces count as indentation: a line led by a tab is neither dropped as a comment nor
    // followed as an include. Blank lines vanish, and an unterminated last line gains a newline,
    // so "x\r\n\r\n  y" gives "x\ny\n". A directive without a complete quoted name on its own line
    // disappears and pulls in nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"x\r\n\r\n  y", "x\ny\n"},
        {"  // comment\nint a; // kept\n", "int a; // kept\n"},
        {"\t// tab-led comment\n", "\t// tab-led comment\n"},
        {"a\n\n\n   \n", "a\n"},
        {"  #include \"light.tsi\"\nvoid main() {}\n", "vec3 light;\nvoid main() {}\n"},
        {"\t#include \"light.tsi\"\n", "\t#include \"light.tsi\"\n"},
        {"#include \"light.tsi\" // lighting\rz", "vec3 light;\nz\n"},
        {"#include light.tsi\nz\n", "z\n"},
        {"#include \"light.tsi\nz \"light.tsi\"\n", "z \"light.tsi\"\n"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases)
    {
        SCOPED_TRACE(in);
        EXPECT_EQ(Expand(in), expected);
    }
    // The count 6 keeps the bytes after the zero, which a plain literal would drop. "c" is lost,
    // while "b" still gets its newline.
    EXPECT_EQ(Expand(std::string("a\nb\0c\n", 6)), "a\nb\n") << "a zero byte ends the text";
}

TEST(qzxglshader_ExpandIncludes, MissingIncludeIsLoggedAndTheRestStays)
{
    const shaderfolder folder;
    qztest_logcapture log;
    EXPECT_EQ(Expand("a\n#include \"absent.tsi\"\nb\n"), "a\nb\n");
    EXPECT_TRUE(log.Contains("(error load shader include '" + folder.Path("absent.tsi") + "')"));
}

TEST(qzxglshader_ExpandIncludes, NestedIncludesExpandInPlace)
{
    const shaderfolder folder;
    // The directive says "inner" without an extension and still gets the text of inner.tsi.
    folder.Write("outer.tsi", "outer begin\n#include \"inner\"\nouter end\n");
    folder.Write("inner.tsi", "inner\n");
    EXPECT_EQ(Expand("#include \"outer.tsi\"\nmain\n"), "outer begin\ninner\nouter end\nmain\n");
}

TEST(qzxglshader_ExpandIncludes, IncludeCyclesStopAtTheNestingLimit)
{
    const shaderfolder folder;
    folder.Write("self.tsi", "self\n#include \"self.tsi\"\n");
    folder.Write("ping.tsi", "ping\n#include \"pong.tsi\"\n");
    folder.Write("pong.tsi", "pong\n#include \"ping.tsi\"\n");
    std::string sixteenSelves;
    std::string pingPong;
    // The first file read is at depth 1, so odd depths give "ping" and even ones "pong", one line
    // for each level up to and including the limit.
    for (int depth = 1; depth <= qzxglshader_kMaxIncludeDepth; ++depth)
    {
        sixteenSelves += "self\n";
        pingPong += depth % 2 == 1 ? "ping\n" : "pong\n";
    }

    const struct
    {
        const char* include;
        std::string expected;
        // The file whose read would go one level too deep. The ping row relies on an even limit:
        // the chain then ends on pong, and its include of ping is the one refused.
        const char* refused;
    } cases[] = {
        {"self.tsi", sixteenSelves, "self.tsi"},
        {"ping.tsi", pingPong, "ping.tsi"},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.include);
        qztest_logcapture log;
        EXPECT_EQ(Expand(std::string("#include \"") + test.include + "\"\nend\n"), test.expected + "end\n");
        EXPECT_EQ(log.Count("(shader include nesting too deep '" + folder.Path(test.refused) + "')"), 1);
        EXPECT_FALSE(log.Contains("(error load shader include"));
    }
}

TEST(qzxglshader_ExpandIncludes, AFileIncludingItselfThriceStopsAtTheIncludeLimit)
{
    const shaderfolder folder;
    folder.Write("thrice.tsi", "x\n#include \"thrice.tsi\"\n#include \"thrice.tsi\"\n#include \"thrice.tsi\"\n");
    qztest_logcapture log;
    // Without the limit this reads 3^16 files; each file read gives one "x".
    const std::string out = Expand("#include \"thrice.tsi\"\nend\n");
    std::string expected;
    // Depth alone would not bound this case, since each level triples the reads. The expected text
    // is one "x" per permitted include, in whatever order they are reached.
    for (int i = 0; i < qzxglshader_kMaxIncludes; ++i)
    {
        expected += "x\n";
    }
    EXPECT_EQ(out, expected + "end\n");
    EXPECT_EQ(log.Count("(too many shader includes at '" + folder.Path("thrice.tsi") + "')"), 1);
    // The limit counts one expansion: the next starts afresh.
    EXPECT_EQ(Expand("#include \"thrice.tsi\"\n"), expected);
}

TEST(qzxglshader_LoadSource, ChoosesTheFormAndDecodes)
{
    const shaderfolder folder;
    folder.Write("both.tsh", "text form\n");
    folder.WriteProperty("both.tsd", "property form\n");
    folder.Write("bom.tsh", "\xEF\xBB\xBFvoid main() {}\n");
    folder.Write("latin.tsh", "// caf\xC3\xA9\n");
    folder.WriteProperty("part.tsm", "included\n");
    folder.Write("part.tsi", "text include\n");

    // The property form wins over the text form, and the include flag, not the extension in the
    // path, selects which pair is searched: part.tsh with the flag set yields part.tsm. Decoding
    // turns the two bytes C3 A9 into the single byte E9 and drops a leading byte order mark.
    const struct
    {
        const char* path;
        bool include;
        const char* expected;
    } cases[] = {
        {"both.tsh", false, "property form\n"}, {"both", false, "property form\n"},
        {"bom.tsh", false, "void main() {}\n"}, {"latin.tsh", false, "// caf\xE9\n"},
        {"part.tsi", true, "included\n"},       {"part.tsh", true, "included\n"},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.path);
        qzstring_u8 text = "stale";
        EXPECT_TRUE(qzxglshader_LoadSource(Bytes(folder.Path(test.path)), test.include, text));
        EXPECT_EQ(Text(text), test.expected);
    }
}

TEST(qzxglshader_LoadSource, RefusesMissingEmptyAndMalformedFiles)
{
    const shaderfolder folder;
    folder.Write("empty.tsh", "");
    folder.Write("broken.tsh", "void main() {}\n\xC3(\n");
    // E2 opens a three-byte sequence that the end of the file cuts after two, whereas broken.tsh
    // has a lead byte followed by a plain character.
    folder.Write("cut.tsh", "void main() {}\n\xE2\x82");

    const struct
    {
        const char* path;
        // An empty text means that no message may appear at all, which is tested by the absence of
        // any opening bracket in the log.
        const char* logged;
    } cases[] = {
        {"absent.tsh", "(failed to load shader '%s': shader file not found)"},
        {"empty.tsh", ""},
        {"broken.tsh", "(shader source '%s' is not valid UTF-8)"},
        {"cut.tsh", "(shader source '%s' is not valid UTF-8)"},
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.path);
        qztest_logcapture log;
        qzstring_u8 text = "stale";
        EXPECT_FALSE(qzxglshader_LoadSource(Bytes(folder.Path(test.path)), false, text));
        EXPECT_EQ(text.GetLength(), 0u);
        std::string expected = test.logged;
        const size_t mark = expected.find("%s");
        if (mark != std::string::npos)
        {
            expected.replace(mark, 2, folder.Path(test.path));
        }
        EXPECT_TRUE(expected.empty() ? !log.Contains("(") : log.Contains(expected)) << log.GetText();
    }
}
