/*
 * These tests check the member records that let code read, write and link the fields of an object
 * by name. A widget declares a member of each tested kind, and the helpers look a record up by
 * name and pass values through it as text or as binary. Linking tests use a context whose
 * resolvers turn a name into a descriptor and an object, which the member then binds to an input,
 * an output or a pointer. The static members all point into one global settings record, so values
 * written there last beyond a single widget.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "core/numerics/qzvector4d.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "core/strings/qzstringhash.h"
#include "core/threads/qzmessagepumpid.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzlink_context.h"
#include "core/types/qzmember.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qzproperty_qualified.h"
#include "core/types/qzsetoutput.h"
#include "core/types/qztype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
class qztest_part
{
public:
    QZ_DECLARE_TYPE(qztest_part, void, "qztest_part");
    // Virtual so that a part of a derived class can be destroyed through a base pointer.
    virtual ~qztest_part() = default;

    double m_Value = 0.0;
};

// Adds no members. It exists so that the pointer tests can offer a derived object to a pointer of
// the base class.
class qztest_special_part : public qztest_part
{
public:
    QZ_DECLARE_TYPE(qztest_special_part, qztest_part, "qztest_special_part");
};

// Unrelated to qztest_part, so a link from a qztest_part pointer to an object of this class has to
// be refused.
class qztest_other
{
public:
    QZ_DECLARE_TYPE(qztest_other, void, "qztest_other");
};

// A settings record that exists once.
struct qztest_settings
{
    double volume = 0.5;
    int32_t channel = 0;
    qzmatrix3d orientation;
    qzstring skin;
};

// Shared by all widgets and tests in the process. A test must set the values it relies on, since
// an earlier one may have changed them.
qztest_settings g_Settings;

// One member of every kind the system declares.
class qztest_widget
{
public:
    QZ_DECLARE_TYPE(qztest_widget, void, "qztest_widget");

    // m_Owned holds plain pointers, so elements still in the list have to be destroyed here.
    // m_Target and m_Targets are left alone because they only refer to objects owned elsewhere.
    ~qztest_widget()
    {
        for (qztest_part* part : m_Owned)
        {
            qzmemory_Destroy(part);
        }
    }

    bool m_Bool = false;
    int32_t m_Int = 0;
    uint32_t m_UInt = 0;
    uint64_t m_U64 = 0;
    float m_F32 = 0.0f;
    double m_F64 = 0.0;
    qzvector2d m_V2;
    qzvector3d m_V3;
    qzvector4d m_V4;
    qzmatrix3d m_M3;
    qzmatrix4d m_M4;
    qzquaterniond m_Q;
    qzstring m_S;
    qzstring_u8 m_SU;
    qzstringhash m_Hash;
    qzmessagepumpid m_Message;
    qzlist<double> m_Doubles;
    qzlist<float> m_Floats;
    qzlist<uint8_t> m_Bytes;
    qzlist<qzstring> m_Strings;
    qzlist<qzvector3f> m_Points;
    uint32_t m_Quad[4] = {};
    qzvector3d m_Corners[2];
    qztest_part m_Part;
    qzlist<qztest_part> m_Parts;
    qzlist<qztest_part*> m_Owned;
    qztest_part m_PartArray[3];
    qztest_part* m_Target = nullptr;
    qztest_part* m_Targets[2] = {};
    qzgetinput<double> m_In;
    qzgetinput<qzvector3d> m_InVector;
    qzgetinput<qzstring> m_InText;
    qzlist<qzgetinput<double>> m_Ins;
    qzsetoutput<double> m_Out;
    // Written only through the Push setter, so a changed value proves that a push arrived.
    double m_Pushed = 0.0;
    // This field and the three after it are declared through getter and setter callbacks instead
    // of member pointers, so their records know no address for them.
    bool m_Visible = false;
    float m_Gain = 0.0f;
    qzstring m_Caption;
    qzstring_u8 m_Key;
};

void qztest_part::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Value", &qztest_part::m_Value));
}

void qztest_special_part::DeclareMembers(qztype&)
{
}

void qztest_other::DeclareMembers(qztype&)
{
}

// The names given here are the keys for Member and for the part after "src." in link texts.
// Renaming one means changing the test tables that use it.
void qztest_widget::DeclareMembers(qztype& type)
{
    using W = qztest_widget;
    type.AddMember(qzmember_Declare("Bool", &W::m_Bool));
    type.AddMember(qzmember_Declare("Int", &W::m_Int));
    type.AddMember(qzmember_Declare("UInt", &W::m_UInt));
    type.AddMember(qzmember_Declare("U64", &W::m_U64));
    type.AddMember(qzmember_Declare("F32", &W::m_F32));
    type.AddMember(qzmember_Declare("F64", &W::m_F64, 7));
    type.AddMember(qzmember_Declare("V2", &W::m_V2));
    type.AddMember(qzmember_Declare("V3", &W::m_V3));
    type.AddMember(qzmember_Declare("V4", &W::m_V4));
    type.AddMember(qzmember_Declare("M3", &W::m_M3));
    type.AddMember(qzmember_Declare("M4", &W::m_M4));
    type.AddMember(qzmember_Declare("Q", &W::m_Q));
    type.AddMember(qzmember_Declare("S", &W::m_S));
    type.AddMember(qzmember_Declare("SU", &W::m_SU));
    type.AddMember(qzmember_Declare("Hash", &W::m_Hash));
    type.AddMember(qzmember_Declare("Message", &W::m_Message, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Doubles", &W::m_Doubles));
    type.AddMember(qzmember_Declare("Floats", &W::m_Floats));
    type.AddMember(qzmember_Declare("Bytes", &W::m_Bytes));
    type.AddMember(qzmember_Declare("Strings", &W::m_Strings));
    type.AddMember(qzmember_Declare("Points", &W::m_Points));
    type.AddMember(qzmember_Declare("Quad", &W::m_Quad));
    type.AddMember(qzmember_Declare("Corners", &W::m_Corners));
    type.AddMember(qzmember_Declare("Part", &W::m_Part));
    type.AddMember(qzmember_Declare("Parts", &W::m_Parts));
    type.AddMember(qzmember_Declare("Owned", &W::m_Owned));
    type.AddMember(qzmember_Declare("PartArray", &W::m_PartArray));
    type.AddMember(qzmember_Declare("Target", &W::m_Target, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("Targets", &W::m_Targets, qzmemberbase::kFlagComponentReference));
    // The flag and a small number share one word: kFlagInputLink is 0x4000000, so with 4 the
    // record reports 0x4000004. Speed does the same with kFlagOutput and 7, giving 0x8000007.
    type.AddMember(qzmember_Declare("In", &W::m_In, qzmemberbase::kFlagInputLink | 4));
    type.AddMember(qzmember_Declare("InVector", &W::m_InVector, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InText", &W::m_InText, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Ins", &W::m_Ins, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Out", &W::m_Out));
    // An output has no storage of its own. Each read calls the function again, so with m_F64 at 4
    // Speed gives 8, and it follows later changes of m_F64.
    type.AddMember(qzmember_DeclareOutput<double>(
        "Speed", [](const void* o) { return static_cast<const W*>(o)->m_F64 * 2.0; }, qzmemberbase::kFlagOutput | 7));
    type.AddMember(
        qzmember_DeclareOutput<qzvector3d>("Position", [](const void* o) { return static_cast<const W*>(o)->m_V3; }));
    // Works in the write direction only: it takes a value and can be the target of an output
    // setter, but offers nothing to read.
    type.AddMember(qzmember_DeclareSetterTarget<double>("Push", [](void* o, double value)
                                                        { static_cast<W*>(o)->m_Pushed = value; }));
    type.AddMember(qzmember_DeclareAccessor<bool>(
        "Visible", [](const void* o) { return static_cast<const W*>(o)->m_Visible; },
        [](void* o, const bool& value) { static_cast<W*>(o)->m_Visible = value; }));
    type.AddMember(qzmember_DeclareAccessor<float>(
        "Gain", [](const void* o) { return static_cast<const W*>(o)->m_Gain; },
        [](void* o, const float& value) { static_cast<W*>(o)->m_Gain = value; }));
    type.AddMember(qzmember_DeclareAccessor<qzstring>(
        "Caption", [](const void* o) { return static_cast<const W*>(o)->m_Caption; },
        [](void* o, const qzstring& value) { static_cast<W*>(o)->m_Caption = value; }));
    type.AddMember(qzmember_DeclareAccessor<qzstring_u8>(
        "Key", [](const void* o) { return static_cast<const W*>(o)->m_Key; },
        [](void* o, const qzstring_u8& value) { static_cast<W*>(o)->m_Key = value; }));
    // Static members take a fixed address here instead of a member pointer, which is why the
    // object passed to them later does not matter.
    type.AddMember(qzmember_DeclareStatic("Volume", &g_Settings.volume));
    type.AddMember(qzmember_DeclareStatic("Channel", &g_Settings.channel));
    type.AddMember(qzmember_DeclareStatic("Orientation", &g_Settings.orientation));
    type.AddMember(qzmember_DeclareStatic("Skin", &g_Settings.skin));
}

QZ_REGISTER_TYPE(qztest_part);
QZ_REGISTER_TYPE(qztest_special_part);
QZ_REGISTER_TYPE(qztest_other);
QZ_REGISTER_TYPE(qztest_widget);

// The name must be one declared in DeclareMembers, as the record is dereferenced right after the
// check. An EXPECT is used because gtest's ASSERT macros return without a value and so do not fit
// a function that returns one.
const qzmemberbase& Member(const char* name)
{
    const qzmemberbase* member = qztype::Get<qztest_widget>().FindProperty(qzstring_u8::ConstructFromCString(name));
    EXPECT_NE(member, nullptr) << name;
    return *member;
}

qzstring MemberText(std::u16string_view units)
{
    return qzstring::ConstructFromUtf16(units.size(), units.data());
}

std::u16string Units(const qzstring& text)
{
    // Copies by length, so the result does not depend on a terminating zero.
    return std::u16string(text.GetData(), text.GetLength());
}

std::u16string ToText(const char* name, const qztest_widget& widget)
{
    qzstring text;
    Member(name).ToText(text, &widget);
    return Units(text);
}

std::vector<uint8_t> ToBinary(const char* name, const qztest_widget& widget)
{
    qzlist<uint8_t> bytes;
    Member(name).ToBinary(bytes, &widget);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the payload from an exact-size heap copy placed after a prefix, so that a read outside the payload
// is caught by the address sanitizer and a wrong offset by the results.
void FromBinary(const char* name, qztest_widget& widget, const std::vector<uint8_t>& payload)
{
    // Sized once and copied into, rather than grown by insert: g++ 12 at -O2 takes the insert's move of the
    // prefix for an out-of-bounds memmove (-Warray-bounds) when this file is compiled on its own.
    std::vector<uint8_t> data(5 + payload.size(), 0xEE);
    std::copy(payload.begin(), payload.end(), data.begin() + 5);
    // The offset of 5 also puts the payload at an odd address, so values wider than a byte cannot
    // be read on the assumption that they are aligned.
    Member(name).FromBinary(data.data(), 5, payload.size(), &widget);
}

// Takes ints so that numbers and characters can stand in one list: Bytes({3, 0, 'a'}) gives the
// bytes 3, 0 and 97.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
    {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

// Resolves "src.Member" to a member of the widget at source, as the model loader's resolvers do.
class qztest_links
{
public:
    explicit qztest_links(qztest_widget* source)
    {
        // Registered without a scope, so it answers whichever object is asking. The source is
        // captured as a plain pointer and must outlive every use of the context and of the
        // bindings made through it.
        context.AddResolver(&qztype::Get<qzproperty_qualified>(), nullptr,
                            [source](const qzstring& name)
                            {
                                // The view below points into this string, so it has to stay alive
                                // until the lookup is done.
                                const qzstring_u8 narrow = qzstring_u8::ConstructFromString(name);
                                const std::string_view text(narrow.GetData(), narrow.GetLength());
                                if (text.substr(0, 4) != "src.")
                                {
                                    return qzlink_target{};
                                }
                                // Skips the four characters of the prefix, so "src.F64" looks up
                                // "F64".
                                const qzmemberbase* member =
                                    qztype::Get<qztest_widget>().FindProperty(text.data() + 4, text.size() - 4);
                                // The descriptor is the member record, not a type, so the input
                                // being linked can ask that record to connect itself. An unknown
                                // name gives two nulls.
                                return member != nullptr ? qzlink_target{member, source} : qzlink_target{};
                            });
    }

    // Public because the tests pass it to Link and read the error text back from it.
    qzlink_context context;
};
} // namespace

TEST(qzmember, TypeNamesAndPredicatesByKind)
{
    const struct
    {
        const char* name;
        const char* typeName;
        const char* flags; // C composite, L list, A array, N not saved, K link
    } cases[] = {
        {"Bool", "bool", ""},
        {"F64", "float64", ""},
        {"Q", "quaternion_float64", ""},
        {"SU", "string8u", ""},
        {"Hash", "qzstringhash", ""},
        {"Message", "qzmessagepumpid", ""},
        {"Doubles", "list_float64", "L"},
        {"Bytes", "list_uint8", "L"},
        {"Points", "list_vector3_float32", "L"},
        {"Quad", "array_uint32", "A"},
        {"Corners", "array_vector3_float64", "A"},
        {"Part", "qztest_part", "C"},
        {"Parts", "list_qztest_part", "CL"},
        {"Owned", "pointer_list_qztest_part", "CL"},
        {"PartArray", "array_qztest_part", "CA"},
        {"Target", "pointer", "K"},
        {"Targets", "array_pointer", "A"},
        {"In", "qzgetinput<double>", "K"},
        {"InVector", "qzgetinput<qzvector3d>", "K"},
        {"InText", "qzgetinput<qzstring>", "K"},
        {"Ins", "list_qzgetinput<double>", "LK"},
        {"Out", "qzsetoutput<double>", "K"},
        {"Speed", "float64()", "N"},
        {"Position", "vector3_float64()", "N"},
        {"Push", "void(float64)", ""},
        {"Visible", "bool", ""},
        {"Volume", "float64", ""},
    };

    // Every predicate is compared with the presence of its letter, so a letter left out of the
    // table is a claim that the predicate is false. Targets, for example, is an array but not a
    // link, although it holds pointers.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzmemberbase& member = Member(c.name);
        const qzstring_u8 typeName = member.GetTypeName();
        EXPECT_EQ(std::string_view(typeName.GetData(), typeName.GetLength()), c.typeName);
        const std::string_view flags = c.flags;
        EXPECT_EQ(member.IsComposite(), flags.find('C') != std::string_view::npos);
        EXPECT_EQ(member.IsList(), flags.find('L') != std::string_view::npos);
        EXPECT_EQ(member.IsArray(), flags.find('A') != std::string_view::npos);
        EXPECT_EQ(member.IsNotSaved(), flags.find('N') != std::string_view::npos);
        EXPECT_EQ(member.IsLink(), flags.find('K') != std::string_view::npos);
        EXPECT_FALSE(member.IsPointer());
    }
    EXPECT_EQ(Member("F64").GetFlags(), 7u);
    EXPECT_EQ(Member("In").GetFlags(), 0x4000004u);
    EXPECT_EQ(Member("Speed").GetFlags(), 0x8000007u);
    // For lists the value type is that of the element, not of the list.
    EXPECT_EQ(Member("Doubles").GetValueType(), &qztype::Get<double>());
    EXPECT_EQ(Member("Parts").GetValueType(), &qztype::Get<qztest_part>());
}

TEST(qzmember, AddressingForms)
{
    qztest_widget widget;
    EXPECT_EQ(Member("F64").GetAddress(&widget), &widget.m_F64);
    // An ordinary member is found relative to its object, so without an object there is no
    // address.
    EXPECT_EQ(Member("F64").GetAddress(nullptr), nullptr);
    EXPECT_EQ(Member("Volume").GetAddress(&widget), &g_Settings.volume);
    // A static member has the same address with or without an object.
    EXPECT_EQ(Member("Volume").GetAddress(nullptr), &g_Settings.volume);
    // Accessors, outputs and setter targets go through functions and have no address to give, even
    // for a valid object.
    EXPECT_EQ(Member("Visible").GetAddress(&widget), nullptr);
    EXPECT_EQ(Member("Speed").GetAddress(&widget), nullptr);
    EXPECT_EQ(Member("Push").GetAddress(&widget), nullptr);
    EXPECT_EQ(Member("Part").GetAddress(&widget), &widget.m_Part);
}

TEST(qzmember, BoolTextIsTrueOnlyWhenItBeginsWithTrue)
{
    const std::pair<std::u16string_view, bool> cases[] = {
        {u"true", true}, {u"trueish", true}, {u"TRUE", false}, {u"True", false},
        {u"tru", false}, {u"1", false},      {u"", false},     {u" true", false},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        qztest_widget widget;
        // Starts from the opposite value, so a FromText that wrote nothing would fail in both
        // directions.
        widget.m_Bool = !expected;
        Member("Bool").FromText(&widget, MemberText(text));
        EXPECT_EQ(widget.m_Bool, expected);
    }
}

TEST(qzmember, SingleValuesRoundTripAsTextAndBinary)
{
    // Longer than 255 characters, so a length kept in a single byte would not be enough.
    const std::u16string longText(300, u'x');

    // The texts must be in the exact form that ToText produces, because they are compared with its
    // output. Numbers come out with at most 15 significant digits, so the float nearest to 0.1 is
    // listed as 0.100000001490116.
    const struct
    {
        const char* name;
        std::u16string text; // canonical text form
    } cases[] = {
        {"Bool", u"true"},
        {"Bool", u"false"},
        {"Int", u"-2147483648"},
        {"Int", u"2147483647"},
        {"UInt", u"4294967295"},
        {"U64", u"18446744073709551615"},
        {"F32", u"-3.40282346638529e+38"},
        {"F32", u"0.100000001490116"},
        {"F64", u"-1.79769313486231e+308"},
        {"F64", u"1e-300"},
        {"F64", u"-0.5"},
        {"V2", u"1 -2.5"},
        {"V3", u"1e+300 -1e-300 0"},
        {"V4", u"1 2 3 -4"},
        {"M3", u"1 2 3 4 5 6 7 8 -9"},
        {"M4", u"1 0 0 0 0 1 0 0 0 0 1 0 -10.25 20 30 1"},
        {"Q", u"0.5 -0.5 0.5 -0.5"},
        {"S", u""},
        {"S", u"Cessna 182 \u00e9t\u00e9"},
        {"S", longText},
        {"SU", u"caf\u00e9"},
        {"SU", u""},
        {"Hash", u"Elevator"},
        {"Hash", u"Camera-Look-Horizontal"},
        {"Message", u"4294967295"},
        {"Visible", u"true"},
        {"Volume", u"0.75"},
        {"Channel", u"-12"},
        {"Orientation", u"0 1 0 -1 0 0 0 0 1"},
        {"Skin", u"Gr\u00fcn"},
        {"Gain", u"-0.25"},
        {"Caption", u"Flaps \u00e0 fond"},
        {"Key", u"mixer_2"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << std::string(c.text.begin(), c.text.end()));
        qztest_widget source;
        Member(c.name).FromText(&source, MemberText(c.text));
        EXPECT_EQ(ToText(c.name, source), c.text);

        // The payload has to be taken before the copy is reset, since for static members the reset
        // changes the same storage that the source reads.
        const std::vector<uint8_t> payload = ToBinary(c.name, source);
        qztest_widget copy;
        // Replaces the value so that the result must come from the payload. Without this, static
        // members such as Volume would already hold the expected value, because source and copy
        // share g_Settings.
        Member(c.name).FromText(&copy, MemberText(u"0"));
        FromBinary(c.name, copy, payload);
        EXPECT_EQ(ToText(c.name, copy), c.text);
    }
}

TEST(qzmember, StringUnitsAboveLatin1SurviveTextButNarrowInBinary)
{
    qztest_widget widget;
    Member("S").FromText(&widget, MemberText(u"a\u0161b"));
    EXPECT_EQ(ToText("S", widget), u"a\u0161b");
    // The payload is built completely before FromBinary starts to write, so the same widget can
    // serve as source and destination. Binary strings use one byte per character, so U+0161 does
    // not fit and returns as a question mark.
    FromBinary("S", widget, ToBinary("S", widget));
    EXPECT_EQ(ToText("S", widget), u"a?b");
}

TEST(qzmember, PayloadSizesOfSingleValues)
{
    // The sizes follow from the components: V3 is 3 doubles of 8 bytes, which makes 24, and M4 is
    // 16 doubles, which makes 128.
    const std::pair<const char*, size_t> cases[] = {
        {"Bool", 1}, {"Int", 4}, {"UInt", 4}, {"U64", 8},  {"F32", 4}, {"F64", 8},  {"V2", 16},
        {"V3", 24},  {"V4", 32}, {"M3", 72},  {"M4", 128}, {"Q", 32},  {"Hash", 8}, {"Message", 4},
    };
    qztest_widget widget;
    for (const auto& [name, size] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToBinary(name, widget).size(), size);
    }
}

TEST(qzmember, StringPayloadIsLengthBytesAndPadding)
{
    qztest_widget widget;
    widget.m_S = qzstring("abc");
    // An 8-byte length comes first, then the characters, then zeros up to the next multiple of 8.
    // "abc" therefore takes 8 + 3 + 5 = 16 bytes.
    EXPECT_EQ(ToBinary("S", widget), Bytes({3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0}));
    widget.m_S = qzstring();
    EXPECT_EQ(ToBinary("S", widget), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    widget.m_SU = qzstring_u8("abcdefgh");
    // Eight characters already fill a multiple of 8, so no padding follows: 8 + 8 = 16.
    EXPECT_EQ(ToBinary("SU", widget).size(), 16u);
}

TEST(qzmember, DamagedPayloadsNeverReadOutsideAndKeepTheValue)
{
    // Two outcomes appear here. Fixed-size values that arrive short leave the old value in place,
    // while a string with a complete length field takes what is there, up to the end of the
    // payload or the first zero byte.
    const struct
    {
        const char* name;
        std::vector<uint8_t> payload;
        std::u16string expected; // the text afterwards; the value before was "7"-like
    } cases[] = {
        {"F64", Bytes({0, 0, 0, 0, 0, 0, 0xF0}), u"7"}, // 7 bytes: nothing complete
        {"Int", Bytes({1, 2, 3}), u"7"},
        {"V3", std::vector<uint8_t>(23, 0), u"7 7 7"},
        {"M4", std::vector<uint8_t>(127, 0), u"7 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"},
        {"Bool", Bytes({}), u"true"},
        {"Bool", Bytes({2}), u"true"},
        {"S", Bytes({3, 0, 0, 0}), u"7"},                                              // shorter than the length field
        {"S", Bytes({200, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}), u"ab"},                     // length beyond the payload
        {"S", Bytes({5, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0}), u"ab"}, // high length bits, zero byte
        {"Hash", Bytes({1, 2, 3, 4}), u"7"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.payload.size());
        qztest_widget widget;
        widget.m_F64 = 7;
        widget.m_Int = 7;
        widget.m_V3 = {7, 7, 7};
        // Only the first element changes. The others keep the identity matrix of a new widget,
        // which explains the expected M4 text.
        widget.m_M4.m[0] = 7;
        widget.m_Bool = true;
        widget.m_S = qzstring("7");
        widget.m_Hash = qzstringhash(7);
        FromBinary(c.name, widget, c.payload);
        // Compared as a number, since the value 7 was set directly and not computed from a text.
        if (std::string_view(c.name) == "Hash")
        {
            EXPECT_EQ(widget.m_Hash.value, 7u);
            continue;
        }
        EXPECT_EQ(ToText(c.name, widget), c.expected);
    }
}

TEST(qzmember, StringHashPayloadReadsWhereItsSizeSays)
{
    const uint64_t elevator = qzstringhash::Compute("Elevator").value;
    std::vector<uint8_t> eight(8);
    std::memcpy(eight.data(), &elevator, 8);
    // The hash goes into the last 8 of the 16 bytes and the first 8 are filler, so reading from
    // the wrong half gives a different value. An 8-byte payload holds just the hash.
    std::vector<uint8_t> sixteen(16, 0xAB);
    std::memcpy(sixteen.data() + 8, &elevator, 8);

    qztest_widget widget;
    FromBinary("Hash", widget, eight);
    EXPECT_EQ(widget.m_Hash.value, elevator);
    // Cleared so that the second read has to supply the value itself.
    widget.m_Hash = qzstringhash();
    FromBinary("Hash", widget, sixteen);
    EXPECT_EQ(widget.m_Hash.value, elevator);
    // Writing uses the 8-byte form, whichever form was read.
    EXPECT_EQ(ToBinary("Hash", widget), eight);
}

TEST(qzmember, ListTextHasATrailingBlankPerElement)
{
    qztest_widget widget;
    EXPECT_EQ(ToText("Doubles", widget), u"");
    widget.m_Doubles.PushBack(1.0);
    widget.m_Doubles.PushBack(2.5);
    EXPECT_EQ(ToText("Doubles", widget), u"1 2.5 ");

    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"1 2.5 ", u"1 2.5 "},
        {u"  -3\t4e2\n", u"-3 400 "},
        {u"", u""},
    };
    for (const auto& [text, expected] : cases)
    {
        // The same widget is used for each case, so this also shows that FromText replaces the old
        // elements instead of adding to them.
        Member("Doubles").FromText(&widget, MemberText(text));
        EXPECT_EQ(ToText("Doubles", widget), expected);
    }
    Member("Points").FromText(&widget, MemberText(u"1 2 3 4 5 6 7"));
    EXPECT_EQ(ToText("Points", widget), u"1 2 3 4 5 6 "); // the incomplete last point is dropped
    Member("Bytes").FromText(&widget, MemberText(u"1 255 256"));
    // 255 is the largest value that fits an element. 256 is one too many and is stored as 0.
    EXPECT_EQ(ToText("Bytes", widget), u"1 255 0 ");
}

TEST(qzmember, StringListsSplitTokens)
{
    qztest_widget widget;
    // Blanks and tabs separate tokens, while quotes and parentheses keep a token together and are
    // not stored. This gives the three elements a, "b c" and "d e".
    Member("Strings").FromText(&widget, MemberText(u"a\t  \"b c\" (d e)"));
    ASSERT_EQ(widget.m_Strings.GetCount(), 3u);
    // The output adds no quotes, so the borders between elements cannot be told from blanks inside
    // them. That is why the count is checked separately above.
    EXPECT_EQ(ToText("Strings", widget), u"a b c d e ");
    qzlink_context context;
    EXPECT_TRUE(Member("Strings").Link(&widget, MemberText(u"z"), context, 1));
    // Linking a string list overwrites the element at the given index. Index 9 lies past the end:
    // the call reports success and changes nothing.
    EXPECT_TRUE(Member("Strings").Link(&widget, MemberText(u"ignored"), context, 9));
    EXPECT_EQ(ToText("Strings", widget), u"a z d e ");

    const std::vector<uint8_t> payload = ToBinary("Strings", widget);
    // Each of the three strings takes 8 bytes of length and up to 8 bytes of padded characters, so
    // 3 * 16 = 48.
    EXPECT_EQ(payload.size(), 48u);
    qztest_widget copy;
    FromBinary("Strings", copy, payload);
    EXPECT_EQ(ToText("Strings", copy), u"a z d e ");
}

TEST(qzmember, ListPayloadsTakeOnlyCompleteElements)
{
    qztest_widget widget;
    std::vector<uint8_t> twenty(20, 0);
    FromBinary("Doubles", widget, twenty);
    // 20 bytes hold two complete doubles, and the remaining 4 bytes are ignored.
    EXPECT_EQ(widget.m_Doubles.GetCount(), 2u);
    FromBinary("Doubles", widget, std::vector<uint8_t>(7, 0));
    // A payload too short for one element still empties the list, unlike a single value, which
    // would keep its old content.
    EXPECT_EQ(widget.m_Doubles.GetCount(), 0u);
    FromBinary("Points", widget, std::vector<uint8_t>(25, 0));
    // A point is three floats, or 12 bytes, so 25 bytes give two points and one byte is left over.
    EXPECT_EQ(widget.m_Points.GetCount(), 2u);

    // Two strings; the second claims more bytes than the payload holds.
    FromBinary("Strings", widget,
               Bytes({2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 'x'}));
    // The second string claims 9 bytes but only one follows, so it is cut to that one instead of
    // being dropped.
    EXPECT_EQ(ToText("Strings", widget), u"hi x ");
    // The second length field itself is cut off.
    FromBinary("Strings", widget, Bytes({2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 9, 0, 0}));
    // With only 3 of its 8 length bytes present, the second string is left out altogether.
    EXPECT_EQ(ToText("Strings", widget), u"hi ");
}

TEST(qzmember, FixedArraysKeepElementsWithoutData)
{
    qztest_widget widget;
    for (uint32_t i = 0; i < 4; ++i)
    {
        widget.m_Quad[i] = 9;
    }
    Member("Quad").FromText(&widget, MemberText(u"1 2"));
    // Only the elements named in the text change. A fixed array cannot shrink, so the last two
    // keep their 9.
    EXPECT_EQ(ToText("Quad", widget), u"1 2 9 9 ");
    // Ten bytes hold two complete uint32 values. The trailing 7, 0 is half an element and does not
    // reach index 2.
    FromBinary("Quad", widget, Bytes({5, 0, 0, 0, 6, 0, 0, 0, 7, 0}));
    EXPECT_EQ(ToText("Quad", widget), u"5 6 9 9 ");
    EXPECT_EQ(ToBinary("Quad", widget).size(), 16u);

    EXPECT_EQ(Member("Quad").GetCount(&widget), 4u);
    // GetCount gives the fixed size, while GetListCount stays 0 because an array is not a list.
    EXPECT_EQ(Member("Quad").GetListCount(&widget), 0u);
    EXPECT_EQ(Member("Quad").GetElementAddress(&widget, 3), &widget.m_Quad[3]);
    EXPECT_EQ(Member("Quad").GetElementAddress(&widget, 4), nullptr);
    qzlink_context context;
    EXPECT_TRUE(Member("Quad").Link(&widget, MemberText(u"8"), context, 0));
    // Index 4 is one past the end. As with string lists, the call succeeds without writing
    // anything.
    EXPECT_TRUE(Member("Quad").Link(&widget, MemberText(u"8"), context, 4));
    EXPECT_EQ(widget.m_Quad[0], 8u);
    // An array of pointers accepts the call without resolving the text, so the element stays null.
    EXPECT_TRUE(Member("Targets").Link(&widget, MemberText(u"anything"), context, 0));
    EXPECT_EQ(widget.m_Targets[0], nullptr);
}

TEST(qzmember, ObjectListsAreSizedAndFilledThroughTheirElements)
{
    qztest_widget widget;
    // For a list of objects the text only sets the size: three tokens give three default elements.
    // Their contents are filled in through the element addresses.
    Member("Parts").FromText(&widget, MemberText(u"a b c"));
    EXPECT_EQ(Member("Parts").GetListCount(&widget), 3u);
    EXPECT_EQ(ToText("Parts", widget), u"no conversion defined no conversion defined no conversion defined ");
    auto* part = static_cast<qztest_part*>(Member("Parts").AppendNew(&widget));
    ASSERT_NE(part, nullptr);
    part->m_Value = 4.0;
    // The appended object follows the three existing ones, so it is found at index 3, and the
    // value written through the returned pointer is visible there.
    EXPECT_EQ(static_cast<qztest_part*>(Member("Parts").GetElementAddress(&widget, 3))->m_Value, 4.0);
    FromBinary("Parts", widget, Bytes({1, 2, 3}));
    // Objects cannot be read from binary, so the call leaves the list empty.
    EXPECT_EQ(Member("Parts").GetCount(&widget), 0u);

    auto* owned = static_cast<qztest_part*>(Member("Owned").AppendNew(&widget));
    ASSERT_NE(owned, nullptr);
    // For a list of pointers the element address is the object itself, not the slot that holds the
    // pointer.
    EXPECT_EQ(Member("Owned").GetElementAddress(&widget, 0), owned);
    Member("Owned").FromText(&widget, MemberText(u"x y"));
    // The text replaces the element appended before, leaving two and not three. The earlier
    // pointer is not used again after this.
    EXPECT_EQ(Member("Owned").GetCount(&widget), 2u);
    Member("Owned").Clear(&widget);
    EXPECT_EQ(Member("Owned").GetCount(&widget), 0u);

    EXPECT_EQ(Member("PartArray").GetCount(&widget), 3u);
    EXPECT_EQ(Member("PartArray").GetElementAddress(&widget, 2), &widget.m_PartArray[2]);
    EXPECT_EQ(Member("PartArray").GetElementAddress(&widget, 3), nullptr);
    EXPECT_EQ(ToText("Part", widget), u"no conversion defined");
}

TEST(qzmember, InputLinkTextsOfNumbersMakeConstants)
{
    // Texts made up of number characters, signs and parentheses become constants instead of names
    // to resolve. Conversion stops where the number ends, so "1.5.2" gives 1.5, and "-(3)" gives 0
    // because no digit follows the minus.
    const std::pair<std::u16string_view, double> cases[] = {
        {u"12.5", 12.5}, {u"-(3)", 0.0}, {u"+", 0.0}, {u"-", 0.0}, {u"()", 0.0}, {u"1.5.2", 1.5}, {u"-4", -4.0},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        qztest_widget widget;
        // Set to a non-null pointer so that the last check can show that linking a constant clears
        // it.
        widget.m_In.source = &widget;
        // Has no resolvers, so the link can succeed only if the text is taken as a constant.
        qzlink_context context;
        EXPECT_TRUE(Member("In").Link(&widget, MemberText(text), context, 0));
        EXPECT_TRUE(widget.m_In.IsConnected());
        EXPECT_EQ(widget.m_In.Get(), expected);
        EXPECT_EQ(widget.m_In.source, nullptr);
    }
}

TEST(qzmember, InputLinksConnectToQualifiedPropertiesOfTheirType)
{
    qztest_widget source;
    source.m_F64 = 3.0;
    source.m_V3 = {1, 2, 3};
    source.m_S = qzstring("hello");
    qztest_links links(&source);
    qztest_widget widget;

    EXPECT_TRUE(Member("In").Link(&widget, MemberText(u""), links.context, 0));
    EXPECT_FALSE(widget.m_In.IsConnected());

    EXPECT_TRUE(Member("In").Link(&widget, MemberText(u"src.F64"), links.context, 0));
    EXPECT_EQ(widget.m_In.source, &source);
    // Changed after linking, so a binding that had copied the value would still give 3.
    source.m_F64 = 4.0;
    EXPECT_EQ(widget.m_In.Get(), 4.0); // read at each call

    EXPECT_TRUE(Member("In").Link(&widget, MemberText(u"src.Speed"), links.context, 0));
    // Speed doubles m_F64, which is 4 by now.
    EXPECT_EQ(widget.m_In.Get(), 8.0);

    EXPECT_TRUE(Member("InVector").Link(&widget, MemberText(u"src.Position"), links.context, 0));
    EXPECT_EQ(widget.m_InVector.Get().z, 3.0);
    EXPECT_TRUE(Member("InText").Link(&widget, MemberText(u"src.S"), links.context, 0));
    EXPECT_EQ(Units(widget.m_InText.Get()), u"hello");

    // An output of another value type: refused, the old binding stays, the error names input and text.
    EXPECT_FALSE(Member("In").Link(&widget, MemberText(u"src.Position"), links.context, 0));
    EXPECT_EQ(Units(links.context.GetErrorText()), u"In src.Position");
    // Still the Speed binding from before. A failed link must not disconnect or alter the input.
    EXPECT_EQ(widget.m_In.Get(), 8.0);
    // A name that resolves to nothing fails in the same way as one with the wrong type, with the
    // same form of error text.
    EXPECT_FALSE(Member("In").Link(&widget, MemberText(u"src.Nothing"), links.context, 0));
    EXPECT_EQ(Units(links.context.GetErrorText()), u"In src.Nothing");
    // Static, accessor and list members cannot feed an input.
    EXPECT_FALSE(Member("In").Link(&widget, MemberText(u"src.Volume"), links.context, 0));
    EXPECT_FALSE(Member("In").Link(&widget, MemberText(u"src.Doubles"), links.context, 0));
}

TEST(qzmember, InputFromTextTakesOnlyConstants)
{
    qztest_widget widget;
    // FromText gets no context and cannot resolve names, so a property name leaves the input
    // unconnected. Names have to go through Link.
    Member("In").FromText(&widget, MemberText(u"src.F64"));
    EXPECT_FALSE(widget.m_In.IsConnected());
    Member("In").FromText(&widget, MemberText(u"2.25"));
    EXPECT_EQ(widget.m_In.Get(), 2.25);
    EXPECT_EQ(ToText("In", widget), u"no conversion defined");
}

TEST(qzmember, InputListsLinkElementByElement)
{
    qztest_widget source;
    source.m_F64 = 5.0;
    qztest_links links(&source);
    qztest_widget widget;
    const qzmemberbase& ins = Member("Ins");
    ins.Clear(&widget);
    // Link does not grow the list, so an element must be appended for each link beforehand.
    ins.AppendNew(&widget);
    ins.AppendNew(&widget);
    EXPECT_TRUE(ins.Link(&widget, MemberText(u"1.5"), links.context, 0));
    EXPECT_TRUE(ins.Link(&widget, MemberText(u"src.F64"), links.context, 1));
    // Only indices 0 and 1 exist. An input list reports a bad index as a failure, whereas string
    // lists and fixed arrays return true.
    EXPECT_FALSE(ins.Link(&widget, MemberText(u"2"), links.context, 2));
    EXPECT_EQ(widget.m_Ins[0].Get(), 1.5);
    EXPECT_EQ(widget.m_Ins[1].Get(), 5.0);
}

TEST(qzmember, ConnectInputBindsMatchingRecordsOnly)
{
    qztest_widget source;
    source.m_F64 = 6.0;
    qztest_widget widget;
    // The call goes from source to input: the record it is made on supplies the value, and the
    // arguments name the receiving member and object.
    Member("F64").ConnectInput(&source, Member("In"), &widget);
    EXPECT_EQ(widget.m_In.Get(), 6.0);
    EXPECT_EQ(widget.m_In.source, &source);
    Member("Speed").ConnectInput(&source, Member("In"), &widget);
    // Connecting again replaces the earlier binding, and Speed gives 6 * 2 = 12.
    EXPECT_EQ(widget.m_In.Get(), 12.0);

    // A vector source and a double input, or a list member as the input: nothing happens.
    Member("V3").ConnectInput(&source, Member("In"), &widget);
    Member("F64").ConnectInput(&source, Member("Ins"), &widget);
    Member("Volume").ConnectInput(&source, Member("In"), &widget);
    // ConnectInput is not checked for a result here, so the unchanged value is the evidence that
    // the three calls above did nothing.
    EXPECT_EQ(widget.m_In.Get(), 12.0);
    EXPECT_TRUE(widget.m_Ins.IsEmpty());

    // This form takes the input itself together with the value type it expects, and reports a
    // mismatch by returning false.
    EXPECT_FALSE(Member("F64").ConnectInputIfType(&source, &widget.m_In, &qztype::Get<qzvector3d>()));
    EXPECT_TRUE(Member("V3").ConnectInputIfType(&source, &widget.m_InVector, &qztype::Get<qzvector3d>()));
    // Changed after connecting, to show that the vector is also read at each call.
    source.m_V3.y = -1.0;
    EXPECT_EQ(widget.m_InVector.Get().y, -1.0);
}

TEST(qzmember, OutputSettersPushIntoSetterTargets)
{
    qztest_widget target;
    qztest_links links(&target);
    qztest_widget widget;
    // A number is accepted as the text of an output but connects nothing, since there is no setter
    // to push into.
    EXPECT_TRUE(Member("Out").Link(&widget, MemberText(u"1.5"), links.context, 0));
    EXPECT_FALSE(widget.m_Out.IsConnected());
    EXPECT_TRUE(Member("Out").Link(&widget, MemberText(u"src.Push"), links.context, 0));
    widget.m_Out.Set(3.5);
    EXPECT_EQ(target.m_Pushed, 3.5);

    // F64 has the right value type but is not a setter target, so the link is refused and the
    // error names the member and the text.
    EXPECT_FALSE(Member("Out").Link(&widget, MemberText(u"src.F64"), links.context, 0));
    EXPECT_EQ(Units(links.context.GetErrorText()), u"Out src.F64");

    qztest_widget other;
    Member("Push").ConnectInput(&other, Member("Out"), &widget);
    widget.m_Out.Set(-2.0);
    EXPECT_EQ(other.m_Pushed, -2.0);
    // Connecting to another object moves the binding, so the first target keeps its 3.5 and no
    // longer receives values.
    EXPECT_EQ(target.m_Pushed, 3.5);
    EXPECT_FALSE(Member("Push").ConnectOutputIfType(&target, &widget.m_Out, &qztype::Get<float>()));
}

TEST(qzmember, PointerLinksCheckTheClass)
{
    // The setting is static, so the test sets it itself and does not depend on what ran before it.
    qzlink_context::SetTypedPointerType(&qztype::Get<qztyped_pointer>());
    qztest_part part;
    qztest_special_part special;
    qztest_other other;
    qztest_part byOwnResolver;
    qzlink_context context;
    // Registered under the class of the pointer itself. The name "own" is known only here, so
    // finding it proves that this resolver is asked as well as the one for typed pointers.
    context.AddResolver(&qztype::Get<qztest_part>(), nullptr,
                        [&byOwnResolver](const qzstring& name) {
                            return name == qzstring("own") ? qzlink_target{&qztype::Get<qztest_part>(), &byOwnResolver}
                                                           : qzlink_target{};
                        });
    context.AddResolver(&qztype::Get<qztyped_pointer>(), nullptr,
                        [&](const qzstring& name)
                        {
                            if (name == qzstring("part"))
                            {
                                return qzlink_target{&qztype::Get<qztest_part>(), &part};
                            }
                            if (name == qzstring("special"))
                            {
                                return qzlink_target{&qztype::Get<qztest_special_part>(), &special};
                            }
                            if (name == qzstring("other"))
                            {
                                return qzlink_target{&qztype::Get<qztest_other>(), &other};
                            }
                            return qzlink_target{};
                        });

    const qzmemberbase& target = Member("Target");
    // A null object is accepted and counts as success, as there is no pointer to fill in.
    EXPECT_TRUE(target.Link(nullptr, MemberText(u"part"), context, 0));
    qztest_widget widget;
    EXPECT_TRUE(target.Link(&widget, MemberText(u"own"), context, 0));
    EXPECT_EQ(widget.m_Target, &byOwnResolver);
    EXPECT_TRUE(target.Link(&widget, MemberText(u"special"), context, 0));
    // An object of a derived class fits a pointer to its base.
    EXPECT_EQ(widget.m_Target, &special);
    EXPECT_TRUE(target.Link(&widget, MemberText(u"part"), context, 0));
    EXPECT_EQ(widget.m_Target, &part);

    // The name resolves, but the class does not match. This is a failure, and the pointer keeps
    // its previous target.
    EXPECT_FALSE(target.Link(&widget, MemberText(u"other"), context, 0));
    EXPECT_EQ(Units(context.GetErrorText()), u"Target other");
    EXPECT_EQ(widget.m_Target, &part);

    // Cleared so that the text checked below must come from the next call.
    context.ClearErrorText();
    // A name that nobody knows also records an error text and keeps the pointer, yet it returns
    // true. Callers can thus tell a missing object from one of the wrong class.
    EXPECT_TRUE(target.Link(&widget, MemberText(u"missing"), context, 0));
    EXPECT_EQ(Units(context.GetErrorText()), u"Target missing");
    EXPECT_EQ(widget.m_Target, &part);
    EXPECT_EQ(ToText("Target", widget), u"no conversion defined");
}

TEST(qzmember, AccessorsGoThroughTheirCallbacks)
{
    qztest_widget widget;
    Member("Visible").FromText(&widget, MemberText(u"true"));
    EXPECT_TRUE(widget.m_Visible);
    FromBinary("Visible", widget, Bytes({0}));
    EXPECT_FALSE(widget.m_Visible);
    // An empty payload holds no complete value, so the flag stays as it was.
    FromBinary("Visible", widget, Bytes({}));
    EXPECT_FALSE(widget.m_Visible);
    // Refused even though the requested type is the accessor's own. Without an address there is
    // nothing for an input to read from.
    EXPECT_FALSE(Member("Visible").ConnectInputIfType(&widget, &widget.m_In, &qztype::Get<bool>()));
}

TEST(qzmember, StaticMembersIgnoreTheObject)
{
    g_Settings.volume = 0.25;
    qzstring text;
    // No object is passed here or below, because the address comes from the declaration.
    Member("Volume").ToText(text, nullptr);
    EXPECT_EQ(Units(text), u"0.25");
    Member("Volume").FromText(nullptr, MemberText(u"0.5"));
    EXPECT_EQ(g_Settings.volume, 0.5);
    qzgetinput<double> input;
    // The type matches, but a static member cannot feed an input.
    EXPECT_FALSE(Member("Volume").ConnectInputIfType(nullptr, &input, &qztype::Get<double>()));
}

TEST(qzmember, UnusedOperationsKeepTheirDefaults)
{
    qztest_widget widget;
    // A plain double stands for the members that are neither lists, pointers nor links. List
    // operations on it report 0 or null, and lookups give empty results, so callers can try them
    // on any record without checking its kind first.
    const qzmemberbase& member = Member("F64");
    EXPECT_EQ(member.GetElementName(&widget).GetLength(), 0u);
    EXPECT_EQ(member.GetDynamicType(&widget), nullptr);
    EXPECT_EQ(member.FindLinkTarget(&widget, qzstring("x")).object, nullptr);
    EXPECT_EQ(member.GetCount(&widget), 0u);
    EXPECT_EQ(member.AppendNew(&widget), nullptr);
    EXPECT_EQ(member.CreateObjectByName(&widget, qzstring_u8("qztest_part")).object, nullptr);
    EXPECT_EQ(member.GetPointee(&widget).type, nullptr);
    EXPECT_FALSE(member.ConnectOutputIfType(&widget, &widget.m_Out, &qztype::Get<double>()));
    qzlink_context context;
    // A plain value takes no link text, so the result is false, unlike the fixed array and the
    // string list above, which accept one.
    EXPECT_FALSE(member.Link(&widget, MemberText(u"1"), context, 0));
}
