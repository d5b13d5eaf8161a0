/*
 * Checks how the editor's translation tables are loaded from files and how names are looked up in
 * them. The four tables live in the global qzmodeleditor_Translations:
 * qzmodeleditor_LoadTranslations replaces them and qzmodeleditor_TranslateObjectName reads them,
 * while qzmodeleditor_Translate searches whichever table it is given. A text without an entry
 * comes back unchanged. The loading tests write a file into a temporary folder, load it and
 * compare the tables, and each test that fills the global tables empties them at its end so that
 * no entry reaches the next one.
 */
#include "core/strings/qzstring_path.h"
#include "file/qz2file.h"
#include "sim/editor/qzmodeleditor_translations.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_records.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using translation_pairs = std::vector<std::pair<std::u16string, std::u16string>>;

qzstring EditorText(const std::u16string& text)
{
    return qzstring::ConstructFromUtf16(text.size(), text.c_str());
}

qzstring_path EditorPath(const std::string& path)
{
    return qzstring_path::ConstructFromChars(path.size(), path.c_str());
}

// Replaces whatever the table held. Order and duplicate originals are kept as given, since the
// lookup takes the first match and the tests rely on that.
void FillEditorTable(qzmodeleditortranslation_table& table, const translation_pairs& pairs)
{
    table.Clear();
    for (const auto& [original, translated] : pairs)
    {
        qzmodeleditortranslation entry;
        entry.original = EditorText(original);
        entry.translated = EditorText(translated);
        table.PushBack(entry);
    }
}

// The way back from FillEditorTable. Comparing the resulting lists checks order, duplicates and
// empty texts along with the words themselves.
translation_pairs EditorTableOf(const qzmodeleditortranslation_table& table)
{
    translation_pairs pairs;
    for (const qzmodeleditortranslation& entry : table)
    {
        pairs.emplace_back(std::u16string(entry.original.GetData(), entry.original.GetLength()),
                           std::u16string(entry.translated.GetData(), entry.translated.GetLength()));
    }
    return pairs;
}

// Empties all four tables, not just those a test has filled, because a load may write to any of
// them.
void ClearEditorTables()
{
    qzmodeleditor_Translations.types.Clear();
    qzmodeleditor_Translations.properties.Clear();
    qzmodeleditor_Translations.objects.Clear();
    qzmodeleditor_Translations.partial.Clear();
}

// Binary mode keeps line ends and UTF-8 bytes exactly as given on every platform. The stream
// closes on return, so the file is complete before a test loads it.
void WriteEditorFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::u16string Translated(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

// Written by hand as a translator would, in UTF-8 with umlauts; the tables come in another order than the
// record declares them, and one is left out.
constexpr const char* kGermanEditorFile = R"(<[file][][]
    <[qzmodeleditortranslations][][]
        <[list_qzmodeleditortranslation][objects][]
            <[qzmodeleditortranslation][element][]
                <[string8][original][MainRotor]>
                <[string8][translated][Hauptrotor]>
            >
        >
        <[list_qzmodeleditortranslation][types][]
            <[qzmodeleditortranslation][element][]
                <[string8][original][wing]>
                <[string8][translated][Tragfläche]>
            >
            <[qzmodeleditortranslation][element][]
                <[string8][original][servo]>
                <[string8][translated][Servo]>
            >
        >
        <[list_qzmodeleditortranslation][partial][]
            <[qzmodeleditortranslation][element][]
                <[string8][original][Left]>
                <[string8][translated][Links]>
            >
            <[qzmodeleditortranslation][element][]
                <[string8][original][Elevator]>
                <[string8][translated][Höhenruder]>
            >
        >
    >
>
)";
} // namespace

