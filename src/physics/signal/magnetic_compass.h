#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"
#include "physics/signal/qzinstrument.h"

// Magnetic compass: a 20 g card hanging 1 mm below its pivot at R0 on Body, held there by springs along the
// instrument's axes, kept within MaximumTilt (as a sine) of the instrument's Z axis, damped against Body's rotation
// and turned by the magnetic field, which points along ŷ and dips 45°. The reading is the card's orientation; the
// Position output is always 0. The card is a component of its own ("<Name>Card"), made once through CreateDependent
// and owned by the model. Owned by its model; compute thread. Without a Body or its card it pushes nothing.
class magnetic_compass : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(magnetic_compass, qzuniverse, "magnetic_compass");

    static qztype& GetType() { return qztype::Get<magnetic_compass>(); }

    // The card, owned by the caller; null on a second call, without a Body, or when memory ran out.
    qzuniverse* CreateDependent() override;
    void Compute(double t) override; // pivot springs, tilt, damping and magnetic torques on the card
    void Initialise() override;      // unit axes, the mount on Body; warns once without a Body
    void AfterReset() override;      // the card turned toward the field across the instrument's Z axis

    double GetPosition() const { return 0.0; }

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetCard() const { return m_Card; }

    // m: along ŷ and 45° below the horizon (world).
    qzvector3d GetMagneticField() const;

private:
    bool IsInert() const { return m_Body == nullptr || m_Card == nullptr; }

    rigidbody* m_Body = nullptr; // not owned
    rigidbody* m_Card = nullptr; // owned by the model
    qzvector3d m_X0 = {1.0, 0.0, 0.0};
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0; // m, model frame: the pivot
    qzinstrument_mount m_Mount;
    qzvector3d m_CardAxisX = {1.0, 0.0, 0.0}; // X_c, card frame
    qzvector3d m_CardAxisY = {0.0, 1.0, 0.0}; // Y_c, card frame
    qzvector3d m_CardAxisZ = {0.0, 0.0, 1.0}; // Z_c, card frame
    qzvector3d m_CardPivot;                   // k_c, m, card frame: from the card's centre to the pivot
    double m_MaximumTilt = 0.4;               // sine of the free tilt
};
