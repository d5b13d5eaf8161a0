/*
 * Checks a gear that couples a driveshaft to a test engine: what it passes while engaged, when it
 * opens and closes, and how its clutch slips. Torque and inertia travel from the engine through
 * the gear to shaft 0, while speed travels back from shaft 0 through the ratio. Some tests run
 * whole sub-steps through the group. Others call the phases by hand, where GetDerivatives notes a
 * negative torque sum and the following StepAccepted acts on it. Engagement is therefore settled
 * at the end of a sub-step, and tests that need an open gear must bring it there first.
 */
#include "core/memory/qzmemory.h"
#include "physics/model/qzuniverse_state.h"
#include "physics/power/driveshaft.h"
#include "physics/power/gear.h"
#include "physics/power/qzpowertrain_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr double kGearSubStep = 0.000175; // s

// Shaft 0 is a driveshaft carrying a load; shaft 1 (the gear's own) carries an engine.
struct Train
{
    // The load adds its inertia straight to shaft 0, whereas the engine reaches that shaft only
    // through the gear's shaft-1 calls. A failed binding is reported here by name, before it can
    // show up as a puzzling number in a test.
    Train(double loadInertia, double engineTorque, double engineInertia)
        : load(0.0, loadInertia)
        , engine(engineTorque, engineInertia)
    {
        EXPECT_TRUE(qzpowertrain_BindOutput(load.m_AddInertia, shaft0, "AddInertia"));
        EXPECT_TRUE(qzpowertrain_Connect(box, "RotationSpeed0", shaft0, "GetRotationSpeed"));
        EXPECT_TRUE(qzpowertrain_Connect(box, "AddTorque0", shaft0, "AddTorque"));
        EXPECT_TRUE(qzpowertrain_Connect(box, "AddInertia0", shaft0, "AddInertia"));
        EXPECT_TRUE(qzpowertrain_BindInput(engine.m_RotationSpeed, box, "GetRotationSpeed1"));
        EXPECT_TRUE(qzpowertrain_BindOutput(engine.m_AddTorque, box, "AddTorque1"));
        EXPECT_TRUE(qzpowertrain_BindOutput(engine.m_AddInertia, box, "AddInertia1"));
        group.Add(shaft0);
        group.Add(load);
        group.Add(box);
        group.Add(engine);
    }

    // The key has to name a registered property of the matching type, because the returned pointer
    // is dereferenced at once.
    void Set(const char* key, double value) { *qzpowertrain_Property<double>(box, key) = value; }

    void SetFlag(const char* key, bool value) { *qzpowertrain_Property<bool>(box, key) = value; }

    // Element 1 of each state pair is the speed; element 0 is set to zero. The two speeds are set
    // independently, so a test can make the gear's own speed disagree with shaft 0.
    void SetSpeeds(double speed0, double ownSpeed)
    {
        const double y0[2] = {0.0, speed0};
        shaft0.SetStates(0.0, y0);
        const double y1[2] = {0.0, ownSpeed};
        box.SetStates(0.0, y1);
    }

    driveshaft shaft0;
    qzpowertrain_testengine load;
    gear box;
    qzpowertrain_testengine engine;
    // Declared last, so it is destroyed before the components that were added to it.
    qzpowertrain_group group;
};
} // namespace

TEST(gear, DefaultsPassTorqueAndInertiaUnchanged)
{
    Train train(0.0, 0.0, 0.0);
    // The own speed of 0 differs from shaft 0 on purpose: reading 7 back shows that an engaged
    // gear reports shaft 0's speed. With ratio and efficiency both 1 the values pass through
    // exactly, hence the exact comparisons.
    train.SetSpeeds(7.0, 0.0);
    train.box.AddTorque1(2.0);
    train.box.AddInertia1(0.001);
    EXPECT_EQ(train.shaft0.GetTorqueSum(), 2.0);
    EXPECT_EQ(train.shaft0.GetInertiaSum(), 0.001);
    EXPECT_EQ(train.box.GetRotationSpeed1(), 7.0);
    EXPECT_TRUE(train.box.IsEngaged());
}

