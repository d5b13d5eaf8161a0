/*
 * Checks how a language file changes the texts of live qzlocalizedtext objects. Each test
 * constructs its entries first and then calls Load with nothing but a path, so the loader has to
 * find the entries by itself; an entry made after the call would not be touched. Input comes from
 * the data folders or is built by Element and LanguageFile and written to a temporary folder.
 * Shown then reads back the text an entry currently gives.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "file/qzstring_loader.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Fixture(const char* name)
{
    return (std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "data" / "language" / name).string();
}

qzstring ToText(const std::string& text)
{
    // The length is passed explicitly, so the text need not be free of zero characters for the
    // helper to hand over its full size.
    qzstring result;
    result.AppendChars(text.size(), text.c_str());
    return result;
}

bool Load(const std::string& path)
{
    return qzstring_loader(ToText(path));
}

std::u16string Shown(const qzlocalizedtext& entry)
{
    return std::u16string(entry.GetText().GetData(), entry.GetText().GetLength());
}

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps each "\n" as a single byte on every platform, so the loader reads exactly
    // the text built here.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A language file in the text form around the given element blocks.
std::string LanguageFile(const std::string& elements)
{
    return "<[file][][]\n    <[qzstring_multilanguage_list][][]\n"
           "        <[list_qzstring_multilanguage][qzstring_multilanguage_list][]\n" +
           elements + "        >\n    >\n>\n";
}

std::string Element(const std::string& file, const std::string& classText, const std::string& original,
                    const std::string& translat)
{
    // The index is 0 in every record built here, even when thousands are joined, so the tests that
    // use it rely on the order of records and not on their numbers.
    return "<[qzstring_multilanguage][element][0]<[string8][file][" + file + "]><[string8][class][" + classText +
           "]><[string8][original][" + original + "]><[string8][translat][" + translat + "]>>\n";
}

// The entries the fixtures translate, as the menu and view sources would define them.
struct qztest_texts
{
    qzlocalizedtext quit{"src/menu/menu_main.cpp", "menu_main", "Quit", u"Quit"};
    // The default text holds a real line feed, while a language file writes it as the two
    // characters \n, which the loader turns back.
    qzlocalizedtext help{"src/menu/menu_main.cpp", "menu_main", "Help", u"First line\nSecond line"};
    qzlocalizedtext start{"src/menu/menu_main.cpp", "menu_main", "Start", u"Start"};
    qzlocalizedtext settings{"src/menu/menu_main.cpp", "menu_main", "Settings", u"Settings"};
    qzlocalizedtext back{"src/sim/simview.cpp", "simview", "Back", u"Back"};
};
} // namespace

TEST(qzstring_loader, TranslatesMatchingEntriesAndUnescapesLineFeeds)
{
    qztest_texts texts;
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    EXPECT_EQ(Shown(texts.quit), u"Beenden");
    EXPECT_EQ(Shown(texts.help), u"Erste Zeile\nZweite Zeile");
    EXPECT_EQ(Shown(texts.back), u"Zur\u00FCck");
    // A translation replaces only the shown text; the default text stays available unchanged.
    EXPECT_EQ(texts.back.GetDefaultText(), qzstring("Back"));
}

TEST(qzstring_loader, EmptyTranslationChangesNothing)
{
    qztest_texts texts;
    // A text different from the default tells the two outcomes apart: an empty translation must
    // neither blank the entry nor return it to "Start".
    texts.start.SetText(qzstring("Earlier"));
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    EXPECT_EQ(Shown(texts.start), u"Earlier");
}

TEST(qzstring_loader, ClassDifferingInCaseDoesNotMatch)
{
    qztest_texts texts;
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    EXPECT_EQ(Shown(texts.settings), u"Settings");
}

TEST(qzstring_loader, SecondFileLeavesItsUntranslatedEntriesWithTheFirstFilesTexts)
{
    qztest_texts texts;
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    ASSERT_TRUE(Load(Fixture("main_fr.txt")));
    EXPECT_EQ(Shown(texts.quit), u"Quitter");
    // The second file has no text for this entry, so loading it must not reset the entry to its
    // default; the German text of the first load remains.
    EXPECT_EQ(Shown(texts.help), u"Erste Zeile\nZweite Zeile");
}

TEST(qzstring_loader, FirstOfDuplicateRecordsWins)
{
    qzlocalizedtext noKey("simview.cpp", "simview", "NoKeyText", u"No key");
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    EXPECT_EQ(Shown(noKey), u"Keine Taste");
}

TEST(qzstring_loader, EqualEntriesTakeSuccessiveRecordsInRegistrationOrder)
{
    // The two entries differ only in folder and in the kind of slash. Both match records for
    // "simview.cpp", so the part of the path before the last separator plays no role. The first
    // constructed takes the first record and the second takes the next one.
    qzlocalizedtext first("a/simview.cpp", "simview", "NoKeyText", u"No key");
    qzlocalizedtext second("b\\simview.cpp", "simview", "NoKeyText", u"No key");
    ASSERT_TRUE(Load(Fixture("main_de.txt")));
    EXPECT_EQ(Shown(first), u"Keine Taste");
    EXPECT_EQ(Shown(second), u"Kein Schl\u00FCssel");
}

TEST(qzstring_loader, ShippedEnglishTemplateLoadsAndChangesNothing)
{
    qztest_texts texts;
    const std::filesystem::path root = std::filesystem::path(QZ_SOURCE_DIR);
    ASSERT_TRUE(Load((root / "data" / "language" / "main_en.txt").string()));
    EXPECT_EQ(Shown(texts.quit), u"Quit");
}

TEST(qzstring_loader, UnreadableOrForeignFileLogsAndChangesNothing)
{
    // Three ways to fail share one loop: content of another form, a file of zero bytes and a path
    // that does not exist. Each must return false, log exactly one message and leave the entries
    // alone.
    qztest_tempfolder folder("qzlang");
    const std::string foreign = folder.File("main_xx.txt");
    WriteText(foreign, "This is a plain note and not a property file of any form.\n");
    const std::string empty = folder.File("main_yy.txt");
    WriteText(empty, "");
    for (const std::string& path : {foreign, empty, folder.File("missing.txt")})
    {
        SCOPED_TRACE(path);
        qztest_texts texts;
        // The capture is made anew in each round, so the count of 1 below covers a single Load.
        qztest_logcapture log;
        EXPECT_FALSE(Load(path));
        EXPECT_EQ(log.Count("qzstring_loader"), 1);
        EXPECT_TRUE(log.Contains("(error loading language file '" + path + "')\n"));
        EXPECT_EQ(Shown(texts.quit), u"Quit");
    }
}

TEST(qzstring_loader, DamagedRecordsAreAppliedAsFarAsTheyRead)
{
    qzlocalizedtext cut("x/menu.cpp", "menu", "Fly", u"Fly");
    qzlocalizedtext backslashes("x/menu.cpp", "menu", "Path", u"C:\\temp\\N");
    // The path ends in a separator, which leaves an empty file name. That is what lets this entry
    // match the record below that has no file member.
    qzlocalizedtext bare("folder/", "menu", "Bare", u"");
    // Its record carries no translat member, so the entry must keep its own text.
    qzlocalizedtext untouched("x/menu.cpp", "menu", "Missing", u"Missing");
    qztest_tempfolder folder("qzlang");
    const std::string path = folder.File("main_zz.txt");
    WriteText(path, LanguageFile(
                        // "]" ends a field: both texts are cut there.
                        Element("menu.cpp", "menu:Fly", "Fly]ing", "Fliegen]x") +
                        // Backslash sequences other than \n stay as they are.
                        Element("menu.cpp", "menu:Path", "C:\\temp\\N", "A\\tB\\n") +
                        // Missing members stay empty.
                        "<[qzstring_multilanguage][element][2]<[string8][class][menu:Bare]>[translat][Nackt]>\n" +
                        "<[qzstring_multilanguage][element][3]<[string8][file][menu.cpp]>[class][menu:Missing]"
                        "[original][Missing]>\n"));
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Shown(cut), u"Fliegen");
    // The field holds A\tB\n as plain characters: the \t stays a backslash and a t, and only the
    // final \n becomes a line feed.
    EXPECT_EQ(Shown(backslashes), u"A\\tB\n");
    EXPECT_EQ(Shown(bare), u"Nackt");
    EXPECT_EQ(Shown(untouched), u"Missing");
}

TEST(qzstring_loader, TenThousandRecordsChangeNoEntryTwice)
{
    // The entries are held by pointer, so growing the vector does not move the objects themselves
    // while they exist.
    std::vector<std::unique_ptr<qzlocalizedtext>> entries;
    for (int i = 0; i < 3; ++i)
    {
        entries.push_back(std::make_unique<qzlocalizedtext>("x/sim.cpp", "sim", "Crash", u"Crashed"));
    }
    std::string elements;
    for (int i = 0; i < 10000; ++i)
    {
        // All records carry the same key and differ only in their text, T0 to T9999. With three
        // equal entries, records 0 to 2 are used up one by one, and the other 9997 must not
        // overwrite them.
        elements += Element("sim.cpp", "sim:Crash", "Crashed", "T" + std::to_string(i));
    }
    qztest_tempfolder folder("qzlang");
    const std::string path = folder.File("main_big.txt");
    WriteText(path, LanguageFile(elements));
    ASSERT_TRUE(Load(path));
    const char16_t* expected[] = {u"T0", u"T1", u"T2"};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(Shown(*entries[i]), expected[i]);
    }
}