TEST(qzmodeleditortranslations, KeysAreRegisteredInFileOrder)
{
    // Compared as an ordered list of key and type name, so renaming, moving or retyping a member
    // shows up here. The order is that of the declaration; reading does not depend on it, as the
    // German file below shows.
    EXPECT_EQ(qztest_Keys(qzmodeleditortranslations::GetType()),
              (std::vector<std::pair<std::string, std::string>>{{"types", "list_qzmodeleditortranslation"},
                                                                {"properties", "list_qzmodeleditortranslation"},
                                                                {"objects", "list_qzmodeleditortranslation"},
                                                                {"partial", "list_qzmodeleditortranslation"}}));
    EXPECT_EQ(qztest_Keys(qzmodeleditortranslation::GetType()),
              (std::vector<std::pair<std::string, std::string>>{{"original", "string8"}, {"translated", "string8"}}));
    // These names are the tags that stand in the files, as in kGermanEditorFile, so changing one
    // would leave existing files unreadable.
    EXPECT_EQ(
        std::string(qzmodeleditortranslations::kTypeName.GetText(), qzmodeleditortranslations::kTypeName.GetLength()),
        "qzmodeleditortranslations");
    EXPECT_EQ(
        std::string(qzmodeleditortranslation::kTypeName.GetText(), qzmodeleditortranslation::kTypeName.GetLength()),
        "qzmodeleditortranslation");
}

