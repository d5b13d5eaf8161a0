/*
 * Checks which fields qzsceneryentry fills from a text definition, and what the loader lists when
 * definitions are good, broken or present twice. The entry tests write a .tsc file through
 * entry_fixture, build an entry from it and compare its public fields. The loader tests lay out
 * folders on disk or use the sample data, then run the scan, and load the folders as well where
 * folder membership is compared. Texts are turned into qzstring on the way in and back into
 * std::string for the comparisons.
 */
#include "core/strings/qzstring_path.h"
#include "file/qzfile.h"
#include "sim/gui/qzsceneryentry.h"
#include "sim/gui/qzsceneryfolder.h"
#include "sim/gui/qzsceneryloader.h"
#include "sim/settings/qzflighttimes.h"
#include "support/qztest_tempfolder.h"
#include "xgl/textures/qztexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{
qzstring SceneryEntryText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Casts each character to a single char without encoding it, so the texts compared through this
// helper are kept to ASCII.
std::string EntryUtf8(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out.push_back(char(text[i]));
    }
    return out;
}

// An entry that holds no preview gives an empty name, so the texture pointer is not followed when
// there is none.
std::string PreviewName(const qzsceneryentry& entry)
{
    return entry.preview.IsEmpty() ? std::string() : EntryUtf8(entry.preview.Get()->name.ToString());
}

// One scenery definition in a temporary folder, built into an entry.
struct entry_fixture
{
    entry_fixture()
        : temp("qzsceneryentry")
    {
        // The types are registered before a definition is read; the tests that do without this
        // fixture make the same call themselves.
        qzfile::RegisterTypes();
    }

    // Wraps the blocks in a root chunk, writes them to name.tsc and builds the entry from that
    // file. A second call with the same name overwrites the file, so one fixture can serve a whole
    // table of cases.
    qzsceneryentry Make(const std::string& name, const std::string& blocks, const std::string& language = "en",
                        bool user = false)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the entry's constructor runs.
        std::ofstream(temp.File(name + ".tsc"), std::ios::binary | std::ios::trunc) << "<[file][][]\n"
                                                                                    << blocks << ">\n";
        return qzsceneryentry(SceneryEntryText(name), SceneryEntryText(temp.File("")), user, SceneryEntryText(language),
                              &times);
    }

    qztest_tempfolder temp;
    qzflighttimes times;
};

// The tests that load pictures run in the data folder, where "menu/noscenerypreview.png" lies.
struct in_data_folder
{
    in_data_folder()
    {
        std::error_code error;
        // The old directory has to be read before the switch, as the destructor goes back to it.
        // The error_code overloads do not throw, so a failed switch shows up as a failed
        // expectation later in the test.
        previous = std::filesystem::current_path(error);
        std::filesystem::current_path(std::string(QZ_SOURCE_DIR) + "/data", error);
    }

    ~in_data_folder()
    {
        std::error_code error;
        std::filesystem::current_path(previous, error);
    }

    std::filesystem::path previous;
};

// The '#' in the description stands for a line break: the German test expects "Erster Satz." and
// "Zweiter Satz." on two lines.
const std::string kGerman = "<[string8][scenery_info][de]\n<[string8][info_displayname][Wiese]>\n"
                            "<[string8][info_country][Deutschland]>\n<[string8][info_region][Bayern]>\n"
                            "<[string8][info_description][Erster Satz.#Zweiter Satz.]>\n>\n";
} // namespace

