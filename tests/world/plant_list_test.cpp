/*
 * Loads plant lists from the test data folder and checks the parsed entries and the failure path.
 * Both tests build their path through FixturePath; one compares three plants in file order, the
 * other expects false, an empty list and a log line with the file's name.
 */
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_path.h"
#include "support/qztest_logcapture.h"
#include "world/plant_list.h"
#include "world/tonarrow_testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
qzstring_path FixturePath(const std::string& name)
{
    const std::string path = (std::filesystem::path(QZ_WORLD_TEST_DATA) / name).string();
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}
} // namespace

TEST(plant_list, TextFileLoadsPlantsInFileOrder)
{
    struct Expected
    {
        const char* type;
        int32_t subType;
        qzvector3d position;
        float height;
        float rotation;
    };

    const Expected expected[] = {
        {"birch", 2, {10, -4, 101.5}, 12.5f, 0.75f},
        {"hazel bush", 0, {-3, 8, 100}, 2.0f, 0.0f},
        {"birch", 1, {11, -4, 101.25}, 9.0f, -1.5f},
    };
    plant_list list;
    ASSERT_TRUE(plant_list::Load(list, FixturePath("plants.tpl")));
    // A wrong count has to stop the test here, as the loop indexes the list by the expected size.
    ASSERT_EQ(list.plants.GetCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const plant& p = list.plants[i];
        EXPECT_EQ(ToNarrow(p.type), expected[i].type);
        EXPECT_EQ(p.sub_type, expected[i].subType);
        EXPECT_EQ(p.position.x, expected[i].position.x);
        EXPECT_EQ(p.position.y, expected[i].position.y);
        EXPECT_EQ(p.position.z, expected[i].position.z);
        // Exact comparison works because values such as 12.5 and 0.75 have exact binary forms.
        EXPECT_EQ(p.height, expected[i].height);
        EXPECT_EQ(p.rotation, expected[i].rotation);
    }
}

TEST(plant_list, MissingFileFailsWithItsLogLine)
{
    // The capture has to exist before Load to see its line.
    const qztest_logcapture log;
    plant_list list;
    EXPECT_FALSE(plant_list::Load(list, FixturePath("no_such_plants.tpl")));
    EXPECT_TRUE(list.plants.IsEmpty());
    EXPECT_TRUE(log.Contains("no_such_plants.tpl")) << log.GetText();
}
