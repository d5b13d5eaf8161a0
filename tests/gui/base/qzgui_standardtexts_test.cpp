/*
 * Compares the registered standard GUI texts with a table of their source file, context, key and
 * English default. The tests check the registration order, the defaults, and what loading a
 * language file changes. The entries are global and keep a loaded text, so the tests that read the
 * current text reset all of them first or afterwards.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "file/qzstring_loader.h"
#include "gui/base/qzgui_standardtexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// One expected registration. The entry is the address of the global text object, so the order test
// compares identity and not just equal words.
struct standard_text
{
    const qzlocalizedtext* entry;
    const char* source;
    const char* context;
    const char* key;
    std::u16string text;
};

// clang-format off
const standard_text kTexts[] = {
    {&qzgui_TextUnits,              "qzguibase.cpp",    "qzgui",        "none",                u"Units:"},
    {&qzgui_TextMetricSI,           "qzguibase.cpp",    "qzgui",        "none",                u"metric SI"},
    {&qzgui_TextUS,                 "qzguibase.cpp",    "qzgui",        "none",                u"US"},
    {&qzgui_TextOK,                 "qzguibase.cpp",    "qzgui",        "qzgui::TextOK",       u"OK"},
    {&qzgui_TextCancel,             "qzguibase.cpp",    "qzgui",        "qzgui::TextCancel",   u"Cancel"},
    {&qzgui_TextPrevious,           "qzguibase.cpp",    "qzgui",        "qzgui::TextPrevious", u"< Previous"},
    {&qzgui_TextNext,               "qzguibase.cpp",    "qzgui",        "qzgui::TextNext",     u"Next >"},
    {&qzgui_TextYes,                "qzguibase.cpp",    "qzgui",        "qzgui::TextYes",      u"Yes"},
    {&qzgui_TextNo,                 "qzguibase.cpp",    "qzgui",        "qzgui::TextNo",       u"No"},
    {&qzguitips_HelpText,           "qzguitips.cpp",    "qzguitips",    "HelpText",            u"Help"},
    {&qzguitips_CloseText,          "qzguitips.cpp",    "qzguitips",    "CloseText",           u"Close"},
    {&qzguitips_TipTitle,           "qzguitips.cpp",    "qzguitips",    "TipTitle",            u"Tip Of The Day"},
    {&qzguitips_ShowTipsText,       "qzguitips.cpp",    "qzguitips",    "ShowTipsText",        u"Show Tips on startup"},
    {&qzguitoolbox_TextLoad,        "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Load"},
    {&qzguitoolbox_TextFilename,    "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Filename"},
    {&qzguitoolbox_TextSave,        "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Save"},
    {&qzguitoolbox_TextSaveAs,      "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Save As"},
    {&qzguitoolbox_TextDescription, "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Description"},
    {&qzguitoolbox_TextDelete,      "qzguitoolbox.cpp", "qzguitoolbox", "none",                u"Delete"},
    {&qzguitoolbox_ConfigText2,     "qzguitoolbox.cpp", "qzguitoolbox", "ConfigText2",         u"Configuration name: "},
};

// clang-format on

std::u16string EntryU16(const qzstring& text)
{
    // Takes the length from the string itself and does not look for a terminator.
    return std::u16string(text.GetData(), text.GetLength());
}

// Widens one char at a time, which is right only for plain ASCII such as the names in the table.
std::u16string EntryWiden(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Builds the path from the source folder, so the result does not depend on the working directory.
// Returns what the loader reports, and the caller must check it before it trusts the texts.
bool LoadGuiLanguage(const char* name)
{
    const std::string path = (std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "data" / "language" / name).string();
    qzstring text;
    text.AppendChars(path.size(), path.c_str());
    return qzstring_loader(text);
}
} // namespace

TEST(qzgui_StandardTexts, AreRegisteredTogetherInTheTablesOrder)
{
    const qzlocalizedtext::list_type& list = qzlocalizedtext::GetList();
    // The count stands for "not found". If the first entry is missing, the sum below exceeds the
    // count and the assertion stops the test before any index runs past the end.
    uint64_t first = list.count;
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list[i] == kTexts[0].entry)
        {
            first = i;
            break;
        }
    }
    // Other entries may stand before or after the block. With 20 rows in the table and a first
    // index of 5, the list needs at least 25 entries.
    ASSERT_LE(first + std::size(kTexts), list.count);
    for (uint64_t i = 0; i < std::size(kTexts); ++i)
    {
        const standard_text& t = kTexts[i];
        // Many keys are just "none", so the text is added to show which row failed.
        SCOPED_TRACE(std::string(t.key) + " " + std::string(t.text.begin(), t.text.end()));
        EXPECT_EQ(list[first + i], t.entry);
        EXPECT_EQ(EntryU16(t.entry->GetSourceFile()), EntryWiden(t.source));
        EXPECT_EQ(EntryU16(t.entry->GetContext()), EntryWiden(t.context));
        EXPECT_EQ(EntryU16(t.entry->GetKey()), EntryWiden(t.key));
        EXPECT_EQ(EntryU16(t.entry->GetDefaultText()), t.text);
    }
}

TEST(qzgui_StandardTexts, WithoutALanguageFileEveryDefaultStandsExactly)
{
    // A test that ran earlier in the same process may have loaded a language, so the defaults are
    // restored before they are checked.
    qzlocalizedtext::ResetAllToDefault();
    for (const standard_text& t : kTexts)
    {
        SCOPED_TRACE(t.key);
        EXPECT_EQ(EntryU16(t.entry->GetText()), t.text);
    }
}

TEST(qzgui_StandardTexts, ALanguageFileChangesOnlyTheMatchingEntry)
{
    // The file also holds a Next record with another English text and a Cancel record of another source file.
    ASSERT_TRUE(LoadGuiLanguage("main_nl.txt"));
    for (const standard_text& t : kTexts)
    {
        SCOPED_TRACE(std::string(t.key) + " " + std::string(t.text.begin(), t.text.end()));
        // Only OK changes. The records for Next and Cancel differ in English text or source file,
        // so a matching key alone does not replace a text.
        EXPECT_EQ(EntryU16(t.entry->GetText()), t.entry == &qzgui_TextOK ? u"Akkoord" : t.text);
    }
    // Puts the shared entries back for later tests and shows that the reset undoes a loaded text.
    qzlocalizedtext::ResetAllToDefault();
    EXPECT_EQ(EntryU16(qzgui_TextOK.GetText()), u"OK");
}
