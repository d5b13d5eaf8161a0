/*
 * Checks how a model's information record describes its members, loads from and saves to files,
 * and derives its flag word. The helpers build records, wrap hand-written member blocks in a file,
 * or turn a record into text; the tests then go through Load, Save and the reflected type. Records
 * are compared by their saved text. The flag word is not among the listed members, so it is
 * checked separately. The last two tests cover the legacy record, with its defaults and its fixed
 * arrays.
 */
#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysfile.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qztype.h"
#include "file/qz2file.h"
#include "physics/model/modelinformation.h"
#include "physics/model/modelinformation_legacy.h"
#include "physics/model/string_ml.h"
#include "support/qztest_tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
qzstring_path ToPath(const std::string& text)
{
    return qzstring_path::ConstructFromChars(text.size(), text.c_str());
}

std::string ToUtf8(const qzstring& text)
{
    return std::string(text.begin(), text.end());
}

// Writes the record as text into memory, which gives the tests one string to compare two records
// by. The typed pointer takes a non-const object, hence the const_cast.
std::string SavedText(const modelinformation& record)
{
    qzstring text;
    qz2file::WriteText(text, {&qztype::Get<modelinformation>(), const_cast<modelinformation*>(&record)});
    return ToUtf8(text);
}

// Loads a text file holding the given member blocks.
modelinformation LoadText(const std::string& members, bool* loaded = nullptr)
{
    qztest_tempfolder folder("modelinformation");
    const std::string file = folder.File("model.qzc");
    // Wraps the members in a file block and a modelinformation block, so a test passes the inner
    // lines alone.
    const std::string text = "<[file][][]\n    <[modelinformation][][]\n" + members + "    >\n>\n";
    qztest_tempfolder::Write(file, std::vector<uint8_t>(text.begin(), text.end()));
    modelinformation record;
    const bool result = modelinformation::Load(record, ToPath(file));
    if (loaded != nullptr)
    {
        *loaded = result;
    }
    return record;
}

void AddDescription(modelinformation& record, const char* language, const char* text)
{
    string_ml* description = record.m_DescriptionText.EmplaceBack();
    // UINT64_MAX is passed where a length would go, with null-terminated text behind it; the tests
    // read back exactly the characters before the terminator.
    description->m_Language = qzstring::ConstructFromChars(UINT64_MAX, language);
    description->m_Text = qzstring::ConstructFromChars(UINT64_MAX, text);
}

// Keeps the order of GetMembers, so comparing the result with a vector checks order as well as
// spelling.
std::vector<std::string> TypeMemberNames(const qztype& type)
{
    std::vector<std::string> names;
    for (const qzmemberbase* member : type.GetMembers())
    {
        names.emplace_back(member->GetName().text, member->GetName().length);
    }
    return names;
}

// Moves several members off their defaults, so a round trip that loses one shows in the saved
// text. m_Airplane stays true by default, and m_Flags is left to the caller, who has to run
// ComputeFlags.
void FillRecord(modelinformation& record)
{
    record.m_ContactPoints.PushBack({0.5, -0.25, -0.1, 0.05});
    record.m_ContactPoints.PushBack({-0.5, 0.25, -0.1, 0.02});
    record.m_Scale = 0.5;
    record.m_Mass = 2.4;
    record.m_WingSpan = 1.6;
    record.m_MinimumSpeed = 8.0;
    record.m_MaximumSpeed = 45.0;
    record.m_Glider = true;
    record.m_Flaps = true;
    record.m_Gear = false;
    record.m_DisplayName = qzstring("Trainer 40");
    AddDescription(record, "en", "A high wing trainer.\nEasy to fly.");
    AddDescription(record, "de", "Ein Schulterdecker.");
}
} // namespace

