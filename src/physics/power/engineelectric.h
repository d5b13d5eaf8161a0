#pragma once
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A direct-current motor that drives a shaft through the shaft coupling protocol: a throttle-scaled
// supply voltage against the back-voltage of the turning rotor, the winding resistance and a no-load
// current, with an optional short-circuit brake. Its supply is its own U0, not a battery. Owned by its
// model; compute thread during the step, the simulator's thread for messages.
class engineelectric : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(engineelectric, qzuniverse, "engineelectric");

    engineelectric();
    ~engineelectric() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void Compute(double t) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RotationSpeed" and "<Name>.ThrottlePosition" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published Damage function; the argument is ignored.
    void Damage(double ignored);

    // The shaft torque at a speed and throttle, after the brake or drag limit; N·m.
    double GetShaftTorque(double speed, double throttle) const;

    double GetRotationSpeed() const { return m_RotationSpeed.Get(); }

    double GetThrottle() const; // 0..1 as Compute uses it

    double GetTorque() const { return m_Torque; } // of the last Compute, N·m

    bool IsDamaged() const { return m_Damaged; }

private:
    double m_I0 = 1.0;                    // A, no-load current
    double m_U0 = 10.0;                   // V, supply at full throttle
    double m_Ns = 100.0;                  // rad/s per V, speed constant
    double m_Ri = 0.05;                   // Ω, winding resistance
    bool m_Brake = false;                 // short-circuit brake below 2 % throttle
    qzgetinput<double> m_ThrottleControl; // −1..1
    qzgetinput<double> m_RotationSpeed;   // rad/s of the driven shaft
    double m_RotationInertia = 4e-8;      // kg·m², rotor
    qzsetoutput<double> m_AddTorque;
    qzsetoutput<double> m_AddInertia;
    bool m_Damaged = false;           // the one discrete state byte
    double m_Torque = 0.0;            // N·m, last pushed
    uint32_t m_SpeedMessageID = 0;    // "<Name>.RotationSpeed"
    uint32_t m_ThrottleMessageID = 0; // "<Name>.ThrottlePosition"
};
