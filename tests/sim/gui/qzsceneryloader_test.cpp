/*
 * Runs the scenery loader over real files: the order of the folders at start, how stored names
 * become members, how favourites and recent sceneries change, and what is written back. The
 * fixture lays out the folders, and its Start scans the sceneries before loading the folders,
 * because folder files hold names that are looked up among the scanned entries. Folders keep
 * pointers to those entries, so the entries must stay in place while the folders are in use. Saved
 * files are checked by reading the record back or by comparing bytes. A table at the end fixes
 * which icon texts count as picture paths.
 */
#include "core/strings/qzstring_path.h"
#include "core/strings/qzstring_u8.h"
#include "file/qz2file.h"
#include "file/qzfile.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/gui/qzsceneryloader.h"
#include "sim/settings/qzflighttimes.h"
#include "sim/settings/qzfolder_sceneries.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring SceneryLoaderText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// One char is made from each character without encoding, which is enough for the ASCII names used
// here.
std::string Utf8(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

void WriteText(const std::string& path, const std::string& text)
{
    // An ofstream does not create missing folders, so the parents are made first. The temporary
    // stream then closes at the end of its statement, which lets a test read the file straight
    // away.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A definition with the given blocks under the root.
std::string Definition(const std::string& blocks)
{
    return "<[file][][]\n" + blocks + ">\n";
}

// A program folder "scenery/", a user folder "user/scenery/" and a configuration folder "user/config/" in a
// temporary folder, and a loader set up over them.
struct sceneryloader_fixture
{
    sceneryloader_fixture()
        : temp("qzsceneryloader")
    {
        qzfile::RegisterTypes();
        std::filesystem::create_directories(temp.GetPath() / "scenery");
        std::filesystem::create_directories(temp.GetPath() / "user" / "scenery");
        std::filesystem::create_directories(temp.GetPath() / "user" / "config");
        // The loader's folder paths are given with a closing slash, which temp.File does not add
        // here.
        loader.program_folder = SceneryLoaderText(temp.File("scenery") + "/");
        loader.user_folder = SceneryLoaderText(temp.File("user/scenery") + "/");
        loader.config_folder = SceneryLoaderText(temp.File("user/config") + "/");
        // The loader keeps a pointer to a member of this fixture. That member is declared before
        // the loader and so outlives it, but a copied fixture would still point at the first one's
        // times.
        loader.flight_times = &times;
    }

    // Writes the file and leaves the loader alone, so the scenery shows up after the next scan.
    void AddProgram(const std::string& name, const std::string& blocks = "")
    {
        WriteText(temp.File("scenery/" + name + ".tsc"), Definition(blocks));
    }

    void AddUser(const std::string& name, const std::string& blocks = "")
    {
        WriteText(temp.File("user/scenery/" + name + ".tsc"), Definition(blocks));
    }

    std::string Config(const std::string& file) const { return temp.File("user/config/" + file); }

    // The order matters: the scan fills the entries, and the folder step then resolves names to
    // pointers into them. It may be called again on the same loader, as the test with damaged
    // files does for each case.
    void Start()
    {
        qzsceneryloader_ScanSceneries(loader);
        qzsceneryloader_LoadFolders(loader);
    }

    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const qzsceneryfolder* folder : loader.folders)
        {
            names.push_back(Utf8(folder->name));
        }
        return names;
    }

    // Follows the stored pointers, so the result also depends on the loader's entries not having
    // moved since the folders were loaded.
    static std::vector<std::string> Members(const qzsceneryfolder& folder)
    {
        std::vector<std::string> names;
        for (const qzsceneryentry* entry : folder.sceneries)
        {
            names.push_back(Utf8(entry->name));
        }
        return names;
    }

    // The record a folder file holds, read back.
    static qzfolder_sceneries Read(const std::string& path)
    {
        qzfolder_sceneries record;
        qz2file file;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed load the test carries on with whatever the record holds.
        EXPECT_TRUE(file.LoadFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                                  {&qzfolder_sceneries::GetType(), &record}))
            << path;
        return record;
    }

    // Names are stored as given, without a check against the installed sceneries, so a test can
    // plant unknown or repeated names.
    static void WriteFolderFile(const std::string& path, const std::string& folder, const std::string& icon,
                                const std::vector<std::string>& names)
    {
        qzfolder_sceneries record;
        record.folder = SceneryLoaderText(folder);
        record.icon = SceneryLoaderText(icon);
        for (const std::string& name : names)
        {
            record.sceneries.PushBack(SceneryLoaderText(name));
        }
        qz2file file;
        // ASSERT leaves just this helper when it fails; the calling test goes on without the file.
        ASSERT_TRUE(file.SaveFile(qzstring_path::ConstructFromChars(path.size(), path.c_str()),
                                  {&qzfolder_sceneries::GetType(), &record}));
    }

    qztest_tempfolder temp;
    qzflighttimes times;
    qzsceneryloader loader;
};

