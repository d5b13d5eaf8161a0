/*
 * Checks the buoyancy component against a rigidbody: its registered properties, the upward force
 * it adds, the setter reached through a model, and its behaviour with no body. The tests set what
 * they need, call Initialise, then either evaluate once with Compute or let a body_stepper run
 * both components, and read the result from the body's force or motion.
 */
#include "core/types/qzmemberbase.h"
#include "physics/bodies/buoyancy.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/model/qzmodel.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(buoyancy, RegistersItsPropertiesInOrder)
{
    const qztype& type = buoyancy::GetType();
    const char* keys[] = {"R0", "MassEquivalent", "Body", "SetBuoyancyFactor"};
    ASSERT_EQ(type.GetMembers().GetCount(), std::size(keys));
    for (uint64_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
}

// Expected lift is factor times mass equivalent times 9.81, so 0.5 × 2.0 gives 9.81 N upward and a
// factor of -1 pushes down.
TEST(buoyancy, LiftsTheMassEquivalentsWeightTimesItsFactor)
{
    const struct
    {
        double factor;
        double mass_equivalent;
        double lift;
    } cases[] = {{1.0, 2.0, 2.0 * 9.81}, {0.0, 2.0, 0.0}, {0.5, 2.0, 9.81}, {-1.0, 2.0, -2.0 * 9.81}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        rigidbody body;
        body.SetMass(2.0);
        body.Initialise();
        buoyancy lift;
        lift.SetBody(&body);
        lift.SetShape({0, 0, 1}, c.mass_equivalent);
        lift.SetBuoyancyFactor(c.factor);
        lift.Initialise();
        // Compute adds to the body's accumulators, so they are emptied first and the force read
        // back is the lift alone.
        body.ClearAccumulators();
        lift.Compute(0.0);
        EXPECT_DOUBLE_EQ(body.GetForce().z, c.lift);
        EXPECT_EQ(body.GetTorque().x, 0.0); // straight above the centre
    }
}

TEST(buoyancy, TheNamedSetterSetsTheFactorAndScalingLeavesItAlone)
{
    qzmodel model;
    rigidbody* body = qzmemory_Create<rigidbody>();
    body->SetName(qzstring("Body"));
    model.AppendComponent({&body->GetObjectType(), body});
    buoyancy* lift = qzmemory_Create<buoyancy>();
    lift->SetName(qzstring("Balloon"));
    model.AppendComponent({&lift->GetObjectType(), lift});
    model.SetValue(qzstring("Balloon.SetBuoyancyFactor"), 0.25);
    EXPECT_EQ(lift->GetBuoyancyFactor(), 0.25);
    lift->SetShape({1, 2, 3}, 4.0);
    lift->ApplyScale(2.0, 3.0);
    EXPECT_EQ(lift->GetMassEquivalent(), 4.0);
    EXPECT_EQ(lift->GetR0().x, 1.0);
}

// Outside check: weight cancelled by buoyancy at the centre of mass leaves a free body at rest.
TEST(buoyancy, CancelledWeightStaysAtRestForTenSeconds)
{
    rigidbody body;
    body.SetMass(1.7);
    body.SetInertiaLength({1, 2, 3});
    body.SetR0({0, 0, 5});
    body.Initialise();
    buoyancy lift;
    lift.SetBody(&body);
    // Same point and same 1.7 as the body, so lift and weight cancel with no lever arm, and the
    // checks below can ask for equality.
    lift.SetShape({0, 0, 5}, 1.7);
    lift.Initialise();
    body_stepper stepper;
    stepper.Add(&body);
    stepper.Add(&lift);
    stepper.Prepare();
    // 1000 calls of 10 steps of 0.001 s make the ten seconds.
    for (int i = 0; i < 1000; ++i)
    {
        stepper.Step(0.001, 10);
    }
    EXPECT_EQ(body.GetPosition().z, 5.0);
    EXPECT_EQ(body.GetVelocity().z, 0.0);
    EXPECT_EQ(body.GetAngularVelocity().x, 0.0);
}

TEST(buoyancy, WithoutBodyIsInertWithOneLogLine)
{
    // Capturing starts before Initialise and Compute, so the line is caught whichever writes it.
    qztest_logcapture log;
    buoyancy lift;
    lift.SetShape({}, 1.0);
    lift.Initialise();
    lift.Compute(0.0);
    EXPECT_NE(log.GetText().find("has no Body"), std::string::npos);
}
