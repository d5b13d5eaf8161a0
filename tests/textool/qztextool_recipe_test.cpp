/*
 * Guards the generated textures in the source tree against drifting from their recipes, and checks
 * that faulty recipes fail with a message that points at the fault. Both tests take the same path:
 * load a recipe from a file, generate into a temporary folder, and pass one error string through
 * both steps. The first test sets the data folder before loading; the second leaves it unset,
 * which its text case relies on.
 */
#include "support/qztest_tempfolder.h"
#include "textool/qztextool_recipe.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(qztextool_recipe, CommittedTexturesEqualAFreshRun)
{
    // Each pair below names a recipe file and the folder its output is committed to. A folder may
    // serve several recipes, as data/texture does for content.qzr and skins.qzr, and water.qzr is
    // listed twice because its output is committed in two folders.
    const std::filesystem::path source = QZ_SOURCE_DIR;
    // One line a recipe, so that recipes added side by side merge cleanly.
    // clang-format off
    const std::pair<const char*, const char*> recipes[] = {{"content.qzr", "data/texture"},
                                                           {"clouds.qzr", "data/clouds"},
                                                           {"clouds_set01.qzr", "data/clouds/set01"},
                                                           {"clouds_set02.qzr", "data/clouds/set02"},
                                                           {"pointlight.qzr", "data/objects/pointlight"},
                                                           {"race_course.qzr", "data/objects/contest"},
                                                           {"radio.qzr", "data/objects/radio"},
                                                           {"contest.qzr", "data/objects/contest"},
                                                           {"lines.qzr", "data/objects/lines"},
                                                           {"plants.qzr", "data/plants"},
                                                           {"skins.qzr", "data/texture"},
                                                           {"trainer_red.qzr", "data/aircraft/trainer40/red"},
                                                           {"visual_features.qzr", "data/objects/visual_features"},
                                                           {"water.qzr", "data/texture/water_ocean"},
                                                           {"water.qzr", "data/texture/water_lake"}};
    // clang-format on
    for (const auto& [recipeName, target] : recipes)
    {
        SCOPED_TRACE(recipeName);
        qztextool_recipe recipe;
        recipe.SetDataFolder((source / "data").string());
        std::string error;
        ASSERT_TRUE(recipe.Load((source / "tools/textool/recipes" / recipeName).string(), error)) << error;
        qztest_tempfolder folder("qztextool_recipe_test");
        ASSERT_TRUE(recipe.Generate(folder.GetPath().string(), error)) << error;
        size_t compared = 0;
        // The walk goes over the fresh output and not the committed folder, because a shared
        // folder also holds the files of other recipes. A committed file that its recipe no longer
        // makes is therefore not reported here.
        for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
        {
            const std::filesystem::path committed = source / target / entry.path().filename();
            SCOPED_TRACE(committed.string());
            ASSERT_TRUE(std::filesystem::exists(committed)) << "remake with: make textures";
            EXPECT_TRUE(qztest_tempfolder::Read(entry.path().string()) == qztest_tempfolder::Read(committed.string()))
                << "remake with: make textures";
            ++compared;
        }
        size_t expected = 0;
        for (const qztextool_recipeimage& image : recipe.images)
        {
            // Two typed images and one untyped one make 2 + 2 + 1 = 5 files. Without this count a
            // run that wrote nothing would pass, as the loop above would have nothing to compare.
            expected += image.type.GetLength() != 0 ? 2 : 1;
        }
        EXPECT_EQ(compared, expected) << "a bitmap for each image, and a texture for each typed one";
    }
}

TEST(qztextool_recipe, BadRecipesStopWithTheImageNamed)
{
    qztest_tempfolder folder("qztextool_recipe_test");
    // Wraps the fields of one image in the enclosing blocks; the four closing marks end the image,
    // the list, the recipe and the file, in that order. Fields that open blocks of their own, as
    // in the shapes case, must close them themselves.
    const auto image = [](const std::string& fields)
    {
        return "<[file][][]\n<[qztextool_recipe][][]\n<[list_qztextool_recipeimage][images][]\n"
               "<[qztextool_recipeimage][element][0]\n" +
               fields + ">\n>\n>\n>\n";
    };
    const std::pair<std::string, std::string> cases[] = {
        {image("<[string8u][name][up/../x]>\n<[string8u][pattern][checker]>\n"), "name 'up/../x'"},
        {image("<[string8u][name][a]>\n<[string8u][pattern][checker]>\n<[string8u][type][type_rgb_etc1]>\n"),
         "unknown type 'type_rgb_etc1'"},
        {image("<[string8u][name][a]>\n<[string8u][pattern][checker]>\n<[string8u][fit][best]>\n"),
         "unknown fit 'best'"},
        {image("<[string8u][name][b]>\n<[string8u][pattern][spiral]>\n"), "image 'b': unknown pattern 'spiral'"},
        {image("<[string8u][name][c]>\n<[string8u][pattern][checker]>\n<[list_qztextool_shape][shapes][]\n"
               "<[qztextool_shape][element][0]\n<[string8u][kind][text]>\n<[list_float64][points][1 1]>\n"
               "<[string8u][text][RC]>\n>\n>\n"),
         "image 'c': shape 0: text: no data folder"},
        {"<[file][][]\n<[qztextool_recipe][][]\n>\n>\n", "holds no image"},
    };
    for (const auto& [text, reason] : cases)
    {
        SCOPED_TRACE(reason);
        const std::string path = folder.File("recipe.qzr");
        qztest_tempfolder::Write(path, std::vector<uint8_t>(text.begin(), text.end()));
        qztextool_recipe recipe;
        std::string error;
        // A fault may show up in either step, so the two are joined: Generate runs only when Load
        // succeeded, and error then tells why the later step stopped.
        EXPECT_FALSE(recipe.Load(path, error) && recipe.Generate(folder.File("out"), error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    qztextool_recipe recipe;
    std::string error;
    EXPECT_FALSE(recipe.Load(folder.File("absent.qzr"), error));
    EXPECT_NE(error.find("absent.qzr"), std::string::npos) << error;
}
