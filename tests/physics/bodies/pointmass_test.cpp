/*
 * Checks a point mass against closed-form motion, against hand-worked placement, message and
 * scaling values, and for its warning on a zero mass. The bodies are initialised before they are
 * stepped, placed or read. Where motion matters, a stepper takes the mass, and in the first test
 * also a pusher that adds a force whenever it is computed; Prepare comes before the first Step.
 */
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/collision/qzcollision_testing.h"
#include "physics/model/qzmessagepump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
void ExpectPointMassVector(const qzvector3d& v, const qzvector3d& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Pushes a point mass with a constant world force.
class mass_pusher : public qzuniverse
{
public:
    // The force is added afresh at each evaluation, so the pointer below must be set before the
    // stepper first computes the pusher.
    void Compute(double) override { m_Mass->AddForce(m_Force); }

    pointmass* m_Mass = nullptr;
    qzvector3d m_Force;
};
} // namespace

TEST(pointmass, FallsAndTakesForcesLikeTheDiscreteClosedForm)
{
    pointmass mass;
    mass.SetMass(2.0);
    mass.SetR0({0.0, 0.0, 100.0});
    mass.Initialise();
    mass_pusher pusher;
    pusher.m_Mass = &mass;
    pusher.m_Force = {4.0, 0.0, 0.0}; // 2 m/s² along x
    body_stepper stepper;
    stepper.Add(&mass);
    stepper.Add(&pusher);
    stepper.Prepare();
    const std::vector<int32_t> kinds = {3 << 16 | 3, 3 << 16 | 3, 3 << 16 | 3, 4 << 16, 4 << 16, 4 << 16};
    EXPECT_EQ(stepper.GetKinds(), kinds);
    const double h = 0.001;
    const int n = 500;
    for (int i = 0; i < n; ++i)
    {
        stepper.Step(h);
    }
    // The closed form is that of steps which update the velocity first and then move with the new
    // velocity: a h² (1 + 2 + ... + n). Here it is 1e-6 × 500 × 501 / 2 = 0.12525, so x ends at
    // 0.2505. Moving with the old velocity would give n (n − 1) instead and miss the tolerance.
    const double sum = h * h * n * (n + 1) / 2.0;
    ExpectPointMassVector(mass.GetPosition(), {2.0 * sum, 0.0, 100.0 - rigidbody::kGravity * sum}, 1e-12);
    ExpectPointMassVector(mass.GetVelocity(), {2.0 * h * n, 0.0, -rigidbody::kGravity * h * n}, 1e-12);
    ExpectPointMassVector(mass.GetAcceleration(), {2.0, 0.0, -rigidbody::kGravity}, 1e-15);
    EXPECT_NEAR(mass.GetPeakAccelerationSquared(), 4.0 + rigidbody::kGravity * rigidbody::kGravity, 1e-12);
}

TEST(pointmass, PlaceTurnsAndMovesAndClearsThePeak)
{
    pointmass mass;
    mass.SetR0({1.0, 0.0, 0.0});
    mass.Initialise();
    body_stepper stepper;
    stepper.Add(&mass);
    stepper.Prepare();
    stepper.Step(0.01);
    mass.SetVelocity({2.0, 0.0, 0.0}, {5.0, 5.0, 5.0});
    ExpectPointMassVector(mass.GetVelocity(), {2.0, 0.0, 0.0}, 0.0);
    const qzvector3d before = mass.GetPosition();
    mass.Place({0.0, 0.0, 10.0}, qzmatrix3d::FromAxisAngle(M_PI / 2.0, {0.0, 0.0, 1.0}));
    // A quarter turn about z carries (x, 0, z) to (0, x, z), and the shift then adds 10 to z. The
    // velocity turns too but takes no shift.
    ExpectPointMassVector(mass.GetPosition(), {0.0, before.x, before.z + 10.0});
    ExpectPointMassVector(mass.GetVelocity(), {0.0, 2.0, 0.0});
    EXPECT_EQ(mass.GetPeakAccelerationSquared(), 0.0);
}

TEST(pointmass, ReportsItsReferencePointAndScales)
{
    pointmass mass;
    mass.SetName("Ball");
    mass.SetR0({1.0, 2.0, 3.0});
    mass.SetC0({1.0, 0.0, 0.0});
    mass.Initialise();
    mass.SetVelocity({0.0, 0.0, -1.0}, {});
    body_messagenames names;
    mass.RegisterMessageNames(names);
    ASSERT_EQ(names.m_Names.GetCount(), 2u);
    EXPECT_TRUE(names.m_Names[0] == qzstring("Ball.R"));
    EXPECT_TRUE(names.m_Names[1] == qzstring("Ball.V"));
    qzmessagepump pump;
    mass.WriteMessages(pump);
    std::vector<std::vector<double>> payloads;
    pump.ForEachRecord(
        [&](const qzmessagepump_record& record)
        {
            std::vector<double> values(record.size / 8);
            std::memcpy(values.data(), pump.GetData() + record.GetPayloadOffset(), values.size() * 8);
            payloads.push_back(values);
        });
    ASSERT_EQ(payloads.size(), 2u);
    // No step has been taken, so the position is still R0: (1, 2, 3) − ((1, 2, 3) − (1, 0, 0)) =
    // (1, 0, 0).
    EXPECT_EQ(payloads[0], (std::vector<double>{1.0, 0.0, 0.0})); // Position − (R0 − C0)
    EXPECT_EQ(payloads[1], (std::vector<double>{0.0, 0.0, -1.0}));

    mass.ApplyScale(2.0, 0.5);
    ExpectPointMassVector(mass.GetR0(), {2.0, 4.0, 6.0}, 0.0);
    ExpectPointMassVector(mass.GetC0(), {2.0, 0.0, 0.0}, 0.0);
    ExpectPointMassVector(mass.GetPosition(), {2.0, 4.0, 6.0}, 0.0);
    EXPECT_EQ(mass.GetMass(), 4.0);
    double total = 0.0;
    qzvector3d moment;
    mass.AddToMassTotals(total, moment);
    EXPECT_EQ(total, 4.0);
    // The moment is mass times position: 4 × (2, 4, 6).
    ExpectPointMassVector(moment, {8.0, 16.0, 24.0}, 0.0);
}

TEST(pointmass, WarnsAboutAMassThatIsNotPositive)
{
    pointmass mass;
    mass.SetName("TestBody");
    mass.SetMass(0.0);
    // The capture must exist before Initialise, which is where the warning is logged.
    qzcollision_logcapture log;
    mass.Initialise();
    EXPECT_EQ(log.Count("WARNING: body 'TestBody'"), 1) << log.GetText();
    EXPECT_TRUE(std::isinf(mass.GetInverseMass()));
}
