/*
 * Checks the torque a windmill develops about its own axis, first from single evaluations at a
 * given spin and wind, then by stepping it until drive and drag balance. The rig mounts the mill
 * on a fixed tower, and AxisTorqueAt writes the spin straight into the mill's states before
 * running Compute. A flexbody_wind object acts as the wind service and records how it was asked;
 * it is created before the rig. The last test leaves out the chassis and expects neither torque
 * nor a wind query.
 */
#include "physics/bodies/fixedbody.h"
#include "physics/bodies/flexbody_testing.h"
#include "physics/bodies/jointpair_testing.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/bodies/windmill.h"
#include "physics/model/qzmessagepump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A windmill on a fixed tower whose rotor hub stands 10 m up, axis along +x.
struct windmill_rig
{
    windmill_rig(double area, double drive, double drag, double inertia)
    {
        tower.Initialise();
        // The mill points at the tower inside this rig, and the stepper is given both addresses,
        // so the rig must stay where it was built.
        jointpair_Property<rigidbody*>(mill, "Chassis") = &tower;
        jointpair_Property<qzvector3d>(mill, "Axis") = {1.0, 0.0, 0.0};
        jointpair_Property<qzvector3d>(mill, "RelativePosition") = {0.0, 0.0, 10.0};
        jointpair_Property<double>(mill, "Inertia1D") = inertia;
        jointpair_Property<double>(mill, "Area") = area;
        jointpair_Property<double>(mill, "DriveFactor") = drive;
        jointpair_Property<double>(mill, "DragFactor") = drag;
        mill.Initialise();
        stepper.Add(&tower);
        stepper.Add(&mill);
        stepper.Prepare();
    }

    // One force evaluation at spin ω.
    double AxisTorqueAt(double omega)
    {
        // The second state is spin times inertia, not the spin itself: ω = 4 with an inertia of
        // 0.1 is stored as 0.4. Passing ω directly would make the mill spin ten times too fast.
        const double y[2] = {0.0, omega * jointpair_Property<double>(mill, "Inertia1D")};
        mill.SetStates(0.0, y);
        mill.Compute(0.0);
        return mill.GetAxisTorque();
    }

    fixedbody tower;
    windmill mill;
    body_stepper stepper;
};
} // namespace

TEST(windmill, AddsItsPropertiesToThoseOfTheSpinningBody)
{
    const qztyped_pointer created = qzuniverse::GetType().CreateByName("windmill", 8);
    ASSERT_NE(created.object, nullptr);
    std::unique_ptr<qzuniverse> component(static_cast<qzuniverse*>(created.object));
    EXPECT_EQ(&component->GetObjectType(), &windmill::GetType());
    // The type lists just the members it adds itself; those of spinningbody, such as Inertia1D,
    // are not repeated here.
    EXPECT_EQ(jointpair_MemberNames(windmill::GetType()),
              (std::vector<std::string>{"Area", "DriveFactor", "DragFactor"}));
    EXPECT_NE(dynamic_cast<spinningbody*>(component.get()), nullptr);
    EXPECT_EQ(component->GetContinuousStateCount(), 2);
}