std::vector<std::string> Names(const qzfolder_sceneries& record)
{
    std::vector<std::string> names;
    for (const qzstring& name : record.sceneries)
    {
        names.push_back(Utf8(name));
    }
    return names;
}

// These five head the folder list whatever the configuration folder holds, so the first folder
// read from a file has index 5.
const std::string kKindFolders[] = {"All Sceneries", "4D Sceneries", "Multi-Panoramas", "Panoramas", "User Created"};
} // namespace

TEST(qzsceneryloader, FirstStartShowsTheKindFoldersThenFavoritesAndRecentAndWritesBothFilesEmpty)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    f.Start();
    EXPECT_EQ(f.FolderNames(),
              (std::vector<std::string>{"All Sceneries", "4D Sceneries", "Multi-Panoramas", "Panoramas", "User Created",
                                        "Favorites", "Recently visited"}));
    ASSERT_NE(f.loader.favorites, nullptr);
    // With neither file present, favourites and recent are added after the kind folders 0 to 4, in
    // this order.
    EXPECT_EQ(f.loader.favorites, f.loader.folders[5]);
    EXPECT_EQ(f.loader.recent, f.loader.folders[6]);
    EXPECT_EQ(Utf8(f.loader.favorites->icon), "Favorites");
    EXPECT_EQ(Utf8(f.loader.recent->icon), "Recent");

    // Saving has to create both files even though the folders are empty; Read reports a failure if
    // one is missing.
    ASSERT_TRUE(qzsceneryloader_SaveFolders(f.loader));
    for (const char* file : {"folder_favorite_scenery.qzc", "folder_recent_scenery.qzc"})
    {
        SCOPED_TRACE(file);
        EXPECT_TRUE(Names(sceneryloader_fixture::Read(f.Config(file))).empty());
    }
    EXPECT_EQ(Utf8(sceneryloader_fixture::Read(f.Config("folder_recent_scenery.qzc")).folder), "Recently visited");
}

TEST(qzsceneryloader, ASavedFileEqualsTheGoldenText)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    f.AddProgram("beta");
    f.Start();
    // FindEntry looks a scenery up by name among the scanned entries, and the folder is given the
    // entry itself rather than its name.
    f.loader.favorites->Add(f.loader.FindEntry(SceneryLoaderText("beta")));
    f.loader.favorites->Add(f.loader.FindEntry(SceneryLoaderText("alpha")));
    ASSERT_TRUE(qzsceneryloader_SaveFolders(f.loader));
    const std::vector<uint8_t> saved = qztest_tempfolder::Read(f.Config("folder_favorite_scenery.qzc"));
    // The comparison is byte for byte, so a change in the writer's layout fails here even if the
    // file would still load. On failure the saved text is printed.
    EXPECT_TRUE(saved == qztest_tempfolder::Read(std::string(QZ_SOURCE_DIR) +
                                                 "/tests/sim/gui/data/folder_favorite_scenery.golden"))
        << std::string(saved.begin(), saved.end());
}

