#pragma once
#include "core/types/qzmember_connect.h"
#include "core/types/qzmemberbase.h"
#include "core/types/qzsetoutput.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/aero/qzpropeller.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/rigidbody_testing.h"
#include "physics/power/qzpowertrain_testing.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

// Test support of the two propeller classes: a propeller on a body that keeps the pose and motion it is
// given (the body is left out of the stepped group, so the air flow is exactly what the test sets), driven
// at a test-owned shaft speed and stepped through the real callbacks and integrator, and the forces of one
// evaluation.

// The member record behind a property key (links included); null when unknown.
template <typename T> T* qzpropeller_Member(qzuniverse& object, const char* key)
{
    qzmemberbase* member = object.GetObjectType().FindProperty(key, std::strlen(key));
    return member == nullptr ? nullptr : static_cast<T*>(member->GetAddress(&object));
}

// The body's force and torque sums added by one Compute of the propeller.
struct qzpropeller_load
{
    qzvector3d force;  // N, world
    qzvector3d torque; // N·m, world, about the body's position
};

template <typename Propeller> class qzpropeller_rig
{
public:
    // A 1 kg body at position, moving at velocity and turning at spin (world); the propeller at the body's
    // origin with its axis along world x unless the test changes it first.
    explicit qzpropeller_rig(const qzvector3d& position = {0.0, 0.0, 0.0}, const qzvector3d& velocity = {},
                             const qzvector3d& spin = {})
    {
        qzatmosphere::FillTables();
        body.SetR0(position);
        body.Initialise();
        body.SetMotion(position, velocity, body.GetOrientation(), spin);
        prop.SetBody(&body);
        qzpowertrain_SetInput(prop, "EngineRotationSpeed", &speed);
    }

    void Initialise() { prop.Initialise(); }

    // One Compute on its own: what it adds to the body's sums.
    qzpropeller_load Evaluate(double t = 0.0)
    {
        // The body's own state round trip empties its sums without moving it.
        double y[rigidbody::kStateCount];
        body.GetStates(y);
        body.SetStates(t, y);
        const qzvector3d force = body.GetForce();
        const qzvector3d torque = body.GetTorque();
        prop.Compute(t);
        return {qzbodymath_Subtract(body.GetForce(), force), qzbodymath_Subtract(body.GetTorque(), torque)};
    }

    // Steps the propeller through the integrator until the induced velocity has settled (time constant
    // 1 s). The body is not stepped: it keeps its motion, and its unread sums merely grow.
    void Settle(double seconds = 25.0)
    {
        body_stepper stepper;
        stepper.Add(&prop);
        stepper.Prepare();
        const double h = 0.01;
        stepper.Step(h, static_cast<int32_t>(seconds / h));
    }

    double Density() const { return qzatmosphere_GetDensity(body.GetPosition()); }

    rigidbody body;
    Propeller prop;
    double speed = 0.0; // rad/s, the shaft speed the propeller reads
};
