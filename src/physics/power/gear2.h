#pragma once
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// An elastic coupling of two outside shafts: a torsion spring with damping and an integral term on the
// twist between them. It adds equal and opposite torques and no inertia. Owned by its model; compute thread.
class gear2 : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(gear2, qzuniverse, "gear2");

    gear2();
    ~gear2() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;

    double GetTwist() const { return m_Twist; }

    double GetTwistIntegral() const { return m_TwistIntegral; }

    double GetTorque() const { return m_Torque; } // the last torque into shaft 0, N·m

private:
    qzsetoutput<double> m_AddTorque0;
    qzsetoutput<double> m_AddTorque1;
    qzgetinput<double> m_RotationSpeed0; // rad/s
    qzgetinput<double> m_RotationSpeed1; // rad/s
    double m_K = 1.0;                    // N·m/rad, torsional stiffness
    double m_D = 0.05;                   // N·m·s/rad, torsional damping
    double m_I = 0.0;                    // N·m/(rad·s), integral gain
    double m_Twist = 0.0;                // θ, rad: shaft 1 ahead of shaft 0; continuous state 0
    double m_TwistIntegral = 0.0;        // ι, rad·s; continuous state 1
    double m_Torque = 0.0;               // N·m
};
