/*
 * Checks the text form of chunk files, in which a block is "<[type][name][value]", its child
 * blocks and ">". Strings are written unchanged to a temporary file, read by LoadText and examined
 * as the same kind of tree that a binary file gives, with FindChild, FindNextSibling and GetValue.
 * The tests go from single blocks through comments, brackets, encodings and damaged input to a
 * whole scenery description and random changes of it. A load that gives no tree returns null for
 * both node and file, unlike the binary Load, which keeps the file pointer.
 */
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzfile.h"
#include "file/qzfile_chunk.h"
#include "file/qzfile_testinput.h"
#include "support/qztest_chunkwriter.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
std::string FixturePath()
{
    return (std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "data" / "scenery" / "test.tsc").string();
}

// Each unit is cut to one char, so the result is meaningful for ASCII text; the test of other
// characters compares UTF-16 directly.
std::string ToNarrow(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        out.push_back(char(unit));
    }
    return out;
}

// Names of the children of a node, in order, as names of the listed candidates ("?" for others).
std::vector<std::string> ChildNames(const qztree_node* node, const std::vector<std::string>& candidates)
{
    std::vector<std::string> names;
    for (const qztree_node* child = node->first_child; child != nullptr; child = child->next)
    {
        // Nodes keep the hash of their name, which can't be turned back, so each candidate is
        // hashed and compared. A child that matches none stays "?", which makes an unexpected
        // block show up in the list.
        std::string name = "?";
        for (const std::string& candidate : candidates)
        {
            if (child->data->m_NameId == W::Name(candidate))
            {
                name = candidate;
            }
        }
        names.push_back(name);
    }
    return names;
}

double Float64(const qztree_node* node)
{
    // The node must be a float64 that has a value, as its memory is read as a double without a
    // check.
    return *static_cast<const double*>(node->data->m_Value);
}

class qzfile_text : public ::testing::Test
{
protected:
    void SetUp() override { qzfile::RegisterTypes(); }

    qzfile_chunkref LoadString(const std::string& text)
    {
        // Repeated loads in one test write over the same file. The bytes go out as given, so a
        // test can include line ends, a byte order mark or Latin-1.
        const std::string path = m_Folder.File("test.tsc");
        qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
        return m_File.LoadText(Path(path));
    }

    // "<[file][][]" + body + ">"
    qztree_node* LoadBody(const std::string& body)
    {
        // The body lands among the file block's children, and the closing ">" follows it directly.
        // A body that ends in a comment without a line end swallows that ">", and the file block
        // then runs to the end of the text.
        const qzfile_chunkref ref = LoadString("<[file][][]" + body + ">");
        EXPECT_EQ(ref.file, &m_File);
        return ref.node;
    }

    qztest_tempfolder m_Folder{"qzfile_text_test"};
    qzfile m_File;
};
} // namespace

TEST_F(qzfile_text, LoneFileBlockGivesFileRootNamedByEmptyName)
{
    const qzfile_chunkref ref = LoadString("<[file][][]>");
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.file, &m_File);
    EXPECT_EQ(ref.node, m_File.GetRoot());
    EXPECT_EQ(ref.node->data->m_TypeId, 0x553cf4296aab1edcull);
    EXPECT_EQ(ref.node->data->m_NameId, qzstringhash::Compute("").GetValue());
    EXPECT_EQ(ref.node->data->m_ChildrenRead, 1);
    EXPECT_EQ(ref.node->first_child, nullptr);
    EXPECT_EQ(ref.node->next, nullptr);
    EXPECT_TRUE(m_File.GetPath().IsEmpty()) << "the text load stores no path";
}

TEST_F(qzfile_text, Float64BlockReadsItsValue)
{
    // The first block becomes the root itself, even when it isn't a file block.
    const qzfile_chunkref ref = LoadString("<[float64][wing_area][12.5]>");
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.node->data->m_TypeId, W::Type("float64"));
    EXPECT_EQ(ref.node->data->m_NameId, W::Name("wing_area"));
    EXPECT_EQ(Float64(ref.node), 12.5);
}