TEST(qzmodeleditortranslations, WrittenRecordReadsBackWithEveryTableInFileOrder)
{
    qztest_tempfolder folder("qzmodeleditor_roundtrip");
    const std::string path = folder.File("editor_xx.txt");
    const translation_pairs types{{u"wing", u"Flügel"}, {u"engine", u"Motor"}};
    const translation_pairs properties{{u"Span", u"Spannweite"}};
    // An empty original and a second "Tail" are in here on purpose: the file must keep both in
    // place, although a lookup would only ever find the first "Tail".
    const translation_pairs objects{{u"Tail", u"Leitwerk"}, {u"", u"leer"}, {u"Tail", u"zweites"}};
    const translation_pairs partial{{u"Main", u"Haupt"}, {u"Rotor", u"rotor"}};
    qzmodeleditortranslations written;
    FillEditorTable(written.types, types);
    FillEditorTable(written.properties, properties);
    FillEditorTable(written.objects, objects);
    FillEditorTable(written.partial, partial);
    qz2file writer;
    ASSERT_TRUE(writer.SaveFile(EditorPath(path), {&qzmodeleditortranslations::GetType(), &written}));

    // Emptied first, so that what is compared below can only come from the file.
    ClearEditorTables();
    ASSERT_TRUE(qzmodeleditor_LoadTranslations(EditorPath(path)));
    EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.types), types);
    EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.properties), properties);
    EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.objects), objects);
    EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.partial), partial);
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, HandWrittenGermanFileLoadsAndLeftOutTableIsEmpty)
{
    qztest_tempfolder folder("qzmodeleditor_german");
    const std::string path = folder.File("editor_de.txt");
    WriteEditorFile(path, kGermanEditorFile);
    ClearEditorTables();
    // The file has no properties table. The stale entry must vanish on loading; otherwise words
    // from the previous language would mix with the new one.
    FillEditorTable(qzmodeleditor_Translations.properties, {{u"Span", u"stale"}});

    ASSERT_TRUE(qzmodeleditor_LoadTranslations(EditorPath(path)));
    EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.types),
              (translation_pairs{{u"wing", u"Tragfläche"}, {u"servo", u"Servo"}}));
    EXPECT_TRUE(qzmodeleditor_Translations.properties.IsEmpty());
    // MainRotor has an entry of its own among the objects. LeftElevator has none, so its words are
    // looked up in the partial table and joined without a space: Left gives Links, Elevator gives
    // Höhenruder.
    EXPECT_EQ(Translated(qzmodeleditor_TranslateObjectName(qzstring("MainRotor"))), u"Hauptrotor");
    EXPECT_EQ(Translated(qzmodeleditor_TranslateObjectName(qzstring("LeftElevator"))), u"LinksHöhenruder");
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, FailedLoadKeepsTablesAndIsLogged)
{
    qztest_tempfolder folder("qzmodeleditor_damaged");
    // A binary image cut short inside its object record.
    qzmodeleditortranslations written;
    FillEditorTable(written.partial, {{u"Main", u"Haupt"}, {u"Tail", u"Heck"}});
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, {&qzmodeleditortranslations::GetType(), &written});
    // Makes sure that more than 20 bytes remain after the last 20 are cut off below.
    ASSERT_GT(bytes.GetCount(), 40u);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (bytes.GetCount() - 20));

    const struct
    {
        const char* name;
        // Left empty, it means that no file is written at all, which is how missing.txt comes to
        // be missing.
        std::vector<uint8_t> content;
    } cases[] = {
        {"missing.txt", {}},
        {"cut.txt", cut},
    };

    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.name);
        const std::string path = folder.File(damaged.name);
        if (!damaged.content.empty())
        {
            qztest_tempfolder::Write(path, damaged.content);
        }
        // Each case starts with one known entry in objects and nothing in partial.
        ClearEditorTables();
        FillEditorTable(qzmodeleditor_Translations.objects, {{u"Tail", u"Leitwerk"}});
        qztest_logcapture log;
        EXPECT_FALSE(qzmodeleditor_LoadTranslations(EditorPath(path)));
        // The old entry must survive, and partial must stay empty although the cut image carries
        // entries for it: a load that fails halfway may not leave half its work behind.
        EXPECT_EQ(EditorTableOf(qzmodeleditor_Translations.objects), (translation_pairs{{u"Tail", u"Leitwerk"}}));
        EXPECT_TRUE(qzmodeleditor_Translations.partial.IsEmpty());
        EXPECT_TRUE(log.Contains("qzfile_properties")) << log.GetText();
    }
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, ListEntriesOfWrongTypeAreSkipped)
{
    qztest_tempfolder folder("qzmodeleditor_wrongtype");
    const std::string path = folder.File("editor_xx.txt");
    // Wrong types at two levels: a number and a bare string among the entries of partial, and
    // further down a string and a list of numbers where types and objects should be tables of
    // translations.
    WriteEditorFile(path, R"(<[file][][]
    <[qzmodeleditortranslations][][]
        <[list_qzmodeleditortranslation][partial][]
            <[int32][element][5]>
            <[qzmodeleditortranslation][element][]
                <[string8][original][Left]>
                <[string8][translated][Links]>
            >
            <[string8][element][Right]>
        >
        <[string8][types][wing]>
        <[list_float64][objects][1 2 3]>
    >
>
)");
    ClearEditorTables();
    // The result is not checked, as the test leaves open whether such a file counts as loaded.
    qzmodeleditor_LoadTranslations(EditorPath(path));
    // Whatever the reader made of the stray entries, the good one translates and nothing else does.
    EXPECT_EQ(Translated(qzmodeleditor_TranslateObjectName(qzstring("LeftRight"))), u"LinksRight");
    EXPECT_EQ(Translated(qzmodeleditor_Translate(qzmodeleditor_Translations.types, qzstring("wing"))), u"wing");
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, FileOfSeveralMegabytesLoads)
{
    qztest_tempfolder folder("qzmodeleditor_large");
    const std::string path = folder.File("editor_xx.txt");
    // Each entry takes more than 200 bytes, most of them padding, so 30000 of them come to over
    // six million bytes and clear the limit asserted below.
    constexpr int kEntries = 30000;
    std::string text = "<[file][][]\n<[qzmodeleditortranslations][][]\n<[list_qzmodeleditortranslation][partial][]\n";
    const std::string padding(120, 'x');
    for (int i = 0; i < kEntries; ++i)
    {
        text += "<[qzmodeleditortranslation][element][]\n<[string8][original][Word" + std::to_string(i) +
                "]>\n<[string8][translated][" + padding + std::to_string(i) + "]>\n>\n";
    }
    text += ">\n>\n>\n";
    ASSERT_GT(text.size(), 5000000u);
    WriteEditorFile(path, text);
    ClearEditorTables();
    ASSERT_TRUE(qzmodeleditor_LoadTranslations(EditorPath(path)));
    ASSERT_EQ(qzmodeleditor_Translations.partial.GetCount(), static_cast<uint64_t>(kEntries));
    // The last entry, Word29999, is the first that would be lost or damaged if the end of the text
    // were not read.
    const std::string last = padding + std::to_string(kEntries - 1);
    EXPECT_EQ(qztest_Narrow(qzmodeleditor_Translate(
                  qzmodeleditor_Translations.partial,
                  qzstring::ConstructFromChars(~0ull, ("Word" + std::to_string(kEntries - 1)).c_str()))),
              last);
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, ExactLookupIsCaseSensitiveAndFirstEntryWins)
{
    qzmodeleditortranslation_table table;
    // A table local to the test, so the global ones stay untouched and need no clearing.
    FillEditorTable(table,
                    {{u"wing", u"Flügel"}, {u"Rudder", u"Seitenruder"}, {u"Rudder", u"zweites"}, {u"", u"leer"}});

    // Only the whole text in the same case matches: Wing, win and wings all miss the entry for
    // wing and come back unchanged. Rudder has two entries and takes the first, and an empty text
    // is looked up like any other.
    const struct
    {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"wing", u"Flügel"},        {u"Wing", u"Wing"}, {u"win", u"win"},         {u"wings", u"wings"},
        {u"Rudder", u"Seitenruder"}, {u"", u"leer"},     {u"Aileron", u"Aileron"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(Translated(qzmodeleditor_Translate(table, EditorText(c.text))), c.expected)
            << std::string(c.text.begin(), c.text.end());
    }
    qzmodeleditortranslation_table empty;
    EXPECT_EQ(Translated(qzmodeleditor_Translate(empty, EditorText(u""))), u"");
}

