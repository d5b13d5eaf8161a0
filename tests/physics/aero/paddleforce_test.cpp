/*
 * Checks the force and torque that a pair of flybar paddles puts on its body, using a rig of three
 * rigid bodies, a rotor head and the paddles. The rig sets up the bodies first, then the head,
 * then the paddles, since each step refers to the objects before it. A test sets the flybar's
 * motion or a head control and calls Evaluate; the flybar's accumulators then hold the result of
 * one Compute, and the head's sums hold the flybar plane.
 */
#include "physics/aero/airfoil.h"
#include "physics/aero/paddleforce.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/rotorhead.h"
#include "physics/bodies/rigidbody.h"
#include "physics/power/qzpowertrain_testing.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr double kPaddlePi = std::numbers::pi;

double PaddleNorm(const qzvector3d& v)
{
    return std::sqrt(qzbodymath_Dot(v, v));
}

// The angle is in radians and right-handed: a positive turn about X lifts the Y axis toward Z.
// Callers pass unit axes.
qzquaterniond Turn(double angle, const qzvector3d& axis)
{
    return qzquaterniond::FromMatrix3d(qzmatrix3d::FromAxisAngle(angle, axis));
}

// A flybar with the default paddles (0.31 m, 0.005 m²) on its own body at 100 m under a level head at rest.
struct paddle_rig
{
    paddle_rig()
    {
        qzatmosphere::FillTables();
        for (rigidbody* body : {&frame, &rotor, &flybar})
        {
            body->SetR0({0.0, 0.0, 100.0});
            body->Initialise();
        }
        head.SetBodies(&rotor, &frame, &flybar);
        head.Initialise();
        paddles.SetReferences(&flybar, &head, &paddleforce::GetDefaultAirfoil());
        paddles.Initialise();
    }

    // Motion and controls have to be set before this call. The head gets its own states back, so
    // they keep their values, and the flybar's accumulators are cleared so that what is read
    // afterwards comes from the paddles.
    void Evaluate()
    {
        double y[rotorhead::kStateCount];
        head.GetStates(y);
        head.SetStates(0.0, y);
        flybar.ClearAccumulators();
        paddles.Compute(0.0);
    }

    rigidbody frame;
    rigidbody rotor;
    rigidbody flybar;
    rotorhead head;
    paddleforce paddles;
};
} // namespace

TEST(paddleforce, RegistersItsPropertiesWithTheClassAirfoil)
{
    const qztype& type = paddleforce::GetType();
    const char* keys[] = {"Body", "RotorHead", "Airfoil", "PaddleArea", "PaddleRadius"};
    ASSERT_EQ(type.GetMembers().GetCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(std::string(type.GetMembers()[i]->GetName().text, type.GetMembers()[i]->GetName().length), keys[i]);
    }
    EXPECT_EQ(type.GetCategory(), 0u);
    qztyped_pointer made = qzuniverse::GetType().CreateByName("paddleforce", 11);
    ASSERT_NE(made.object, nullptr);
    paddleforce* paddles = static_cast<paddleforce*>(made.object);
    EXPECT_EQ(paddles->GetContinuousStateCount(), 0);
    EXPECT_EQ(*qzpowertrain_Property<double>(*paddles, "PaddleRadius"), 0.31);
    EXPECT_EQ(*qzpowertrain_Property<double>(*paddles, "PaddleArea"), 0.005);
    delete paddles;
}

TEST(paddleforce, EndsHaveOppositeChordsAndOneNormal)
{
    // Spinning clockwise seen from above: both paddles fly leading edge first and only drag the flybar back.
    paddle_rig spinning;
    spinning.flybar.SetMotion(spinning.flybar.GetPosition(), {}, {}, {0.0, 0.0, -50.0});
    spinning.Evaluate();
    // Half the density times the paddle area; the squared speed, (50 · 0.31)² = 15.5², is
    // multiplied in below.
    const double q = qzatmosphere_GetDensity(spinning.flybar.GetPosition()) / 2.0 * 0.005;
    const double speed = 50.0 * 0.31;
    const airfoil_coefficients c = paddleforce::GetDefaultAirfoil().GetCoefficients(1.0, 0.0, 0.0, 0.0);
    // The two drag forces are opposite and cancel, but their torques add up, with a positive sign
    // because they oppose the negative spin.
    EXPECT_NEAR(PaddleNorm(spinning.flybar.GetForce()), 0.0, 1e-12);
    EXPECT_NEAR(spinning.flybar.GetTorque().z, 2.0 * 0.31 * q * c.Cd * speed * speed, 1e-12);
    EXPECT_NEAR(spinning.flybar.GetTorque().x, 0.0, 1e-12);

    // Climbing straight up: both ends meet the same flow on the same normal, so they push alike.
    paddle_rig climbing;
    climbing.flybar.SetMotion(climbing.flybar.GetPosition(), {0.0, 0.0, 5.0}, {}, {});
    climbing.Evaluate();
    EXPECT_LT(climbing.flybar.GetForce().z, 0.0);
    EXPECT_NEAR(PaddleNorm(climbing.flybar.GetTorque()), 0.0, 1e-12);
}

