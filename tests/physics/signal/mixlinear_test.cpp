/*
 * Checks that a mixlinear gives Input0·Weight0 + Input1·Weight1 + Offset through a bound reader,
 * straight from the caller's doubles, and that the type can be made by name and carries no state.
 */
#include "core/memory/qzmemory.h"
#include "physics/power/qzpowertrain_testing.h"
#include "physics/signal/mixlinear.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(mixlinear, OutputsTheWeightedSumPlusOffset)
{
    struct Case
    {
        bool connected;
        double a, b, weight0, weight1, offset, output;
    };

    // Third row: 1·2 + (-1)·0.25 + 0.1 = 1.85. In the unconnected row both inputs count as 0,
    // which leaves the offset 0.2.
    const Case cases[] = {{false, 0.0, 0.0, 0.5, 0.5, 0.2, 0.2},
                          {true, 3.0, 5.0, 0.5, 0.5, 0.0, 4.0},
                          {true, 1.0, -1.0, 2.0, 0.25, 0.1, 1.85},
                          {true, -0.4, 0.8, -1.0, 0.0, -0.5, -0.1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        mixlinear mixer;
        double a = c.a;
        double b = c.b;
        if (c.connected)
        {
            qzpowertrain_SetInput(mixer, "Input0", &a);
            qzpowertrain_SetInput(mixer, "Input1", &b);
        }
        *qzpowertrain_Property<double>(mixer, "Weight0") = c.weight0;
        *qzpowertrain_Property<double>(mixer, "Weight1") = c.weight1;
        *qzpowertrain_Property<double>(mixer, "Offset") = c.offset;
        qzgetinput<double> reader;
        ASSERT_TRUE(qzpowertrain_BindInput(reader, mixer, "Output"));
        EXPECT_DOUBLE_EQ(reader.Get(), c.output);
        // Computed on every read: a changed input shows at once.
        a += 1.0;
        // Input0 is bound by address, so raising a by 1 moves the output by Weight0: 4.0 becomes
        // 4.5 in the second row. The unconnected row does not see a and must stay put.
        EXPECT_DOUBLE_EQ(reader.Get(), c.connected ? c.output + c.weight0 : c.output);
    }
}

TEST(mixlinear, IsCreatedByNameWithItsCategoryAndNoStates)
{
    const char* name = "mixlinear";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 2u);
    auto* mixer = static_cast<mixlinear*>(made.object);
    EXPECT_EQ(mixer->GetContinuousStateCount(), 0);
    EXPECT_EQ(mixer->GetDiscreteStateSize(), 0);
    EXPECT_EQ(mixer->GetOutput(), 0.0);
    qzmemory_Destroy(mixer);
}
