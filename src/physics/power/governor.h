#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Rotor-speed governor: moves a pitch at a constant rate, up while the shaft turns faster than the command (more
// load slows it) and down while it turns at or below it, between two limits. Reads the shaft; adds nothing to it.
// Owned by its model; compute thread.
class governor : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(governor, qzuniverse, "governor");

    governor();
    ~governor() override = default;

    static qztype& GetType() { return qztype::Get<governor>(); }

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override;

    double GetPitchAngle() const { return m_Pitch; }

    // The pitch's rate at the present inputs and pitch, pitch units per second.
    double GetPitchRate() const;

private:
    qzgetinput<double> m_SpeedControl;  // commanded shaft speed, rad/s
    qzgetinput<double> m_RotationSpeed; // governed shaft's speed, rad/s
    double m_PitchSpeed = 2.0;          // pitch units per second
    double m_PitchMaximum = 4.0;
    double m_PitchMinimum = 1.0;
    double m_Pitch = 1.0; // the one continuous state, in the unit of the linked pitch input
};
