#pragma once
#include "physics/aero/qzpropeller.h"

class airfoil;

// The complete blade-element propeller: the blades move with the shaft speed, their slope follows the
// geometric pitch or a linear twist with collective pitch, and the aerodynamic torque and the inertia go
// to the drive shaft. Its induced velocity and axis feed the propwash of the wings. Owned by its model;
// compute thread during the step, the simulator's thread for messages and edits.
class aeropropeller : public qzpropeller
{
public:
    QZ_DECLARE_COMPONENT(aeropropeller, qzuniverse, "aeropropeller");

    aeropropeller(); // points Airfoil at the class's default and sets that default's Cd0 to 0.04

    static qztype& GetType() { return qztype::Get<aeropropeller>(); }

    void Compute(double t) override;
    void Initialise() override;
    void PropertiesChanged() override; // rebuilds the axes from SideThrust and DownThrust

    // The class's own section for propellers whose definition names none; lives until exit.
    static airfoil& GetDefaultAirfoil();

    double GetGyroscopicFactor() const { return m_GyroscopicFactor; }

private:
    double m_GyroscopicFactor = 0.0; // X0.x² of the unit axis
};
