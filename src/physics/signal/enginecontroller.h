#pragma once
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

// Proportional engine speed controller: the throttle command sets a target speed, and the throttle is corrected by
// the gap between target and measured speed. Computed on every read. Owned by its model; compute thread.
class enginecontroller : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(enginecontroller, qzuniverse, "enginecontroller");

    static qztype& GetType() { return qztype::Get<enginecontroller>(); }

    void ApplyScale(double lengthFactor, double massFactor) override;

    // Input + (d·MaximumSpeed − speed)·Elasticity clamped to −1..1, d = (Input + 1)/2 in 0..1 (0.5 unconnected).
    double GetOutput() const;

    double GetMaximumSpeed() const { return m_MaximumSpeed; }

    double GetElasticity() const { return m_Elasticity; }

private:
    qzgetinput<double> m_Input;         // throttle command, −1..1
    qzgetinput<double> m_RotationSpeed; // measured speed, in the unit of MaximumSpeed
    double m_MaximumSpeed = 100.0;      // target speed at full throttle
    double m_Elasticity = 0.001;        // throttle per unit of speed error
};
