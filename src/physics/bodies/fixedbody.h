#pragma once
#include "physics/bodies/rigidbody.h"

// A rigid body that never moves: a ground anchor or a fixed mount. It keeps its load pose through any step
// and any force, is moved with its model by Place and reports its messages like any rigid body.
// Owned by its model; compute thread during the physics step.
class fixedbody : public rigidbody
{
public:
    QZ_DECLARE_COMPONENT(fixedbody, rigidbody, "fixedbody");

    static qztype& GetType() { return qztype::Get<fixedbody>(); }

    // Zero velocity and attitude rate: the linked position and attitude states follow those two whatever the
    // derivatives say, so a velocity the model handed out (a launch) would otherwise move the body.
    void GetStates(double* y) override;
    // Takes the pose from the states as they are (no normalisation), at rest; ignores InBodySystem and Held.
    void SetStates(double t, const double* y) override;
    // All derivatives 0.
    void GetDerivatives(double t, const double* y, double* dy) override;
};
