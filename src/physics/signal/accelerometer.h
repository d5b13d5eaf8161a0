#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/qzinstrument.h"

class pointmass;

// Accelerometer: a 10 g test mass held to the point R0 on Body by a critically damped spring (100 rad/s); the
// spring's stretch along Z0 reads as the specific force, 9.81 m/s² at rest with Z0 up. It keeps the largest and
// the smallest reading since the last reset, updated every sub-step. The test mass is a component of its own
// ("<Name>TestBody"), made once through CreateDependent and owned by the model. Owned by its model; compute thread.
// Without a Body or its test mass it reads 0 and pushes nothing.
class accelerometer : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(accelerometer, qzuniverse, "accelerometer");

    static qztype& GetType() { return qztype::Get<accelerometer>(); }

    // The test mass, owned by the caller; null on a second call, without a Body, or when memory ran out.
    qzuniverse* CreateDependent() override;
    void Compute(double t) override; // the spring's force on the test mass; the extremes
    void Initialise() override;      // unit axes, the mount on Body; warns once without a Body
    void AfterReset() override;      // both extremes back to 9.81 m/s²

    double GetAcceleration() const; // m/s², along Z0

    double GetMaximumPositiveAcceleration() const { return IsInert() ? 0.0 : m_Maximum; } // m/s²

    double GetMaximumNegativeAcceleration() const { return IsInert() ? 0.0 : m_Minimum; } // m/s²

    void SetBody(rigidbody* body) { m_Body = body; }

    pointmass* GetTestBody() const { return m_TestBody; }

private:
    bool IsInert() const { return m_Body == nullptr || m_TestBody == nullptr; }

    rigidbody* m_Body = nullptr;     // not owned
    pointmass* m_TestBody = nullptr; // owned by the model
    qzvector3d m_X0 = {1.0, 0.0, 0.0};
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0; // m, model frame
    qzinstrument_mount m_Mount;
    double m_Maximum = 9.81; // m/s²
    double m_Minimum = 9.81; // m/s²
};
