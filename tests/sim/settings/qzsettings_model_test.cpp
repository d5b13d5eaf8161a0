/*
 * Pins down the six texts that describe a chosen model: their keys, the rule by which Normalize
 * brings configuration, geometry and display name into line with the model name, and what copying
 * and moving do to them. Normalize is driven by a table of cases, each run on a new record, so no
 * case sees the result of another. The copy made by Assign then serves as the source of
 * MoveAssign.
 */
#include "sim/settings/qzsettings_model.h"
#include "support/qztest_records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
qzstring ModelSettingsText(const char* text)
{
    return qzstring::ConstructFromChars(256, text);
}
} // namespace

TEST(qzsettings_model, KeysAreRegisteredInFileOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"model", "string8"},          {"model_path", "string8"},  {"model_config", "string8"},
        {"model_geometry", "string8"}, {"model_paint", "string8"}, {"model_display", "string8"}};
    EXPECT_EQ(qztest_Keys(qzsettings_model::GetType()), expected);
    qzsettings_model fresh;
    for (const qzstring* text : {&fresh.model_path, &fresh.model, &fresh.model_geometry, &fresh.model_config,
                                 &fresh.model_paint, &fresh.model_display})
    {
        EXPECT_TRUE(text->IsEmpty());
    }
}

// When the configuration begins with the model name, configuration, geometry and display all
// become the model name: "trainer40_floats" starts with "trainer40", so "floats" and "Trainer" are
// replaced as well. Otherwise configuration and geometry stay, and only an empty display is filled
// with the model name. An empty model is a prefix of any text, so the first rule applies and
// empties all three.
TEST(qzsettings_model, NormalizeFollowsTheConfigurationPrefixRule)
{
    struct normalize_case
    {
        const char* model;
        const char* config;
        const char* geometry;
        const char* display;
        const char* expectedConfig;
        const char* expectedGeometry;
        const char* expectedDisplay;
    };

    // clang-format off
    const normalize_case cases[] = {
        // model, config, geometry, display -> config, geometry, display
        {"trainer40", "trainer40_floats", "floats", "Trainer", "trainer40", "trainer40", "trainer40"},
        {"trainer40", "trainer40", "geo", "", "trainer40", "trainer40", "trainer40"},
        {"trainer40", "floats", "geo", "", "floats", "geo", "trainer40"},
        {"trainer40", "floats", "geo", "Shown", "floats", "geo", "Shown"},
        {"trainer40", "Trainer40_x", "geo", "Shown", "Trainer40_x", "geo", "Shown"}, // case counts
        {"trainer40", "trainer4", "geo", "Shown", "trainer4", "geo", "Shown"},       // shorter than model
        {"", "anything", "geo", "Shown", "", "", ""},                                // empty model empties all
        {"", "", "", "", "", "", ""},
    };
    // clang-format on
    for (const normalize_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.model) + " / " + c.config + " / " + c.display);
        qzsettings_model record;
        record.model = ModelSettingsText(c.model);
        record.model_config = ModelSettingsText(c.config);
        record.model_geometry = ModelSettingsText(c.geometry);
        record.model_display = ModelSettingsText(c.display);
        record.model_path = ModelSettingsText("aircraft/");
        record.model_paint = ModelSettingsText("red");
        record.Normalize();
        EXPECT_EQ(qztest_Narrow(record.model_config), c.expectedConfig);
        EXPECT_EQ(qztest_Narrow(record.model_geometry), c.expectedGeometry);
        EXPECT_EQ(qztest_Narrow(record.model_display), c.expectedDisplay);
        // The model name is only the input of the rule; it, the path and the paint must come
        // through unchanged in every case.
        EXPECT_EQ(qztest_Narrow(record.model), c.model);
        EXPECT_EQ(qztest_Narrow(record.model_path), "aircraft/");
        EXPECT_EQ(qztest_Narrow(record.model_paint), "red");
    }
}

TEST(qzsettings_model, AssignCopiesAndMoveAssignEmptiesTheSource)
{
    qzsettings_model source;
    source.model_path = ModelSettingsText("aircraft/");
    source.model = ModelSettingsText("a folder name long enough to live on the heap, not inline");
    source.model_config = ModelSettingsText("c");
    source.model_geometry = ModelSettingsText("g");
    source.model_paint = ModelSettingsText("p");
    source.model_display = ModelSettingsText("d");

    qzsettings_model copy;
    copy.Assign(source);
    // Replacing the source's heap text now would show in the copy if the two shared it.
    source.model = ModelSettingsText("changed");
    EXPECT_EQ(qztest_Narrow(copy.model), "a folder name long enough to live on the heap, not inline");
    EXPECT_EQ(qztest_Narrow(copy.model_display), "d");

    qzsettings_model moved;
    // The target already owns a heap text, so the move has to deal with an old value as well as
    // take the new one.
    moved.model = ModelSettingsText("an old name long enough to live on the heap as well, not inline");
    moved.MoveAssign(copy);
    EXPECT_EQ(qztest_Narrow(moved.model), "a folder name long enough to live on the heap, not inline");
    EXPECT_EQ(qztest_Narrow(moved.model_path), "aircraft/");
    EXPECT_EQ(qztest_Narrow(moved.model_paint), "p");
    // The short texts are checked along with the long one: taking over a heap pointer does nothing
    // for text that is stored inline, so those need emptying in their own right.
    for (const qzstring* text : {&copy.model_path, &copy.model, &copy.model_geometry, &copy.model_config,
                                 &copy.model_paint, &copy.model_display})
    {
        EXPECT_TRUE(text->IsEmpty()) << qztest_Narrow(*text);
    }
}
