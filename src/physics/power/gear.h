#pragma once
#include "core/types/qzgetinput.h"
#include "core/types/qzsetoutput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// A reduction gear between an outside shaft 0 (reached through its links) and its own shaft 1, with an
// optional centrifugal clutch and free wheel. While engaged shaft 1 is tied to shaft 0: it turns at
// ReductionRatio × ω0 and every torque and inertia added to it passes on to shaft 0. While disengaged
// shaft 1 runs on its own states. Torque flows from shaft 1 to shaft 0. Owned by its model; compute thread.
class gear : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(gear, qzuniverse, "gear");

    gear();
    ~gear() override = default;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void StepAccepted(double* y) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;

    // Shaft 1's coupling members.
    double GetRotationSpeed1() const;
    void AddTorque1(double torque);
    void AddInertia1(double inertia);

    bool IsEngaged() const { return m_Engaged; }

    double GetOwnSpeed() const { return m_OwnSpeed; } // ν, rad/s in shaft-0 units

    double GetTorqueSum() const { return m_TorqueSum; }

    double GetInertiaSum() const { return m_InertiaSum; }

private:
    double ReadSpeed0() const { return m_RotationSpeed0.Get(); }

    qzsetoutput<double> m_AddTorque0;
    qzsetoutput<double> m_AddInertia0;
    qzgetinput<double> m_RotationSpeed0; // rad/s
    double m_ReductionRatio = 1.0;       // shaft-1 speed per unit shaft-0 speed
    double m_Efficiency = 1.0;           // fraction of the shaft-1 torque passed on
    bool m_Centrifugal = false;          // the gear has a centrifugal clutch
    double m_CentrifugalSpeed = 100.0;   // rad/s in shaft-0 units, clutch engagement speed
    double m_CentrifugalTorque = 1.0;    // N·m, clutch torque scale
    bool m_FreeWheel = false;            // shaft 0 may overrun shaft 1
    double m_RotationAngle = 0.0;        // rad, continuous state 0 (driven by ν)
    double m_OwnSpeed = 0.0;             // ν, rad/s in shaft-0 units, continuous state 1
    double m_TorqueSum = 0.0;            // N·m in shaft-0 units, rebuilt in every evaluation
    double m_InertiaSum = 0.0;           // kg·m² in shaft-0 units, rebuilt in every evaluation
    bool m_Engaged = true;               // not part of a snapshot: survives resets unchanged
    bool m_TorqueNegative = false;       // the last evaluation's shaft-1 torque sum was negative
    double m_ClutchGain = 1.0;           // scaled with the model, no key
};