TEST_F(qzfile_text, CommentsAreBlankedOutsideFieldsOnly)
{
    const std::vector<std::string> names = {"a", "ghost"};

    struct Case
    {
        const char* label;
        std::string body;
        std::vector<std::string> children;
    };

    // Comments count where the bracket depth is 0. A stray "]" takes the depth to -1, so the "//"
    // stays text and the ghost block after it is read; a "[" brings the depth back to 0 and the
    // next "//" blanks its line. The bodies finish with a line end or carriage return, which keeps
    // LoadBody's ">" out of a comment.
    const Case cases[] = {
        {"after a block's end", "\n<[float64][a][1]> // <[float64][ghost][2]>\n", {"a"}},
        {"on a line of its own", "\n// <[float64][ghost][2]>\n<[float64][a][1]>\n", {"a"}},
        {"carriage return ends it", "\r// <[float64][ghost][2]>\r<[float64][a][1]>\r", {"a"}},
        {"a stray ] suspends comments", "]\n// <[float64][ghost][2]>\n<[float64][a][1]>\n", {"ghost", "a"}},
        {"depth back at 0 resumes them", "]\n[// <[float64][ghost][2]>\n<[float64][a][1]>\n", {"a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qztree_node* root = LoadBody(c.body);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ChildNames(root, names), c.children);
    }
}

TEST_F(qzfile_text, SlashesInsideAFieldAreKept)
{
    qztree_node* root = LoadBody("<[string8][url][https://example.org//a]> // a comment");
    ASSERT_NE(root, nullptr);
    qzstring url;
    ASSERT_TRUE(m_File.GetValue(root, W::Name("url"), W::Type("string8"), url));
    EXPECT_EQ(ToNarrow(url), "https://example.org//a");
}

TEST_F(qzfile_text, FieldsKeepNestedBracketsVerbatim)
{
    // The field ends at the bracket that matches its opening one, so inner pairs, the line end and
    // the space after it come through.
    const qzfile_chunkref ref = LoadString("<[string8][v][[1 2] [3 [4]]\n x]>");
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ToNarrow(*static_cast<const qzstring*>(ref.node->data->m_Value)), "[1 2] [3 [4]]\n x");
}

TEST_F(qzfile_text, OnlyTheFirstTopLevelBlockIsRead)
{
    const qzfile_chunkref ref = LoadString("<[float64][a][1]>\n<[float64][b][2]>");
    ASSERT_NE(ref.node, nullptr);
    EXPECT_EQ(ref.node->data->m_NameId, W::Name("a"));
    EXPECT_EQ(ref.node->next, nullptr);
    EXPECT_EQ(ref.node->first_child, nullptr);
}

TEST_F(qzfile_text, UnknownTypeIsGenericAndKeepsItsChildren)
{
    // The value "3 4 5" has no known type to read it and is dropped, but the blocks after it are
    // parsed as usual, down to the int32 inside the generic.
    const qzfile_chunkref ref =
        LoadString("<[mystery_kind][m][3 4 5]<[float64][c][3]><[generic][g][]<[int32][d][-4]>>>");
    ASSERT_NE(ref.node, nullptr);
    const char16_t name[] = u"mystery_kind";
    EXPECT_EQ(ref.node->data->m_TypeId, qzfile::FoldTypeName(name, 12));
    EXPECT_EQ(ref.node->data->m_Value, nullptr);
    EXPECT_EQ(ChildNames(ref.node, {"c", "g"}), (std::vector<std::string>{"c", "g"}));
    int32_t d = 0;
    EXPECT_TRUE(m_File.GetValue(m_File.FindChild(ref.node, W::Name("g")), W::Name("d"), W::Type("int32"), d));
    EXPECT_EQ(d, -4);
}

TEST_F(qzfile_text, DecodesUtf8WithOrWithoutMarkAndLatin1Otherwise)
{
    struct Case
    {
        const char* label;
        std::string file;
        std::u16string value;
    };

    // C3 A9 is valid UTF-8 for U+00E9. In the last text E9 is followed by "]", which can't
    // continue a UTF-8 sequence, so the text is read as Latin-1, where E9 is that same character.
    const Case cases[] = {
        {"UTF-8", "<[string8][t][caf\xC3\xA9]>", u"caf\u00e9"},
        {"UTF-8 with mark", "\xEF\xBB\xBF<[string8][t][caf\xC3\xA9]>", u"caf\u00e9"},
        {"Latin-1", "<[string8][t][caf\xE9]>", u"caf\u00e9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const qzfile_chunkref ref = LoadString(c.file);
        ASSERT_NE(ref.node, nullptr);
        const qzstring& text = *static_cast<const qzstring*>(ref.node->data->m_Value);
        EXPECT_EQ(std::u16string(text.GetData(), text.GetLength()), c.value);
    }
}

TEST_F(qzfile_text, DamagedTextsAreReadWithinTheirBounds)
{
    // A block without ">" runs to the end of the text, its parent with it.
    qztree_node* root = LoadBody("<[generic][g][]<[float64][a][7]");
    ASSERT_NE(root, nullptr);
    double a = 0.0;
    EXPECT_TRUE(m_File.GetValue(m_File.FindChild(root, W::Name("g")), W::Name("a"), W::Type("float64"), a));
    EXPECT_EQ(a, 7.0);

    // A value announcing more elements than it gives holds those it gives.
    root = LoadBody("<[vecnfloat32][v][1000000 1.5 2.5]>");
    ASSERT_NE(root, nullptr);
    const qztree_node* v = m_File.FindChild(root, W::Name("v"));
    ASSERT_NE(v, nullptr);
    // The count follows the two numbers given, so the announced 1000000 must not end up as the
    // length of the array.
    ASSERT_EQ(v->data->GetCount(), 2u);
    EXPECT_EQ(static_cast<const float*>(v->data->GetData())[1], 2.5f);

    // Fields cut off by the end of the text.
    for (const char* text : {"<", "<[", "<[float64", "<[float64][a", "<[float64][a][1"})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(LoadString(text).node, nullptr);
    }
}

TEST_F(qzfile_text, TextsWithoutBlocksOrUnreadableGiveNoTree)
{
    // The second text has brackets but no "<"; in the third the comment blanks the one block.
    const char* const texts[] = {"", "no block here [x] > ]", "   // <[file][][]>\n"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        qztest_logcapture log;
        const qzfile_chunkref ref = LoadString(text);
        EXPECT_EQ(ref.node, nullptr);
        EXPECT_EQ(ref.file, nullptr);
        EXPECT_EQ(m_File.GetRoot(), nullptr);
        if (*text != 0)
        {
            EXPECT_TRUE(log.Contains("holds no block)\n"));
        }
    }
    const qzfile_chunkref missing = m_File.LoadText(Path(m_Folder.File("missing.tsc")));
    EXPECT_EQ(missing.node, nullptr);
    EXPECT_EQ(missing.file, nullptr);
}

TEST_F(qzfile_text, NestingBeyondTheLimitStopsTheParse)
{
    auto nest = [](uint64_t levels)
    {
        std::string text;
        for (uint64_t i = 0; i < levels; ++i)
        {
            text += "<[generic][n][]";
        }
        return text + std::string(levels, '>');
    };
    const qzfile_chunkref deepest = LoadString(nest(qzfile::kMaxDepth));
    ASSERT_NE(deepest.node, nullptr);

    qztest_logcapture log;
    // One level too many gives up the whole tree, not just the part below the limit, and is
    // reported once.
    const qzfile_chunkref tooDeep = LoadString(nest(qzfile::kMaxDepth + 1));
    EXPECT_EQ(tooDeep.node, nullptr);
    EXPECT_EQ(tooDeep.file, nullptr);
    EXPECT_EQ(m_File.GetRoot(), nullptr);
    EXPECT_EQ(log.Count("nested too deeply)\n"), 1);

    // Unclosed blocks nest as deeply as closed ones.
    std::string unclosed;
    // The limit has to act while blocks open, since no ">" ever comes here.
    for (int i = 0; i < 100000; ++i)
    {
        unclosed += "<[g][n][]";
    }
    EXPECT_EQ(LoadString(unclosed).node, nullptr);
}

TEST_F(qzfile_text, SceneryDescriptionIsNavigatedLikeABinaryFile)
{
    const qzfile_chunkref ref = m_File.LoadText(Path(FixturePath()));
    ASSERT_NE(ref.node, nullptr);
    qztree_node* root = ref.node;
    const uint64_t string8 = W::Type("string8");
    const uint64_t float64 = W::Type("float64");

    qzstring text;
    ASSERT_TRUE(m_File.GetValue(root, W::Name("info_displayname"), string8, text));
    EXPECT_EQ(ToNarrow(text), "Test Field");
    ASSERT_TRUE(m_File.GetValue(root, W::Name("info_url"), string8, text));
    EXPECT_EQ(ToNarrow(text), "https://example.org/sceneries/test-field");
    double version = 0.0;
    EXPECT_TRUE(m_File.GetValue(root, W::Name("info_version"), float64, version));
    EXPECT_EQ(version, 1.25);
    qzvector3d start;
    ASSERT_TRUE(m_File.GetValue(root, W::Name("start_position"), W::Type("qzvector3d"), start));
    EXPECT_EQ(start.x, 12.5);
    EXPECT_EQ(start.y, -3.75);
    EXPECT_EQ(start.z, 101.5);
    const qztree_node* winds = m_File.FindChild(root, W::Name("wind_speeds"), W::Type("vecnfloat32"));
    ASSERT_NE(winds, nullptr);
    ASSERT_EQ(winds->data->GetCount(), 4u);
    const float* speeds = static_cast<const float*>(winds->data->GetData());
    EXPECT_EQ(speeds[0], 0.0f);
    EXPECT_EQ(speeds[3], 7.5f);

    qztree_node* objects = m_File.FindChild(root, W::Name("objects"));
    ASSERT_NE(objects, nullptr);
    std::vector<double> headings;
    qztree_node* withPhysics = nullptr;
    for (qztree_node* object = m_File.FindChild(objects, W::Name("object_dynamic")); object != nullptr;
         object = m_File.FindNextSibling(object))
    {
        // -1 is not among the expected headings, so a heading that wasn't read shows up in the
        // list.
        double heading = -1.0;
        EXPECT_TRUE(m_File.GetValue(object, W::Name("heading"), float64, heading));
        headings.push_back(heading);
        if (m_File.FindChild(object, W::Name("physics")) != nullptr)
        {
            withPhysics = object;
        }
    }
    EXPECT_EQ(headings, (std::vector<double>{90.0, 0.0, 180.0}));
    ASSERT_NE(withPhysics, nullptr);
    double mass = 0.0;
    EXPECT_TRUE(m_File.GetValue(m_File.FindChild(withPhysics, W::Name("physics")), W::Name("mass"), float64, mass));
    // 0.4 has no exact binary form, so equality needs the text to be rounded to the same double as
    // the literal.
    EXPECT_EQ(mass, 0.4);
    ASSERT_TRUE(m_File.GetValue(withPhysics, W::Name("mesh"), string8, text));
    EXPECT_EQ(ToNarrow(text), "objects/windsock.qzb");

    const qztree_node* outline = m_File.FindChild(m_File.FindChild(root, W::Name("water")), W::Name("outline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->data->GetCount(), 6u);
    EXPECT_EQ(m_File.GetErrorCount(), 0);

    double missing = 3.0;
    EXPECT_FALSE(m_File.GetValue(root, W::Name("info_missing"), float64, missing));
    EXPECT_EQ(missing, 3.0);
    EXPECT_EQ(m_File.GetErrorCount(), 1);
}

TEST_F(qzfile_text, MutatedSceneryDescriptionsNeverCrash)
{
    const std::vector<uint8_t> original = qztest_tempfolder::Read(FixturePath());
    ASSERT_FALSE(original.empty());
    // The fixed seed makes each run apply the same edits, so a failing round can be repeated.
    std::mt19937 random(20261213);
    const char marks[] = "<>[]/\n\r ";
    for (int i = 0; i < 500; ++i)
    {
        std::string file(original.begin(), original.end());
        const int edits = 1 + int(random() % 6);
        // An erase or a cut can leave the text empty, and the size is the divisor below, so the
        // loop must stop there.
        for (int e = 0; e < edits && !file.empty(); ++e)
        {
            const size_t at = random() % file.size();
            switch (random() % 4)
            {
            case 0:
                // sizeof counts the closing zero; subtracting 1 picks among the 8 marks.
                file[at] = marks[random() % (sizeof(marks) - 1)];
                break;
            case 1:
                file.erase(at, 1 + random() % 32);
                break;
            case 2:
                file.insert(at, 1, marks[random() % (sizeof(marks) - 1)]);
                break;
            default:
                file.resize(at);
                break;
            }
        }
        const qzfile_chunkref ref = LoadString(file);
        // Whatever the edits did, node and file must agree: both set or both null.
        EXPECT_EQ(ref.node == nullptr, ref.file == nullptr);
    }
}
