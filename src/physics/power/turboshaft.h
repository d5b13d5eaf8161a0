#pragma once
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/power/qzgasturbine.h"

// A turboshaft: a gas generator (compressor, combustor, high-pressure turbine) and a free power turbine that drives
// a shaft of the power train through a 15:1 reduction. It reads the shaft's speed and pushes its torque and an
// inertia of 60 through two links every evaluation, meters fuel by a gas-generator speed law with a torque limiter,
// and can be damaged; its residual jet thrust is published, not applied. Owned by its model; compute thread.
class turboshaft : public qzgasturbine
{
public:
    QZ_DECLARE_COMPONENT(turboshaft, qzuniverse, "turboshaft");

    static constexpr double kReduction = 15.0;     // power-turbine speed per shaft speed
    static constexpr double kTorqueFactor = 12.0;  // shaft torque per power-turbine torque
    static constexpr double kShaftInertia = 60.0;  // kg·m² handed to the shaft
    static constexpr double kTorqueLimit = 1600.0; // N·m from which the limiter takes fuel back
    static constexpr double kNozzleArea = 0.02;    // m²

    turboshaft();
    ~turboshaft() override = default;

    void Compute(double t) override;
    void Initialise() override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;

    // The published Damage function: the engine runs down and brakes its shaft; the model's crash flag is set
    // where it has a telemetry hub. The argument is ignored.
    void Damage(double ignored);

    double GetN1() const override;
    double GetN2() const override;

    double GetTorque() const { return m_Torque; } // N·m handed to the shaft by the last Compute

    bool IsDamaged() const { return m_Damaged; }

    // The power turbine's efficiency at its speed: 0.8·ωL/ω_design + 0.1, at most 0.9.
    double PowerTurbineEfficiency(double lowSpeed) const;

protected:
    void FollowAssignedStates() override;

private:
    double m_HighDesignSpeed = 3000.0; // rad/s, gas generator's reference
    double m_LowDesignSpeed = 3000.0;  // rad/s, power turbine's reference
    double m_Torque = 0.0;             // N·m
    qzsetoutput<double> m_AddTorqueLink;
    qzsetoutput<double> m_AddInertiaLink;
    qzgetinput<double> m_ShaftRotationSpeed; // rad/s of the driven shaft
    bool m_Damaged = false;                  // the one discrete state byte
};
