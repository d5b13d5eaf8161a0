/*
 * Checks how text such as "Motor.Damage" is turned into a connection between components. The
 * fixture builds a list of named components, installs the resolvers for that list in a link
 * context, and then links properties by text through that context. Two directions are covered: a
 * pushing link, where Set on one component calls a function of another, and an input, which reads
 * a constant or another component's output. Failed links are judged by the return value, the
 * connection state and the error text kept in the context.
 */
#include "core/types/qzgetinput.h"
#include "core/types/qzmember_input.h"
#include "physics/model/qzuniverse_resolver.h"
#include "physics/model/qzuniverse_testing.h"

#include <gtest/gtest.h>

namespace
{
// A component with an input, to show constants and outputs reaching it by name.
class qztest_servo : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(qztest_servo, qzuniverse, "qztest_servo");

    // The getter receives an untyped object, so the output works for any instance and reads its
    // current position on each call.
    static double GetPosition(const void* object) { return static_cast<const qztest_servo*>(object)->position; }

    qzgetinput<double> m_Input;
    double position = 0.25;
};

void qztest_servo::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &qztest_servo::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>("Position", &qztest_servo::GetPosition));
}

struct ResolverFixture
{
    ResolverFixture()
    {
        wing = model.Add<qztest_wing>(u"Wing");
        motor = model.Add<qztest_wing>(u"Motor");
        engine = model.Add<qztest_wing>(u"Engine");
        servo = model.Add<qztest_servo>(u"Servo");
        model.Link();
    }

    // Links the wing's pushing property to the given text, as element 0. The result is Link's own,
    // so false means the text was refused.
    bool LinkPush(const std::u16string& text)
    {
        return WingMember("DamageOnCrash").Link(wing, Text(text), model.context, 0);
    }

    qztest_model model;
    qztest_wing* wing = nullptr;
    qztest_wing* motor = nullptr;
    qztest_wing* engine = nullptr;
    qztest_servo* servo = nullptr;
};
} // namespace

TEST(qzuniverse_resolver, FindsComponentsByWholeCaseSensitiveName)
{
    ResolverFixture f;
    EXPECT_EQ(qzuniverse_resolver::FindComponent(f.model.list, Text(u"Motor")), f.motor);
    // Each text misses "Motor" in one way: the case, a missing last letter, a trailing space, or
    // no name at all.
    for (const char16_t* text : {u"motor", u"Moto", u"Motor ", u""})
    {
        EXPECT_EQ(qzuniverse_resolver::FindComponent(f.model.list, Text(text)), nullptr);
    }
}

TEST(qzuniverse_resolver, SplitsQualifiedNamesAtTheFirstDot)
{
    ResolverFixture f;
    const qzproperty_qualified found = qzuniverse_resolver::FindMember(f.model.list, Text(u"Motor.Span"));
    EXPECT_EQ(found.object, f.motor);
    EXPECT_EQ(found.member, &WingMember("Span"));
    // A base member (Name) is found too; a dot inside the member part is part of its name.
    EXPECT_NE(qzuniverse_resolver::FindMember(f.model.list, Text(u"Motor.Name")).member, nullptr);
    // In turn: no dot, an empty member part, the member name "Span.x", an empty component name,
    // and a component that is not in the list.
    for (const char16_t* text : {u"Motor", u"Motor.", u"Motor.Span.x", u".Span", u"Nobody.Span"})
    {
        EXPECT_EQ(qzuniverse_resolver::FindMember(f.model.list, Text(text)).member, nullptr);
    }
}

