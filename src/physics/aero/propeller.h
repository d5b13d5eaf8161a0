#pragma once
#include "physics/aero/qzpropeller.h"

class airfoil;

// The reduced blade-element propeller: the blades see only the body's own motion and the induced flow,
// their slope is PitchControl (m per revolution) over the station's circumference, the whole force and
// moment go to the body and the shaft gets the inertia only while stalled. The shaft speed serves the
// stall test, the angle and the messages. Owned by its model; compute thread during the step, the
// simulator's thread for messages and edits.
class propeller : public qzpropeller
{
public:
    QZ_DECLARE_COMPONENT(propeller, qzuniverse, "propeller");

    propeller(); // points Airfoil at the class's default and sets that default's Cd0 to 0.04

    static qztype& GetType() { return qztype::Get<propeller>(); }

    void Compute(double t) override;
    void Initialise() override;
    void PropertiesChanged() override; // rebuilds the axes from SideThrust and DownThrust

    // The class's own section for propellers whose definition names none; lives until exit.
    static airfoil& GetDefaultAirfoil();
};