TEST(qzsceneryloader, TextBinaryAndCompressedFilesLoadTheSame)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    f.AddProgram("beta");
    // The scan alone is enough, because LoadFromFile below is handed the entries directly and the
    // loader's own folders are not used.
    qzsceneryloader_ScanSceneries(f.loader);
    const std::string fixture = std::string(QZ_SOURCE_DIR) + "/tests/sim/gui/data/folder_mine_scenery.txt";
    qzfolder_sceneries record = sceneryloader_fixture::Read(fixture);
    EXPECT_EQ(Utf8(record.folder), "My fields");
    EXPECT_EQ(Names(record), (std::vector<std::string>{"beta", "alpha", "gone"}));

    qzlist<uint8_t> binary;
    // The record still contains "gone", so the binary file carries it too, and the uninstalled
    // name has to be dropped when that form is loaded as well.
    qz2file::WriteBinary(binary, {&qzfolder_sceneries::GetType(), &record});
    qztest_tempfolder::Write(f.temp.File("binary.qzc"), std::vector<uint8_t>(binary.begin(), binary.end()));
    const std::vector<uint8_t> text = qztest_tempfolder::Read(fixture);
    // SaveCompressed takes a qzlist, so the bytes are copied over one at a time. The compressed
    // file therefore wraps the text form, not the binary one.
    qzlist<uint8_t> inner;
    for (uint8_t byte : text)
    {
        inner.PushBack(byte);
    }
    const std::string compressed = f.temp.File("compressed.qzc");
    ASSERT_TRUE(
        qz2file::SaveCompressed(qzstring_path::ConstructFromChars(compressed.size(), compressed.c_str()), inner));

    for (const std::string& path : {fixture, f.temp.File("binary.qzc"), compressed})
    {
        SCOPED_TRACE(path);
        qzsceneryfolder folder;
        ASSERT_TRUE(folder.LoadFromFile(SceneryLoaderText(path), f.loader.entries));
        EXPECT_EQ(Utf8(folder.name), "My fields");
        EXPECT_EQ(Utf8(folder.icon), "menu/myfields.png");
        EXPECT_EQ(sceneryloader_fixture::Members(folder),
                  (std::vector<std::string>{"beta", "alpha"})); // "gone" dropped
    }
}

TEST(qzsceneryloader, UninstalledNamesAreDroppedAndADoubleGivesOneEntryAndOneWarning)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    f.AddProgram("beta");
    // Of alpha, gone, alpha, beta the second name is not installed and the third is a repeat,
    // which leaves alpha and beta in their stored order.
    sceneryloader_fixture::WriteFolderFile(f.Config("folder_favorite_scenery.qzc"), "Stored name", "Favorites",
                                           {"alpha", "gone", "alpha", "beta"});
    // The capture has to exist before Start, since the warning is logged while the folder file is
    // being read.
    qztest_logcapture log;
    f.Start();
    EXPECT_EQ(sceneryloader_fixture::Members(*f.loader.favorites), (std::vector<std::string>{"alpha", "beta"}));
    // The text names the folder as "Stored name": at the time of the warning the name from the
    // file is still in use.
    EXPECT_EQ(log.Count("WARNING: double insert of scenery into scenery folder. alpha -> Stored name"), 1);
    // The stored folder name is never shown; the localised one is written back.
    EXPECT_EQ(Utf8(f.loader.favorites->name), "Favorites");
    ASSERT_TRUE(qzsceneryloader_SaveFolders(f.loader));
    // Saving writes the cleaned list, so neither the unknown name nor the repeat comes back at the
    // next start.
    const qzfolder_sceneries saved = sceneryloader_fixture::Read(f.Config("folder_favorite_scenery.qzc"));
    EXPECT_EQ(Names(saved), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(Utf8(saved.folder), "Favorites");
}

