/*
 * Tests the parser on its own, with a handler that writes down the events it receives, and then
 * together with the model handler and the recording owner. Parse covers the common case of one
 * handler and one text, returning the verdict, the events and the captured log. Other tests drive
 * the parser by hand to look at positions, handler lifetime and files. The final test damages a
 * valid definition at random and reads the result.
 */
#include "core/numerics/qzrandomgenerator.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "file/qzpropertyhandler.h"
#include "file/qzpropertyhandler_fixture.h"
#include "file/qzpropertyhandler_model.h"
#include "file/qzpropertyparser.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Writes "B type|name|value" and "E" for each event; finishes at the end of a block when told so.
class qztest_eventhandler : public qzpropertyhandler
{
public:
    // Keeps a reference to events, so the vector must outlive any parser that still delivers to
    // this handler.
    qztest_eventhandler(qzpropertyparser& parser, std::vector<std::string>& events, bool finishAtEnd = false)
        : qzpropertyhandler(parser)
        , m_Events(events)
        , m_FinishAtEnd(finishAtEnd)
    {
        ++s_Live;
    }

    ~qztest_eventhandler() override { --s_Live; }

    void BeginDocument() override { m_Events.push_back("D"); }

    void BeginBlock(const qzpropertyfield (&fields)[3]) override
    {
        m_Events.push_back("B " + qztest_Narrow(fields[0].ToString()) + "|" + qztest_Narrow(fields[1].ToString()) +
                           "|" + qztest_Narrow(fields[2].ToString()));
    }

    // The returned value decides the handler's fate: true tells the parser to remove and delete
    // it, false keeps it for the next block.
    bool EndBlock() override
    {
        m_Events.push_back("E");
        return m_FinishAtEnd;
    }

    // Shared by all instances and tests; it returns to zero when the parsers have deleted their
    // handlers, which is how a leaked handler shows.
    static inline int s_Live = 0;

private:
    std::vector<std::string>& m_Events;
    bool m_FinishAtEnd = false;
};

struct parsed
{
    bool result = false;
    std::vector<std::string> events;
    std::string log;
};

// A fresh parser and log for each text, so that events or messages of one text cannot leak into
// the next.
parsed Parse(const std::string& text)
{
    parsed out;
    qztest_logcapture log;
    qzpropertyparser parser;
    parser.Push(qzmemory_Create<qztest_eventhandler>(parser, out.events));
    out.result = parser.ParseText(qztest_Widen(text), qzstring_path("test.qzd"));
    out.log = log.GetText();
    return out;
}

// An opening is ten characters long, so level n starts at position 10 * (n - 1) + 1, counted from
// 1. The error position expected for 257 levels rests on this.
std::string Nested(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
    {
        text += "<[t][n][v]";
    }
    return text + std::string(static_cast<size_t>(levels), '>');
}

std::string SamplePath()
{
    return (std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "file" / "data" / "qzpropertyparser_sample.qzd").string();
}

qzstring_path ParsePath(const std::string& text)
{
    qzstring_path path;
    path.AssignChars(text.size(), text.c_str());
    return path;
}
} // namespace

TEST(qzpropertyparser, FieldsMayHoldBalancedBrackets)
{
    const parsed out = Parse("<[list][Items][[a b] [c]]>");
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.events, (std::vector<std::string>{"D", "B list|Items|[a b] [c]", "E"}));
}

TEST(qzpropertyparser, DeliversNestedBlocksInOrderAndSkipsComments)
{
    const parsed out = Parse("junk before // a comment with [\r\n\n<[file][][] // > ignored\n"
                             "  <[a][b][c]>  // [x][y]\n <[d][e][f] <[g][h][]> > [v] > trailing <[z][z][z]>");
    EXPECT_TRUE(out.result);
    // The '>' and the brackets inside comments have no effect, and neither does the stray [v]
    // after the inner blocks. Reading stops at the end of the first outermost block, so z is not
    // reported. The three final E events close g, d and file in that order.
    EXPECT_EQ(out.events,
              (std::vector<std::string>{"D", "B file||", "B a|b|c", "E", "B d|e|f", "B g|h|", "E", "E", "E"}));
}

