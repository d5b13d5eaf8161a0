#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Quadratic drag at one point of a body: F = −½ ρ |u| Kd u, u the point's velocity relative to the air.
// Owned by its model; Compute runs on the compute thread inside the physics step.
class aerodrag : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(aerodrag, qzuniverse, "aerodrag");

    ~aerodrag() override = default;

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // R0 × s, Kd × s²
    void Initialise() override;                                       // fixes the body coordinates of R0

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetKd(double kd) { m_Kd = kd; }

    const qzvector3d& GetR0() const { return m_R0; }

    double GetKd() const { return m_Kd; }

private:
    rigidbody* m_Body = nullptr; // not owned; no force without one
    qzvector3d m_R0;             // m, point of application, model coordinates
    double m_Kd = 0.0;           // m², drag coefficient times area
    qzvector3d m_BodyPoint;      // m, R0 in body coordinates, from Initialise
};
