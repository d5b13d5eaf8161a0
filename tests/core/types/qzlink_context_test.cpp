/*
 * These tests check how a link context picks a resolver by type and scope, and how it keeps the
 * last error text. Types, scopes and objects are represented by the addresses of plain ints, which
 * are compared but not read. Answer builds resolvers that return a chosen object, so the object in
 * the result tells which resolver was asked.
 */
#include "core/strings/qzstring.h"
#include "core/types/qzlink_context.h"

#include <gtest/gtest.h>

namespace
{
// Stand-ins for type records: only their addresses matter to the context.
const qztype* TypeAt(const int& marker)
{
    // The marker comes in by reference because the address of a by-value copy would not identify
    // the type.
    return reinterpret_cast<const qztype*>(&marker);
}

// The two markers hold the same value but are separate objects, so their addresses differ.
const int kTypedPointerMarker = 0;
const int kOtherTypeMarker = 0;
int gWing = 0;
int gTail = 0;
int gFuselage = 0;

qzlink_function Answer(int* object)
{
    return [object](const qzstring& name) {
        return name == qzstring("") ? qzlink_target{} : qzlink_target{TypeAt(kOtherTypeMarker), object};
    };
}
} // namespace

TEST(qzlink_context, PrefersTheScopeThenTheUnscopedResolver)
{
    int scopeA = 0;
    int scopeB = 0;
    qzlink_context context;
    // This setting is static and outlives the context, so the test resets it to null at the end.
    qzlink_context::SetTypedPointerType(TypeAt(kTypedPointerMarker));
    context.AddResolver(TypeAt(kOtherTypeMarker), &scopeA, Answer(&gFuselage));
    context.AddResolver(TypeAt(kTypedPointerMarker), nullptr, Answer(&gTail));
    context.AddResolver(TypeAt(kTypedPointerMarker), &scopeA, Answer(&gWing));
    // A second resolver for the same type and scope. The lookup below still gives gWing, so the
    // first one registered wins.
    context.AddResolver(TypeAt(kTypedPointerMarker), &scopeA, Answer(&gFuselage));

    EXPECT_EQ(context.ResolveTypedPointer(&scopeA, qzstring("wing")).object, &gWing);
    // scopeB has no resolver of its own, so the unscoped one answers, just as it does for a null
    // scope.
    EXPECT_EQ(context.ResolveTypedPointer(&scopeB, qzstring("wing")).object, &gTail);
    EXPECT_EQ(context.ResolveTypedPointer(nullptr, qzstring("wing")).object, &gTail);
    EXPECT_EQ(context.ResolveTypedPointer(&scopeA, qzstring("wing")).GetType(), TypeAt(kOtherTypeMarker));
    qzlink_context::SetTypedPointerType(nullptr);
}

TEST(qzlink_context, NoResolverOrAnEmptyFunctionGivesTwoNulls)
{
    int scope = 0;
    qzlink_context context;
    const qzlink_target none = context.Resolve(TypeAt(kTypedPointerMarker), &scope, qzstring("wing"));
    EXPECT_EQ(none.descriptor, nullptr);
    EXPECT_EQ(none.object, nullptr);

    context.AddResolver(TypeAt(kTypedPointerMarker), &scope, qzlink_function());
    // This one would answer with gWing, but it is not reached: the empty function registered for
    // the exact scope ends the search with two nulls.
    context.AddResolver(TypeAt(kTypedPointerMarker), nullptr, Answer(&gWing));
    const qzlink_target empty = context.Resolve(TypeAt(kTypedPointerMarker), &scope, qzstring("wing"));
    EXPECT_EQ(empty.object, nullptr);
    EXPECT_EQ(empty.descriptor, nullptr);
}

TEST(qzlink_context, KeepsTheLastErrorText)
{
    qzlink_context context;
    EXPECT_TRUE(context.GetErrorText().IsEmpty());
    context.SetErrorText(qzstring("Body wing2"));
    EXPECT_TRUE(context.GetErrorText() == qzstring("Body wing2"));
    context.ClearErrorText();
    EXPECT_TRUE(context.GetErrorText().IsEmpty());
}
