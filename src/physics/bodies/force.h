#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// A force of fixed direction in a rigid body, applied at a fixed point, whose size follows a control input: a
// simple thruster, a tow pull or a test force. Control -1 gives none, 0 half of MaxForce, 1 all of it; it never
// reverses. Unconnected it pushes with half. Owned by its model; compute thread during the physics step.
class force : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(force, qzuniverse, "force");

    static qztype& GetType() { return qztype::Get<force>(); }

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body: one error line, then inert

    // Properties as a definition sets them. direction is not normalised: its length scales the force.
    void SetShape(double maxForce, const qzvector3d& r0, const qzvector3d& direction);

    void SetBody(rigidbody* body) { m_Body = body; }

    qzgetinput<double>& GetControl() { return m_Control; }

    double GetMaxForce() const { return m_MaxForce; }

    const qzvector3d& GetR0() const { return m_R0; }

    double GetFraction() const; // of MaxForce, 0..1

private:
    rigidbody* m_Body = nullptr;              // not owned
    double m_MaxForce = 0.0;                  // N at full control
    qzvector3d m_R0;                          // m, point of application, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0};        // direction, model coordinates
    qzvector3d m_Point;                       // m, body coordinates
    qzvector3d m_Direction = {1.0, 0.0, 0.0}; // body coordinates
    qzgetinput<double> m_Control;             // -1..1
    bool m_Inert = false;                     // no Body
};