TEST(qzmodeleditortranslations, ObjectNamesTranslateWholeOrWordByWord)
{
    ClearEditorTables();
    // The brackets make the seams between words visible and set a translated word apart from one
    // left alone. Rotor and rotor have separate entries because the case counts here too:
    // MainRotor uses the first, rotor2 the second.
    FillEditorTable(qzmodeleditor_Translations.partial, {{u"Main", u"<main>"},
                                                         {u"Rotor", u"<Rotor>"},
                                                         {u"HTail", u"<htail>"},
                                                         {u"Left", u"<left>"},
                                                         {u"rotor", u"<rotor>"},
                                                         {u"_main", u"<_main>"},
                                                         {u"2", u"<2>"},
                                                         {u"ABC", u"<abc>"},
                                                         {u"ABCdef", u"<abcdef>"},
                                                         {u"Wing", u"<wing>"}});
    // Left and Wing both have partial entries as well, so "whole" can only come out if the objects
    // table is asked before the name is split.
    FillEditorTable(qzmodeleditor_Translations.objects, {{u"LeftWing", u"whole"}});

    // The cases show where a name is split. HTailLeft gives HTail and Left, so a leading capital
    // stays with the capitalised word after it. In rotor_main the underscore belongs to the second
    // word, and in rotor2 the digit is a word of its own. ABC and ABCdef each stay in one piece. A
    // word without an entry is kept in its place, as Aileron and Right are.
    const struct
    {
        std::u16string name;
        std::u16string expected;
    } cases[] = {
        {u"MainRotor", u"<main><Rotor>"},
        {u"HTailLeft", u"<htail><left>"},
        {u"rotor_main", u"<rotor><_main>"},
        {u"rotor2", u"<rotor><2>"},
        {u"ABC", u"<abc>"},
        {u"ABCdef", u"<abcdef>"},
        {u"LeftAileron", u"<left>Aileron"},
        {u"LeftWing", u"whole"},
        {u"RightWing", u"Right<wing>"},
        {u"", u""},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(Translated(qzmodeleditor_TranslateObjectName(EditorText(c.name))), c.expected)
            << std::string(c.name.begin(), c.name.end());
    }
    ClearEditorTables();
}

TEST(qzmodeleditortranslations, EmptyTablesLeaveEveryNameAsItIs)
{
    ClearEditorTables();
    // With nothing to translate, splitting a name and joining it again must give back each
    // character, whether the name has inner capitals, an underscore, capitals only or an umlaut.
    for (const char16_t* name : {u"MainRotor", u"rotor_main", u"ABC", u"Höhe"})
    {
        EXPECT_EQ(Translated(qzmodeleditor_TranslateObjectName(EditorText(name))), name);
        EXPECT_EQ(Translated(qzmodeleditor_Translate(qzmodeleditor_Translations.types, EditorText(name))), name);
    }
}
