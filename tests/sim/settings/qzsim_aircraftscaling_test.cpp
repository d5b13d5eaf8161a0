/*
 * Checks the size, mass and stall factors kept per aircraft key, by putting aircraft_scaling.qzc
 * into a temporary folder, calling the qzsim functions and looking at what they return or write.
 * The loaded table outlives a call, so the fixture drops it before and after each test, and a test
 * that needs the file read afresh calls ForgetAircraftScaling in between. The text builders nest:
 * factor lines go into an entry, and joined entries go into the whole file.
 */
#include "core/strings/qzstring.h"
#include "sim/settings/qzsim_aircraftscaling.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
qzstring ScalingText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Joined entries all carry index 0, so they are told apart by their position in the text and by
// their key. Leaving a Factor line out of the fields is how a test makes a factor missing.
std::string Entry(const std::string& key, const std::string& fields)
{
    return "            <[scaling_pair][element][0]\n                <[string8][Configuration][" + key + "]>\n" +
           fields + "            >\n";
}

std::string Factor(const char* name, const char* value)
{
    return std::string("                <[float64][") + name + "][" + value + "]>\n";
}

std::string TableFile(const std::string& entries)
{
    return "<[file][][]\n    <[scaling_pair_list][][]\n        <[list_scaling_pair][list_][]\n" + entries +
           "        >\n    >\n>\n";
}

// A config folder of its own and a table that forgets what an earlier test loaded.
class qzsim_aircraftscaling : public ::testing::Test
{
protected:
    void SetUp() override { qzsim::ForgetAircraftScaling(); }

    void TearDown() override { qzsim::ForgetAircraftScaling(); }

    void WriteTable(const std::string& contents) const
    {
        qztest_tempfolder::Write(FilePath(), std::vector<uint8_t>(contents.begin(), contents.end()));
    }

    std::string FilePath() const { return m_Folder.File("aircraft_scaling.qzc"); }

    std::string ReadTable() const
    {
        const std::vector<uint8_t> bytes = qztest_tempfolder::Read(FilePath());
        return std::string(bytes.begin(), bytes.end());
    }

    qzsim_scaling Get(const char* key) const { return qzsim::GetAircraftScaling(ScalingText(key), m_Config); }

    void Set(const char* key, qzsim_scaling values) const
    {
        qzsim::SetAircraftScaling(ScalingText(key), values, m_Config);
    }

    static void ExpectScaling(const qzsim_scaling& actual, double size, double mass, double stall)
    {
        EXPECT_EQ(actual.size, size);
        EXPECT_EQ(actual.mass, mass);
        EXPECT_EQ(actual.stall, stall);
    }

    qztest_logsandbox m_Sandbox;
    qztest_tempfolder m_Folder{"qzsim_scaling"};
    // Members are initialised in declaration order, so this must stay below m_Folder, whose path
    // it reads. The slash at the end makes it a folder prefix to which the file name can be added.
    qzstring m_Config = ScalingText(m_Folder.GetPath().string() + "/");
};
} // namespace

