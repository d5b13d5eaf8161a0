#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Controlled spring-damper strut between a point on each of two rigid bodies, acting along the line between
// them: its rest length is the points' distance at load plus Control × Stroke. It drives retracts, doors and
// tilting mechanisms from a control channel. Without both bodies, or with the points closer than 0.001 m (no
// direction), it applies nothing. Owned by its model; compute thread during the physics step.
class hydraulic_cylinder : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(hydraulic_cylinder, qzuniverse, "hydraulic_cylinder");

    static qztype& GetType() { return qztype::Get<hydraulic_cylinder>(); }

    static constexpr double kMinLength = 0.001;     // m; shorter has no direction to push along
    static constexpr double kDebugAxisLength = 0.2; // m, each drawn world axis

    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override; // debug lines only
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // logs a missing body once

    // The strut force of the last evaluation that acted, N; positive pushes the points apart.
    double GetForce() const { return m_Force; }

    double GetLoadLength() const { return m_LoadLength; }

    qzgetinput<double>& GetControl() { return m_Control; }

private:
    rigidbody* m_Body0 = nullptr; // not owned
    rigidbody* m_Body1 = nullptr; // not owned
    qzvector3d m_R0;              // m, attachment on Body0, model coordinates
    qzvector3d m_R1;              // m, attachment on Body1, model coordinates
    double m_LoadLength = 0.0;    // m, |R1 − R0|
    double m_Stroke = 1.0;        // m, length change at control 1
    double m_K = 0.0;             // N/m
    double m_D = 0.0;             // N s/m
    qzgetinput<double> m_Control; // not clamped
    qzvector3d m_Point0;          // m, R0 in Body0 coordinates
    qzvector3d m_Point1;          // m, R1 in Body1 coordinates
    double m_Force = 0.0;         // N
};
