#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// The drag of a body seen as an ellipsoid with half axes ax, ay, az along the body axes: along each axis
// i, P = (eᵢ·u) CWsᵢ 0.66 |u| Aᵢ with the projected areas Ax = π ay az, Ay = π az ax, Az = π ax ay, all
// acting at AerodynamicCenter. The factor 0.66 stands for ½ρ of low-level air, so the drag does not follow
// the altitude. Not scaled with the model. Owned by its model; Compute runs on the compute thread inside the
// physics step.
class bodyaerodynamics : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(bodyaerodynamics, qzuniverse, "bodyaerodynamics");

    static constexpr double kAirFactor = 0.66; // kg/m³, in place of ½ρ

    ~bodyaerodynamics() override = default;

    void Compute(double t) override;
    // Derives the areas and fills zero Ay, Az and CWs entries from the others; logs a component without Body,
    // which stays inert.
    void Initialise() override;

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetAerodynamicCenter(const qzvector3d& centre) { m_AerodynamicCenter = centre; }

    void SetHalfAxes(double ax, double ay, double az);

    void SetCWs(int32_t index, double cw) { m_CWs[index] = cw; } // index 0 .. 5

    rigidbody* GetBody() const { return m_Body; }

    double GetCWs(int32_t index) const { return m_CWs[index]; }

    double GetAirFactor() const { return m_AirFactor; }

    // The projected areas along the body x, y and z axes, m², from Initialise.
    double GetAreaX() const { return m_AreaX; }

    double GetAreaY() const { return m_AreaY; }

    double GetAreaZ() const { return m_AreaZ; }

private:
    rigidbody* m_Body = nullptr;    // not owned; no force without one
    qzvector3d m_AerodynamicCenter; // m, point of application, body coordinates
    double m_HalfAxis[3] = {};      // m, ax, ay, az
    double m_CWs[6] = {};           // 0 .. 2 act along the body x, y, z axes; 3 .. 5 are filled but unused

    double m_AirFactor = 0.0; // kg/m³, kAirFactor from Initialise
    double m_AreaX = 0.0;     // m², π ay az
    double m_AreaY = 0.0;     // m², π az ax
    double m_AreaZ = 0.0;     // m², π ax ay
};
