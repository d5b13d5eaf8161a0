#include "core/qzstring.h"
#include "file/qzfile.h"
#include "qzdefaultfield.h"
#include "support/qztest_tempfolder.h"
#include "world/qzscenery.h"
#include "world/start_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
const std::filesystem::path kCommitted = std::filesystem::path(QZ_SOURCE_DIR) / "data" / "scenery";

// Every file of the default scenery, relative to the sceneries' folder, in name order.
std::vector<std::string> ListFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> files = {std::string(qzdefaultfield::kName) + ".tsc"};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder / qzdefaultfield::kName, error))
    {
        files.push_back(std::string(qzdefaultfield::kName) + "/" + entry.path().filename().string());
    }
    std::sort(files.begin() + 1, files.end());
    return files;
}
} // namespace

TEST(qzdefaultfield, ToolRegeneratesTheCommittedFilesByteForByte)
{
    qztest_tempfolder temp("qzdefaultfield");
    const std::string command = std::string("'") + QZ_MAKE_DEFAULT_FIELD_PATH + "' '" + QZ_SOURCE_DIR +
                                "/tools/make_default_field/recipes/default_field.qzr' '" + temp.GetPath().string() +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<std::string> committed = ListFiles(kCommitted);
    EXPECT_EQ(ListFiles(temp.GetPath()), committed);
    EXPECT_EQ(committed.size(), 5u); // the definition, two textures as bitmap and .ttx
    for (const std::string& file : committed)
    {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> expected = qztest_tempfolder::Read((kCommitted / file).string());
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(qztest_tempfolder::Read(temp.File(file)) == expected);
    }
    EXPECT_FALSE(std::filesystem::exists(temp.GetPath() / "default-field.tsc.tmp"));
}

TEST(qzdefaultfield, DefinitionReadsBackAsAScenery)
{
    qzfile::RegisterTypes();
    qzfile file;
    const std::string path = (kCommitted / "default-field.tsc").string();
    EXPECT_NE(file.LoadText(qzstring::ConstructFromChars(path.size(), path.c_str())).node, nullptr);

    const std::string folder = kCommitted.string() + "/";
    qzscenery scenery(qzstring("default-field"), qzstring::ConstructFromChars(folder.size(), folder.c_str()));
    ASSERT_TRUE(scenery.ReadDefinition());
    ASSERT_EQ(scenery.descriptions_ml.GetCount(), 1u);
    EXPECT_EQ(qzscenery::GetDisplayName(scenery, qzstring("en")), qzstring("Default field"));
    ASSERT_EQ(scenery.start_positions.GetCount(), 2u);
    EXPECT_TRUE(scenery.start_positions[0].type_airplane);
    EXPECT_EQ(scenery.start_positions[0].start_flags, 0);
    EXPECT_TRUE(scenery.start_positions[1].type_glider);
    EXPECT_EQ(scenery.start_positions[1].start_flags, start_position::kWinch);
    ASSERT_EQ(scenery.wind_settings.GetCount(), 1u);
    EXPECT_EQ(scenery.wind_settings[0].speed, 3.0);
    EXPECT_EQ(scenery.time_of_day, 0.45);
}