TEST(modelinformation, KeysKindsAndDefaultsInFileOrder)
{
    const qztype& type = qztype::Get<modelinformation>();
    EXPECT_EQ(std::string(type.GetName().text), "modelinformation");
    EXPECT_TRUE(type.GetBases().IsEmpty());
    const std::vector<std::string> expected = {
        "ContactPoints", "Scale",        "Mass",          "WingSpan",      "MinimumSpeed", "MaximumSpeed",
        "Airplane",      "Helicopter",   "Quadcopter",    "Glider",        "FloatPlane",   "Jet",
        "ScaleModel",    "TrueScale",    "Aerobatic",     "Special",       "Gear",         "Retracts",
        "Flaps",         "GliderEngine", "ThrustReverse", "ExtendedStall", "DisplayName",  "DescriptionText"};
    EXPECT_EQ(TypeMemberNames(type), expected);
    EXPECT_EQ(
        std::string(type.GetMembers()[0]->GetTypeName().GetData(), type.GetMembers()[0]->GetTypeName().GetLength()),
        "list_vector4_float64");
    const qzstring_u8 descriptions = type.GetMembers()[23]->GetTypeName();
    EXPECT_EQ(std::string(descriptions.GetData(), descriptions.GetLength()), "list_string_ml");
    EXPECT_EQ(TypeMemberNames(qztype::Get<string_ml>()), (std::vector<std::string>{"Language", "Text"}));

    const modelinformation record;
    EXPECT_EQ(record.m_Scale, 1.0);
    EXPECT_EQ(record.m_MaximumSpeed, 50.0);
    EXPECT_TRUE(record.m_Airplane);
    EXPECT_TRUE(record.m_Gear);
    // A fresh record holds flag word 1 although m_Gear is already true: the word is stored, not
    // worked out on reading. Loading a file with the same defaults brings it to 0x101.
    EXPECT_EQ(record.m_Flags, 1u);
    EXPECT_EQ(record.m_ForemostWingStation, -1000.0);
}

TEST(modelinformation, LoadRebuildsTheFlagWord)
{
    // Keys left out of members keep their defaults, so the first case gets the Airplane and Gear
    // bits unasked, and the helicopter case must switch both off to end at 0x2. In the third case
    // 14 keys plus those two defaults give the 16 bits set in 0x3EDFF. The last case uses the
    // short key form, without a type or angle brackets.
    struct flag_case
    {
        const char* name;
        std::string members;
        uint32_t flags;
    };

    // clang-format off
    const flag_case cases[] = {
        {"no kind keys", "<[string8][DisplayName][Plane]>\n<[float64][Mass][1.5]>\n", 0x101},
        {"helicopter", "<[bool][Helicopter][true]>\n<[bool][Airplane][false]>\n<[bool][Gear][false]>\n", 0x2},
        {"every flag",
         "<[bool][Helicopter][true]><[bool][Quadcopter][true]><[bool][Glider][true]><[bool][FloatPlane][true]>"
         "<[bool][Jet][true]><[bool][ScaleModel][true]><[bool][TrueScale][true]><[bool][Aerobatic][true]>"
         "<[bool][Special][true]><[bool][Retracts][true]><[bool][Flaps][true]><[bool][GliderEngine][true]>"
         "<[bool][ThrustReverse][true]><[bool][ExtendedStall][true]>\n", 0x3EDFF},
        {"nothing set", "[Airplane][false] [Gear][false]\n", 0x0},
    };
    // clang-format on
    for (const flag_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        const modelinformation record = LoadText(c.members, &loaded);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(record.m_Flags, c.flags);
        // 0x3FFFF without 0x1200 is 0x3EDFF, so these two bits are the gaps in the word; none of
        // the cases may set them.
        EXPECT_EQ(record.m_Flags & 0x1200u, 0u);
    }
}

TEST(modelinformation, LoadTurnsHashIntoLineBreak)
{
    const modelinformation record = LoadText("<[list_string_ml][DescriptionText][]\n"
                                             "<[string_ml][element][0]<[string8][Language][en]>"
                                             "<[string8][Text][Fast and light.#Not for beginners.]>>\n>\n");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescription(record)), "Fast and light.\nNot for beginners.");
}

TEST(modelinformation, LoadOfMissingFileKeepsDefaults)
{
    modelinformation record;
    // Set beforehand to show that Load resets the record even when the file cannot be read: 3.0
    // becomes the default 0.0. The flag word is rebuilt on that path too, as 0x101 instead of the
    // constructor's 1.
    record.m_Mass = 3.0;
    EXPECT_FALSE(modelinformation::Load(record, qzstring_path("/nonexistent/model.qzc")));
    EXPECT_EQ(record.m_Mass, 0.0);
    EXPECT_EQ(record.m_Flags, 0x101u);
}

