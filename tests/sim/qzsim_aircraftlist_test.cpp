/*
 * Checks the scan for aircraft folders against real directories in a temporary folder. The fixture
 * makes that folder the working folder, since program aircraft are found by the relative path
 * aircraft/, while user aircraft come from the folder given to CreateUserFolders. Each test lays
 * out its folders, scans, and compares what was listed.
 */
#include "core/strings/qzstring.h"
#include "sim/qzsim_aircraftlist.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Casts each code unit to char, which suits the plain ASCII names used here and would garble
// others.
std::string NarrowFolderName(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// Runs the test in a fresh working folder, the program's data folder, and goes back afterwards.
class qzsim_aircraftlist_folder : public testing::Test
{
protected:
    void SetUp() override
    {
        // The working folder belongs to the whole process, so it is saved here and restored in
        // TearDown, before the temporary folder member is destroyed.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder.GetPath());
    }

    void TearDown() override { std::filesystem::current_path(m_Previous); }

    qztest_logsandbox m_Log; // the user folder takes the log along
    qztest_tempfolder m_Folder{"qzsim_aircraft"};
    std::filesystem::path m_Previous;
};

using qzsim_aircraftlist = qzsim_aircraftlist_folder;
} // namespace

TEST_F(qzsim_aircraftlist, ProgramFoldersComeFirstAndWinOverUserFoldersOfTheSameName)
{
    for (const char* name : {"aircraft/pt40", "aircraft/abc", "aircraft/.hidden", "user/aircraft/ABC",
                             "user/aircraft/zeta", "user/aircraft/Beta", "user/aircraft/.cache"})
    {
        std::filesystem::create_directories(m_Folder.File(name));
    }
    qzstring user;
    user.AppendChars(m_Folder.File("user").size(), m_Folder.File("user").c_str());
    qzsim::CreateUserFolders(user);
    const std::string userAircraft = m_Folder.File("user/aircraft/");

    // The user's ABC is left out because it equals the program's abc when case is ignored, and the
    // two names that begin with a dot are skipped. Both groups are expected in name order.
    std::vector<std::tuple<std::string, std::string, bool>> listed;
    for (const qzsim_aircraftentry& entry : qzsim::ScanAircraftFolders())
    {
        listed.emplace_back(NarrowFolderName(entry.folder_name), NarrowFolderName(entry.base_folder),
                            entry.from_user_folder);
    }
    const std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {"abc", "aircraft/", false},
        {"pt40", "aircraft/", false},
        {"Beta", userAircraft, true},
        {"zeta", userAircraft, true},
    };
    EXPECT_EQ(listed, expected);
    // Both calls return the same list object, so a new scan changes what earlier references show.
    EXPECT_EQ(&qzsim::GetAircraftList(), &qzsim::ScanAircraftFolders());
}

TEST_F(qzsim_aircraftlist, MissingFoldersGiveWhatWasFound)
{
    qzstring user;
    user.AppendChars(m_Folder.File("user").size(), m_Folder.File("user").c_str());
    qzsim::CreateUserFolders(user);
    // Leaves neither source in place, since the program's aircraft folder has not been created yet
    // either.
    std::filesystem::remove(m_Folder.File("user/aircraft"));
    EXPECT_TRUE(qzsim::ScanAircraftFolders().IsEmpty());
    std::filesystem::create_directories(m_Folder.File("aircraft/one"));
    const qzlist<qzsim_aircraftentry>& list = qzsim::ScanAircraftFolders();
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(NarrowFolderName(list[0].folder_name), "one");
}