TEST(paddleforce, CyclicPitchesThePaddlesAndNothingElseDoes)
{
    // Inputs are bound by address, so this value has to outlive both rigs.
    const double one = 1.0;
    paddle_rig collective;
    qzpowertrain_SetInput(collective.head, "CollectiveControl", &one);
    collective.flybar.SetMotion(collective.flybar.GetPosition(), {}, {}, {0.0, 0.0, -50.0});
    collective.Evaluate();
    EXPECT_NEAR(collective.flybar.GetTorque().x, 0.0, 1e-12);
    // Cyclic roll with the flybar along X_R: θ_p = CyclicTravel · d_x = 0.1, the paddles lift unevenly.
    paddle_rig cyclic;
    qzpowertrain_SetInput(cyclic.head, "CyclicRollControl", &one);
    cyclic.flybar.SetMotion(cyclic.flybar.GetPosition(), {}, Turn(-kPaddlePi / 2.0, {0.0, 0.0, 1.0}), {});
    // The rig's constructor initialised the paddles in the unturned pose. The -90° turn about Z
    // takes the flybar's Y axis from (0, 1) to (1, 0), and the azimuth has to be taken again from
    // there.
    cyclic.paddles.Initialise();
    EXPECT_NEAR(cyclic.paddles.GetAzimuth1(), 1.0, 1e-15);
    EXPECT_NEAR(cyclic.head.GetPaddlePitch(1.0, 0.0), 0.1, 1e-15);
    EXPECT_NEAR(cyclic.head.GetPaddlePitch(0.0, 1.0), 0.0, 1e-15);
}

TEST(paddleforce, FlappingStopPushesBackBeyondFourTenths)
{
    // The stop is free up to and including 0.4 on either side, then pushes back with slope 1: 0.5
    // gives -(0.5 - 0.4) = -0.1.
    const std::pair<double, double> cases[] = {{0.4, 0.0}, {0.5, -0.1}, {-0.4, 0.0}, {-0.5, 0.1}, {0.0, 0.0}};
    for (const auto& [h, torque] : cases)
    {
        EXPECT_NEAR(paddleforce::GetStopTorque(h), torque, 1e-15) << h;
    }
    // Rolled 30° about X: Y_p · Z_R = 0.5; without paddle area the stop alone acts.
    paddle_rig rig;
    *qzpowertrain_Property<double>(rig.paddles, "PaddleArea") = 0.0;
    rig.flybar.SetMotion(rig.flybar.GetPosition(), {}, Turn(kPaddlePi / 6.0, {1.0, 0.0, 0.0}), {});
    rig.Evaluate();
    const qzvector3d xp = rig.flybar.GetAxisX();
    EXPECT_NEAR(rig.flybar.GetTorque().x, -0.1 * xp.x, 1e-12);
    // The flybar's plane: the normal with its span part removed.
    const qzvector3d yp = rig.flybar.GetAxisY();
    // With yp = (0, 0.866, 0.5) this is (0, -0.433, 0.75). The vector is not normalised; its
    // length is cos 30°.
    const qzvector3d expected = {0.0 - yp.z * yp.x, 0.0 - yp.z * yp.y, 1.0 - yp.z * yp.z};
    EXPECT_NEAR(rig.head.GetSums().flybar.y, expected.y, 1e-15);
    EXPECT_NEAR(rig.head.GetSums().flybar.z, expected.z, 1e-15);
}

TEST(paddleforce, ScalesRadiusAndAreaOnly)
{
    paddleforce paddles;
    paddles.ApplyScale(2.0, 8.0);
    // The radius doubles with the first factor, while the area grows by 4, from 0.005 to 0.02, and
    // not by the second factor of 8.
    EXPECT_EQ(*qzpowertrain_Property<double>(paddles, "PaddleRadius"), 0.62);
    EXPECT_EQ(*qzpowertrain_Property<double>(paddles, "PaddleArea"), 0.02);
}

TEST(paddleforce, WithoutAReferenceItDoesNothingAndWarnsOnce)
{
    const char* names[] = {"Body", "RotorHead", "Airfoil"};
    for (int missing = 0; missing < 3; ++missing)
    {
        SCOPED_TRACE(names[missing]);
        paddle_rig rig;
        // Spinning paddles would brake the flybar, so the zero torque below shows that Compute did
        // no work.
        rig.flybar.SetMotion(rig.flybar.GetPosition(), {}, {}, {0.0, 0.0, -50.0});
        rig.paddles.SetName(qzstring::ConstructFromChars(7, "Paddles"));
        rig.paddles.SetReferences(missing == 0 ? nullptr : &rig.flybar, missing == 1 ? nullptr : &rig.head,
                                  missing == 2 ? nullptr : &paddleforce::GetDefaultAirfoil());
        // Capturing starts after the rig's constructor has already initialised the paddles with
        // full references, so the counts cover the second Initialise alone.
        qztest_logcapture log;
        rig.paddles.Initialise();
        EXPECT_EQ(log.Count("WARNING"), 1) << log.GetText();
        EXPECT_EQ(log.Count((std::string("WARNING: paddleforce 'Paddles' has no ") + names[missing] + "; ").c_str()), 1)
            << log.GetText();
        rig.Evaluate();
        EXPECT_EQ(PaddleNorm(rig.flybar.GetTorque()), 0.0);
        EXPECT_EQ(PaddleNorm(rig.head.GetSums().flybar), 0.0);
    }
}
