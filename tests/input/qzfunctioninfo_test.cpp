/*
 * Holds a second copy of the function table, written out as plain rows, and checks
 * qzfunctioninfo_table against it. Further tests check the layout rules other code depends on: the
 * walk ends at the first null, sub-functions follow their owner, and a name leads to its index or
 * its hash. One test lets a receiver find its inputs through those hashes, with a stub controller
 * answering. The table is global and its display texts can be translated, so the language test
 * must put the defaults back for the tests that compare texts.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "file/qzstring_loader.h"
#include "input/qzfunctioninfo.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_assigncontroller.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/signal/receiver.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// One expected table row in plain types. Texts are narrow strings here and are widened for
// comparison, and the four yes-or-no fields are packed into one string of letters.
struct expectedrow
{
    int index;
    const char* name;
    // 1 on the airplane and glider rows, 2 on the helicopter rows, 0 on headings, general
    // functions and AUX rows.
    int kind;
    // Related controls of different models share a number: Throttle and Pitch have 1, Elevator and
    // Nick 2, Rudder and TailRotor 3, Aileron and Roll 4. 0 means no stick.
    int stick;
    // 4 marks a heading, which the walk test relies on. 5 occurs just once, on Dual-Rate.
    int type;
    const char* low;
    const char* high;
    // Where the function rests: -1 is the low end and 0 the middle.
    float value;
    // Style 1 is found just on rows that rest at 0, and the gear is the single row with style 2.
    int bar;
    const char* flags; // R reset on restart, E expo/rate, S sub-function, A offers "Automatic"
    // Table indices of the sub-functions. They are absolute, so inserting a row means renumbering
    // the links of the owners behind it as well as the index column.
    std::vector<int32_t> links;
};

// Transcribed row by row from the function table as published for configuration files.
// clang-format off
const expectedrow kExpected[] = {
    {0, "Airplane", 0, 0, 4, "", "", 0, 0, "", {}},
    {1, "Throttle", 1, 1, 1, "-", "+", -1, 0, "E", {2, 3, 4, 5}},
    {2, "Throttle-1", 1, 1, 1, "-", "+", -1, 0, "ES", {}},
    {3, "Throttle-2", 1, 1, 1, "-", "+", -1, 0, "ES", {}},
    {4, "Throttle-3", 1, 1, 1, "-", "+", -1, 0, "ES", {}},
    {5, "Throttle-4", 1, 1, 1, "-", "+", -1, 0, "ES", {}},
    {6, "Elevator", 1, 2, 1, "Up", "Dn", 0, 1, "E", {7, 8, 9, 10}},
    {7, "Elevator-1", 1, 2, 1, "Up", "Dn", 0, 1, "ES", {}},
    {8, "Elevator-2", 1, 2, 1, "Up", "Dn", 0, 1, "ES", {}},
    {9, "Elevator-3", 1, 2, 1, "Up", "Dn", 0, 1, "ES", {}},
    {10, "Elevator-4", 1, 2, 1, "Up", "Dn", 0, 1, "ES", {}},
    {11, "Rudder", 1, 3, 1, "L", "R", 0, 1, "E", {12, 13}},
    {12, "Rudder-1", 1, 3, 1, "L", "R", 0, 1, "ES", {}},
    {13, "Rudder-2", 1, 3, 1, "L", "R", 0, 1, "ES", {}},
    {14, "Aileron", 1, 4, 1, "L", "R", 0, 1, "E", {15, 16, 17, 18}},
    {15, "Aileron-L1", 1, 4, 1, "Up", "Dn", 0, 1, "ES", {}},
    {16, "Aileron-L2", 1, 4, 1, "Up", "Dn", 0, 1, "ES", {}},
    {17, "Aileron-R1", 1, 4, 1, "Dn", "Up", 0, 1, "ES", {}},
    {18, "Aileron-R2", 1, 4, 1, "Dn", "Up", 0, 1, "ES", {}},
    {19, "Flaps", 1, 0, 3, "Up", "Down", -1, 0, "", {20, 21}},
    {20, "Flap-Left", 1, 0, 2, "Up", "Down", 0, 1, "ES", {}},
    {21, "Flap-Right", 1, 0, 2, "Up", "Down", 0, 1, "ES", {}},
    {22, "Airbrake", 1, 0, 2, "In", "Out", -1, 0, "", {}},
    {23, "Variable-Sweep", 1, 0, 2, "-", "+", -1, 0, "", {}},
    {24, "Thrust-Vectoring", 1, 0, 2, "Dn", "Up", 0, 1, "", {}},
    {25, "", 1, 0, 0, "", "", -1, 0, "", {}},
    {26, "", 1, 0, 0, "", "", -1, 0, "", {}},
    {27, "Helicopter", 0, 0, 4, "", "", 0, 0, "", {}},
    {28, "Pitch", 2, 1, 1, "-", "+", 0, 1, "E", {29, 30, 31, 32}},
    {29, "Pitch-1", 2, 1, 1, "-", "+", 0, 1, "ES", {}},
    {30, "Pitch-2", 2, 1, 1, "-", "+", 0, 1, "ES", {}},
    {31, "Pitch-3", 2, 1, 1, "-", "+", 0, 1, "ES", {}},
    {32, "Pitch-4", 2, 1, 1, "-", "+", 0, 1, "ES", {}},
    {33, "Nick", 2, 2, 1, "Up", "Dn", 0, 1, "E", {}},
    {34, "TailRotor", 2, 3, 1, "L", "R", 0, 1, "E", {}},
    {35, "Roll", 2, 4, 1, "L", "R", 0, 1, "E", {}},
    {36, "Heli-Engine", 2, 0, 3, "-", "+", -1, 0, "A", {37, 38, 39, 40}},
    {37, "Heli-Engine-1", 2, 0, 1, "-", "+", -1, 0, "SA", {}},
    {38, "Heli-Engine-2", 2, 0, 1, "-", "+", -1, 0, "SA", {}},
    {39, "Heli-Engine-3", 2, 0, 1, "-", "+", -1, 0, "SA", {}},
    {40, "Heli-Engine-4", 2, 0, 1, "-", "+", -1, 0, "SA", {}},
    {41, "Gyro-Sensitivity", 2, 0, 2, "-", "+", 0, 0, "", {}},
    {42, "Flight-Mode", 2, 0, 3, "Normal", "Acro", -1, 0, "", {}},
    {43, "Autorotation", 2, 0, 3, "Off", "On", -1, 0, "", {}},
    {44, "", 2, 0, 0, "", "", -1, 0, "", {}},
    {45, "", 2, 0, 0, "", "", -1, 0, "", {}},
    {46, "Glider", 0, 0, 4, "", "", 0, 0, "", {}},
    {47, "Glider-Engine", 1, 1, 2, "-", "+", -1, 0, "", {}},
    {48, "Glider-Airbrake", 1, 1, 2, "-", "+", -1, 0, "", {}},
    {49, "Glider-Start", 1, 0, 0, "Hold", "Start", -1, 0, "R", {}},
    {50, "", 1, 0, 0, "", "", -1, 0, "", {}},
    {51, "", 1, 0, 0, "", "", -1, 0, "", {}},
    {52, "General Functions", 0, 0, 4, "", "", 0, 0, "", {}},
    {53, "Retractable-Gear", 0, 0, 3, "Up", "Down", -1, 2, "R", {}},
    {54, "Wheel-Brake", 0, 0, 3, "Off", "On", -1, 0, "R", {}},
    {55, "Smoke", 0, 0, 3, "Off", "On", -1, 0, "", {}},
    {56, "Hook", 0, 0, 3, "Closed", "Open", -1, 0, "R", {}},
    {57, "Special-Functions", 0, 0, 0, "-", "+", -1, 0, "", {}},
    {58, "Retractable-Engine", 0, 0, 2, "Out", "In", -1, 0, "R", {}},
    {59, "Release-Load", 0, 0, 2, "Closed", "Open", -1, 0, "R", {}},
    {60, "Cockpit", 0, 0, 2, "Closed", "Open", -1, 0, "", {}},
    {61, "Lights", 0, 0, 2, "Off", "On", -1, 0, "", {}},
    {62, "", 0, 0, 0, "", "", -1, 0, "", {}},
    {63, "Throttle-Cut", 0, 0, 2, "On", "Cut", -1, 0, "", {}},
    {64, "", 0, 0, 0, "", "", -1, 0, "", {}},
    {65, "", 0, 0, 0, "", "", -1, 0, "", {}},
    {66, "", 0, 0, 0, "", "", -1, 0, "", {}},
    {67, "", 0, 0, 0, "", "", -1, 0, "", {}},
    {68, "Dual-Rate", 0, 0, 5, "Off", "On", -1, 0, "", {}},
    {69, "AUX", 0, 0, 4, "", "", 0, 0, "", {}},
    {70, "AUX-1(1-way)", 0, 0, 2, "-", "+", -1, 0, "", {}},
    {71, "AUX-2(1-way)", 0, 0, 2, "-", "+", -1, 0, "", {}},
    {72, "AUX-3(1-way)", 0, 0, 2, "-", "+", -1, 0, "", {}},
    {73, "AUX-4(1-way)", 0, 0, 2, "-", "+", -1, 0, "", {}},
    {74, "AUX-A(2-way)", 0, 0, 2, "-", "+", 0, 1, "", {}},
    {75, "AUX-B(2-way)", 0, 0, 2, "-", "+", 0, 1, "", {}},
    {76, "AUX-C(2-way)", 0, 0, 2, "-", "+", 0, 1, "", {}},
    {77, "AUX-D(2-way)", 0, 0, 2, "-", "+", 0, 1, "", {}},
};
// clang-format on

constexpr int kRecordCount = 78;

// Passes the length along with the characters, so the string has exactly the length of the given
// text, as the 5000-character case needs.
qzstring NameText(const std::string& text)
{
    return qzstring::ConstructFromChars(text.size(), text.c_str());
}

// Copies by length into a standard string, which the test macros can compare by value.
std::u16string Shown(const qzlocalizedtext& entry)
{
    return std::u16string(entry.GetText().GetData(), entry.GetText().GetLength());
}

// Turns each char into one UTF-16 unit. That is right for ASCII alone, which is what the expected
// labels contain.
std::u16string LabelUnits(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

std::vector<int32_t> Links(const qzfunctioninfo& info)
{
    return std::vector<int32_t>(info.links.begin(), info.links.end());
}

bool HasFlag(const expectedrow& row, char flag)
{
    // The flag must be a real letter: strchr also finds the terminating zero, so '\0' would match
    // every row.
    return std::strchr(row.flags, flag) != nullptr;
}

// Answers every function of the table by its name hash with a value of its own.
class tablecontroller : public qzcontrollerinterface
{
public:
    // The answer is the row's index divided by 100, so a value read through a receiver shows which
    // row was asked for: Elevator gives 0.06, Dual-Rate 0.68. Blank rows are passed over because
    // they share a name and so a hash. An unknown hash gives 0, the same as row 0.
    float GetFunctionValue(uint64_t functionHash) const override
    {
        for (int i = 0; i < qzfunctioninfo::kTableSize && qzfunctioninfo_table[i] != nullptr; ++i)
        {
            if (!qzfunctioninfo_table[i]->name.IsEmpty() && qzfunctioninfo_table[i]->name_hash == functionHash)
            {
                return static_cast<float>(i) / 100.0f;
            }
        }
        return 0.0f;
    }
};
} // namespace

TEST(qzfunctioninfo, TableMatchesTheTranscribedRowsFieldByField)
{
    // The loop below visits the expected rows, so a missing row would go unnoticed without this
    // count.
    ASSERT_EQ(std::size(kExpected), static_cast<size_t>(kRecordCount));
    for (const expectedrow& row : kExpected)
    {
        SCOPED_TRACE(row.index);
        const qzfunctioninfo* info = qzfunctioninfo_table[row.index];
        // Stops the test at a null entry, since the checks that follow go through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->name == NameText(row.name));
        EXPECT_EQ(Shown(info->display_name), LabelUnits(row.name));
        EXPECT_EQ(Shown(info->low_label), LabelUnits(row.low));
        EXPECT_EQ(Shown(info->high_label), LabelUnits(row.high));
        EXPECT_EQ(info->model_kind, row.kind);
        EXPECT_EQ(info->stick, row.stick);
        EXPECT_EQ(info->function_type, row.type);
        EXPECT_EQ(info->default_value, row.value);
        EXPECT_EQ(info->bar_style, row.bar);
        EXPECT_EQ(info->reset_on_restart, HasFlag(row, 'R') ? 1 : 0);
        EXPECT_EQ(info->expo_rate, HasFlag(row, 'E'));
        EXPECT_EQ(info->is_sub_function, HasFlag(row, 'S'));
        EXPECT_EQ(info->offers_automatic, HasFlag(row, 'A'));
        EXPECT_EQ(Links(*info), row.links);
        // Context, key and source file are what a language file is matched by, so a change in one
        // of them would cut the entry off from its translations. The last check holds just while
        // no translation is loaded.
        for (const qzlocalizedtext* entry : {&info->display_name, &info->low_label, &info->high_label})
        {
            EXPECT_TRUE(entry->GetContext() == qzstring("qzfunctioninfo"));
            EXPECT_TRUE(entry->GetKey() == qzstring("none"));
            EXPECT_TRUE(entry->GetSourceFile() == qzstring("qzfunctioninfo.cpp"));
            EXPECT_TRUE(entry->GetText() == entry->GetDefaultText());
        }
    }
}

TEST(qzfunctioninfo, WalkVisitsSeventyEightPlacesWithHeadingsAndBlanksWhereFixed)
{
    int walked = 0;
    // The index is tested before the entry is read, so a completely filled table would end the
    // walk at its size instead of reading beyond it.
    while (walked < qzfunctioninfo::kTableSize && qzfunctioninfo_table[walked] != nullptr)
    {
        ++walked;
    }
    EXPECT_EQ(walked, kRecordCount);
    // The places from 78 on must all be null. An entry behind a gap would never be reached by code
    // that stops at the first null.
    for (int i = kRecordCount; i < qzfunctioninfo::kTableSize; ++i)
    {
        EXPECT_EQ(qzfunctioninfo_table[i], nullptr) << i;
    }

    std::vector<int> headings;
    std::vector<int> blanks;
    for (int i = 0; i < walked; ++i)
    {
        if (qzfunctioninfo_table[i]->function_type == 4)
        {
            headings.push_back(i);
        }
        if (qzfunctioninfo_table[i]->name.IsEmpty())
        {
            blanks.push_back(i);
        }
    }
    // Blank rows keep places occupied so that later indices stay put: 25 and 26 lie between
    // Thrust-Vectoring at 24 and the Helicopter heading at 27.
    EXPECT_EQ(headings, (std::vector<int>{0, 27, 46, 52, 69}));
    EXPECT_EQ(blanks, (std::vector<int>{25, 26, 44, 45, 50, 51, 62, 64, 65, 66, 67}));
}

TEST(qzfunctioninfo, LinksAreTheSubFunctionsFollowingTheirOwner)
{
    std::vector<std::vector<int32_t>> derived(kRecordCount);
    // Rebuilds the links from the sub-function flag alone. Throttle at 1 becomes the owner, 2 to 5
    // are added to it, and Elevator at 6 takes over. Any row without the flag, even a heading or a
    // blank one, ends the group before it. -1 means no owner yet, so a flagged row at the very
    // start is not used as an index.
    int owner = -1;
    for (int i = 0; i < kRecordCount; ++i)
    {
        if (qzfunctioninfo_table[i]->is_sub_function && owner >= 0)
        {
            derived[owner].push_back(i);
        }
        else
        {
            owner = i;
        }
    }
    std::vector<std::string> owners;
    for (int i = 0; i < kRecordCount; ++i)
    {
        SCOPED_TRACE(i);
        // Compared for every row, so a link on a row that should have none fails too.
        EXPECT_EQ(Links(*qzfunctioninfo_table[i]), derived[i]);
        if (!qzfunctioninfo_table[i]->links.IsEmpty())
        {
            owners.emplace_back(kExpected[i].name);
        }
    }
    EXPECT_EQ(owners,
              (std::vector<std::string>{"Throttle", "Elevator", "Rudder", "Aileron", "Flaps", "Pitch", "Heli-Engine"}));
}

// The table's hash must equal both the hash of the name's bytes, without the terminator, and the
// one made from a literal, because callers may look a function up either way.
TEST(qzfunctioninfo, NameHashIsTheNameHashOfTheLiteral)
{
    for (const expectedrow& row : kExpected)
    {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(qzfunctioninfo_table[row.index]->name_hash,
                  qzstringhash::FromBytes(row.name, std::strlen(row.name)).value);
    }
    EXPECT_EQ(qzfunctioninfo_table[1]->name_hash, qzstringhash("Throttle").value);
    EXPECT_EQ(qzfunctioninfo_table[68]->name_hash, qzstringhash("Dual-Rate").value);
}

TEST(qzfunctioninfo, ReceiverFindsThrottleAndDualRateByTheTableHashes)
{
    qzmodel model;
    auto* rx = qzmemory_Create<receiver>();
    model.GetComponents().PushBack(rx);
    // Channels 0 and 1 are named and channel 2 is left without a name, so that the value found
    // there can be told to come from the dual-rate switch.
    rx->SetChannelInputName(0, qzstring("Throttle"));
    rx->SetChannelInputName(1, qzstring("Elevator"));
    tablecontroller controller;
    ASSERT_TRUE(qzmodel_AssignController(model, &controller, 1));
    // The channels are filled by Refresh, which needs the controller assigned first.
    rx->Refresh();
    // The expected value is divided as float and then widened, just as the stub's answer is. 0.01
    // written as a double differs from 0.01f and would fail this exact comparison.
    EXPECT_EQ(rx->GetChannel(0), static_cast<double>(1.0f / 100.0f));
    EXPECT_EQ(rx->GetChannel(1), static_cast<double>(6.0f / 100.0f));
    // The dual-rate switch follows the last named channel.
    EXPECT_EQ(rx->GetChannel(2), static_cast<double>(68.0f / 100.0f));
}

TEST(qzfunctioninfo, FindByNameIsExactAndCaseSensitive)
{
    // Headings can be found like functions, as "Airplane" and "General Functions" show. An empty
    // name gives -1 although the table has blank rows. Cut-off names, a trailing space and an
    // extra letter must fail, so neither a prefix match nor trimming is allowed.
    const std::pair<std::string, int32_t> cases[] = {
        {"Throttle", 1},       {"Airplane", 0},
        {"Dual-Rate", 68},     {"AUX-D(2-way)", 77},
        {"throttle", -1},      {"", -1},
        {"AUX-1", -1},         {"Throttle ", -1},
        {"Throttl", -1},       {"General Functions", 52},
        {"Heli-Engine-4", 40}, {"AUX-1(1-way)x", -1},
    };
    for (const auto& [name, index] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzfunctioninfo_FindByName(NameText(name)), index);
    }
}

TEST(qzfunctioninfo, FindByNameRejectsLongNonAsciiAndNulTexts)
{
    EXPECT_EQ(qzfunctioninfo_FindByName(qzstring()), -1);
    // Far longer than any name in the table, while its first letter still matches that of a real
    // one.
    EXPECT_EQ(qzfunctioninfo_FindByName(NameText(std::string(5000, 'T'))), -1);
    // A unit whose low byte spells "T" must not pass for it: the comparison is over whole units.
    const char16_t wideThrottle[] = u"\u0154hrottle";
    // The text has eight units, as many as "Throttle", so its length alone cannot rule it out.
    EXPECT_EQ(qzfunctioninfo_FindByName(qzstring::ConstructFromUtf16(8, wideThrottle)), -1);
    const char16_t umlaut[] = u"H\u00f6he";
    EXPECT_EQ(qzfunctioninfo_FindByName(qzstring::ConstructFromUtf16(4, umlaut)), -1);
}

TEST(qzfunctioninfo, LanguageFileReplacesDisplayTextsButNeverNamesOrHashes)
{
    qztest_tempfolder folder("qzfunctioninfo");
    const std::string path = folder.File("main_de.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file. Each record names a source file, a context with its key, and the
    // original text, which together select the entry, followed by the replacement.
    std::ofstream(path) << "<[file][][]\n<[qzstring_multilanguage_list][][]\n"
                           "<[list_qzstring_multilanguage][qzstring_multilanguage_list][]\n"
                           "<[qzstring_multilanguage][element][0]<[string8][file][qzfunctioninfo.cpp]>"
                           "<[string8][class][qzfunctioninfo:none]><[string8][original][Throttle]>"
                           "<[string8][translat][Gas]>>\n"
                           "<[qzstring_multilanguage][element][0]<[string8][file][qzfunctioninfo.cpp]>"
                           "<[string8][class][qzfunctioninfo:none]><[string8][original][Up]>"
                           "<[string8][translat][Hoch]>>\n"
                           ">\n>\n>\n";
    // Taken before loading, so the later comparison can show that the translation left the hash
    // alone.
    const uint64_t hash = qzfunctioninfo_table[1]->name_hash;
    ASSERT_TRUE(qzstring_loader(NameText(path)));
    EXPECT_EQ(Shown(qzfunctioninfo_table[1]->display_name), u"Gas");
    EXPECT_TRUE(qzfunctioninfo_table[1]->name == qzstring("Throttle"));
    EXPECT_EQ(qzfunctioninfo_table[1]->name_hash, hash);
    // Lookup goes by the fixed name, so configuration files keep working in any language, and the
    // translated word is not accepted in its place.
    EXPECT_EQ(qzfunctioninfo_FindByName(qzstring("Throttle")), 1);
    EXPECT_EQ(qzfunctioninfo_FindByName(qzstring("Gas")), -1);
    // One record of the file translates one entry: the first "Up" in table order is the elevator's.
    EXPECT_EQ(Shown(qzfunctioninfo_table[6]->low_label), u"Hoch");
    EXPECT_EQ(Shown(qzfunctioninfo_table[7]->low_label), u"Up");

    // The table outlives this test. Left translated, it would fail the field-by-field comparison
    // if that ran afterwards in the same process.
    qzlocalizedtext::ResetAllToDefault();
    EXPECT_EQ(Shown(qzfunctioninfo_table[1]->display_name), u"Throttle");
    EXPECT_EQ(Shown(qzfunctioninfo_table[6]->low_label), u"Up");
}
