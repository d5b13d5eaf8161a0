#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A shaft engine whose full-throttle power is a curve over the shaft speed, coupled to its shaft by the
// shaft coupling protocol. It stops below its throttle cut or when damaged; the fuel links are bound but
// unused. Owned by its model; compute thread during the step, the simulator's thread for messages and edits.
class enginebasic : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(enginebasic, qzuniverse, "enginebasic");

    enginebasic();
    ~enginebasic() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void Compute(double t) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void PropertiesChanged() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RPM" and "<Name>.ThrottlePosition" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published Damage function; the argument is ignored.
    void Damage(double ignored);

    // Full-throttle power of the curve at a shaft speed, W: the end values outside it, 0 without a curve.
    double GetCurvePower(double speed) const;

    // The shaft torque at a speed and raw throttle command, running or stopped; N·m.
    double GetShaftTorque(double speed, double command) const;

    bool IsStopped(double command) const;

    double GetRotationSpeed() const { return m_RotationSpeed.Get(); }

    double GetThrottle() const { return m_Damaged ? -1.0 : m_ThrottleControl.Get(); }

    double GetPowerMax() const { return m_PowerMax; }

    double GetTorque() const { return m_Torque; } // of the last Compute, N·m

    bool IsDamaged() const { return m_Damaged; }

private:
    qzgetinput<double> m_ThrottleControl; // −1..1
    double m_PowerMax = 1000.0;           // W, the curve's largest power after Initialise
    double m_TorqueMax = 10.0;            // N·m; stored and scaled only
    qzgetinput<double> m_RotationSpeed;   // rad/s of the driven shaft
    double m_RotationInertia = 0.01;      // kg·m²
    double m_ThrottleIdle = 0.01;         // smallest throttle fraction while running
    double m_ThrottleCut = 0.0;           // raw command below which it stops; active below −0.001
    qzsetoutput<double> m_AddTorque;      // into the shaft
    qzsetoutput<double> m_AddInertia;     // into the shaft
    qzgetinput<double> m_FuelAmount;      // bound, unused
    qzgetinput<qzvector3d> m_FuelNormal;  // bound, unused
    qzsetoutput<double> m_AddCapacity;    // bound, never called
    qzlist<double> m_TorqueCurveRPM;      // rad/s, ascending
    qzlist<double> m_TorqueCurvePower;    // W at those speeds
    double m_TorqueFrictionLoss = 0.001;  // N·m·s/rad
    bool m_Damaged = false;               // the one discrete state byte
    double m_Torque = 0.0;                // N·m, last pushed
    uint32_t m_SpeedMessageID = 0;        // "<Name>.RPM"
    uint32_t m_ThrottleMessageID = 0;     // "<Name>.ThrottlePosition"
};
