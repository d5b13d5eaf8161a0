#pragma once
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A free shaft with friction, and the hub of the shaft coupling protocol: SetStates empties the torque
// and inertia sums, the coupled engines, motors, gears, propellers and rotor heads add to them in their
// Compute, and GetDerivatives turns the sums into the speed's rate. Owned by its model; compute thread
// during the physics step, the simulator's thread for messages.
class driveshaft : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(driveshaft, qzuniverse, "driveshaft");

    driveshaft();
    ~driveshaft() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RotationAngle" and "<Name>.RotationSpeed" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The coupling members; sums are in N·m and kg·m².
    void AddTorque(double torque) { m_TorqueSum += torque; }

    void AddInertia(double inertia) { m_InertiaSum += inertia; }

    double GetRotationSpeed() const { return m_RotationSpeed; }

    double GetRotationAngle() const { return m_RotationAngle; }

    double GetTorqueSum() const { return m_TorqueSum; }

    double GetInertiaSum() const { return m_InertiaSum; }

    double GetFriction() const { return m_Friction; }

    void SetFriction(double friction) { m_Friction = friction; }

private:
    double m_Friction = 0.0;       // N·m, the saturation of the friction clamp
    double m_RotationAngle = 0.0;  // rad, continuous state 0 (driven by the speed)
    double m_RotationSpeed = 0.0;  // rad/s, continuous state 1
    double m_TorqueSum = 0.0;      // N·m, rebuilt in every evaluation
    double m_InertiaSum = 0.0;     // kg·m², rebuilt in every evaluation
    uint32_t m_AngleMessageID = 0; // "<Name>.RotationAngle"
    uint32_t m_SpeedMessageID = 0; // "<Name>.RotationSpeed"
};
