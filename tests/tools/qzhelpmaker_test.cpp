/*
 * Checks the generator of the help and tip files from three sides: the files it writes equal the
 * committed ones, they load back into the records they were built from, and the general help has
 * the pages it should. The first two tests write to a temporary folder; the last looks at the
 * built records alone and touches no file.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "gui/dialogs/qztips.h"
#include "qzhelpmaker.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Narrows the text unit by unit and goes by its length, not by a terminator. The result is exact
// for ASCII, which is enough for comparing and for readable traces.
std::string Ascii(const qzstring& text)
{
    return std::string(text.GetData(), text.GetData() + text.GetLength());
}

// The type description passed with the record tells the reader which fields to fill. Returns the
// loader's own result.
bool Load(const std::string& path, qztips& tips)
{
    qz2file file;
    return file.LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()), {&qztips::GetType(), &tips});
}

// Every field of both record sets, in order.
void ExpectSameTips(const qztips& read, const qztips& built)
{
    // An assertion in a helper leaves only the helper, and it needs a void function. It keeps
    // read.tips[i] in range.
    ASSERT_EQ(read.tips.GetCount(), built.tips.GetCount());
    for (uint64_t i = 0; i < built.tips.GetCount(); ++i)
    {
        const qztip& a = read.tips[i];
        const qztip& b = built.tips[i];
        SCOPED_TRACE(Ascii(b.help_id));
        EXPECT_EQ(Ascii(a.help_id), Ascii(b.help_id));
        EXPECT_EQ(Ascii(a.help_sub_id), Ascii(b.help_sub_id));
        EXPECT_EQ(Ascii(a.picture), Ascii(b.picture));
        ASSERT_EQ(a.tips_localized.GetCount(), b.tips_localized.GetCount());
        for (uint64_t k = 0; k < b.tips_localized.GetCount(); ++k)
        {
            EXPECT_EQ(Ascii(a.tips_localized[k].language), Ascii(b.tips_localized[k].language));
            EXPECT_EQ(Ascii(a.tips_localized[k].topic), Ascii(b.tips_localized[k].topic));
            EXPECT_EQ(Ascii(a.tips_localized[k].text), Ascii(b.tips_localized[k].text));
        }
    }
}
} // namespace

TEST(qzhelpmaker, RegeneratesTheCheckedInHelpFilesByteForByte)
{
    qztest_tempfolder folder("qzhelpmaker");
    ASSERT_TRUE(qzhelpmaker::WriteHelpFiles(folder.GetPath().string() + "/"));
    const std::filesystem::path data = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "help";
    for (const char* name : {"general_help.qzh", "tipsoftheday.qzh"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> made = qztest_tempfolder::Read(folder.File(name));
        // Catches empty or cut-off output before the byte comparison.
        ASSERT_GT(made.size(), 500u);
        EXPECT_EQ(made, qztest_tempfolder::Read((data / name).string()));
    }
}

TEST(qzhelpmaker, WrittenFilesReadBackToTheRecordsTheyCameFrom)
{
    qztest_tempfolder folder("qzhelpmaker");
    ASSERT_TRUE(qzhelpmaker::WriteHelpFiles(folder.GetPath().string() + "/"));
    // Pairs each file with the function that builds its records, so the expected side never passes
    // through a file.
    const std::pair<const char*, void (*)(qztips&)> files[] = {
        {"general_help.qzh", &qzhelpmaker::BuildGeneralHelp},
        {"tipsoftheday.qzh", &qzhelpmaker::BuildTipsOfTheDay},
    };
    for (const auto& [name, build] : files)
    {
        SCOPED_TRACE(name);
        qztips built;
        build(built);
        qztips read;
        ASSERT_TRUE(Load(folder.File(name), read));
        ExpectSameTips(read, built);
    }
}

TEST(qzhelpmaker, GeneralHelpHasOneEnglishPageForEveryHelpIdInOrder)
{
    qztips tips;
    qzhelpmaker::BuildGeneralHelp(tips);
    // Makes kHelpIds[i] valid for each tip below.
    ASSERT_EQ(tips.tips.GetCount(), std::size(qzhelpmaker::kHelpIds));
    for (uint64_t i = 0; i < tips.tips.GetCount(); ++i)
    {
        const qztip& tip = tips.tips[i];
        SCOPED_TRACE(qzhelpmaker::kHelpIds[i]);
        EXPECT_EQ(Ascii(tip.help_id), qzhelpmaker::kHelpIds[i]);
        EXPECT_TRUE(tip.picture.IsEmpty()) << "the shipped pages have no pictures";
        // A second language would fail here on purpose: [0] must be the only page.
        ASSERT_EQ(tip.tips_localized.GetCount(), 1u);
        EXPECT_EQ(Ascii(tip.tips_localized[0].language), "en");
        EXPECT_FALSE(tip.tips_localized[0].topic.IsEmpty());
        // The text form has no escape: a "]" would cut the value when read back.
        EXPECT_EQ(Ascii(tip.tips_localized[0].text).find(']'), std::string::npos);
    }
}