TEST(modelinformation, DescriptionFallsBackToEnglishThenNoDescription)
{
    // The lookup goes from the wanted language to en and then to a fixed text. Another language is
    // no substitute: with German alone, GetDescription answers "no description".
    modelinformation german;
    AddDescription(german, "de", "Deutsch");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescription(german)), "no description");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescriptionIn(german, qzstring("de"))), "Deutsch");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescriptionIn(german, qzstring("fr"))), "no description");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescriptionIn(german, qzstring("d"))), "no description")
        << "languages match exactly";

    AddDescription(german, "en", "English");
    EXPECT_EQ(ToUtf8(modelinformation::GetDescriptionIn(german, qzstring("fr"))), "English");
}

TEST(modelinformation, SetDescriptionChangesTheFirstEnglishOrAddsOne)
{
    modelinformation record;
    AddDescription(record, "de", "Deutsch");
    modelinformation::SetDescription(record, qzstring("new"));
    ASSERT_EQ(record.m_DescriptionText.count, 2u);
    EXPECT_EQ(ToUtf8(record.m_DescriptionText[1].m_Language), "en");
    EXPECT_EQ(ToUtf8(record.m_DescriptionText[1].m_Text), "new");

    // With two English entries the change stops at the first: index 1 is rewritten, index 2 keeps
    // its text.
    AddDescription(record, "en", "second");
    modelinformation::SetDescription(record, qzstring("changed"));
    ASSERT_EQ(record.m_DescriptionText.count, 3u);
    EXPECT_EQ(ToUtf8(record.m_DescriptionText[0].m_Text), "Deutsch");
    EXPECT_EQ(ToUtf8(record.m_DescriptionText[1].m_Text), "changed");
    EXPECT_EQ(ToUtf8(record.m_DescriptionText[2].m_Text), "second");
}

TEST(modelinformation, ContactPointsTextAndBinaryForms)
{
    modelinformation record;
    record.m_ContactPoints.PushBack({1.0, 2.0, 3.0, 0.5});
    record.m_ContactPoints.PushBack({-4.0, 5.0, 6.0, 0.25});
    const std::string text = SavedText(record);
    // A space follows each group of four, the last one included, so one stands before the closing
    // bracket.
    EXPECT_NE(text.find("        <[list_vector4_float64][ContactPoints][(1 2 3 0.5) (-4 5 6 0.25) ]>\n"),
              std::string::npos);
    EXPECT_NE(text.find("        <[list_string_ml][DescriptionText][]\n        >\n"), std::string::npos);

    // The middle group has two numbers where a point needs four. It is skipped on its own, so the
    // group after it lands at index 1.
    const modelinformation read =
        LoadText("<[list_vector4_float64][ContactPoints][(1 2 3 0.5) (7 8) (-4 5 6 0.25)]>\n");
    ASSERT_EQ(read.m_ContactPoints.count, 2u) << "an incomplete group is dropped";
    EXPECT_EQ(read.m_ContactPoints[1].x, -4.0);
    EXPECT_EQ(read.m_ContactPoints[1].w, 0.25);

    const qzmemberbase* member = qztype::Get<modelinformation>().GetMembers()[0];
    qzlist<uint8_t> bytes;
    member->ToBinary(bytes, &record);
    // Two points of four float64 values make 2 * 4 * 8 = 64 bytes, which leaves no room for a
    // count in front.
    EXPECT_EQ(bytes.count, 64u);
}

TEST(modelinformation, SaveLoadRoundTripInTextAndBinary)
{
    modelinformation original;
    FillRecord(original);
    original.m_Flags = original.ComputeFlags();
    qztest_tempfolder folder("modelinformation");
    const std::string textFile = folder.File("model.qzc");
    ASSERT_TRUE(modelinformation::Save(ToPath(textFile), original));
    modelinformation fromText;
    ASSERT_TRUE(modelinformation::Load(fromText, ToPath(textFile)));
    EXPECT_EQ(SavedText(fromText), SavedText(original));
    // FillRecord turns Gear off and leaves Airplane on, so three bits remain. Load has to work
    // them out from the booleans.
    EXPECT_EQ(fromText.m_Flags, modelinformation::kGlider | modelinformation::kAirplane | modelinformation::kFlaps);
    EXPECT_EQ(ToUtf8(modelinformation::GetDescription(fromText)), "A high wing trainer.\nEasy to fly.");

    const std::string binaryFile = folder.File("model_binary.qzc");
    qzlist<uint8_t> bytes;
    qz2file::WriteBinary(bytes, {&qztype::Get<modelinformation>(), &original});
    ASSERT_TRUE(qzsysfile_WriteFile(ToPath(binaryFile), bytes));
    modelinformation fromBinary;
    // The same Load reads the binary file. The call and the file extension are the same for both
    // forms, so the content has to tell them apart.
    ASSERT_TRUE(modelinformation::Load(fromBinary, ToPath(binaryFile)));
    EXPECT_EQ(SavedText(fromBinary), SavedText(original));
    EXPECT_EQ(fromBinary.m_Flags, fromText.m_Flags);
}

