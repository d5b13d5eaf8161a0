#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcontactsolver.h"

// Capsule contact record: a segment from end A to end B in the body frame swept by a radius. Used by the
// collision capsule and the rotor head; owned by that component. Compute thread only.
class qzcontactsolver_capsule : public qzcontactsolver
{
public:
    static constexpr int kSamples = 8; // points along the axis tested like sphere centres

    int32_t GetKind() const override { return kKindCapsule; }

    // Also the unit axis B - A, (0, 0, 1) when the ends (nearly) coincide.
    void SetShape(const qzvector3d& endA, const qzvector3d& endB, double radius);

    // From the owner's Advance: stores the radius and gathers around the capsule's path over the interval (s):
    // along the swept midpoint when the motion reaches beyond the capsule's half size, else along its axis.
    void GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes, const qzvector3d& velocity,
                      const qzvector3d& endA, const qzvector3d& endB, double radius, double interval);

    // From the owner's ComputeForces, with both ends as world positions: refills the static list. True when it
    // holds contacts.
    bool CollideStatic(const qzvector3d& bodyPosition, const qzvector3d& endA, const qzvector3d& endB);

    const qzvector3d& GetEndA() const { return m_EndA; }

    const qzvector3d& GetEndB() const { return m_EndB; }

    const qzvector3d& GetAxis() const { return m_Axis; }

    double GetRadius() const { return m_Radius; }

private:
    qzvector3d m_EndA;     // m, body frame
    qzvector3d m_EndB;     // m, body frame
    qzvector3d m_Axis;     // unit, body frame
    double m_Radius = 0.0; // m
};