// The kind follows from the number of spheres: no photoscene gives 4, one sphere gives 1 and two
// give 2.
TEST(qzsceneryentry, KindFollowsThePhotoSceneAndItsSpheres)
{
    entry_fixture f;

    const struct
    {
        const char* label;
        std::string blocks;
        uint32_t kind;
    } cases[] = {
        {"no photoscene", "", 4},
        {"one sphere", "<[string8][photoscene][]\n<[string8][sphere][a]>\n>\n", 1},
        {"two spheres", "<[string8][photoscene][]\n<[string8][sphere][a]>\n<[string8][sphere][b]>\n>\n", 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(f.Make("field", c.blocks).scenery_kind, c.kind);
    }
}

TEST(qzsceneryentry, ContestChunksSetTheirBits)
{
    entry_fixture f;
    // The chunks are written in the opposite order to their bits. Key 0 is spot_landing, so
    // air_race takes bit 4, and the mask is 1 + 16 = 17 with a count of 2.
    const qzsceneryentry entry = f.Make("race", "<[string8][air_race][]>\n<[string8][spot_landing][]>\n");
    EXPECT_EQ(entry.contest_bits, (1u << 0) | (1u << 4));
    EXPECT_EQ(entry.contest_count, 2);
    EXPECT_EQ(EntryUtf8(qzsceneryloader_ContestLetters[4]), "R");
    EXPECT_EQ(EntryUtf8(qzsceneryloader_ContestKeys[0]), "spot_landing");
    // Slot 7 of the key table is an empty text, so a loop over the table has to cope with a slot
    // that has no key.
    EXPECT_EQ(qzsceneryloader_ContestKeys[7].GetLength(), 0u);
}

TEST(qzsceneryentry, TextsComeFromExactlyTheCurrentLanguage)
{
    entry_fixture f;
    const qzsceneryentry german = f.Make("wiese", kGerman, "de");
    EXPECT_EQ(EntryUtf8(german.display_name), "Wiese");
    EXPECT_EQ(EntryUtf8(german.location), "Deutschland, Bayern");
    EXPECT_EQ(EntryUtf8(german.description), "Erster Satz.\nZweiter Satz.");

    // The language tag has to match exactly: neither the regional "de-AT" nor the upper-case "DE"
    // picks the "de" block. The display name then falls back to the file name, while location and
    // description stay empty.
    for (const char* language : {"en", "de-AT", "DE"})
    {
        SCOPED_TRACE(language);
        const qzsceneryentry other = f.Make("wiese", kGerman, language);
        EXPECT_EQ(EntryUtf8(other.display_name), "wiese");
        EXPECT_EQ(other.location.GetLength(), 0u);
        EXPECT_EQ(other.description.GetLength(), 0u);
    }

    // With no region the location is the bare country, without the ", " that joins the two parts.
    const qzsceneryentry countryOnly =
        f.Make("land", "<[string8][scenery_info][en]\n<[string8][info_country][Country]>\n>\n", "en");
    EXPECT_EQ(EntryUtf8(countryOnly.location), "Country");
}

TEST(qzsceneryentry, FlightTimeComesFromTheLowerCasedName)
{
    entry_fixture f;
    // The time is stored under the lower-cased name and has to be there before Make, because
    // flight_time is read as a plain field of the finished entry. A name without a stored time
    // gives 0.
    f.times.AddTime(SceneryEntryText("myfield"), 90.0);
    EXPECT_EQ(f.Make("MyField", "").flight_time, 90.0);
    EXPECT_EQ(f.Make("Other", "").flight_time, 0.0);
}

TEST(qzsceneryentry, AnUnreadableDefinitionGivesKindZeroAndUserSceneriesOnlyTheirTwoFolders)
{
    // Declared first and so destroyed last: the working directory is restored after the temporary
    // folder object is gone.
    in_data_folder data;
    qztest_tempfolder temp("qzsceneryentry_bad");
    qzfile::RegisterTypes();
    std::filesystem::create_directories(temp.GetPath() / "user");
    std::filesystem::create_directories(temp.GetPath() / "config");
    std::ofstream(temp.File("user/broken.tsc")) << "no block at all";
    qzsceneryloader loader;
    // This folder does not exist, so the single entry expected below has to come from the user
    // folder.
    loader.program_folder = SceneryEntryText(temp.File("none") + "/");
    loader.user_folder = SceneryEntryText(temp.File("user") + "/");
    loader.config_folder = SceneryEntryText(temp.File("config") + "/");
    qzsceneryloader_ScanSceneries(loader);
    qzsceneryloader_LoadFolders(loader);
    ASSERT_EQ(loader.entries.size(), 1u);
    // The kind part is 0 and just the user bit is left, which is why the entry appears in "All
    // Sceneries" and "User Created" but in none of the kind folders between them.
    EXPECT_EQ(loader.entries[0].scenery_kind, qzsceneryentry::kUserScenery);
    EXPECT_TRUE(loader.entries[0].preview.IsEmpty());
    // The file name does not step in here, unlike for a readable definition that lacks an info
    // block.
    EXPECT_EQ(loader.entries[0].display_name.GetLength(), 0u);
    std::vector<std::string> holding;
    for (const qzsceneryfolder* folder : loader.folders)
    {
        if (!folder->sceneries.IsEmpty())
        {
            holding.push_back(EntryUtf8(folder->name));
        }
    }
    EXPECT_EQ(holding, (std::vector<std::string>{"All Sceneries", "User Created"}));
}

TEST(qzsceneryentry, AProgramSceneryHidesTheUsersOfTheSameName)
{
    qztest_tempfolder temp("qzsceneryentry_twice");
    qzfile::RegisterTypes();
    // Both folders get an "a", so the scan has to choose between them; "b" exists for the user
    // alone and must still be listed.
    for (const char* folder : {"program", "user"})
    {
        std::filesystem::create_directories(temp.GetPath() / folder);
        std::ofstream(temp.File(std::string(folder) + "/a.tsc")) << "<[file][][]\n>\n";
    }
    std::ofstream(temp.File("user/b.tsc")) << "<[file][][]\n>\n";
    std::ofstream(temp.File("user/\xC4\x80wide.tsc")) << "<[file][][]\n>\n"; // a name above U+00FF: not listed
    qzsceneryloader loader;
    loader.program_folder = SceneryEntryText(temp.File("program") + "/");
    loader.user_folder = SceneryEntryText(temp.File("user") + "/");
    qzsceneryloader_ScanSceneries(loader);
    ASSERT_EQ(loader.entries.size(), 2u);
    EXPECT_EQ(EntryUtf8(loader.entries[0].name), "a");
    // The names are equal, so the folder is what tells which copy won; the missing user bit in the
    // kind confirms it.
    EXPECT_EQ(loader.entries[0].folder, loader.program_folder);
    EXPECT_EQ(loader.entries[0].scenery_kind, qzsceneryentry::kThreeD);
    EXPECT_EQ(EntryUtf8(loader.entries[1].name), "b");
    EXPECT_EQ(loader.entries[1].scenery_kind, qzsceneryentry::kThreeD | qzsceneryentry::kUserScenery);
}

TEST(qzsceneryentry, AMissingPreviewLoadsThePlaceholder)
{
    in_data_folder data;
    entry_fixture f;
    // The placeholder on disk is a .png, but the texture is registered under a name ending in
    // .bmp, and that name is what is compared.
    EXPECT_EQ(PreviewName(f.Make("nopicture", "")), "menu/noscenerypreview.bmp");
}

TEST(qzsceneryentry, TheSampleSceneriesAreListedWithTheirKindsPreviewsAndNames)
{
    in_data_folder data;
    qzfile::RegisterTypes();
    // No folder is set, so the loader's default paths are used, resolved against the data folder.
    qzsceneryloader loader;
    qzsceneryloader_ScanSceneries(loader);
    // An assertion rather than an expectation, because the loop below indexes the entries by
    // position and relies on their name order.
    ASSERT_EQ(loader.entries.size(), 3u);

    const struct
    {
        const char* name;
        const char* shown;
        uint32_t kind;
    } samples[] = {{"default-field", "Default field", qzsceneryentry::kThreeD},
                   {"photo-field", "Photo field", qzsceneryentry::kMultiPanorama},
                   {"sand-field", "Sand field", qzsceneryentry::kThreeD}};

    for (size_t i = 0; i < std::size(samples); ++i)
    {
        SCOPED_TRACE(samples[i].name);
        const qzsceneryentry& entry = loader.entries[i];
        EXPECT_EQ(EntryUtf8(entry.name), samples[i].name);
        EXPECT_EQ(EntryUtf8(entry.display_name), samples[i].shown);
        EXPECT_EQ(entry.scenery_kind, samples[i].kind);
        EXPECT_EQ(PreviewName(entry), std::string("scenery/") + samples[i].name + ".bmp");
    }
}
