#include "physics/aero/aeropropeller.h"
#include "physics/aero/airfoil.h"
#include "physics/aero/propeller.h"
#include "physics/aero/qzpropeller_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
void Record(qzuniverse& object, const char* key, std::vector<double>& values)
{
    qzsetoutput<double>* link = qzpropeller_Member<qzsetoutput<double>>(object, key);
    ASSERT_NE(link, nullptr);
    qzmember_BindOutput(*link, [&values](double value) { values.push_back(value); });
}
} // namespace

TEST(propeller, RegistersTheSharedPropertiesWithoutVariablePitch)
{
    const qztype& type = propeller::GetType();
    EXPECT_EQ(type.GetMembers().GetCount(), 31u);
    EXPECT_EQ(type.FindProperty("VariablePitch", 13), nullptr);
    EXPECT_NE(type.FindProperty("RotationSpeedStall", 18), nullptr);
    EXPECT_EQ(type.GetCategory(), 32u);
    propeller prop;
    EXPECT_EQ(prop.GetAirfoil(), &propeller::GetDefaultAirfoil());
    EXPECT_NE(prop.GetAirfoil(), &aeropropeller::GetDefaultAirfoil());
    EXPECT_EQ(prop.GetAirfoil()->GetCoefficient(airfoil_coefficient::Cd0), 0.04);
}

TEST(propeller, AxisAlongModelZKeepsSideThrustANumber)
{
    const std::pair<qzvector3d, double> cases[] = {{{0.0, 0.0, 1.0}, 0.0},
                                                   {{0.0, 1.0, 0.0}, -std::numbers::pi / 2.0},
                                                   {{0.0, -1.0, 0.0}, std::numbers::pi / 2.0},
                                                   {{1.0, 1.0, 0.0}, -std::numbers::pi / 4.0}};
    for (const auto& [axis, side] : cases)
    {
        SCOPED_TRACE(side);
        propeller prop;
        *qzpowertrain_Property<qzvector3d>(prop, "X0") = axis;
        prop.Initialise();
        EXPECT_NEAR(*qzpowertrain_Property<double>(prop, "SideThrust"), side, 1e-12);
        EXPECT_TRUE(std::isfinite(*qzpowertrain_Property<double>(prop, "DownThrust")));
    }
}

TEST(propeller, BladesMoveWithTheBodyNotTheShaft)
{
    const double spin = 300.0;
    const double pitch = 0.37;
    // The reduced model on a body spinning about the axis sees what the full one sees on a still body.
    qzpropeller_rig<propeller> reduced({}, {}, {spin, 0.0, 0.0});
    qzpowertrain_SetInput(reduced.prop, "PitchControl", &pitch);
    reduced.Initialise();
    reduced.speed = 60.0;
    reduced.Evaluate();
    qzpropeller_rig<aeropropeller> full;
    full.Initialise();
    full.speed = spin;
    full.Evaluate();
    ASSERT_GT(full.prop.GetThrust(), 0.0);
    EXPECT_NEAR(reduced.prop.GetThrust(), full.prop.GetThrust(), 1e-9 * full.prop.GetThrust());
    EXPECT_NEAR(reduced.prop.GetShaftTorque(), full.prop.GetShaftTorque(),
                1e-9 * std::fabs(full.prop.GetShaftTorque()));

    // On a still body the shaft speed alone moves no blade.
    qzpropeller_rig<propeller> still;
    qzpowertrain_SetInput(still.prop, "PitchControl", &pitch);
    still.Initialise();
    still.speed = 600.0;
    still.Evaluate();
    EXPECT_EQ(still.prop.GetThrust(), 0.0);
}

TEST(propeller, FlatBladesGiveNoThrust)
{
    qzpropeller_rig<propeller> r({}, {}, {300.0, 0.0, 0.0});
    r.Initialise();
    r.speed = 60.0;
    r.Evaluate();
    EXPECT_NEAR(r.prop.GetThrust(), 0.0, 1e-9);
    EXPECT_LT(r.prop.GetShaftTorque(), 0.0); // profile drag still brakes
}

TEST(propeller, WholeMomentGoesToTheBodyAndNoneToTheShaft)
{
    const double pitch = 0.37;
    qzpropeller_rig<propeller> r({}, {}, {300.0, 0.0, 0.0});
    *qzpowertrain_Property<double>(r.prop, "TorqueReduction") = 0.5;
    qzpowertrain_SetInput(r.prop, "PitchControl", &pitch);
    std::vector<double> torques;
    std::vector<double> inertias;
    Record(r.prop, "AddTorque", torques);
    Record(r.prop, "AddInertia", inertias);
    r.Initialise();
    r.speed = 60.0;
    const qzpropeller_load load = r.Evaluate();
    ASSERT_GT(r.prop.GetThrust(), 0.0);
    // TorqueReduction does not enter: the whole axial moment reaches the body.
    EXPECT_NEAR(load.torque.x, r.prop.GetShaftTorque(), 1e-12);
    EXPECT_TRUE(torques.empty());
    EXPECT_TRUE(inertias.empty());

    r.speed = 10.0; // stalled: only then the shaft learns the inertia
    r.Evaluate();
    EXPECT_TRUE(torques.empty());
    EXPECT_EQ(inertias, std::vector<double>{0.002});
}

TEST(propeller, HoverInducedVelocityMatchesMomentumTheory)
{
    const double pitch = 0.37;
    qzpropeller_rig<propeller> r({}, {}, {400.0, 0.0, 0.0});
    qzpowertrain_SetInput(r.prop, "PitchControl", &pitch);
    r.Initialise();
    r.speed = 60.0;
    r.Settle();
    r.Evaluate();
    const double area = std::numbers::pi * 0.37 * 0.37;
    const double ideal = std::sqrt(r.prop.GetThrust() / (2.0 * r.Density() * area));
    ASSERT_GT(ideal, 0.37 / 2.0);
    EXPECT_NEAR(r.prop.GetInducedVelocity(), ideal, 1e-6 * ideal);
}

namespace
{
// The induced flow's relaxation for a disc of a chosen density, as one Compute ends with it.
class relaxing_propeller : public propeller
{
public:
    double RateFor(double density, double thrust, double axialSpeed)
    {
        qzpropeller_disc disc;
        disc.density = density;
        RelaxInducedVelocity(disc, thrust, axialSpeed);
        return m_InducedVelocityRate;
    }
};
} // namespace

// Before the air data reaches a freshly placed model its discs see no air: the flow they induce relaxes to
// nothing and stays a number (0/0 there turned the whole model NaN when it was placed in flight at half throttle).
TEST(propeller, WithoutAirTheInducedFlowRelaxesAndStaysANumber)
{
    relaxing_propeller prop;
    for (const double thrust : {0.0, 12.0, -3.0})
    {
        SCOPED_TRACE(thrust);
        const double rate = prop.RateFor(0.0, thrust, 9.1);
        EXPECT_TRUE(std::isfinite(rate));
        EXPECT_EQ(rate, -prop.GetInducedVelocity());
    }
    EXPECT_TRUE(std::isfinite(prop.RateFor(1.2, 0.0, 0.0))) << "with air the static start is bounded as before";
}
