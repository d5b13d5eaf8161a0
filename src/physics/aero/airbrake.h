#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// A flat plate whose drag follows its deployment command: F = −½ ρ Cd |u·n| d Area u at one point of a
// body, n the plate normal. Hands the clamped deployment to the model's telemetry hub. Owned by its model;
// Compute runs on the compute thread inside the physics step.
class airbrake : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(airbrake, qzuniverse, "airbrake");

    ~airbrake() override = default;

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // R0 × s, Area × s²
    void Initialise() override; // fixes the body coordinates of R0 and of the direction X0

    // The Control input clamped to 0..1; not a number and an unconnected input give 0.
    double GetDeployment() const;

    void SetBody(rigidbody* body) { m_Body = body; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetX0(const qzvector3d& x0) { m_X0 = x0; }

    void SetCd(double cd) { m_Cd = cd; }

    void SetArea(double area) { m_Area = area; }

    qzgetinput<double>& GetControl() { return m_Control; }

    const qzvector3d& GetR0() const { return m_R0; }

    const qzvector3d& GetX0() const { return m_X0; }

    double GetCd() const { return m_Cd; }

    double GetArea() const { return m_Area; }

private:
    rigidbody* m_Body = nullptr;               // not owned; no force without one
    qzvector3d m_R0;                           // m, plate centre, model coordinates
    qzvector3d m_X0 = {1.0, 0.0, 0.0};         // plate normal, model coordinates, not normalised
    double m_Cd = 0.0;                         // of the fully deployed plate
    double m_Area = 0.0;                       // m²
    qzgetinput<double> m_Control;              // deployment command, 0..1
    qzvector3d m_BodyPoint;                    // m, R0 in body coordinates
    qzvector3d m_BodyNormal = {1.0, 0.0, 0.0}; // X0 in body coordinates
};