TEST(gear, RatioAndEfficiencyScaleTorqueAndInertiaOnce)
{
    Train train(0.0, 0.0, 0.0);
    train.Set("ReductionRatio", 10.0);
    train.Set("Efficiency", 0.9);
    train.SetSpeeds(3.0, 0.0);
    train.box.AddTorque1(2.0);
    train.box.AddInertia1(0.001);
    // Torque takes both factors, 2 × 10 × 0.9 = 18. Inertia takes the ratio alone, 0.001 × 10, and
    // speed goes the other way as 3 × 10 = 30.
    EXPECT_DOUBLE_EQ(train.shaft0.GetTorqueSum(), 18.0);
    EXPECT_DOUBLE_EQ(train.shaft0.GetInertiaSum(), 0.01); // r, not r²: kept on purpose
    EXPECT_DOUBLE_EQ(train.box.GetRotationSpeed1(), 30.0);
}

TEST(gear, EngagedPowerBalanceHolds)
{
    struct Case
    {
        double ratio;
        double efficiency;
        double torque1; // N·m added to shaft 1
        double speed0;  // rad/s
    };

    const Case cases[] = {{1.0, 1.0, 2.0, 50.0},    {10.0, 0.9, 2.0, 30.0}, {0.1, 0.75, -3.0, 400.0},
                          {-2.0, 0.95, 1.5, -20.0}, {4.0, 1.0, 0.0, 10.0},  {0.25, 0.5, 8.0, -1.0}};
    // Both powers reduce to r·η·τ1·ω0. For the second case shaft 0 gets 18 N·m at 30 rad/s, which
    // is 540 W, and the other side is 0.9 × 2 × 300 = 540 W. Negative ratios, torques and speeds
    // check that the signs cancel in the same way.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        Train train(0.0, 0.0, 0.0);
        train.Set("ReductionRatio", c.ratio);
        train.Set("Efficiency", c.efficiency);
        train.SetSpeeds(c.speed0, 0.0);
        train.box.AddTorque1(c.torque1);
        const double power0 = train.shaft0.GetTorqueSum() * c.speed0;
        const double power1 = c.efficiency * c.torque1 * train.box.GetRotationSpeed1();
        // The added 1 keeps the tolerance above zero for the case without torque.
        EXPECT_NEAR(power0, power1, 1e-12 * (1.0 + std::fabs(power1)));
    }
}

TEST(gear, EngineOnShaftOneDrivesTheCombinedInertia)
{
    Train train(0.01, 1.0, 0.002);
    train.Set("ReductionRatio", 2.0);
    train.group.Step(kGearSubStep, 500);
    // Shaft 0 sees 2 N·m over 0.01 + 2 × 0.002 kg·m² (the single factor r on the inertia).
    EXPECT_NEAR(train.shaft0.GetRotationSpeed(), 2.0 / 0.014 * kGearSubStep * 500, 1e-9);
    // The engine reads its speed before the last sub-step is integrated, so it lags by one: 499
    // steps instead of 500, multiplied by the ratio 2.
    EXPECT_NEAR(train.engine.m_SeenSpeed, 2.0 * 2.0 / 0.014 * kGearSubStep * 499, 1e-9);
    EXPECT_TRUE(train.box.IsEngaged());
}

