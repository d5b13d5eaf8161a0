/*
 * Checks translatable text entries and the shared list they join. Each entry keeps a source file
 * name, context, key, default text and shown text; construction appends it to the list and
 * destruction removes it. SetText changes only the shown text, and ResetAllToDefault undoes that.
 * Because the list also holds entries from outside a test, such as the global below, the tests
 * count from its size at their start.
 */
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
QZ_LOCALIZED_TEXT(s_Degrees, "qzlocalizedtext_test", "Degrees", "Bank 30°, 5 €");

std::u16string EntryUnits(const qzstring& text)
{
    return std::u16string(text.GetData(), text.GetLength());
}

std::string EntryAscii(const qzstring& text)
{
    std::string out;
    for (char16_t unit : text)
    {
        // Keeps only the low byte of each unit, so it suits ASCII text; the text with the degree
        // and euro signs is compared through EntryUnits.
        out.push_back(char(unit));
    }
    return out;
}

int64_t IndexOf(const qzlocalizedtext* entry)
{
    const qzlocalizedtext::list_type& list = qzlocalizedtext::GetList();
    for (uint64_t i = 0; i < list.count; ++i)
    {
        if (list.data[i] == entry)
        {
            return int64_t(i);
        }
    }
    // Index -1 means the entry is not listed, which is why the result is signed.
    return -1;
}

int CountOf(const qzlocalizedtext* entry)
{
    int count = 0;
    for (const qzlocalizedtext* listed : qzlocalizedtext::GetList())
    {
        // Counts matches instead of stopping at the first, so an entry registered twice is
        // noticed.
        count += listed == entry ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(qzlocalizedtext, SourceFileIsThePathAfterItsLastSeparator)
{
    // Either slash separates, whichever comes last, even when a path mixes them. A path that ends
    // in one leaves an empty file name.
    const std::pair<const char*, const char*> cases[] = {
        {"/work/src/menu/menu_main.cpp", "menu_main.cpp"},
        {"C:\\build\\src\\simview.cpp", "simview.cpp"},
        {"src\\gui/mixed\\simcommand.cpp", "simcommand.cpp"},
        {"menu_main.cpp", "menu_main.cpp"},
        {"folder/", ""},
    };
    for (const auto& [path, file] : cases)
    {
        SCOPED_TRACE(path);
        const qzlocalizedtext entry(path, "menu_main", "Quit", u"Quit");
        EXPECT_EQ(EntryAscii(entry.GetSourceFile()), file);
    }
}

TEST(qzlocalizedtext, StartsShowingItsDefaultText)
{
    const qzlocalizedtext entry("a/simcommand.cpp", "simcommand", "ML_GliderNotSuitable", u"Line one\nline two");
    EXPECT_EQ(EntryUnits(entry.GetText()), u"Line one\nline two");
    EXPECT_EQ(EntryUnits(entry.GetDefaultText()), u"Line one\nline two");
    EXPECT_EQ(EntryAscii(entry.GetContext()), "simcommand");
    EXPECT_EQ(EntryAscii(entry.GetKey()), "ML_GliderNotSuitable");
}

TEST(qzlocalizedtext, MacroDefinesARegisteredGlobalWithUtf8Text)
{
    EXPECT_EQ(CountOf(&s_Degrees), 1);
    EXPECT_EQ(EntryAscii(s_Degrees.GetSourceFile()), "qzlocalizedtext_test.cpp");
    // The escapes are single UTF-16 units, so this fails if the macro's text were widened byte by
    // byte instead of decoded from UTF-8.
    EXPECT_EQ(EntryUnits(s_Degrees.GetDefaultText()), u"Bank 30\u00B0, 5 \u20AC");
}

TEST(qzlocalizedtext, AppendsInConstructionOrderAndKeepsEqualKeysApart)
{
    const uint64_t before = qzlocalizedtext::GetList().count;
    const qzlocalizedtext first("x.cpp", "simview", "NoKeyText", u"No key");
    const qzlocalizedtext second("x.cpp", "simview", "NoKeyText", u"No key");
    ASSERT_EQ(qzlocalizedtext::GetList().count, before + 2);
    // New entries go to the end, so the first has the old count as its index.
    EXPECT_EQ(IndexOf(&first), int64_t(before));
    EXPECT_EQ(IndexOf(&second), int64_t(before + 1));
    EXPECT_NE(&first, &second);
}

TEST(qzlocalizedtext, DestroyingAMiddleEntryKeepsTheOrderOfTheOthers)
{
    const uint64_t before = qzlocalizedtext::GetList().count;
    std::vector<std::unique_ptr<qzlocalizedtext>> entries;
    for (int i = 0; i < 5; ++i)
    {
        entries.push_back(std::make_unique<qzlocalizedtext>("x.cpp", "ctx", "key", u"text"));
    }
    // Destroys the third entry, at before + 2. The two behind it move down by one, so the entry
    // once at before + 3 is now at before + 2.
    entries.erase(entries.begin() + 2);
    ASSERT_EQ(qzlocalizedtext::GetList().count, before + 4);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(IndexOf(entries[i].get()), int64_t(before + i));
    }
    entries.clear();
    EXPECT_EQ(qzlocalizedtext::GetList().count, before);
}

TEST(qzlocalizedtext, ConstructMoveTakesTheStringsAndRegistersBoth)
{
    const uint64_t before = qzlocalizedtext::GetList().count;
    auto original = std::make_unique<qzlocalizedtext>("dir/ctrl.cpp", "control", "Throttle", u"Throttle");
    // Makes shown and default text differ, so the checks below can tell whether each was moved to
    // its own place.
    original->SetText(qzstring("Gas"));
    const qzlocalizedtext moved = qzlocalizedtext::ConstructMove(*original);
    EXPECT_EQ(EntryAscii(moved.GetText()), "Gas");
    EXPECT_EQ(EntryAscii(moved.GetDefaultText()), "Throttle");
    EXPECT_EQ(EntryAscii(moved.GetSourceFile()), "ctrl.cpp");
    EXPECT_EQ(EntryAscii(moved.GetContext()), "control");
    EXPECT_EQ(EntryAscii(moved.GetKey()), "Throttle");
    EXPECT_EQ(qzlocalizedtext::GetList().count, before + 2);
    // The original has given up its strings but stays listed until it is destroyed.
    EXPECT_EQ(CountOf(original.get()), 1);
    original.reset();
    // Destroying the original must remove its own entry only; the new one stays listed under its
    // final address.
    EXPECT_EQ(CountOf(&moved), 1);
    EXPECT_EQ(qzlocalizedtext::GetList().count, before + 1);
}

TEST(qzlocalizedtext, ResetAllToDefaultRestoresEveryChangedText)
{
    qzlocalizedtext changed("x.cpp", "menu_main", "Start", u"Start");
    qzlocalizedtext unchanged("x.cpp", "menu_main", "Quit", u"Quit");
    changed.SetText(qzstring("Starten"));
    // Works on the whole list, not just these two; an entry that was never changed must keep its
    // text.
    qzlocalizedtext::ResetAllToDefault();
    EXPECT_EQ(EntryAscii(changed.GetText()), "Start");
    EXPECT_EQ(EntryAscii(unchanged.GetText()), "Quit");
}
