/*
 * Checks that the scenery name helpers give the same answer for both string types, match text
 * exactly, and leave their argument unchanged when they add a suffix.
 */
#include "world/qzscenery_nametest.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The length is passed along, so the comparison covers every character the string counts, with no
// reliance on a closing zero.
std::string NameText(const qzstring_u8& text)
{
    return std::string(text.GetData(), text.GetLength());
}

// Appends one char at a time. An empty literal skips the loop, so the row with the empty name
// searches a string that was only default-constructed.
qzstring Wide(const char* text)
{
    qzstring wide;
    for (const char* c = text; *c != 0; ++c)
    {
        wide.AppendChar8(*c);
    }
    return wide;
}
} // namespace

TEST(qzscenery_FindText, FindsTheFirstPositionInBothTextForms)
{
    // Matching is character by character: "fence__atc_2" gives 5, the length of "fence", while one
    // underscore too few or a capital letter gives -1.
    const struct
    {
        const char* name;
        const char* literal;
        int64_t position;
    } cases[] = {
        {"fence__atc_2", "__atc", 5},
        {"fence_atc", "__atc", -1},
        {"ab", "_alphamap", -1},
        {"_alphamap", "_alphamap", 0},
        {"tree__noshadow", "__noshadow", 4},
        {"__atc__atc", "__atc", 0},
        {"House__Invisible", "__invisible", -1},
        {"", "__atc", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.literal);
        EXPECT_EQ(qzscenery_FindText(qzstring_u8::ConstructFromCString(c.name), c.literal), c.position);
        EXPECT_EQ(qzscenery_FindText(Wide(c.name), c.literal), c.position);
    }
}

TEST(qzscenery_IsMaterialName, MatchesTheWholeNameOnly)
{
    const struct
    {
        const char* name;
        bool matches;
    } cases[] = {
        {"object_color_dirt", true},  {"object_color_dirt ", false},      {"object_color_dir", false},
        {"Object_color_dirt", false}, {"object_color_decal_dirt", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qzscenery_IsMaterialName(qzstring_u8::ConstructFromCString(c.name), "object_color_dirt"), c.matches);
        EXPECT_EQ(qzscenery_IsMaterialName(Wide(c.name), "object_color_dirt"), c.matches);
    }
}

TEST(qzscenery_AddWaterSuffix, AppendsTheSuffixesToACopy)
{
    const qzstring_u8 name = qzstring_u8::ConstructFromCString("pond");
    EXPECT_EQ(NameText(qzscenery_AddWaterSuffix(name)), "pond_water");
    EXPECT_EQ(NameText(qzscenery_AddTransparentSuffix(name)), "pond__transparent");
    EXPECT_EQ(NameText(name), "pond");
    EXPECT_EQ(NameText(qzscenery_AddWaterSuffix(qzstring_u8())), "_water");
}
