/*
 * Checks how modified aircraft models are named, placed on disk and saved. Names go in through
 * ModelNameText and results come back through NarrowModelPath, so the expectations compare plain
 * std::string values. The two name tests need no files; the others run in a fixture that creates
 * the user folders in a temporary folder before each test. The save tests pass a fake aircraft to
 * SaveModifiedModel and then look at its recorded calls, the files and the captured log.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysfile.h"
#include "sim/qzsim_modifiedmodel.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// Every byte kept, a zero byte too.
qzstring ModelNameText(const std::string& text)
{
    qzstring result;
    for (char c : text)
    {
        result.AppendChar8(c);
    }
    return result;
}

// Casts each element to one char, so comparisons are exact only for single-byte text, which is
// what these tests use.
std::string NarrowModelPath(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// A user folder of its own for the test, made through the start-up call.
class qzsim_modifiedmodel_folder : public testing::Test
{
protected:
    void SetUp() override { qzsim::CreateUserFolders(ModelNameText(m_Folder.File("user"))); }

    // Ends with a slash, so callers append names directly.
    std::string ModFolder() const { return m_Folder.File("user/aircraft_mod/"); }

    // Members are destroyed in reverse order: the folder goes first and the log sandbox outlives
    // it. Keep this order.
    qztest_logsandbox m_Log; // the user folder takes the log along
    qztest_tempfolder m_Folder{"qzsim_modified"};
};

using qzsim_modifiedmodel = qzsim_modifiedmodel_folder;
} // namespace

TEST(qzsim_modifiedmodel_names, BaseNameIsTheTextBeforeTheFirstPair)
{
    // The cut is at the first pair, so "a__b__001" gives "a", not "a__b". A pair at the very start
    // does not count, which keeps "__x" whole instead of leaving an empty base.
    const std::pair<const char*, const char*> cases[] = {
        {"x__002", "x"}, {"__x", "__x"}, {"x", "x"}, {"a__b__001", "a"}, {"x__", "x"}, {"", ""},
    };
    for (const auto& [name, base] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(NarrowModelPath(qzsim::GetModelBaseName(ModelNameText(name))), base);
    }
}

TEST(qzsim_modifiedmodel_names, OriginalUnlessTheLastPairIsFollowedByADigit)
{
    // Here the last pair decides: "a__001__b" has a number in the middle, but a letter follows its
    // last pair, so it counts as original.
    const std::pair<const char*, bool> cases[] = {
        {"x", true}, {"x__002", false}, {"x__x", true}, {"a__001__b", true}, {"x__", true}, {"__9", false},
    };
    for (const auto& [name, original] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzsim::IsOriginalModelName(ModelNameText(name)), original);
    }
}

TEST_F(qzsim_modifiedmodel, PathsLieInTheBaseFolderUnderAircraftMod)
{
    // The folder drops the number while the file keeps it, so all copies of one model share a
    // folder.
    EXPECT_EQ(NarrowModelPath(qzsim::GetModifiedModelFolder(ModelNameText("pt40__002"))), ModFolder() + "pt40");
    EXPECT_EQ(NarrowModelPath(qzsim::GetModifiedModelQzdPath(ModelNameText("pt40__002"))),
              ModFolder() + "pt40/pt40__002.qzd");
    EXPECT_EQ(NarrowModelPath(qzsim::GetModifiedModelQzcPath(ModelNameText("pt40"))), ModFolder() + "pt40/pt40.qzc");
}

TEST_F(qzsim_modifiedmodel, NewNameIsTheFirstFreeNumber)
{
    // With 000 and 002 taken, the gap at 001 is chosen; the 005 in the name passed in plays no
    // part.
    std::filesystem::create_directories(ModFolder() + "x");
    qztest_tempfolder::Write(ModFolder() + "x/x__000.qzd", std::vector<uint8_t>{'1'});
    qztest_tempfolder::Write(ModFolder() + "x/x__002.qzd", std::vector<uint8_t>{'1'});
    EXPECT_EQ(NarrowModelPath(qzsim::GetNewModifiedModelName(ModelNameText("x__005"))), "x__001");
    qztest_tempfolder::Write(ModFolder() + "x/x__001.qzd", std::vector<uint8_t>{});
    EXPECT_EQ(NarrowModelPath(qzsim::GetNewModifiedModelName(ModelNameText("x"))), "x__001")
        << "an empty file does not count";

    // Fills 000 to 999, giving the empty 001 a byte as well, so no three-digit number is left and
    // the name falls back to "max".
    for (int i = 0; i < 1000; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "x/x__%03d.qzd", i);
        qztest_tempfolder::Write(ModFolder() + name, std::vector<uint8_t>{'1'});
    }
    EXPECT_EQ(NarrowModelPath(qzsim::GetNewModifiedModelName(ModelNameText("x__000"))), "x__max");
}

TEST_F(qzsim_modifiedmodel, UnsafeNamesAreRefusedAndTouchNothing)
{
    // The explicit length 3 keeps the zero byte; built from the bare literal, the string would end
    // at "a".
    const std::string cases[] = {"../evil", "a/b", "a\\b", "a..b", ".hidden", std::string("a\0b", 3), "a\nb", ""};
    for (const std::string& name : cases)
    {
        SCOPED_TRACE(name);
        qztest_logcapture log;
        EXPECT_TRUE(qzsim::GetModifiedModelFolder(ModelNameText(name)).IsEmpty());
        EXPECT_TRUE(qzsim::GetModifiedModelQzdPath(ModelNameText(name)).IsEmpty());
        EXPECT_TRUE(qzsim::GetModifiedModelQzcPath(ModelNameText(name)).IsEmpty());
        EXPECT_TRUE(qzsim::GetNewModifiedModelName(ModelNameText(name)).IsEmpty());
        // One refusal for each of the four calls above; the capture is new in each round, so
        // counts don't add up across names.
        EXPECT_EQ(log.Count("(refusing modified model name '"), 4) << log.GetText();
    }
    // is_empty throws on a missing path, so this also needs the folder that SetUp made.
    EXPECT_TRUE(std::filesystem::is_empty(ModFolder()));
}

namespace
{
// Writes two small files through the file helpers and records what the simulator was asked to do.
class fakeaircraft : public qzsim_modifiedmodeltarget
{
public:
    bool SaveDefinition(const qzstring& path) override
    {
        // Recorded before the write, so a path is kept even when writing fails; an empty one means
        // the call never came.
        definition_path = NarrowModelPath(path);
        return qzsysfile_WriteTextFile(path, qzstring("definition"));
    }

    bool SaveInformation(const qzstring& path) override
    {
        information_path = NarrowModelPath(path);
        return qzsysfile_WriteTextFile(path, qzstring("information"));
    }

    void SetModelConfig(const qzstring& name) override { model_config = NarrowModelPath(name); }

    void ResetModel() override { ++resets; }

    qzstring GetModelName() override { return qzstring("pt40"); }

    qzsim_scaling GetScaling() override { return {}; }

    std::string definition_path;
    std::string information_path;
    // Starts as the unmodified model, so a test can tell that a failed save left it alone.
    std::string model_config = "pt40";
    int resets = 0;
};
} // namespace

TEST_F(qzsim_modifiedmodel, SavedCopyBecomesThePilotsModelAndIsReset)
{
    fakeaircraft aircraft;
    qztest_logcapture log;
    // The test makes no "pt40" folder itself; the save has to bring it into being.
    EXPECT_TRUE(qzsim::SaveModifiedModel(aircraft, ModelNameText("pt40__001")));
    EXPECT_EQ(aircraft.definition_path, ModFolder() + "pt40/pt40__001.qzd");
    EXPECT_EQ(aircraft.information_path, ModFolder() + "pt40/pt40__001.qzc");
    EXPECT_TRUE(std::filesystem::is_regular_file(aircraft.definition_path));
    EXPECT_TRUE(std::filesystem::is_regular_file(aircraft.information_path));
    EXPECT_EQ(aircraft.model_config, "pt40__001");
    EXPECT_EQ(aircraft.resets, 1);
    EXPECT_TRUE(log.Contains("saving model as: " + aircraft.definition_path + "\n")) << log.GetText();
}

TEST_F(qzsim_modifiedmodel, FailedWriteKeepsThePilotsModelAndResetsNothing)
{
    // With a regular file named "pt40" in place, no folder of that name can be created, so the
    // writes below it fail.
    qztest_tempfolder::Write(ModFolder() + "pt40", std::vector<uint8_t>{'x'}); // a file where the folder goes
    fakeaircraft aircraft;
    qztest_logcapture log;
    EXPECT_FALSE(qzsim::SaveModifiedModel(aircraft, ModelNameText("pt40__001")));
    EXPECT_TRUE(log.Contains("(saving model '" + ModFolder() + "pt40/pt40__001.qzd' failed)\n")) << log.GetText();
    EXPECT_EQ(aircraft.model_config, "pt40");
    EXPECT_EQ(aircraft.resets, 0);
}

TEST_F(qzsim_modifiedmodel, RefusedNameWritesNothing)
{
    fakeaircraft aircraft;
    qztest_logcapture log;
    EXPECT_FALSE(qzsim::SaveModifiedModel(aircraft, ModelNameText("../../escape")));
    // Still empty, so the refusal came before the aircraft was asked to write.
    EXPECT_TRUE(aircraft.definition_path.empty());
    EXPECT_EQ(aircraft.model_config, "pt40");
    EXPECT_TRUE(log.Contains("(refusing modified model name '../../escape')\n"));
}
