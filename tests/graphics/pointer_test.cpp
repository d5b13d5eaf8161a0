/*
 * Checks how a node's pointer property gets from a name in a definition to a live node. A small
 * node type with two such properties is registered here, and its member descriptors are driven in
 * two ways: directly, through Link with a hand-filled link context, and through a whole model
 * load. Between them the cases fix which resolver wins, what is stored when nothing fits, and what
 * goes into the context's error text. The descriptor of the pointer type itself is checked first.
 */
#include "core/strings/qzstring.h"
#include "core/types/qzlink_context.h"
#include "core/types/qztype.h"
#include "graphics/qzgraphics_testing.h"
#include "graphics/rotors/propellergraphics.h"
#include "physics/visual/pointer.h"
#include "physics/visual/qzgraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A visual node with two node pointers, as linkages hold them.
class pointernode : public qzgraphics
{
public:
    QZ_DECLARE_TYPE(pointernode, qzgraphics, "pointernode");

    // Resolvers report a target's type through this virtual call, so a pointernode reached as
    // qzgraphics* still names its own type.
    qztype& GetObjectType() const override { return qztype::Get<pointernode>(); }

    qzgraphics* m_Graphics0 = nullptr;
    qzgraphics* m_Graphics1 = nullptr;
};

// Narrows each character to one byte, so only ASCII text survives; the names and messages compared
// here are all ASCII.
std::string PointerText(const qzstring& text)
{
    std::string out;
    for (uint64_t i = 0; i < text.GetLength(); ++i)
    {
        out += char(text.GetData()[i]);
    }
    return out;
}

qzstring PointerName(const char* text)
{
    qzstring out;
    for (const char* c = text; *c != 0; ++c)
    {
        out.AppendChar(char16_t(*c));
    }
    return out;
}

// Looks a descriptor up by its property name. A miss records a failure but still returns the first
// member, because a reference must refer to something and ADD_FAILURE does not end the test.
const qzmemberbase& PointerMember(const char* name)
{
    for (const qzmemberbase* member : qztype::Get<pointernode>().GetMembers())
    {
        if (std::string(member->GetName().text, member->GetName().length) == name)
        {
            return *member;
        }
    }
    ADD_FAILURE() << name;
    return *qztype::Get<pointernode>().GetMembers()[0];
}
} // namespace

// The strings are the names that definitions and PointerMember search for, and the linking cases
// also expect them at the start of the error text.
void pointernode::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareNodePointer("Graphics0", &pointernode::m_Graphics0));
    type.AddMember(qzmember_DeclareNodePointer("Graphics1", &pointernode::m_Graphics1));
}

QZ_REGISTER_TYPE(pointernode);

TEST(pointer, TypeRecordAndPropertyDescriptors)
{
    const qztype& type = qztype::Get<pointer>();
    EXPECT_EQ(std::string(type.GetName().text, type.GetName().length), "pointer");
    EXPECT_EQ(type.GetMembers().GetCount(), 0u);
    EXPECT_EQ(type.GetBases().GetCount(), 0u);
    // The type serves only as a tag for properties and resolver keys, so there is nothing to
    // instantiate and the result is null.
    EXPECT_EQ(type.CreateInstance(), nullptr);

    const qzmemberbase& member = PointerMember("Graphics0");
    const qzstring_u8 typeName = member.GetTypeName();
    EXPECT_EQ(std::string(typeName.GetData(), typeName.GetLength()), "pointer");
    EXPECT_EQ(member.GetFlags(), 0x400000u);
    EXPECT_EQ(member.GetValueType(), &qztype::Get<pointer>());

    pointernode node;
    qzstring text;
    // A pointer property cannot be written back as text: the output is a fixed message and not the
    // name of the node.
    member.ToText(text, &node);
    EXPECT_EQ(PointerText(text), "no conversion defined");
}

