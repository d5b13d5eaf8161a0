#include "core/qzstring.h"
#include "core/qzsysdebug.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
qzstring UserFolderText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

std::string NarrowFolder(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

const char* const kSubfolders[] = {"aircraft", "aircraft_mod", "scenery",   "config",
                                   "music",    "screenshots",  "recordings"};

// The documents folder is looked up once per process, so every test that reaches the fallback shares this one,
// whatever order the tests run in.
const qztest_tempfolder& DocumentsHome()
{
    static const qztest_tempfolder folder("qzsim_docs");
    static const bool prepared = []
    {
        setenv("XDG_CONFIG_HOME", folder.File("no-config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", folder.File("Documents").c_str(), 1);
        std::filesystem::create_directories(folder.File("Documents"));
        return true;
    }();
    (void)prepared;
    return folder;
}
} // namespace

TEST(qzsim_userfolders, MissingFolderGivenWithBackslashesIsCreatedAndNormalised)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_user");
    const std::string user = folder.File("user");
    qztest_logcapture log;
    qzsim::CreateUserFolders(UserFolderText(folder.GetPath().string() + "\\user"));
    EXPECT_EQ(NarrowFolder(qzsim::GetUserFolder()), user + "/");
    for (const char* name : kSubfolders)
    {
        EXPECT_TRUE(std::filesystem::is_directory(user + "/" + name)) << name;
    }
    EXPECT_FALSE(log.Contains("creating user folder at")) << log.GetText();
    EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), user + "/qz.log");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserConfigFolder()), user + "/config/");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserRecordingsFolder()), user + "/recordings/");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserModifiedAircraftFolder()), user + "/aircraft_mod/");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserSoundFolder()), user + "/sound/");
}

TEST(qzsim_userfolders, ShortPathTakesTheDocumentsFallbackAndMovesTheLog)
{
    qztest_logsandbox sandbox;
    const qztest_tempfolder& folder = DocumentsHome();
    const std::string fallback = folder.File("Documents/rcsim/");
    // Another test may have made the fallback already; this one checks that it is made.
    std::filesystem::remove_all(fallback);
    qztest_logcapture log;
    qzsim::CreateUserFolders(UserFolderText("abc"));
    EXPECT_EQ(NarrowFolder(qzsim::GetUserFolder()), fallback);
    EXPECT_TRUE(log.Contains("creating user folder at '" + fallback + "'\n")) << log.GetText();
    EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), fallback + "qz.log");
    EXPECT_TRUE(std::filesystem::is_directory(fallback + "recordings"));
}

TEST(qzsim_userfolders, SubfolderThatCannotBeMadeStopsTheLoopAndLeavesNoUserFolder)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_user");
    const std::string user = folder.File("user");
    std::filesystem::create_directories(user);
    qztest_tempfolder::Write(user + "/config", std::vector<uint8_t>{'x'});
    qztest_logcapture log;
    qzsim::CreateUserFolders(UserFolderText(user));
    EXPECT_TRUE(log.Contains("creating user folder '" + user + "/config' failed.\n")) << log.GetText();
    EXPECT_TRUE(qzsim::GetUserFolder().IsEmpty());
    EXPECT_EQ(NarrowFolder(qzsim::GetUserConfigFolder()), "config/");
    EXPECT_TRUE(std::filesystem::is_directory(user + "/scenery"));
    EXPECT_FALSE(std::filesystem::exists(user + "/music")) << "the loop stops at the failure";
}

TEST(qzsim_userfolders, OverlongFolderIsAFailureNotAShortenedPath)
{
    qztest_logsandbox sandbox;
    const qztest_tempfolder& folder = DocumentsHome();
    std::string longPath = folder.File(std::string(1100, 'a'));
    qzsim::CreateUserFolders(UserFolderText(longPath));
    EXPECT_FALSE(NarrowFolder(qzsim::GetUserFolder()).rfind(folder.File("a"), 0) == 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File(std::string(200, 'a')))) << "nothing shorter was made";
}