TEST_F(qzsim_aircraftscaling, WithoutAFileEveryKeyIsUnscaledAndNoFileIsMade)
{
    ExpectScaling(Get("trainer40/default"), 1, 1, 1);
    ExpectScaling(Get(""), 1, 1, 1);
    // A lookup has no side effect on disk, even for a key that was not found.
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

TEST_F(qzsim_aircraftscaling, LookupClampsEachFactorAndAMissingOneReadsZero)
{
    WriteTable(TableFile(Entry("trainer40/a", Factor("ModelSizeScaling", "3.0") + Factor("ModelMassScaling", "0.1")) +
                         Entry("trainer40/b", Factor("ModelSizeScaling", "2.0") + Factor("ModelMassScaling", "0.5") +
                                                  Factor("ModelStalling", "1.5")) +
                         Entry("trainer40/c", Factor("ModelSizeScaling", "1.25") + Factor("ModelMassScaling", "1.75") +
                                                  Factor("ModelStalling", "0.3"))));
    // Size 3.0 comes down to 2.0 and mass 0.1 goes up to 0.5. The absent stall reads 0, unlike a
    // key without an entry, whose three factors are all 1.
    ExpectScaling(Get("trainer40/a"), 2.0, 0.5, 0.0);
    ExpectScaling(Get("trainer40/b"), 2.0, 0.5, 1.0);
    // All three values lie inside their ranges and come back unchanged.
    ExpectScaling(Get("trainer40/c"), 1.25, 1.75, 0.3);
}

TEST_F(qzsim_aircraftscaling, NotANumberIsStoredAsItIsAndClampedToTheLowerBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Set("glider/x", {nan, nan, nan});
    // NaN equals nothing, itself included, so these checks pass only if the lookup has replaced it
    // by the lower bounds 0.5, 0.5 and 0.
    ExpectScaling(Get("glider/x"), 0.5, 0.5, 0.0);
}

TEST_F(qzsim_aircraftscaling, LaterTwinWinsTheLookupAndTheEarlierTakesTheStore)
{
    WriteTable(TableFile(Entry("k/c", Factor("ModelSizeScaling", "1.5") + Factor("ModelMassScaling", "1.5") +
                                          Factor("ModelStalling", "0.5")) +
                         Entry("k/c", Factor("ModelSizeScaling", "0.75") + Factor("ModelMassScaling", "0.75") +
                                          Factor("ModelStalling", "0.25"))));
    ExpectScaling(Get("k/c"), 0.75, 0.75, 0.25);
    Set("k/c", {1.25, 1.25, 0.125});
    // The store went to the first twin while the lookup answers from the second, so the new 1.25
    // stays hidden behind 0.75.
    ExpectScaling(Get("k/c"), 0.75, 0.75, 0.25);
    const std::string written = ReadTable();
    // The file keeps the order of the twins. If 1.25 had not been written, find would give npos,
    // the largest value, and the check would fail.
    EXPECT_LT(written.find("[1.25]"), written.find("[0.75]")) << written;
    qzsim::ForgetAircraftScaling();
    ExpectScaling(Get("k/c"), 0.75, 0.75, 0.25);
}

TEST_F(qzsim_aircraftscaling, StoreNearOneForANewKeyWritesNothingButForAKnownKeyWrites)
{
    // 1.0005 is so close to 1 that the key, which has no entry yet, is treated as unscaled and
    // gets none.
    Set("new/key", {1.0005, 1.0, 1.0});
    EXPECT_FALSE(std::filesystem::exists(FilePath()));

    Set("known/key", {1.5, 1.0, 1.0});
    ASSERT_TRUE(std::filesystem::exists(FilePath()));
    ExpectScaling(Get("known/key"), 1.5, 1.0, 1.0);
    // A known key must be written even at exactly 1, or the old 1.5 would come back with the next
    // load.
    Set("known/key", {1.0, 1.0, 1.0});
    const std::string written = ReadTable();
    EXPECT_NE(written.find("[known/key]"), std::string::npos) << written;
    EXPECT_EQ(written.find("[1.5]"), std::string::npos) << written;
    EXPECT_EQ(written.find("new/key"), std::string::npos) << written;
    qzsim::ForgetAircraftScaling();
    ExpectScaling(Get("known/key"), 1.0, 1.0, 1.0);
}

TEST_F(qzsim_aircraftscaling, KeysDifferingInCaseAreDifferentEntries)
{
    Set("pt/abc", {1.5, 1.5, 0.5});
    Set("PT/abc", {0.75, 0.75, 0.25});
    ExpectScaling(Get("pt/abc"), 1.5, 1.5, 0.5);
    ExpectScaling(Get("PT/abc"), 0.75, 0.75, 0.25);
    ExpectScaling(Get("pt/ABC"), 1, 1, 1);
}

TEST_F(qzsim_aircraftscaling, StoreBeforeAnyLookupKeepsTheEntriesOfTheFile)
{
    WriteTable(TableFile(Entry("kept/entry", Factor("ModelSizeScaling", "1.5") + Factor("ModelMassScaling", "1.5") +
                                                 Factor("ModelStalling", "0.5"))));
    // Set is the first use of the table here, so it has to load the file before saving. Otherwise
    // the file would be rewritten with the added entry alone.
    Set("added/entry", {0.75, 0.75, 0.75});
    qzsim::ForgetAircraftScaling();
    ExpectScaling(Get("kept/entry"), 1.5, 1.5, 0.5);
    ExpectScaling(Get("added/entry"), 0.75, 0.75, 0.75);
}

TEST_F(qzsim_aircraftscaling, DamagedFileLogsAndLeavesEveryAircraftUnscaled)
{
    const std::string full = TableFile(Entry("a/b", Factor("ModelSizeScaling", "1.5")));
    // The length 8 is given because a plain C string would end at the first zero byte. Behind that
    // prefix stands a complete table with size 1.5, so a result of 1 shows that it was not picked
    // up.
    const std::vector<std::string> damaged = {"<[file][][]", std::string(40, '\xFF'),
                                              std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) + full};
    for (const std::string& contents : damaged)
    {
        SCOPED_TRACE(contents.size());
        // Without this, the table from the round before could answer and the new contents would go
        // unread.
        qzsim::ForgetAircraftScaling();
        WriteTable(contents);
        qztest_logcapture log;
        ExpectScaling(Get("a/b"), 1, 1, 1);
        EXPECT_TRUE(log.Contains("aircraft_scaling.qzc")) << log.GetText();
    }
}
