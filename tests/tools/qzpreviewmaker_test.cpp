#include "core/strings/qzstring.h"
#include "file/qzimage.h"
#include "qzpreviewmaker.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
const std::filesystem::path kData = std::filesystem::path(QZ_SOURCE_DIR) / "data";

// Runs the tool over data into output for the items; its exit status, with its messages in log. In the sanitizer
// tree its process ends with two small blocks that the leak checker finds allocated inside its own runtime, with
// no frame of ours to attribute them to; the program's start-up and drawing are leak-checked by its own suites.
int RunTool(const std::filesystem::path& data, const std::filesystem::path& output, const std::string& items,
            const std::filesystem::path& log)
{
    const std::string command = std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" '") +
                                QZ_MAKE_PREVIEWS_PATH + "' '" + data.string() + "' '" + output.string() + "' " + items +
                                " > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

qzimage LoadBmp(const std::filesystem::path& path)
{
    qzimage image;
    const std::string text = path.string();
    EXPECT_EQ(qzimage::LoadBmp(image, qzstring::ConstructFromChars(text.size(), text.c_str()), false), 1) << text;
    return image;
}
} // namespace

TEST(qzpreviewmaker, ItemsAreAircraftFoldersPaintSchemesOrSceneriesWithPlainNames)
{
    struct row
    {
        const char* text;
        bool valid;
        const char* kind;
        const char* name;
        const char* scheme;
    };

    const row rows[] = {
        {"aircraft/trainer40", true, "aircraft", "trainer40", ""},
        {"aircraft/trainer40/red", true, "aircraft", "trainer40", "red"},
        {"scenery/default-field", true, "scenery", "default-field", ""},
        {"scenery/default-field/red", false, "", "", ""},
        {"aircraft", false, "", "", ""},
        {"aircraft/", false, "", "", ""},
        {"aircraft/../../etc", false, "", "", ""},
        {"aircraft/trainer40/..", false, "", "", ""},
        {"aircraft/train er", false, "", "", ""},
        {"sounds/engine", false, "", "", ""},
        {"/aircraft/trainer40", false, "", "", ""},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.text);
        qzpreviewmaker::item what;
        std::string error;
        ASSERT_EQ(qzpreviewmaker::ParseItem(r.text, what, error), r.valid) << error;
        if (r.valid)
        {
            EXPECT_EQ(what.kind, r.kind);
            EXPECT_EQ(what.name, r.name);
            EXPECT_EQ(what.scheme, r.scheme);
        }
        else
        {
            EXPECT_NE(error.find(r.text), std::string::npos) << error;
        }
    }
}

// Every committed preview has an item, so "make previews" remakes them all.
TEST(qzpreviewmaker, ListsEveryAircraftPaintSchemeAndSceneryOfTheData)
{
    std::vector<std::string> listed;
    for (const qzpreviewmaker::item& what : qzpreviewmaker::ListItems(kData.string()))
    {
        listed.push_back(qzpreviewmaker::OutputPath(kData.string(), what));
    }
    for (const char* expected :
         {"aircraft/trainer40/preview.bmp", "aircraft/trainer40/red/preview.bmp", "aircraft/glider2m/preview.bmp",
          "aircraft/trainerheli/preview.bmp", "aircraft/trainerquad/preview.bmp", "aircraft/jettrainer/preview.bmp",
          "scenery/default-field.bmp", "scenery/sand-field.bmp"})
    {
        EXPECT_NE(std::find(listed.begin(), listed.end(), (kData / expected).string()), listed.end()) << expected;
    }
    for (const std::string& path : listed)
    {
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " is not committed";
    }
}

// Software rendering differs by a level or two between Mesa versions, and the aircraft settles on its wheels by
// a hair more or less: the drawn preview matches the committed one closely, not byte for byte.
TEST(qzpreviewmaker, RedrawsTheCommittedTrainerPreview)
{
    qztest_tempfolder temp("qzpreviewmaker");
    ASSERT_EQ(RunTool(kData, temp.GetPath(), "aircraft/trainer40", temp.GetPath() / "log"), 0)
        << ReadText(temp.GetPath() / "log");
    const qzimage drawn = LoadBmp(temp.GetPath() / "aircraft/trainer40/preview.bmp");
    const qzimage committed = LoadBmp(kData / "aircraft/trainer40/preview.bmp");
    ASSERT_EQ(drawn.width, qzpreviewmaker::kPreviewSize);
    ASSERT_EQ(drawn.height, qzpreviewmaker::kPreviewSize);
    ASSERT_EQ(committed.width, drawn.width);
    ASSERT_EQ(committed.height, drawn.height);
    ASSERT_EQ(committed.components, drawn.components);
    ASSERT_EQ(committed.data.GetCount(), drawn.data.GetCount());
    uint64_t total = 0;
    uint64_t far = 0;
    for (uint64_t i = 0; i < drawn.data.GetCount(); ++i)
    {
        const int difference = std::abs(int(drawn.data[i]) - int(committed.data[i]));
        total += uint64_t(difference);
        far += difference > 24 ? 1 : 0;
    }
    const double mean = double(total) / double(drawn.data.GetCount());
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(far, drawn.data.GetCount() / 200) << "components off by more than 24";
    // Not a blank picture: the sky's gradient and the aircraft both show.
    EXPECT_NE(drawn.data[0], drawn.data[drawn.data.GetCount() - 3]);
}

// An aircraft whose definition is damaged: the program would start with its default aircraft instead, which the
// tool must not pass off as the preview.
TEST(qzpreviewmaker, AnAircraftThatDoesNotLoadIsNamedAndLeavesNoFile)
{
    qztest_tempfolder temp("qzpreviewmaker");
    const std::filesystem::path data = temp.GetPath() / "data";
    std::error_code error;
    std::filesystem::create_directories(data / "aircraft" / "broken", error);
    for (const auto& entry : std::filesystem::directory_iterator(kData))
    {
        if (entry.path().filename() != "aircraft")
        {
            std::filesystem::create_directory_symlink(entry.path(), data / entry.path().filename(), error);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(kData / "aircraft"))
    {
        std::filesystem::create_symlink(entry.path(), data / "aircraft" / entry.path().filename(), error);
    }
    std::ofstream(data / "aircraft" / "broken" / "broken.qzd") << "not a definition";
    const std::filesystem::path output = temp.GetPath() / "out";
    EXPECT_EQ(RunTool(data, output, "aircraft/broken aircraft/missing", temp.GetPath() / "log"), 1);
    const std::string log = ReadText(temp.GetPath() / "log");
    EXPECT_NE(log.find("aircraft/broken: the aircraft did not load"), std::string::npos) << log;
    EXPECT_NE(log.find("aircraft/missing: no aircraft/missing/missing.qzd"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(output / "aircraft"));
}
