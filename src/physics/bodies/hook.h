#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// A point with its own axes on a rigid body where a rope or the hand-launch joint takes hold. It applies no force
// of its own; it tells its holder where it is, how fast it moves and how it is turned, lets the holder push the
// body at the hook point, and carries the release input that the holder reads. Owned by its model; the holders
// call it on the compute thread during the physics step.
class hook : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(hook, qzuniverse, "hook");

    static qztype& GetType() { return qztype::Get<hook>(); }

    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // without Body: one error line; the operations below then answer at rest

    // World position and velocity of the hook point.
    qzvector3d GetPosition() const;
    qzvector3d GetPointVelocity() const;

    // The hook's x, y and z axes in world coordinates, as columns (column i is hook axis i).
    qzmatrix3d GetFrame() const;

    // Pushes the body at the hook point with the world force.
    void AddForce(const qzvector3d& worldForce);

    // The release command, above 0.5 to let go; 0 unconnected.
    double GetRelease() const { return m_ReleaseControl.Get(); }

    void SetShape(const qzvector3d& r0, const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0);

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    const qzvector3d& GetR0() const { return m_R0; }

    qzgetinput<double>& GetReleaseControl() { return m_ReleaseControl; }

private:
    rigidbody* m_Body = nullptr;       // not owned
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // model coordinates
    qzvector3d m_Y0 = {0.0, 1.0, 0.0};
    qzvector3d m_Z0 = {0.0, 0.0, 1.0};
    qzvector3d m_R0; // m, hook point, model coordinates
    qzgetinput<double> m_ReleaseControl;
    qzvector3d m_Axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}; // body coordinates
    qzvector3d m_Point;                                                         // m, body coordinates
};