TEST(gear, FreeWheelOpensOnNegativeTorqueAndClosesWhenCaughtUp)
{
    // Engaged at ratio 1, the shafts turn as one inertia of 0.01 + 0.001 = 0.011 kg·m², which is
    // the divisor used further down.
    Train train(0.01, 1.0, 0.001);
    train.SetFlag("FreeWheel", true);
    train.group.Step(kGearSubStep, 100);
    ASSERT_TRUE(train.box.IsEngaged());
    const double overrun = train.shaft0.GetRotationSpeed();

    // The sub-step in which the shaft-1 sum turns negative still passes its torque; the wheel opens at its end.
    train.engine.m_Torque = -0.5;
    train.group.Step(kGearSubStep, 1);
    EXPECT_FALSE(train.box.IsEngaged());
    EXPECT_NEAR(train.shaft0.GetRotationSpeed(), overrun - 0.5 / 0.011 * kGearSubStep, 1e-12);

    // Shaft 0 now coasts while shaft 1 slows on its own inertia.
    const double coasting = train.shaft0.GetRotationSpeed();
    const double ownBefore = train.box.GetOwnSpeed();
    // Once open, no torque reaches shaft 0, so its speed must stay exactly the same. The gear's
    // own side has only 0.001 kg·m² left and loses 0.5 / 0.001 × 0.000175 × 10 = 0.875 rad/s.
    train.group.Step(kGearSubStep, 10);
    EXPECT_FALSE(train.box.IsEngaged());
    EXPECT_EQ(train.shaft0.GetRotationSpeed(), coasting);
    EXPECT_NEAR(train.box.GetOwnSpeed(), ownBefore - 0.5 / 0.001 * kGearSubStep * 10, 1e-9);

    // Driven again, it engages in the first sub-step that ends with ν above ω0.
    train.engine.m_Torque = 1.0;
    int32_t steps = 0;
    // The own side regains 0.175 rad/s per sub-step of the 0.875 lost, so closing takes several
    // steps. The limit of 1000 ends the loop if the gear never closes.
    while (!train.box.IsEngaged() && steps < 1000)
    {
        ASSERT_LE(train.box.GetOwnSpeed(), coasting);
        train.group.Step(kGearSubStep, 1);
        ++steps;
    }
    ASSERT_TRUE(train.box.IsEngaged());
    EXPECT_GT(train.box.GetOwnSpeed(), coasting);
    EXPECT_GT(steps, 1);
}

TEST(gear, InitialiseClearsAPendingTorqueNegativeFlag)
{
    Train train(0.01, -1.0, 0.001);
    train.SetFlag("FreeWheel", true);
    train.SetSpeeds(10.0, 10.0);
    // The order matters: the engine pushes −1 N·m onto shaft 1, GetDerivatives notes the negative
    // sum, and Initialise has to drop that note. Otherwise StepAccepted would open the gear, as
    // the same sequence does in EngagementRules.
    train.engine.Compute(0.0);
    double dy[2] = {};
    train.box.GetDerivatives(0.0, nullptr, dy);
    train.box.Initialise();
    train.box.StepAccepted(nullptr);
    EXPECT_TRUE(train.box.IsEngaged());
}

TEST(gear, CentrifugalClutchTorqueIsBoundedByItsSpeedLaw)
{
    struct Case
    {
        double ownSpeed; // ν
        double speed0;   // ω0
        double torque0;  // arriving on shaft 0
    };

    // CentrifugalSpeed 100, CentrifugalTorque 1, gain 1: slip torque 0.1 × (ν − ω0), bounded by (2ν/100 − 1).
    const Case cases[] = {{40.0, 0.0, 0.0},   {50.0, 0.0, 0.0},  {75.0, 0.0, 0.5},    {100.0, 0.0, 1.0},
                          {100.0, 95.0, 0.5}, {150.0, 0.0, 2.0}, {100.0, 120.0, -1.0}};
    // At ν = 75 the slip torque of 7.5 is cut to 2 × 75/100 − 1 = 0.5. At 100 against 95 the slip
    // gives 0.5, below the bound of 1. At 100 against 120 it is −2 and is cut to −1. Below ν = 50
    // the bound would turn negative and counts as zero.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ownSpeed);
        SCOPED_TRACE(c.speed0);
        Train train(0.0, 0.0, 0.0);
        train.SetFlag("Centrifugal", true);
        train.Set("ReductionRatio", 2.0);
        train.Set("Efficiency", 0.5);
        // Shaft 0 is held at rest while the gear opens, since the last case's 120 rad/s lies above
        // the engagement speed. The speeds under test are set only afterwards.
        train.SetSpeeds(0.0, c.ownSpeed);
        train.box.StepAccepted(nullptr); // ω0 below the engagement speed: lets go
        ASSERT_FALSE(train.box.IsEngaged());
        train.SetSpeeds(c.speed0, c.ownSpeed);
        train.box.Compute(0.0);
        // r·η = 1 here, so the clutch torque itself arrives, and the gear's own sum loses it.
        EXPECT_NEAR(train.shaft0.GetTorqueSum(), c.torque0, 1e-12);
        EXPECT_NEAR(train.box.GetTorqueSum(), -c.torque0, 1e-12);
    }
}