TEST(qzsceneryloader, RecentKeepsNineNewestFirstAndMovesAKnownOneToTheFront)
{
    sceneryloader_fixture f;
    // One more scenery than the folder holds: after s0 to s9 have been added, s0 has been pushed
    // off the end.
    for (int i = 0; i < 10; ++i)
    {
        f.AddProgram("s" + std::to_string(i));
    }
    f.Start();
    for (int i = 0; i < 10; ++i)
    {
        qzsceneryloader_AddToRecent(f.loader, SceneryLoaderText("s" + std::to_string(i)));
    }
    const std::vector<std::string> nine = {"s9", "s8", "s7", "s6", "s5", "s4", "s3", "s2", "s1"};
    EXPECT_EQ(sceneryloader_fixture::Members(*f.loader.recent), nine);
    // No save is called before this read, because AddToRecent writes the file itself.
    EXPECT_EQ(Names(sceneryloader_fixture::Read(f.Config("folder_recent_scenery.qzc"))), nine);

    // s5 is in fifth place and moves to the front; the four before it shift back by one and the
    // count stays at nine.
    qzsceneryloader_AddToRecent(f.loader, SceneryLoaderText("s5"));
    EXPECT_EQ(sceneryloader_fixture::Members(*f.loader.recent),
              (std::vector<std::string>{"s5", "s9", "s8", "s7", "s6", "s4", "s3", "s2", "s1"}));

    // Both files are removed so that their return can be put down to the next call. An unknown
    // name leaves the list as it was, yet both files are still written.
    std::filesystem::remove(f.Config("folder_recent_scenery.qzc"));
    std::filesystem::remove(f.Config("folder_favorite_scenery.qzc"));
    qzsceneryloader_AddToRecent(f.loader, SceneryLoaderText("not-installed"));
    EXPECT_EQ(f.loader.recent->sceneries.GetCount(), 9u);
    EXPECT_EQ(Utf8(f.loader.recent->sceneries[0]->name), "s5");
    EXPECT_TRUE(std::filesystem::exists(f.Config("folder_recent_scenery.qzc")));
    EXPECT_TRUE(std::filesystem::exists(f.Config("folder_favorite_scenery.qzc")));
}

TEST(qzsceneryloader, FurtherFolderFilesFollowTheKindFoldersInNameOrderAndAreNeverWritten)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    f.AddProgram("beta");
    sceneryloader_fixture::WriteFolderFile(f.Config("folder_mine_scenery.qzc"), "Mine", "mine.png", {"beta"});
    sceneryloader_fixture::WriteFolderFile(f.Config("folder_club_scenery.qzc"), "Club", "Pano", {"alpha", "beta"});
    // The recent file exists, so its folder takes its place by file name among the others, but the
    // stored folder text "ignored" gives way to the fixed name.
    sceneryloader_fixture::WriteFolderFile(f.Config("folder_recent_scenery.qzc"), "ignored", "Recent", {"beta"});
    // Bytes and time are taken before Start, so a write by the start, by AddToRecent or by the
    // save would be noticed. The time is needed as well, because rewriting the same contents would
    // leave the bytes equal.
    const std::vector<uint8_t> mineBytes = qztest_tempfolder::Read(f.Config("folder_mine_scenery.qzc"));
    const auto mineTime = std::filesystem::last_write_time(f.Config("folder_mine_scenery.qzc"));
    f.Start();

    // "club" < "mine" < "recent"; the missing favourites folder comes last.
    std::vector<std::string> expected(std::begin(kKindFolders), std::end(kKindFolders));
    expected.insert(expected.end(), {"Club", "Mine", "Recently visited", "Favorites"});
    EXPECT_EQ(f.FolderNames(), expected);
    // Indices 0 to 4 are the kind folders and 5 is "Club", so "Mine" is at 6.
    EXPECT_EQ(Utf8(f.loader.folders[6]->icon), "mine.png");
    EXPECT_EQ(sceneryloader_fixture::Members(*f.loader.folders[6]), (std::vector<std::string>{"beta"}));
    EXPECT_EQ(sceneryloader_fixture::Members(*f.loader.recent), (std::vector<std::string>{"beta"}));

    qzsceneryloader_AddToRecent(f.loader, SceneryLoaderText("alpha"));
    ASSERT_TRUE(qzsceneryloader_SaveFolders(f.loader));
    EXPECT_TRUE(qztest_tempfolder::Read(f.Config("folder_mine_scenery.qzc")) == mineBytes);
    EXPECT_EQ(std::filesystem::last_write_time(f.Config("folder_mine_scenery.qzc")), mineTime);
}

