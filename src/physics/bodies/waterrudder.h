#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

// A flat plate that gives a water force at one point of a rigid body while that point is below height 0: the
// flow across the plate normal is turned and the plate's drag opposes the flow. Owned by its model; compute
// thread during the physics step.
class waterrudder : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(waterrudder, qzuniverse, "waterrudder");

    static qztype& GetType() { return qztype::Get<waterrudder>(); }

    static constexpr double kWaterDensity = 1027.0; // kg/m³

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // moves R0 and the plate axes into the body frame

    rigidbody* GetBody() const { return m_Body; }

    void SetBody(rigidbody* body) { m_Body = body; }

    double GetArea() const { return m_Area; }

    const qzvector3d& GetR0() const { return m_R0; }

    // Properties as a definition sets them, for rudders made outside a definition.
    void SetPlate(double area, const qzvector3d& r0, const qzvector3d& y0);

private:
    double m_K = 0.0;                  // stored only
    double m_D = 0.0;                  // stored only
    double m_Area = 0.0;               // m²
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // model coordinates; no effect on the force
    qzvector3d m_Y0 = {0.0, 1.0, 0.0}; // plate normal, model coordinates
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // model coordinates; no effect on the force
    qzvector3d m_R0;                   // m, force point, model coordinates
    rigidbody* m_Body = nullptr;       // not owned
    qzvector3d m_BodyR0;               // m, body frame
    qzvector3d m_BodyX0 = {1.0, 0.0, 0.0};
    qzvector3d m_BodyY0 = {0.0, 1.0, 0.0};
    qzvector3d m_BodyZ0 = {0.0, 0.0, 1.0};
};