TEST(gear, CentrifugalFreeWheelOnlyDrags)
{
    Train train(0.0, 0.0, 0.0);
    train.SetFlag("Centrifugal", true);
    train.SetFlag("FreeWheel", true);
    train.SetSpeeds(120.0, 100.0);
    train.box.StepAccepted(nullptr); // shaft 0 above the engagement speed: stays engaged
    ASSERT_TRUE(train.box.IsEngaged());
    train.SetSpeeds(50.0, 100.0);
    train.box.StepAccepted(nullptr);
    ASSERT_FALSE(train.box.IsEngaged());
    // The clutch law alone would give −1 here, a slip of −2 cut by the bound. The free wheel drops
    // that negative torque, so shaft 0 receives nothing.
    train.SetSpeeds(120.0, 100.0);
    train.box.Compute(0.0);
    EXPECT_EQ(train.shaft0.GetTorqueSum(), 0.0);
}

TEST(gear, EngagementRules)
{
    struct Case
    {
        bool centrifugal;
        double ownSpeed;
        double speed0;
        bool engages;
    };

    const Case cases[] = {{false, 10.0, 9.0, true},  {false, 9.0, 10.0, false}, {false, 10.0, 10.0, false},
                          {true, 101.0, 50.0, true}, {true, 99.0, 50.0, false}, {true, 150.0, 160.0, false},
                          {true, 100.0, 50.0, false}};
    // A free wheel closes only when its own speed is strictly above shaft 0, so 10 against 10
    // stays open. With the clutch it must also exceed 100: 101 closes, exactly 100 does not, and
    // 150 against 160 fails on the first condition.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ownSpeed);
        Train train(0.0, 0.0, 0.0);
        train.SetFlag("Centrifugal", c.centrifugal);
        train.SetFlag("FreeWheel", true);
        // Open the gear: a negative shaft-1 sum (and, with a clutch, shaft 0 below its speed).
        train.SetSpeeds(0.0, 0.0);
        train.box.AddTorque1(-1.0);
        double dy[2] = {};
        train.box.GetDerivatives(0.0, nullptr, dy);
        train.box.StepAccepted(nullptr);
        ASSERT_FALSE(train.box.IsEngaged());
        train.SetSpeeds(c.speed0, c.ownSpeed);
        train.box.StepAccepted(nullptr);
        EXPECT_EQ(train.box.IsEngaged(), c.engages);
    }
}

TEST(gear, StaysEngagedWithoutClutchOrFreeWheel)
{
    // The same kind of negative torque opens a free wheel, but with both flags off the gear keeps
    // passing it and drags shaft 0 backwards.
    Train train(0.01, -5.0, 0.001);
    train.group.Step(kGearSubStep, 200);
    EXPECT_TRUE(train.box.IsEngaged());
    EXPECT_LT(train.shaft0.GetRotationSpeed(), 0.0);
}