TEST(qzsceneryloader, DamagedFolderFilesGiveEmptyFoldersWithoutACrash)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    const std::string longName(10000, 'n');

    struct damaged
    {
        const char* label;
        std::string contents;
    };

    // The first text is well formed but holds another record type, the second breaks off inside a
    // value, and the third is 4 << 20 = 4,194,304 opening brackets with nothing behind them. The
    // last one is valid, but its long name matches no installed scenery and is dropped.
    const damaged cases[] = {
        {"wrong record type", "<[file][][]\n<[qzfolder_models][][]\n<[string8][folder][Other]>\n>\n>\n"},
        {"truncated", "<[file][][]\n<[qzfolder_sceneries][][]\n<[string8][folder][Cut"},
        {"several megabytes", std::string(4 << 20, '<')},
        {"a name of 10,000 characters",
         "<[file][][]\n<[qzfolder_sceneries][][]\n<[list_string8][sceneries][" + longName + "]>\n>\n>\n"},
    };
    for (const damaged& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteText(f.Config("folder_favorite_scenery.qzc"), c.contents);
        // The same loader is started again for each case, so favourites left from the previous
        // round must not survive.
        f.Start();
        ASSERT_NE(f.loader.favorites, nullptr);
        EXPECT_EQ(Utf8(f.loader.favorites->name), "Favorites");
        EXPECT_TRUE(f.loader.favorites->sceneries.IsEmpty());
        EXPECT_TRUE(qzsceneryloader_SaveFolders(f.loader));
        // The save replaces the damaged file with a readable, empty one.
        EXPECT_TRUE(Names(sceneryloader_fixture::Read(f.Config("folder_favorite_scenery.qzc"))).empty());
    }
}

TEST(qzsceneryloader, WithoutAConfigurationFolderNothingIsWrittenAndAnErrorLogged)
{
    sceneryloader_fixture f;
    f.AddProgram("alpha");
    // Set before Start, so loading also has to cope with the missing folder and not just saving.
    f.loader.config_folder = SceneryLoaderText(f.temp.File("missing") + "/");
    f.Start();
    // Captured after Start, so the error found below comes from the save.
    qztest_logcapture log;
    EXPECT_FALSE(qzsceneryloader_SaveFolders(f.loader));
    EXPECT_TRUE(log.Contains("folder_favorite_scenery.qzc' failed)"));
    // A failed save must not create the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(f.temp.GetPath() / "missing"));
}

TEST(qzsceneryloader, ThreeHundredSceneriesKeepEveryFolderPointerValid)
{
    sceneryloader_fixture f;
    for (int i = 0; i < 300; ++i)
    {
        // The names run from s1000 to s1299. With four digits throughout, their order as text is
        // also their order as numbers.
        f.AddProgram("s" + std::to_string(1000 + i));
    }
    f.Start();
    ASSERT_EQ(f.loader.entries.size(), 300u);
    ASSERT_EQ(f.loader.folders[0]->sceneries.GetCount(), 300u);
    uint64_t i = 0;
    // Addresses are compared, not names: a folder filled before the entries had reached their
    // final place would hold pointers to old storage.
    for (const qzsceneryentry& entry : f.loader.entries)
    {
        EXPECT_EQ(f.loader.folders[0]->sceneries[i++], &entry);
    }
    qzsceneryloader_AddToRecent(f.loader, SceneryLoaderText("s1299"));
    // s1299 is the last name in order, so the recent folder has to point at the last entry.
    EXPECT_EQ(f.loader.recent->sceneries[0], &f.loader.entries.back());
}

// A text counts as a picture path if it ends in a known lower-case extension and stays relative: a
// leading slash or backslash, a drive letter or a ".." step rules it out, with either kind of
// slash. Dots inside a name are no step, so "a..b.png" passes, and so does ".png" with nothing
// before the extension. "ThreeD" has no extension and is left to be treated as the name of a
// built-in icon.
TEST(qzsceneryfolder, OnlyRelativePicturePathsInsideTheDataTreeArePictureIcons)
{
    const std::pair<const char*, bool> cases[] = {
        {"menu/myfields.png", true},
        {"pictures/a.jpg", true},
        {"icon.ttx", true},
        {"ThreeD", false},
        {"menu/a.PNG", false},
        {"/etc/icon.png", false},
        {"\\\\server\\a.png", false},
        {"C:/icon.png", false},
        {"../outside.png", false},
        {"menu/../../a.png", false},
        {"menu\\..\\a.png", false},
        {"a..b.png", true},
        {".png", true},
    };
    for (const auto& [icon, picture] : cases)
    {
        SCOPED_TRACE(icon);
        EXPECT_EQ(qzsceneryfolder::IsPictureIcon(SceneryLoaderText(icon)), picture);
    }
}