TEST(qzpropertyparser, ReturnsThePositionAfterTheClosingBracket)
{
    std::vector<std::string> events;
    qzpropertyparser parser;
    parser.Push(qzmemory_Create<qztest_eventhandler>(parser, events));
    qzstring errorText;
    // Parsing starts at index 1, just after the opening '<'. The closing '>' of the outer block is
    // at index 23, so the result is 24, the blank before tail.
    EXPECT_EQ(parser.ParseBlock(qztest_Widen("<[a][b][c] <[d][e][f]> > tail"), 1, errorText), 24);
}

TEST(qzpropertyparser, MalformedTextsStopWithTheirErrorText)
{
    struct row
    {
        std::string text;
        std::string line;
    };

    // Positions count from 1 and point at the '<' of the block at fault. In the third row the
    // inner block is complete and the outer one is blamed, at 1; in the fourth the inner one is
    // open too and is reported first, at 12. An unclosed field does not count, which makes
    // "[a][b][c" two fields. At 257 levels the last opening is refused: 10 * 256 + 1 = 2561.
    const row rows[] = {
        {"<[a][b]>", "(file 'test.qzd' is malformed. error=wrong number of data blocks (2, should be 3) at file "
                     "position 1)"},
        {"  <[a][b][c][d]>", "error=wrong number of data blocks (4, should be 3) at file position 3)"},
        {"<[a][b][c] <[d][e][f]>", "error=no closing bracket '>' found at file position 1)"},
        {"<[a][b][c] <[d][e][f]", "error=no closing bracket '>' found at file position 12)"},
        {"<[a][b][c", "error=wrong number of data blocks (2, should be 3) at file position 1)"},
        {"no block here [a][b][c]", "(file 'test.qzd' is malformed. no opening '<')"},
        {"", "(file 'test.qzd' is malformed. no opening '<')"},
        {Nested(257), "error=blocks nested too deeply at file position 2561)"},
    };
    for (const row& r : rows)
    {
        // Shortened because the deeply nested row is over 2800 characters long.
        SCOPED_TRACE(r.text.substr(0, 40));
        const parsed out = Parse(r.text);
        EXPECT_FALSE(out.result);
        EXPECT_NE(out.log.find(r.line), std::string::npos) << out.log;
    }
}

TEST(qzpropertyparser, AcceptsTheDeepestAllowedNesting)
{
    const parsed out = Parse(Nested(qzpropertyparser::kMaxDepth));
    EXPECT_TRUE(out.result) << out.log;
    // One D for the document, then a B and an E for each level.
    EXPECT_EQ(out.events.size(), 1 + 2 * qzpropertyparser::kMaxDepth);
}

TEST(qzpropertyparser, DeletesAHandlerWhoseEndSaysItIsFinished)
{
    std::vector<std::string> events;
    {
        // The inner scope ends the parser's life before the last check, which needs its destructor
        // to have run.
        qzpropertyparser parser;
        parser.Push(qzmemory_Create<qztest_eventhandler>(parser, events));
        parser.Push(qzmemory_Create<qztest_eventhandler>(parser, events, true));
        EXPECT_EQ(qztest_eventhandler::s_Live, 2);
        EXPECT_TRUE(parser.ParseText(qztest_Widen("<[a][b][c] <[d][e][f]> >"), qzstring_path("x")));
        // The inner block's end finished the top handler; the outer end reached the one below.
        EXPECT_EQ(qztest_eventhandler::s_Live, 1);
        // The handler left is the lower one, which returned false at the outer block's end and so
        // stays on the stack.
        EXPECT_EQ(parser.GetHandlerCount(), 1u);
    }
    EXPECT_EQ(qztest_eventhandler::s_Live, 0); // the parser deletes what is left
}

