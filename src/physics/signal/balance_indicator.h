#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/qzinstrument.h"

class pointmass;

// Slip ball: a 10 g ball on a stiff rod of length Radius hanging from a pivot Radius above R0 along Z0, guided in the
// plane of Y0 and Z0 and damped across it, stopped at ±Limit along Y0 while it hangs below the pivot. Output is the
// ball's deflection along Y0 over Limit: 0 centred, ±1 at the stops. The ball is a component of its own
// ("<Name>Ball"), made once through CreateDependent and owned by the model. Owned by its model; compute thread.
// Without a Body or its ball it reads 0 and pushes nothing.
class balance_indicator : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(balance_indicator, qzuniverse, "balance_indicator");

    static qztype& GetType() { return qztype::Get<balance_indicator>(); }

    // The ball, owned by the caller; null on a second call, without a Body, or when memory ran out.
    qzuniverse* CreateDependent() override;
    void Compute(double t) override; // the rod, guide, damper and stop forces on the ball; the output
    void Initialise() override;      // unit axes, the mount on Body; warns once without a Body

    double GetOutput() const { return IsInert() ? 0.0 : m_Output; } // of the last Compute

    void SetBody(rigidbody* body) { m_Body = body; }

    pointmass* GetBall() const { return m_Ball; }

private:
    bool IsInert() const { return m_Body == nullptr || m_Ball == nullptr; }

    rigidbody* m_Body = nullptr; // not owned
    pointmass* m_Ball = nullptr; // owned by the model
    qzvector3d m_X0 = {1.0, 0.0, 0.0};
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0; // m, model frame: the ball's rest point
    qzinstrument_mount m_Mount;
    double m_Radius = 0.1;  // m, rod length
    double m_Limit = 0.01;  // m, the stops along Y0
    double m_Damping = 0.1; // N·s/m, across the guide plane
    double m_Output = 0.0;
};
