/*
 * Covers members that hold a pointer to another object of the model and are filled from a name in
 * the text. Link asks resolvers registered in the link context first, then looks the name up among
 * the model's objects, and binds the pointer if the class fits. A name that does not bind leaves
 * the pointer alone and puts the member name and the text into the context's error text. The
 * fixture supplies a small linked model, and each test works on its first wing.
 */
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzuniverse_testing.h"

#include <gtest/gtest.h>

namespace
{
std::u16string ToText(const char* member, const qztest_wing& wing)
{
    qzstring text;
    WingMember(member).ToText(text, &wing);
    return Units(text);
}

// A model with wing "Wing", airfoil "Clark", derived airfoil "Thin", and a second wing "Tail".
struct Fixture
{
    Fixture()
    {
        wing = model.Add<qztest_wing>(u"Wing");
        clark = model.Add<qztest_foil>(u"Clark");
        thin = model.Add<qztest_thinfoil>(u"Thin");
        tail = model.Add<qztest_wing>(u"Tail");
        // Runs after all objects are added; the tests then link single members by hand against the
        // same context.
        model.Link();
    }

    bool Link(const char* member, const std::u16string& text)
    {
        return WingMember(member).Link(wing, Text(text), model.context, 0);
    }

    qztest_model model;
    qztest_wing* wing = nullptr;
    qztest_foil* clark = nullptr;
    qztest_thinfoil* thin = nullptr;
    qztest_wing* tail = nullptr;
};
} // namespace

TEST(qzmember_reference, EachKindHasItsOwnPointerRecord)
{
    qztype& foil = qzmember_reference<qztest_foil>::GetPointerType();
    qztype& vector = qzmember_reference<qzvector3d>::GetPointerType();
    EXPECT_NE(&foil, &vector);
    EXPECT_NE(&foil, &qztype::Get<void*>());
    for (qztype* record : {&foil, &vector})
    {
        EXPECT_EQ(std::string(record->GetName().GetText(), record->GetName().GetLength()), "pointer");
        EXPECT_EQ(record->GetTypeId(), qzstring_view("pointer").hash.value);
        EXPECT_TRUE(record->GetBases().IsEmpty());
        EXPECT_TRUE(record->GetMembers().IsEmpty());
        EXPECT_EQ(record->CreateInstance(), nullptr);
    }
    // Airfoil and Plain point to the same class, so they share one pointer record. All records are
    // named "pointer" and have equal ids, which leaves the address as the way to tell the kinds
    // apart.
    EXPECT_EQ(WingMember("Airfoil").GetValueType(), &foil);
    EXPECT_EQ(WingMember("Plain").GetValueType(), &foil);
    EXPECT_EQ(WingMember("DownWashInput").GetValueType(), &vector);
    EXPECT_EQ(
        std::string(WingMember("Airfoil").GetTypeName().GetData(), WingMember("Airfoil").GetTypeName().GetLength()),
        "pointer");
    EXPECT_EQ(WingMember("Airfoil").GetFlags(), qzmemberbase::kFlagComponentReference);
}

TEST(qzmember_reference, NameOfTheClassOrADerivedClassBinds)
{
    Fixture f;
    EXPECT_TRUE(f.Link("Airfoil", u"Clark"));
    EXPECT_EQ(f.wing->m_Airfoil, f.clark);
    EXPECT_TRUE(f.Link("Airfoil", u"Thin"));
    EXPECT_EQ(f.wing->m_Airfoil, f.thin);
    EXPECT_TRUE(Units(f.model.context.GetErrorText()).empty());
}

TEST(qzmember_reference, NameOfAnotherClassFailsAndLeavesTheMessage)
{
    Fixture f;
    // Bound beforehand, so the check below can tell "left alone" from "set to null".
    f.wing->m_Airfoil = f.clark;
    EXPECT_FALSE(f.Link("Airfoil", u"Tail"));
    EXPECT_EQ(f.wing->m_Airfoil, f.clark);
    EXPECT_EQ(Units(f.model.context.GetErrorText()), u"Airfoil Tail");
}

TEST(qzmember_reference, UnknownNameOnlyLeavesTheMessage)
{
    Fixture f;
    f.wing->m_Airfoil = f.clark;
    // Unlike a name of the wrong class, an unknown name counts as success; the message is the one
    // sign that nothing was bound.
    EXPECT_TRUE(f.Link("Airfoil", u"Nothing"));
    EXPECT_EQ(f.wing->m_Airfoil, f.clark);
    EXPECT_EQ(Units(f.model.context.GetErrorText()), u"Airfoil Nothing");
}

