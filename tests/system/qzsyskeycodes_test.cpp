/*
 * Checks the text made from a key code, in a display form and an identifier form. The code carries
 * the key in its low nine bits and Shift, Ctrl and Alt in the three bits above. The second test
 * loads a small language file and shows which parts of the text follow it. Loaded translations
 * last beyond the loader, so that test puts the defaults back.
 */
#include "core/strings/qzlocalizedtext.h"
#include "file/qzstring_loader.h"
#include "support/qztest_tempfolder.h"
#include "system/qzsyskeycodes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
std::u16string Text(int32_t code, bool display)
{
    // Building the string from its length keeps a zero character inside the text, which a plain
    // pointer would cut off.
    const qzstring text = qzsyskeycodes_GetKeyText(code, display);
    return std::u16string(text.GetData(), text.GetLength());
}

// Codes without a name yield the prefix followed by a zero character. It is pushed on separately
// because a string built from a literal ends at the first zero.
std::u16string WithZero(const std::u16string& prefix)
{
    std::u16string text = prefix;
    text.push_back(u'\0');
    return text;
}
} // namespace

TEST(qzsyskeycodes, KeyTexts)
{
    // 0x200 is Shift, 0x400 Ctrl and 0x800 Alt, so 0x261 is Shift with 0x61, "a". With several
    // modifiers all but the last shrink to a letter: 0xE41 reads "S-Ctrl-Alt-A". 0x305 is key 261
    // with Shift and reads just "PgUp", and 0x400, a modifier without a key, reads "None".
    const struct
    {
        int32_t code;
        std::u16string display, identifier;
    } cases[] = {
        {0x261, u"Shift-a", u"Shift-a"},
        {0x041, u"A", u"A"},
        {0xE41, u"S-Ctrl-Alt-A", u"S-Ctrl-Alt-A"},
        {0xA20, u"S-Alt- ", u"S-Alt- "},
        {0x47F, u"Ctrl-\x7F", u"Ctrl-\x7F"},
        {0x305, u"PgUp", u"PAGEUP"},
        {256, u"Up", u"UP"},
        {294, u"Num -", u"NUMPAD-"},
        {295, u"Num *", u"NUMPAD*"},
        {296, u"Num /", u"NUMPAD/"},
        {297, u"Num .", u"NUMPAD."},
        {282, u"F12", u"F12"},
        {304, u"SEMICOLON", u"SEMICOLON"},
        {312, u"APOSTROPHE", u"APOSTROPHE"},
        {0x400, u"None", u"None"},
        {0, u"None", u"None"},
        {313, WithZero(u""), WithZero(u"")},
        {0x200 | 511, WithZero(u"Shift-"), WithZero(u"Shift-")},
        {0xC00 | 1, WithZero(u"C-Alt-"), WithZero(u"C-Alt-")},
        {31, WithZero(u""), WithZero(u"")},
        {128, WithZero(u""), WithZero(u"")},
        {0x600 | 255, WithZero(u"S-Ctrl-"), WithZero(u"S-Ctrl-")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        EXPECT_EQ(Text(c.code, true), c.display);
        EXPECT_EQ(Text(c.code, false), c.identifier);
    }
}

TEST(qzsyskeycodes, DisplayTextsAndPrefixesFollowTheLanguageFile)
{
    qztest_tempfolder folder("qzsyskeycodes");
    const std::string element = "<[qzstring_multilanguage][element][0]<[string8][file][qzsyskeycodes.cpp]>";
    // Builds one list entry; the original text and the class together say which text is
    // translated.
    auto entry = [&](const char* classText, const char* original, const char* translat)
    {
        return element + "<[string8][class][" + classText + "]><[string8][original][" + original +
               "]><[string8][translat][" + translat + "]>>\n";
    };
    const std::string file = "<[file][][]\n    <[qzstring_multilanguage_list][][]\n"
                             "        <[list_qzstring_multilanguage][qzstring_multilanguage_list][]\n" +
                             entry("qzsyskeycodes:none", "PgUp", "Bild auf") +
                             entry("qzsyskeycodes:ShiftText", "Shift", "Umschalt") +
                             entry("qzsyskeycodes:NoKeyText", "None", "Keine") + "        >\n    >\n>\n";
    {
        // The inner block closes the stream, so the file is written out before the loader opens
        // it.
        std::ofstream out(folder.File("main_de.txt"), std::ios::binary);
        out << file;
    }
    qzstring path;
    path.AppendChars(folder.File("main_de.txt").size(), folder.File("main_de.txt").c_str());
    ASSERT_TRUE(qzstring_loader(path));
    EXPECT_EQ(Text(0x305, true), u"Bild auf");
    // The identifier of a named key stays the same in every language, but the modifier prefix
    // below is translated in both forms.
    EXPECT_EQ(Text(0x305, false), u"PAGEUP");
    EXPECT_EQ(Text(0x261, false), u"Umschalt-a");
    EXPECT_EQ(Text(0, true), u"Keine");
    // The file has no entry for this key, so it keeps its default text.
    EXPECT_EQ(Text(262, true), u"PgDown");
    // The texts are global; without the reset, later tests in the same process would see the
    // German ones.
    qzlocalizedtext::ResetAllToDefault();
    EXPECT_EQ(Text(0x305, true), u"PgUp");
}