TEST(gear, EngagedFlagSurvivesASnapshotRestore)
{
    Train train(0.01, 1.0, 0.001);
    train.SetFlag("FreeWheel", true);
    qzuniverse_state snapshot(train.group.GetComponents());
    ASSERT_TRUE(snapshot.Capture(0.0, train.group.GetComponents())); // engaged here
    train.engine.m_Torque = -1.0;
    // One sub-step is enough, as the negative sum opens the gear at its end. The restore then
    // returns shaft 0 to the captured speed of 0 but leaves the gear open.
    train.group.Step(kGearSubStep, 1);
    ASSERT_FALSE(train.box.IsEngaged());
    ASSERT_TRUE(snapshot.Restore(train.group.GetComponents()));
    EXPECT_FALSE(train.box.IsEngaged()); // not a discrete state: a reset keeps it
    EXPECT_EQ(train.box.GetDiscreteStateSize(), 0);
    EXPECT_EQ(train.shaft0.GetRotationSpeed(), 0.0);
}

TEST(gear, ReseedsItsOwnSpeedFromShaftZeroWhileEngaged)
{
    Train train(0.0, 0.0, 0.0);
    // The stored 3 is overridden by shaft 0's 42, at ratio 1, when the states are read.
    train.SetSpeeds(42.0, 3.0);
    double y[2] = {};
    train.box.GetStates(y);
    EXPECT_EQ(y[1], 42.0);
}

TEST(gear, ScalesClutchSpeedTorqueAndGain)
{
    Train train(0.0, 0.0, 0.0);
    train.SetFlag("Centrifugal", true);
    // With a first factor of 4 and a second of 3, the speed falls by 4^-0.5 to 50 and the torque
    // grows by 4^4 × 3 = 768. The ratio is left alone.
    train.box.ApplyScale(4.0, 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(train.box, "CentrifugalSpeed"), 50.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(train.box, "CentrifugalTorque"), 256.0 * 3.0);
    EXPECT_DOUBLE_EQ(*qzpowertrain_Property<double>(train.box, "ReductionRatio"), 1.0);
    // The gain shows in the slip torque: 0.1 × 1 rad/s × 4^4.5 × 3.
    train.SetSpeeds(0.0, 0.0);
    train.box.StepAccepted(nullptr);
    ASSERT_FALSE(train.box.IsEngaged());
    // A slip of 1 rad/s gives 153.6 N·m, well under the bound of (2 × 100/50 − 1) × 768 = 2304, so
    // the gain is seen unclipped.
    train.SetSpeeds(99.0, 100.0);
    train.box.Compute(0.0);
    EXPECT_NEAR(train.shaft0.GetTorqueSum(), 0.1 * 512.0 * 3.0, 1e-9);
}

TEST(gear, IsCreatedByNameWithItsCategoryAndDefaults)
{
    const char* name = "gear";
    qztyped_pointer made = qzuniverse::GetType().CreateByName(name, std::strlen(name));
    ASSERT_NE(made.object, nullptr);
    EXPECT_EQ(made.type->GetCategory(), 32u);
    auto* box = static_cast<gear*>(made.object);
    EXPECT_TRUE(box->IsEngaged());
    EXPECT_EQ(*qzpowertrain_Property<double>(*box, "ReductionRatio"), 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*box, "Efficiency"), 1.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*box, "CentrifugalSpeed"), 100.0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*box, "CentrifugalTorque"), 1.0);
    EXPECT_FALSE(*qzpowertrain_Property<bool>(*box, "Centrifugal"));
    EXPECT_FALSE(*qzpowertrain_Property<bool>(*box, "FreeWheel"));
    // Unbound links: shaft 0 reads 0 and the pushes go nowhere.
    box->AddTorque1(1.0);
    EXPECT_EQ(box->GetRotationSpeed1(), 0.0);
    EXPECT_EQ(box->GetTorqueSum(), 1.0);
    qzmemory_Destroy(box);
}
