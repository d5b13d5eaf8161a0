#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A four-stroke piston engine with a manifold: the throttle opening and the outside air fill the manifold,
// the cylinders draw one swept volume per two revolutions out of it, and the torque follows the manifold
// air's density less a friction that grows with speed. The air is read at the body the model's telemetry
// names. Coupled to its shaft by the shaft coupling protocol. Owned by its model; compute thread during the
// step, the simulator's thread for messages.
class engine : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(engine, qzuniverse, "engine");

    static constexpr double kGasConstant = 287.058;        // J/(kg·K), dry air
    static constexpr double kSeaLevelTemperature = 288.15; // K, without a telemetry body
    static constexpr double kSeaLevelPressure = 101325.0;  // Pa, without a telemetry body

    engine();
    ~engine() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void StepAccepted(double* y) override;
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RPM" and "<Name>.ThrottlePosition" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published Damage function; the argument is ignored.
    void Damage(double ignored);

    // Outside air at the main body: K and Pa; ISA sea level without a telemetry body.
    double GetAirTemperature() const;
    double GetAirPressure() const;

    // Air drawn into the cylinders and let in through the throttle at the current manifold pressure, kg/s.
    double GetCylinderFlow(double speed, double temperature) const;
    double GetThrottleFlow(double command, double temperature, double pressure) const;

    // The shaft torque at a speed in air of a temperature, running or stopped; N·m. Running it sets the fuel flow.
    double GetShaftTorque(double speed, double temperature);

    bool IsStopped() const;

    double GetRotationSpeed() const { return m_RotationSpeed.Get(); }

    double GetThrottle() const { return m_Damaged ? -1.0 : m_ThrottleControl.Get(); }

    double GetManifoldPressure() const { return m_ManifoldPressure; }

    double GetFuelFlow() const { return m_FuelFlow; }

    double GetFullDensityTorque() const { return m_FullDensityTorque; }

    double GetTorque() const { return m_Torque; } // of the last Compute, N·m

    bool IsDamaged() const { return m_Damaged; }

private:
    qzgetinput<double> m_ThrottleControl; // opening command, used as 0..1
    qzgetinput<double> m_ThrottleCut;     // a switch: above 0.5 stops the engine
    qzgetinput<double> m_RotationSpeed;   // rad/s of the driven shaft
    double m_RotationInertia = 0.0;       // kg·m²
    double m_ThrottleIdle = 0.01;         // opening at a zero command
    qzsetoutput<double> m_AddTorque;      // into the shaft
    qzsetoutput<double> m_AddInertia;     // into the shaft
    qzgetinput<double> m_FuelAmount;      // bound, unused
    qzgetinput<qzvector3d> m_FuelNormal;  // bound, unused
    qzsetoutput<double> m_AddCapacity;    // bound, never called
    double m_Friction = 50.0;             // N·m at standstill
    double m_Displacement = 0.0059;       // m³ swept
    double m_RatedRotationSpeed = 282.7;  // rad/s, at least 10 after Initialise
    double m_RatedPower = 134100.0;       // W
    double m_ManifoldPressure = 101325.0; // Pa; the one continuous state
    double m_FuelFlow = 0.0;              // of the last running evaluation
    double m_FullDensityTorque = 0.0;     // N·m, Tc: indicated torque at sea-level density
    bool m_Damaged = false;               // the one discrete state byte
    double m_Torque = 0.0;                // N·m, last pushed
    uint32_t m_SpeedMessageID = 0;        // "<Name>.RPM"
    uint32_t m_ThrottleMessageID = 0;     // "<Name>.ThrottlePosition"
};