TEST(qzpropertyparser, MissingOrEmptyFilesAndNoHandlerAreErrors)
{
    qztest_tempfolder folder("qzpropertyparser");
    const std::string empty = folder.File("empty.qzd");
    qztest_tempfolder::Write(empty, {});
    std::vector<std::string> events;
    // Both paths fail while loading and log the same text with -1, so an empty file is not treated
    // as an empty document.
    for (const std::string& path : {folder.File("missing.qzd"), empty})
    {
        SCOPED_TRACE(path);
        qztest_logcapture log;
        qzpropertyparser parser;
        parser.Push(qzmemory_Create<qztest_eventhandler>(parser, events));
        EXPECT_FALSE(parser.ParseFile(ParsePath(path)));
        EXPECT_TRUE(log.Contains("(error loading '" + path + "'=-1)\n")) << log.GetText();
    }
    // Not even the D event may appear: loading fails before the handler hears of a document.
    EXPECT_TRUE(events.empty());
    qzpropertyparser bare;
    // The sample file is valid, so the missing handler is what makes this call fail.
    EXPECT_FALSE(bare.ParseFile(ParsePath(SamplePath())));
}

TEST(qzpropertyparser, CountsFilePositionsInUtf16Units)
{
    qztest_tempfolder folder("qzpropertyparser");
    const std::string path = folder.File("utf8.qzd");
    // Byte-order mark, then U+00E9 (two bytes) and U+1F600 (four bytes, a surrogate pair) before the block.
    qztest_tempfolder::Write(path, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, '<', '[', 'a', ']', '>'});
    std::vector<std::string> events;
    qztest_logcapture log;
    qzpropertyparser parser;
    parser.Push(qzmemory_Create<qztest_eventhandler>(parser, events));
    EXPECT_FALSE(parser.ParseFile(ParsePath(path)));
    // The byte-order mark is not counted, U+00E9 is one unit and U+1F600 two, so '<' is the fourth
    // unit. Counting bytes would give 10, counting characters 3.
    EXPECT_TRUE(log.Contains("error=wrong number of data blocks (1, should be 3) at file position 4)"))
        << log.GetText();
    // The document was announced before the block was found to be malformed, and no block event
    // follows.
    EXPECT_EQ(events, std::vector<std::string>{"D"});
}

TEST(qzpropertyparser, ReadsTheSampleDefinition)
{
    qztest_recordingowner owner;
    qzpropertyparser parser;
    parser.Push(qzmemory_Create<qzpropertyhandler_model>(parser, owner));
    EXPECT_TRUE(parser.ParseFile(ParsePath(SamplePath())));
    EXPECT_EQ(parser.GetHandlerCount(), 1u); // only the root is left
    ASSERT_EQ(owner.m_Components.GetCount(), 2u);
    EXPECT_EQ(owner.m_Graphics.GetCount(), 1u);
    EXPECT_EQ(owner.m_Sounds.GetCount(), 1u);
    EXPECT_GE(owner.m_Calls.size(), 8u);
}

// Random damage to a valid definition must end in a result, never in a crash, a hang or a leak.
TEST(qzpropertyparser, SurvivesRandomMutationsOfAValidDefinition)
{
    const std::vector<uint8_t> original = qztest_tempfolder::Read(SamplePath());
    // An empty original would skip the edits in all rounds and the test would prove nothing.
    ASSERT_FALSE(original.empty());
    // Mostly delimiters, so that insertions tend to disturb the block structure rather than the
    // text inside a field.
    const char alphabet[] = "<>[]/\n x";
    // A fixed seed repeats the same edits on each run, so a failing round can be reproduced.
    qzrandomgenerator random(12345);
    for (int round = 0; round < 1500; ++round)
    {
        std::string text(original.begin(), original.end());
        const int edits = 1 + static_cast<int>(random.Next() % 8);
        // Earlier edits can use up the text; without the check for empty, the remainder by
        // text.size() below would divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random.Next() % text.size();
            switch (random.Next() % 3)
            {
            case 0:
                // The count may reach past the end; erase then stops at the last character.
                text.erase(at, 1 + random.Next() % 16);
                break;
            case 1:
                // The subtracted 1 leaves out the terminating zero of the literal.
                text.insert(at, 1, alphabet[random.Next() % (sizeof(alphabet) - 1)]);
                break;
            default:
                // Cuts off everything from at onwards; at 0 this empties the text and ends the
                // edits for the round.
                text.resize(at);
                break;
            }
        }
        qztest_recordingowner owner;
        // The result is ignored since a damaged text may still be valid. The owner is new in each
        // round, so its destructor frees whatever was created before the reading stopped.
        owner.Read(text.c_str());
    }
}