TEST(windmill, DrivesWithTheWindAlongItsAxisAgainstADragOnItsSpin)
{
    // Worked values: wind (3, 4, 0) has an axial part of 3, so at ω = 1 the torque is 2 × (1.5 −
    // 0.25) = 2.5. At ω = 12 with 6 m/s the two parts are 3 and 3 and cancel. A wind from −x
    // changes the sign of the drive.
    struct Case
    {
        const char* what;
        bool windService;
        qzvector3d wind; // m/s, world
        double omega;    // rad/s
        double torque;   // N m about the axis: 2 × (0.5 (a · w) − 0.25 ω)
    };

    const Case cases[] = {
        {"no wind service: it only slows down", false, {8.0, 0.0, 0.0}, 4.0, -2.0},
        {"no wind service, at rest: nothing", false, {}, 0.0, 0.0},
        {"wind along the axis", true, {6.0, 0.0, 0.0}, 0.0, 6.0},
        {"perpendicular wind drives nothing", true, {0.0, 6.0, 3.0}, 0.0, 0.0},
        {"perpendicular wind with a spin: drag only", true, {0.0, 6.0, 0.0}, 4.0, -2.0},
        {"wind from behind turns it backwards", true, {-6.0, 0.0, 0.0}, 0.0, -6.0},
        {"at the settled spin the torques cancel", true, {6.0, 0.0, 0.0}, 12.0, 0.0},
        {"oblique wind counts along the axis", true, {3.0, 4.0, 0.0}, 1.0, 2.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<flexbody_wind> wind;
        if (c.windService)
        {
            wind = std::make_unique<flexbody_wind>(c.wind);
        }
        windmill_rig rig(2.0, 0.5, 0.25, 0.1);
        EXPECT_NEAR(rig.AxisTorqueAt(c.omega), c.torque, 1e-12);
        jointpair_ExpectVector(rig.tower.GetTorque(), {}, 0.0);
        if (wind != nullptr)
        {
            // The wind already exists while the rig is built, so a count of one covers Initialise,
            // Prepare and Compute together.
            EXPECT_EQ(wind->m_Calls, 1);
            EXPECT_EQ(wind->m_Flags, 4u);
            EXPECT_EQ(wind->m_TimeTolerance, 0.001);
            EXPECT_EQ(wind->m_ObjectID, rig.mill.GetObjectID());
            // The wind is asked for at the hub, the tower's origin plus RelativePosition, and not
            // at the tower itself.
            jointpair_ExpectVector(wind->m_Position, {0.0, 0.0, 10.0}, 0.0);
        }
    }
}

// dω/dt = (A Kd (a·w) − A Kr ω) / I: ω(t) = ω∞ (1 − e^(−t/T)) with ω∞ = Kd (a·w) / Kr and T = I / (A Kr).
TEST(windmill, SettlesExponentiallyAtDriveOverDragInASteadyAxialWind)
{
    const double area = 2.0;
    const double drive = 0.5;
    const double drag = 0.25;
    const double inertia = 0.1;
    const double w = 6.0;
    flexbody_wind wind({w, 0.0, 0.0});
    windmill_rig rig(area, drive, drag, inertia);
    const double settled = drive * w / drag;             // 12 rad/s
    const double timeConstant = inertia / (area * drag); // 0.2 s
    const double dt = 0.001;
    // Negative means the mark has not been reached. If it never is, −1 remains and the time check
    // below fails.
    double crossing = -1.0;
    double previous = 0.0;
    // 2000 steps of 1 ms make 2 s, ten time constants; the remainder e^−10 is about 0.005 %, far
    // inside the 1 % allowed.
    for (int n = 1; n <= 2000; ++n)
    {
        rig.stepper.Step(dt);
        const double omega = rig.mill.GetSpin();
        // After one time constant the spin has covered 1 − 1/e of the way, about 7.59 of 12 rad/s.
        const double mark = settled * (1.0 - std::exp(-1.0));
        // The first test keeps the first crossing. Until then the previous sample lies below the
        // mark, so the divisor in the interpolation is greater than zero.
        if (crossing < 0.0 && omega >= mark)
        {
            // Linear between the two samples around the mark.
            crossing = (n - 1 + (mark - previous) / (omega - previous)) * dt;
        }
        previous = omega;
    }
    EXPECT_NEAR(rig.mill.GetSpin(), settled, 0.01 * settled);
    EXPECT_NEAR(crossing, timeConstant, 0.02 * timeConstant);
    // 12 rad/s is about 114.6 turns a minute.
    EXPECT_NEAR(rig.mill.GetActualRPM(), settled * 60.0 / (2.0 * M_PI), 0.01 * settled * 60.0 / (2.0 * M_PI));
}

TEST(windmill, WithoutChassisIsInertAndAsksNoWind)
{
    flexbody_wind wind({6.0, 0.0, 0.0});
    windmill mill;
    jointpair_Property<double>(mill, "Inertia1D") = 0.1;
    mill.Initialise();
    // With an inertia of 0.1 this is a spin of 10 rad/s, so a zero torque cannot be put down to a
    // mill at rest.
    const double y[2] = {0.0, 1.0};
    mill.SetStates(0.0, y);
    mill.Compute(0.0);
    EXPECT_EQ(mill.GetAxisTorque(), 0.0);
    EXPECT_EQ(wind.m_Calls, 0);
}
