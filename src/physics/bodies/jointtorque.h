#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Where the power train meets a body pair: torque about a common axis passes from Body0 to Body1 through AddTorque,
// the relative rotation speed about that axis is read as the shaft speed, and a friction torque of its own slows
// the relative turn. Z0 is not normalised: its length scales both the torque and the speed. Without both bodies it
// is inert and reads 0. Owned by its model; AddTorque within the force pass (Compute) of the compute thread.
class jointtorque : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(jointtorque, qzuniverse, "jointtorque");

    static qztype& GetType() { return qztype::Get<jointtorque>(); }

    static constexpr double kFrictionPerSpeed = 1.0; // N m s/rad below the Friction limit

    void Compute(double t) override; // the friction torque
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // the axis into Body0 coordinates; logs a missing body once

    // (ω1 − ω0)·a, rad/s, with a the axis in world coordinates.
    double GetRotationSpeed() const;
    // τ·a on Body1 and −τ·a on Body0, N m.
    void AddTorque(double torque);

    // Accepted so that shafts may report their inertia; the bodies carry their own.
    void AddInertia(double) {}

    // The friction torque for a relative speed: −w, held within ±Friction; none without a positive Friction.
    double GetFrictionTorque(double speed) const;

private:
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};         // model coordinates
    rigidbody* m_Body0 = nullptr;              // not owned
    rigidbody* m_Body1 = nullptr;              // not owned
    double m_Friction = 0.0;                   // N m, largest friction torque
    qzvector3d m_AxisInBody = {0.0, 0.0, 1.0}; // Z0 in Body0 coordinates
};
