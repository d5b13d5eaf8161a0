#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// An upward force at a fixed point of a rigid body that carries the weight of MassEquivalent times a factor that
// other components set at run time (SetBuoyancyFactor), along the model's air-data up axis. Not scaled with the
// model. Owned by its model; compute thread during the physics step.
class buoyancy : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(buoyancy, qzuniverse, "buoyancy");

    static qztype& GetType() { return qztype::Get<buoyancy>(); }

    void Compute(double t) override;
    void Initialise() override; // without Body: one error line, then inert

    void SetShape(const qzvector3d& r0, double massEquivalent);

    void SetBuoyancyFactor(double factor) { m_BuoyancyFactor = factor; }

    void SetBody(rigidbody* body) { m_Body = body; }

    double GetBuoyancyFactor() const { return m_BuoyancyFactor; }

    double GetMassEquivalent() const { return m_MassEquivalent; }

    const qzvector3d& GetR0() const { return m_R0; }

private:
    rigidbody* m_Body = nullptr;   // not owned
    qzvector3d m_R0;               // m, centre of buoyancy, model coordinates
    qzvector3d m_Point;            // m, body coordinates
    double m_MassEquivalent = 0.0; // kg
    double m_BuoyancyFactor = 1.0;
    bool m_Inert = false; // no Body
};