TEST(modelinformation, LegacyObjectRecordKeysAndDefaults)
{
    // The type is registered as "object", not under its C++ name, and CreateByName finds it by
    // that text and its length of 6.
    const qztype& type = qztype::Get<modelinformation_legacy>();
    EXPECT_EQ(std::string(type.GetName().text), "object");
    const std::vector<std::string> names = TypeMemberNames(type);
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.front(), "ContactNumber");
    EXPECT_EQ(names[12], "Helicopter");
    EXPECT_EQ(names[29], "Autopilot");
    EXPECT_EQ(names.back(), "Pilot");

    const qztyped_pointer created = type.CreateByName("object", 6);
    ASSERT_NE(created.object, nullptr);
    const auto* legacy = static_cast<const modelinformation_legacy*>(created.object);
    EXPECT_EQ(legacy->m_ContactNumber, 1);
    EXPECT_EQ(legacy->m_ContactSize[0], 0.2);
    EXPECT_EQ(legacy->m_ContactSize[1], 0.0);
    EXPECT_EQ(legacy->m_SinceVersion, 50);
    EXPECT_EQ(legacy->m_NormalSpeedRange.y, 80.0);
    EXPECT_EQ(legacy->m_CautionSpeedRange.x, 80.0);
    EXPECT_EQ(legacy->m_FlapSpeedRange.y, 40.0);
    EXPECT_TRUE(legacy->m_Airplane && legacy->m_Gear && legacy->m_Autopilot);
    EXPECT_FALSE(legacy->m_AutoThrottle);
    // The object made by CreateByName belongs to the caller, who destroys it through its own type.
    qzmemory_Destroy(static_cast<modelinformation_legacy*>(created.object));
}

TEST(modelinformation, ArraysHoldExactly32Elements)
{
    modelinformation_legacy legacy;
    const qztype& type = qztype::Get<modelinformation_legacy>();
    const qzmemberbase* sizes = type.FindProperty("ContactSize", 11);
    const qzmemberbase* points = type.FindProperty("ContactPoint", 12);
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(ToUtf8(qzstring::ConstructFromBytes(sizes->GetTypeName())), "array_float64");
    EXPECT_EQ(ToUtf8(qzstring::ConstructFromBytes(points->GetTypeName())), "array_vector3_float64");
    // Index 32 is the first past the end and 40 lies further out; both give null instead of an
    // address behind the array.
    EXPECT_EQ(sizes->GetElementAddress(&legacy, 40), nullptr);
    EXPECT_EQ(points->GetElementAddress(&legacy, 32), nullptr);
    qzlink_context context;
    const modelinformation_legacy before;
    // Linking an element out of range reports success and writes nothing. The byte comparison with
    // an untouched record would reveal a stray write inside the array.
    EXPECT_TRUE(sizes->Link(&legacy, qzstring("5"), context, 40));
    EXPECT_EQ(std::memcmp(legacy.m_ContactSize, before.m_ContactSize, sizeof(legacy.m_ContactSize)), 0);

    // 40 groups for 32 places: group i starts with i, so element 31 must hold 31, and the last
    // eight groups find no place.
    std::string many;
    for (int i = 0; i < 40; ++i)
    {
        many += "(" + std::to_string(i) + " 1 2) ";
    }
    points->FromText(&legacy, qzstring::ConstructFromChars(many.size(), many.c_str()));
    EXPECT_EQ(legacy.m_ContactPoint[31].x, 31.0);
    qzstring text;
    points->ToText(text, &legacy);
    EXPECT_EQ(ToUtf8(text).substr(0, 16), "(0 1 2) (1 1 2) ");
    qzlist<uint8_t> bytes;
    points->ToBinary(bytes, &legacy);
    // 32 points of three float64 values make 32 * 3 * 8 = 768 bytes, and the sizes below 32 * 8 =
    // 256. The whole array is written although m_ContactNumber is 1 here.
    EXPECT_EQ(bytes.count, 768u);
    bytes.Clear();
    sizes->ToBinary(bytes, &legacy);
    EXPECT_EQ(bytes.count, 256u);
}
