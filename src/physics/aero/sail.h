#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// A flat sail in a fixed wind of 8 m/s toward world −y, the wind a sailing model always sees whatever the
// scenery's wind: with u the flow at the centre of effort, û = u/|u|, n the sail normal and M = n·û,
// F = −2 M ρ Area |u|² (n − M û) − (M² + 0.002) ρ Area |u|² û. Owned by its model; Compute runs on the compute
// thread inside the physics step.
class sail : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(sail, qzuniverse, "sail");

    static constexpr double kWindSpeed = 8.0;     // m/s, toward world −y
    static constexpr double kBaseDrag = 0.002;    // drag coefficient of the sail edge-on
    static constexpr double kMinFlowSpeed = 1e-9; // m/s; a sail drifting with the wind has no flow direction

    ~sail() override = default;

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // R0 × s, Area × s²
    // Fixes the body coordinates of R0 and of the three directions; logs a sail without Body, which stays inert.
    void Initialise() override;

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetAxes(const qzvector3d& x0, const qzvector3d& y0, const qzvector3d& z0);

    void SetArea(double area) { m_Area = area; }

    rigidbody* GetBody() const { return m_Body; }

    const qzvector3d& GetR0() const { return m_R0; }

    double GetArea() const { return m_Area; }

    // The directions in body coordinates, from Initialise; only the normal moves the sail.
    const qzvector3d& GetBodyX() const { return m_BodyX; }

    const qzvector3d& GetBodyY() const { return m_BodyY; }

    const qzvector3d& GetBodyZ() const { return m_BodyZ; }

private:
    rigidbody* m_Body = nullptr;       // not owned; no force without one
    qzvector3d m_R0;                   // m, centre of effort, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // chord direction, model coordinates; kept for the editor
    qzvector3d m_Y0 = {0.0, 1.0, 0.0}; // sail normal, model coordinates
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // mast direction, model coordinates; kept for the editor
    double m_Area = 0.0;               // m²

    qzvector3d m_BodyR0;                  // m, R0 in body coordinates
    qzvector3d m_BodyX = {1.0, 0.0, 0.0}; // X0 in body coordinates
    qzvector3d m_BodyY = {0.0, 1.0, 0.0}; // Y0 in body coordinates
    qzvector3d m_BodyZ = {0.0, 0.0, 1.0}; // Z0 in body coordinates
};
