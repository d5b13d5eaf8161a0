/*
 * Runs CreateUserFolders against real temporary directories and reads the outcome back through the
 * folder getters, the log file name and the captured log text. One test gives a folder that can be
 * made, one a folder whose parents must be made first, and the rest give folders that have to be
 * refused in favour of a fallback under the documents folder. The tests share process-wide state:
 * the current user folder, the log location and two XDG environment variables. DocumentsHome
 * therefore has to be called before CreateUserFolders wherever the fallback may be reached.
 */
#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "sim/qzsim_userfolders.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_logsandbox.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
qzstring UserFolderText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Cuts each unit of the string to one char, so the comparison with a std::string is exact for
// ASCII paths like those used here, not for wider characters.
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
    // Initialised after folder and once per process, because both are function statics. The
    // variables are thus set before the caller goes on to the lookup they must influence.
    static const bool prepared = []
    {
        // Names a path that is not created here, so a lookup going through the configuration home
        // does not pick up the settings of whoever runs the tests.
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
    // This message belongs to the fallback, as the short path test shows, so its absence means the
    // given folder was taken.
    EXPECT_FALSE(log.Contains("creating user folder at")) << log.GetText();
    EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), user + "/qz.log");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserConfigFolder()), user + "/config/");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserRecordingsFolder()), user + "/recordings/");
    EXPECT_EQ(NarrowFolder(qzsim::GetUserModifiedAircraftFolder()), user + "/aircraft_mod/");
    // "sound" is not among kSubfolders, so just the path text is checked and not that the
    // directory exists.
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
    // Three characters are too few to be accepted as a user folder, so the documents fallback is
    // used instead.
    qzsim::CreateUserFolders(UserFolderText("abc"));
    EXPECT_EQ(NarrowFolder(qzsim::GetUserFolder()), fallback);
    EXPECT_TRUE(log.Contains("creating user folder at '" + fallback + "'\n")) << log.GetText();
    EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), fallback + "qz.log");
    EXPECT_TRUE(std::filesystem::is_directory(fallback + "recordings"));
}

TEST(qzsim_userfolders, AFolderWhoseParentsAreMissingIsMadeWithThemAsMkdirPDoes)
{
    qztest_logsandbox sandbox;
    qztest_tempfolder folder("qzsim_user");
    // As $XDG_DATA_HOME/rcsim with a data home that does not exist yet.
    const std::string user = folder.File("home/.local/share/rcsim");
    qztest_logcapture log;
    qzsim::CreateUserFolders(UserFolderText(user));
    EXPECT_EQ(NarrowFolder(qzsim::GetUserFolder()), user + "/");
    for (const char* name : kSubfolders)
    {
        EXPECT_TRUE(std::filesystem::is_directory(user + "/" + name)) << name;
    }
    EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), user + "/qz.log");
    EXPECT_FALSE(log.Contains("cannot be used")) << log.GetText();
    // The parents it made are the user's alone.
    const auto made = std::filesystem::status(folder.File("home/.local")).permissions();
    // Masking with perms::all keeps the nine read, write and execute bits (0777) and drops set-id
    // and sticky bits. What remains must be exactly 0700.
    EXPECT_EQ(made & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(qzsim_userfolders, AFolderThatCannotBeUsedFallsBackToTheDocumentsFolderAndSaysWhere)
{
    struct fault
    {
        const char* what;
        std::string folder; // empty: the test's own folder with a file where "config" belongs
    };

    const qztest_tempfolder& documents = DocumentsHome();
    const std::string fallback = documents.File("Documents/rcsim/");
    qztest_tempfolder folder("qzsim_user");
    // A regular file cannot have children, so making "file/share/rcsim" below it fails at the
    // first step.
    qztest_tempfolder::Write(folder.File("file"), std::vector<uint8_t>{'x'});
    const fault faults[] = {
        {"a file in its path", folder.File("file/share/rcsim")},
        {"a folder nothing can be written in", "/proc/self/"},
        {"a subfolder that cannot be made", ""},
    };
    for (const fault& f : faults)
    {
        SCOPED_TRACE(f.what);
        qztest_logsandbox sandbox;
        std::string user = f.folder;
        if (user.empty())
        {
            user = folder.File("user");
            std::filesystem::create_directories(user);
            // The user folder itself exists and is writable here; a file already holds the name
            // "config", so the failure comes later, while the subfolders are made.
            qztest_tempfolder::Write(user + "/config", std::vector<uint8_t>{'x'});
        }
        qztest_logcapture log;
        // gtest permits one stderr capture at a time, so each pass must close its own before the
        // next pass opens another.
        testing::internal::CaptureStderr();
        qzsim::CreateUserFolders(UserFolderText(user));
        const std::string terminal = testing::internal::GetCapturedStderr();
        EXPECT_EQ(NarrowFolder(qzsim::GetUserFolder()), fallback);
        EXPECT_TRUE(std::filesystem::is_directory(fallback + "config"));
        EXPECT_EQ(NarrowFolder(qzsysdebug_GetLogFileName()), fallback + "qz.log");
        EXPECT_TRUE(log.Contains("cannot be used: using '" + fallback + "'")) << log.GetText();
        EXPECT_NE(terminal.find("using '" + fallback + "'"), std::string::npos) << terminal;
    }
}

TEST(qzsim_userfolders, OverlongFolderIsAFailureNotAShortenedPath)
{
    qztest_logsandbox sandbox;
    const qztest_tempfolder& folder = DocumentsHome();
    std::string longPath = folder.File(std::string(1100, 'a'));
    qzsim::CreateUserFolders(UserFolderText(longPath));
    // rfind with position 0 tests for a prefix. A folder cut to whatever length would still begin
    // with "<temp>/a", whereas the fallback begins with "<temp>/Documents".
    EXPECT_FALSE(NarrowFolder(qzsim::GetUserFolder()).rfind(folder.File("a"), 0) == 0);
    // A name of 200 characters fits the 255-byte limit usual on Linux file systems, so exists()
    // can look it up, which it could not do for the full 1100.
    EXPECT_FALSE(std::filesystem::exists(folder.File(std::string(200, 'a')))) << "nothing shorter was made";
}
