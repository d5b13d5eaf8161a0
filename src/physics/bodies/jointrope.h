#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Massless rope between a point on each of two rigid bodies that pulls only when taut: a spring along the rope and
// a damper on the whole relative velocity of its ends. Its length is Length + Control × LengthChange (a tow line,
// a tether, a winch line without dynamics of its own). Without both bodies, or with the ends closer than 0.001 m,
// it applies nothing. Owned by its model; compute thread during the physics step.
class jointrope : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(jointrope, qzuniverse, "jointrope");

    static qztype& GetType() { return qztype::Get<jointrope>(); }

    static constexpr double kMinLength = 0.001; // m; shorter has no direction to pull along

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    // The ends against the bodies' current pose, so list the bodies first; logs a missing body once.
    void Initialise() override;

    // The force on Body1 of the last evaluation, world, N; zero while slack.
    const qzvector3d& GetForce() const { return m_Force; }

    qzgetinput<double>& GetControl() { return m_Control; }

private:
    qzvector3d m_R0;              // m, end on Body0, model coordinates
    qzvector3d m_R1;              // m, end on Body1, model coordinates
    qzvector3d m_Point0;          // m, the end on Body0 in its coordinates
    qzvector3d m_Point1;          // m, the end on Body1 in its coordinates
    double m_Length = 0.0;        // m at control 0
    double m_LengthChange = 0.0;  // m at control 1
    double m_K = 0.0;             // N/m, taut only
    double m_D = 0.0;             // N s/m, taut only
    rigidbody* m_Body0 = nullptr; // not owned
    rigidbody* m_Body1 = nullptr; // not owned
    qzgetinput<double> m_Control;
    qzvector3d m_Force; // N, world, on Body1
};
