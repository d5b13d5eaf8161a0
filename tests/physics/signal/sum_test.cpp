/*
 * Loads small models of signal blocks from text and checks what their outputs read. In the model
 * tests, Block strings are joined into one model text, signal_model loads it, and the results are
 * read by block name through Get. A key such as a.Output links an input to another block's output,
 * so a value flows from the constants through product and sum when it is read. The last test loads
 * no model: it compares the type records of nine block types with a table and creates an object of
 * each by name.
 */
#include "core/memory/qzmemory.h"
#include "core/types/qzmemberbase.h"
#include "physics/signal/clamp.h"
#include "physics/signal/constant.h"
#include "physics/signal/control_input.h"
#include "physics/signal/integrator.h"
#include "physics/signal/output.h"
#include "physics/signal/output_vec3.h"
#include "physics/signal/probe.h"
#include "physics/signal/product.h"
#include "physics/signal/signalblock_testing.h"
#include "physics/signal/sum.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(sum, AddsItsInputsAndReadsAnUnboundOneAsZero)
{
    signal_model m(Block("constant", "a", {"<[float64][Value][2.5]>"}) +
                   Block("constant", "b", {"<[float64][Value][-4]>"}) +
                   Block("sum", "both", {"<[input][Input0][a.Output]>", "<[input][Input1][b.Output]>"}) +
                   Block("sum", "one", {"<[input][Input0][a.Output]>"}) + Block("sum", "none"));
    // A model that failed to load would have no blocks to look up, so the test stops here.
    ASSERT_TRUE(m.loaded);
    EXPECT_EQ(m.Get<sum>("both").GetOutput(), -1.5);
    // Only Input0 is bound: 2.5 + 0 = 2.5.
    EXPECT_EQ(m.Get<sum>("one").GetOutput(), 2.5);
    EXPECT_EQ(m.Get<sum>("none").GetOutput(), 0.0);
    // Pulled on every read: a changed source shows at once.
    SetConstant(m.Get<constant>("a"), 1.0);
    EXPECT_EQ(m.Get<sum>("one").GetOutput(), 1.0);
}

TEST(product, MultipliesItsInputsAndAnUnboundOneGivesZero)
{
    // Here the constants are set through Input where the sum test uses Value; both keys end up in
    // the same output.
    signal_model m(Block("constant", "a", {"<[float64][Input][3]>"}) +
                   Block("constant", "b", {"<[float64][Input][0.5]>"}) +
                   Block("product", "both", {"<[input][Input0][a.Output]>", "<[input][Input1][b.Output]>"}) +
                   Block("product", "one", {"<[input][Input0][a.Output]>"}) +
                   Block("sum", "chain", {"<[input][Input0][both.Output]>", "<[input][Input1][both.Output]>"}));
    ASSERT_TRUE(m.loaded);
    EXPECT_EQ(m.Get<product>("both").GetOutput(), 1.5);
    // The unbound factor counts as 0, not as a neutral 1: 3 · 0 = 0.
    EXPECT_EQ(m.Get<product>("one").GetOutput(), 0.0);
    // Both inputs are bound to the same product, which is allowed: 1.5 + 1.5 = 3.
    EXPECT_EQ(m.Get<sum>("chain").GetOutput(), 3.0);
}

TEST(constant, TakesTheKeyReadLast)
{
    // The two blocks hold the same keys in opposite order, so a fixed precedence of one key over
    // the other would fail one of the checks.
    signal_model m(Block("constant", "first", {"<[float64][Input][1]>", "<[float64][Value][2]>"}) +
                   Block("constant", "second", {"<[float64][Value][2]>", "<[float64][Input][1]>"}));
    ASSERT_TRUE(m.loaded);
    EXPECT_EQ(m.Get<constant>("first").GetOutput(), 2.0);
    EXPECT_EQ(m.Get<constant>("second").GetOutput(), 1.0);
}

TEST(sum, SignalBlockRecordsListTheirMembersInOrder)
{
    using members = std::vector<std::pair<std::string, uint32_t>>;

    const struct
    {
        const qztype* type;
        members expected;
    } cases[] = {
        {&constant::GetType(), {{"Input", 0}, {"Value", 0}, {"Output", 0x8000007}}},
        {&sum::GetType(), {{"Input0", 0x4000004}, {"Input1", 0x4000004}, {"Output", 0x8000007}}},
        {&product::GetType(), {{"Input0", 0x4000004}, {"Input1", 0x4000004}, {"Output", 0x8000007}}},
        {&clamp::GetType(),
         {{"Input", 0x4000004}, {"Minimum", 0x4000004}, {"Maximum", 0x4000004}, {"Output", 0x8000007}}},
        {&output::GetType(), {{"Input", 0x4000000}}},
        {&output_vec3::GetType(), {{"Input", 0x4000000}}},
        {&integrator::GetType(), {{"Input", 0x4000000}, {"Output", 0x8000000}, {"InitialValue", 0}}},
        {&probe::GetType(), {{"Input", 0x4000000}, {"Description", 0}, {"Unit", 0}, {"Scaling", 0}}},
        {&control_input::GetType(), {{"Input", 0}, {"Output", 0x8000007}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type->GetName().GetText());
        EXPECT_EQ(c.type->GetCategory(), 0x20u);
        // The type id is the hash of the name, so renaming a block changes its id.
        EXPECT_EQ(c.type->GetTypeId(), c.type->GetName().hash.value);
        ASSERT_EQ(c.type->GetBases().GetCount(), 1u);
        EXPECT_EQ(c.type->GetBases()[0], &qzuniverse::GetType());
        members actual;
        for (const qzmemberbase* member : c.type->GetMembers())
        {
            actual.emplace_back(member->GetName().GetText(), member->GetFlags());
        }
        // The vectors are compared whole: a member added, moved or given another flag fails.
        EXPECT_EQ(actual, c.expected);
        // Created by name as the loader creates them.
        const qztyped_pointer created =
            qzuniverse::GetType().CreateByName(c.type->GetName().GetText(), c.type->GetName().GetLength());
        ASSERT_EQ(created.type, c.type);
        // The caller owns the created object. It comes back untyped, so it is cast to the common
        // base before it is destroyed.
        qzmemory_Destroy(static_cast<qzuniverse*>(created.object));
    }
}