TEST(qzuniverse_resolver, PushingLinkCallsThePublishedFunctionWithTargetAndValue)
{
    ResolverFixture f;
    EXPECT_EQ(std::string(WingMember("Damage").GetTypeName().GetData(), WingMember("Damage").GetTypeName().GetLength()),
              "void(float64)");
    EXPECT_EQ(std::string(WingMember("DamageOnCrash").GetTypeName().GetData(),
                          WingMember("DamageOnCrash").GetTypeName().GetLength()),
              "qzsetoutput<double>");

    EXPECT_TRUE(f.LinkPush(u"Motor.Damage"));
    // Zero is delivered like any other value, so the motor's list holds one entry and is not
    // empty.
    f.wing->m_DamageOnCrash.Set(0.0);
    EXPECT_EQ(f.motor->damage, std::vector<double>{0.0});

    EXPECT_TRUE(f.LinkPush(u"Engine.Damage")); // rebinding replaces the first target
    f.wing->m_DamageOnCrash.Set(1.5);
    EXPECT_EQ(f.motor->damage, std::vector<double>{0.0});
    EXPECT_EQ(f.engine->damage, std::vector<double>{1.5});
    // The call goes to the linked target only; the wing that pushes does not receive its own
    // value.
    EXPECT_TRUE(f.wing->damage.empty());
}

TEST(qzuniverse_resolver, PushingLinkTextOfDigitsStaysUnboundWithoutMessage)
{
    ResolverFixture f;
    // These texts give success without a connection, so the return value alone does not tell
    // whether anything is bound.
    for (const char16_t* text : {u"0", u"", u"-(1.5)"})
    {
        EXPECT_TRUE(f.LinkPush(text));
        EXPECT_FALSE(f.wing->m_DamageOnCrash.IsConnected());
    }
    EXPECT_TRUE(Units(f.model.context.GetErrorText()).empty());
    f.wing->m_DamageOnCrash.Set(3.0); // unbound: nothing happens
    EXPECT_TRUE(f.motor->damage.empty());
}

TEST(qzuniverse_resolver, PushingLinkToSomethingElseFailsWithTheMessage)
{
    ResolverFixture f;
    // The four failures differ: a plain data member, a member that doesn't exist, a component that
    // doesn't exist, and an output that gives a value instead of taking one.
    for (const char16_t* text : {u"Motor.Span", u"Motor.Nothing", u"Nobody.Damage", u"Servo.Position"})
    {
        // The text is compared whole below, so a message from the previous round must not remain.
        f.model.context.ClearErrorText();
        EXPECT_FALSE(f.LinkPush(text));
        EXPECT_FALSE(f.wing->m_DamageOnCrash.IsConnected());
        EXPECT_EQ(Units(f.model.context.GetErrorText()), u"DamageOnCrash " + std::u16string(text));
    }
}

TEST(qzuniverse_resolver, PushingLinkNamesAreNarrowedBeforeLookup)
{
    ResolverFixture f;
    // Added after the fixture's Link call and still found, so the resolvers see components that
    // join the list later.
    qztest_wing* odd = f.model.Add<qztest_wing>(u"Gear?");
    // U+0416 has no narrow form and becomes '?', so the text names the component "Gear?".
    EXPECT_TRUE(f.LinkPush(u"Gear\u0416.Damage"));
    f.wing->m_DamageOnCrash.Set(2.0);
    EXPECT_EQ(odd->damage, std::vector<double>{2.0});
}

TEST(qzuniverse_resolver, InputsTakeConstantsOrNamedOutputs)
{
    ResolverFixture f;
    const qzmemberbase& input = *qztype::Get<qztest_servo>().FindProperty(qzstring_u8("Input"));
    qztest_servo* reader = f.model.Add<qztest_servo>(u"Reader");
    // An input that was never linked can still be read and gives 0.0.
    EXPECT_FALSE(reader->m_Input.IsConnected());
    EXPECT_EQ(reader->m_Input.Get(), 0.0);

    EXPECT_TRUE(input.Link(reader, Text(u"-2.5"), f.model.context, 0));
    EXPECT_EQ(reader->m_Input.Get(), -2.5);

    // Linking again replaces the constant -2.5 by the named output.
    EXPECT_TRUE(input.Link(reader, Text(u"Servo.Position"), f.model.context, 0));
    f.servo->position = 0.75; // pulled when read
    EXPECT_EQ(reader->m_Input.Get(), 0.75);
}
