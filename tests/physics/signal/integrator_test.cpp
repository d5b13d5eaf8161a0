/*
 * Runs integrators inside a small model: one fed by a constant must accumulate from its initial
 * value and return to it on reset, while one without input holds still.
 */
#include "core/numerics/qzmatrix3d.h"
#include "physics/signal/integrator.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

TEST(integrator, IntegratesItsInputFromTheInitialValueAndResetsToIt)
{
    signal_model m(Block("constant", "two", {"<[float64][Value][2]>"}) +
                   Block("integrator", "i", {"<[float64][InitialValue][5]>", "<[input][Input][two.Output]>"}) +
                   Block("integrator", "idle", {"<[float64][InitialValue][-1]>"}));
    ASSERT_TRUE(m.loaded);
    integrator& i = m.Get<integrator>("i");
    EXPECT_EQ(i.GetContinuousStateCount(), 1);
    int32_t kind = 0;
    i.DescribeStates(&kind);
    EXPECT_EQ(kind, 0x20000);
    EXPECT_EQ(i.GetOutput(), 5.0);

    // Four steps of 0.25 at input 2 add 2·(4·0.25) = 2, so 5 becomes 7.
    m.Integrate(0.25, 4);
    EXPECT_DOUBLE_EQ(i.GetOutput(), 7.0);
    EXPECT_EQ(m.Get<integrator>("idle").GetOutput(), -1.0); // unbound input: no change

    m.model.Reset({}, qzmatrix3d{});
    EXPECT_EQ(i.GetOutput(), 5.0);
}
