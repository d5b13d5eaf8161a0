#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "physics/collision/qzcontactsolver.h"

// Sphere contact record: a centre in the body frame and a radius. Used by the collision sphere, the wheel hull,
// the rope's elements and the swimmer; owned by that component. Compute thread only.
class qzcontactsolver_sphere : public qzcontactsolver
{
public:
    int32_t GetKind() const override { return kKindSphere; }

    void SetShape(const qzvector3d& centre, double radius);

    // From the owner's Advance: stores the radius and gathers the static objects near the centre's path over the
    // interval (s), with the query radius (|centreOffset| + radius) * 1.1.
    void GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes, const qzvector3d& velocity,
                      const qzvector3d& centreOffset, double radius, double interval);

    // From the owner's ComputeForces: refills the static list for the centre bodyPosition + centreOffset (world
    // axes). True when it holds contacts.
    bool CollideStatic(const qzvector3d& bodyPosition, const qzvector3d& centreOffset);

    const qzvector3d& GetCentre() const { return m_Centre; }

    double GetRadius() const { return m_Radius; }

private:
    qzvector3d m_Centre;   // m, body frame
    double m_Radius = 0.0; // m
};
