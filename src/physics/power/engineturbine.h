#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A turbine shaft engine reduced to a fixed power of 7000 W times the throttle command, with a torque
// limit at low speed; coupled to its shaft by the shaft coupling protocol. Owned by its model; compute
// thread during the step, the simulator's thread for messages.
class engineturbine : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(engineturbine, qzuniverse, "engineturbine");

    static constexpr double kPower = 7000.0;      // W at a command of 1
    static constexpr double kLimitSpeed = 1000.0; // rad/s: below it the torque stays at the power × 0.001

    engineturbine();
    ~engineturbine() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void Compute(double t) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RPM" and "<Name>.ThrottlePosition" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published Damage function; the argument is ignored.
    void Damage(double ignored);

    // The shaft torque at a speed and raw command; N·m.
    double GetShaftTorque(double speed, double command) const;

    double GetRotationSpeed() const { return m_RotationSpeed.Get(); }

    double GetThrottle() const { return m_Damaged ? -1.0 : m_ThrottleControl.Get(); }

    double GetTorque() const { return m_Torque; } // of the last Compute, N·m

    bool IsDamaged() const { return m_Damaged; }

private:
    qzgetinput<double> m_ThrottleControl; // −1..1; a negative command gives a negative torque
    double m_PowerMax = 1000.0;           // W; stored and scaled only
    double m_TorqueMax = 10.0;            // N·m; stored and scaled only
    qzgetinput<double> m_RotationSpeed;   // rad/s of the driven shaft
    double m_RotationInertia = 100.0;     // kg·m²
    double m_ThrottleIdle = 0.01;         // stored only
    qzsetoutput<double> m_AddTorque;      // into the shaft
    qzsetoutput<double> m_AddInertia;     // into the shaft
    qzgetinput<double> m_FuelAmount;      // bound, unused
    qzgetinput<qzvector3d> m_FuelNormal;  // bound, unused
    qzsetoutput<double> m_AddCapacity;    // bound, never called
    bool m_Damaged = false;               // the one discrete state byte
    double m_Torque = 0.0;                // N·m, last pushed
    uint32_t m_SpeedMessageID = 0;        // "<Name>.RPM"
    uint32_t m_ThrottleMessageID = 0;     // "<Name>.ThrottlePosition"
};
