/*
 * Checks that a control_input block reads the function it names from the controller set on the
 * model's air data, and reads 0 when no controller is set or the controller lacks that function.
 */
#include "core/strings/qzstringhash.h"
#include "physics/aero/aircraft.h"
#include "physics/signal/control_input.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "physics/signal/signalblock_testing.h"

#include <gtest/gtest.h>

namespace
{
// A controller with one function, "Aileron", at -0.25.
class one_function_controller : public qzcontrollerinterface
{
public:
    float GetFunctionValue(uint64_t functionHash) const override
    {
        return functionHash == qzstringhash("Aileron").value ? -0.25f : 0.0f;
    }
};
} // namespace

TEST(control_input, ReadsTheControllersFunctionAndZeroWithoutOne)
{
    signal_model m(Block("control_input", "roll", {"<[qzstringhash][Input][Aileron]>"}) +
                   Block("control_input", "other", {"<[qzstringhash][Input][Rudder]>"}));
    ASSERT_TRUE(m.loaded);
    EXPECT_EQ(m.Get<control_input>("roll").GetOutput(), 0.0); // no controller bound
    one_function_controller controller;
    m.model.GetAirData()->SetController(&controller);
    EXPECT_EQ(m.Get<control_input>("roll").GetOutput(), -0.25);
    EXPECT_EQ(m.Get<control_input>("other").GetOutput(), 0.0); // a function the controller lacks
    // The controller is declared after the model and so is destroyed first; clearing the pointer
    // keeps the model from holding a dangling one during its own destruction.
    m.model.GetAirData()->SetController(nullptr);
}