TEST(qzmember_reference, WithoutAnObjectSucceedsAndDoesNothing)
{
    Fixture f;
    EXPECT_TRUE(WingMember("Airfoil").Link(nullptr, Text(u"Tail"), f.model.context, 0));
    EXPECT_TRUE(Units(f.model.context.GetErrorText()).empty());
}

TEST(qzmember_reference, OwnLookupComesFirstAndPrefersItsScope)
{
    Fixture f;
    qztest_foil library;
    qztest_foil scoped;
    qzlink_context& context = f.model.context;
    context.AddResolver(&qzmember_reference<qztest_foil>::GetPointerType(), nullptr,
                        [&library](const qzstring&) {
                            return qzlink_target{nullptr, &library};
                        });
    // Registered for the wing alone, while the resolver above has no scope. A lookup on behalf of
    // the wing gets this one, and a lookup without an object gets the general one.
    context.AddResolver(&qzmember_reference<qztest_foil>::GetPointerType(), f.wing,
                        [&scoped](const qzstring&) {
                            return qzlink_target{nullptr, &scoped};
                        });
    EXPECT_EQ(qzmember_reference<qztest_foil>::ResolvePointer(context, Text(u"x"), nullptr), &library);
    EXPECT_EQ(qzmember_reference<qztest_foil>::ResolvePointer(context, Text(u"x"), f.wing), &scoped);
    // Clark exists in the model, yet the resolver's answer wins over the object of that name.
    EXPECT_TRUE(f.Link("Airfoil", u"Clark"));
    EXPECT_EQ(f.wing->m_Airfoil, &scoped);
    // The other kinds' records are not this kind's: the vector reference never asks these resolvers.
    EXPECT_EQ(qzmember_reference<qzvector3d>::ResolvePointer(context, Text(u"x"), f.wing), nullptr);
}

TEST(qzmember_reference, NameDotMemberReachesAThreeVectorMember)
{
    Fixture f;
    EXPECT_TRUE(f.Link("DownWashInput", u"Tail.Velocity"));
    EXPECT_EQ(f.wing->m_DownWash, &f.tail->m_Velocity);

    f.model.context.ClearErrorText();
    // Four ways to miss: a member that is no three-vector, an unknown member, an unknown object,
    // and an object without a member. The error text is not cleared between them, so each failure
    // has to replace the message before it.
    for (const char16_t* text : {u"Tail.Span", u"Tail.Missing", u"Nobody.Velocity", u"Tail"})
    {
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        f.wing->m_DownWash = nullptr;
        f.Link("DownWashInput", text);
        EXPECT_EQ(f.wing->m_DownWash, nullptr);
        EXPECT_EQ(Units(f.model.context.GetErrorText()), u"DownWashInput " + std::u16string(text));
    }
}

TEST(qzmember_reference, TextWideNamesAreNarrowedBeforeLookup)
{
    Fixture f;
    qztest_foil* odd = f.model.Add<qztest_foil>(u"Foil?");
    // A character with no narrow form becomes a question mark, so this text finds the object named
    // "Foil?". Names that differ only in such characters therefore look alike to the lookup.
    EXPECT_TRUE(f.Link("Airfoil", u"Foil\u4E2D"));
    EXPECT_EQ(f.wing->m_Airfoil, odd);
}

TEST(qzmember_reference, AirfoilReferenceWritesTheNameOrZero)
{
    Fixture f;
    // A null pointer is written as 0, a bound one as the object's name. Plain refers to the same
    // airfoil below but has no text form.
    EXPECT_EQ(ToText("Airfoil", *f.wing), u"0");
    f.wing->m_Airfoil = f.clark;
    EXPECT_EQ(ToText("Airfoil", *f.wing), u"Clark");
    f.wing->m_Plain = f.clark;
    EXPECT_EQ(ToText("Plain", *f.wing), u"no conversion defined");
    EXPECT_EQ(ToText("DownWashInput", *f.wing), u"no conversion defined");
}

TEST(qzmember_reference, HasNoBinaryForm)
{
    Fixture f;
    f.wing->m_Airfoil = f.clark;
    qzlist<uint8_t> bytes;
    WingMember("Airfoil").ToBinary(bytes, f.wing);
    EXPECT_EQ(bytes.count, 0u);
    // Eight bytes would fill a pointer on a 64-bit platform; reading them must not replace the
    // bound address.
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    WingMember("Airfoil").FromBinary(data, 0, sizeof(data), f.wing);
    EXPECT_EQ(f.wing->m_Airfoil, f.clark);
    EXPECT_TRUE(WingMember("Airfoil").IsLink());
}