TEST(pointer, ResolutionThroughTheLinkContext)
{
    propellergraphics propeller;
    pointernode other;
    qzvector3d notANode;
    pointernode owner;
    // Which resolvers the context gets in each case: under the pointer key, without a scope or
    // with the owner as scope as well, or only under the qztyped_pointer key.
    enum class source
    {
        none,
        pointerUnscoped,
        pointerScopedAndUnscoped,
        typedNode,
        typedOther,
    };

    const struct
    {
        source from;
        const char* member;
        const char* name;
        bool result;
        const qzgraphics* stored;
        const char* error;
    } cases[] = {
        {source::pointerUnscoped, "Graphics0", "prop", true, &propeller, ""},
        {source::pointerScopedAndUnscoped, "Graphics0", "prop", true, &other, ""},
        {source::typedNode, "Graphics0", "prop", true, &propeller, ""},
        {source::typedOther, "Graphics0", "wing", false, nullptr, "Graphics0 wing"},
        {source::none, "Graphics1", "wheel_left", true, nullptr, "Graphics1 wheel_left"},
    };

    for (const auto& c : cases)
    {
        // A fresh context for each row, since both the resolvers and the error text accumulate in
        // it.
        qzlink_context context;
        qztype* key = &qztype::Get<pointer>();
        // Held as qzgraphics* so that the address handed over is that of the base, the type the
        // owner's fields store.
        qzgraphics* prop = &propeller;
        if (c.from == source::pointerUnscoped || c.from == source::pointerScopedAndUnscoped)
        {
            context.AddResolver(key, nullptr,
                                [prop](const qzstring&) -> qzlink_target {
                                    return {&prop->GetObjectType(), prop};
                                });
        }
        if (c.from == source::pointerScopedAndUnscoped)
        {
            qzgraphics* scoped = &other;
            context.AddResolver(key, &owner,
                                [scoped](const qzstring&) -> qzlink_target {
                                    return {&scoped->GetObjectType(), scoped};
                                });
        }
        if (c.from == source::typedNode)
        {
            context.AddResolver(&qztype::Get<qztyped_pointer>(), nullptr,
                                [prop](const qzstring&) -> qzlink_target {
                                    return {&prop->GetObjectType(), prop};
                                });
        }
        if (c.from == source::typedOther)
        {
            qzvector3d* v = &notANode;
            context.AddResolver(&qztype::Get<qztyped_pointer>(), nullptr,
                                [v](const qzstring&) -> qzlink_target {
                                    return {&qztype::Get<qzvector3d>(), v};
                                });
        }
        // The owner is shared by all rows. Without the reset, the propeller stored by the third
        // row could still be there when the fourth expects null.
        owner.m_Graphics0 = nullptr;
        owner.m_Graphics1 = nullptr;
        const qzmemberbase& member = PointerMember(c.member);
        EXPECT_EQ(member.Link(&owner, PointerName(c.name), context, 0), c.result) << c.name;
        const qzgraphics* stored = std::string(c.member) == "Graphics0" ? owner.m_Graphics0 : owner.m_Graphics1;
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(PointerText(context.GetErrorText()), c.error) << c.name;
    }
    // No object: nothing to do.
    qzlink_context context;
    EXPECT_TRUE(PointerMember("Graphics0").Link(nullptr, PointerName("prop"), context, 0));
}

TEST(pointer, ModelLinkPassResolvesNodesOfTheSameModel)
{
    qzgraphics_testing::LoadedModel model("    <[propellergraphics][][propellergraphics]\n"
                                          "      <[string8][Name][prop]>\n"
                                          "    >\n"
                                          "    <[pointernode][][pointernode]\n"
                                          "      <[string8][Name][link]>\n"
                                          "      <[pointer][Graphics0][prop]>\n"
                                          "      <[pointer][Graphics1][wheel_left]>\n"
                                          "    >\n");
    // Stops the test before Node(0) and Node(1) are used on a model that did not load both nodes.
    ASSERT_EQ(model.Get().GetVisualNodes().GetCount(), 2u);
    // Nodes keep the order of the definition, so index 1 is the pointernode; the unchecked cast
    // depends on that.
    auto& node = static_cast<pointernode&>(model.Node(1));
    EXPECT_EQ(node.m_Graphics0, &model.Node(0));
    // Nothing in the model is called wheel_left. The load still completes, with the pointer null
    // and the miss noted in the link context.
    EXPECT_EQ(node.m_Graphics1, nullptr);
    EXPECT_EQ(PointerText(model.Get().GetLinkContext().GetErrorText()), "Graphics1 wheel_left");
}
