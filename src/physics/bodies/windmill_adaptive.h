#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// Wind torques and forces on two rigid bodies of a model, usually joined by hinges: a rotor body driven about its
// axis against a drag, with an axial force, and the suspension body that carries it, turned into the wind about
// SuspensionAxis with a damping. Sets a blade pitch for the visuals from the inflow angle (kept while the air is
// calm, within 0 … π/2) and integrates an extra rotation angle turning at the wind speed. Without a Rotor or a
// Suspension it is inert (logged once at Initialise). Owned by its model; compute thread during the physics step.
class windmill_adaptive : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(windmill_adaptive, qzuniverse, "windmill_adaptive");

    windmill_adaptive();

    static qztype& GetType() { return qztype::Get<windmill_adaptive>(); }

    static constexpr uint32_t kWindFlags = 6;
    static constexpr double kWindTimeTolerance = 0.1;       // s
    static constexpr double kCalmWindSquared = 0.0001;      // (m/s)²; calmer air keeps the blade angle
    static constexpr double kTurningTorque = 50.0;          // N m, the suspension's full turning torque
    static constexpr double kTurningDamping = 0.2;          // s, damping share of the turning torque
    static constexpr double kTiny = 1.1754943508222875e-38; // keeps the unit vectors finite in calm air
    static constexpr double kDefaultBladeAngle = 0.2;       // rad

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // logs a missing body once
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;
    void RegisterMessageNames(qzmessage_names& names);

    bool IsInert() const { return m_Inert; }

    double GetBladeAngle() const { return m_BladeAngle; } // rad

    double GetAdditionalRotationAngle() const { return m_AdditionalRotationAngle; } // rad

    double GetAdditionalRotationOmega() const { return m_AdditionalRotationOmega; } // rad/s

    // The blade pitch for a rotor turning at axisSpin (rad/s) in an inflow of axialWind (a · w, m/s): the inflow
    // angle plus π/2 less OptimalPitch, within 0 … π/2; 0 for a result that is not a number.
    double ComputeBladeAngle(double axisSpin, double axialWind) const;

private:
    double m_Area = 1.0;                      // m²
    double m_DriveFactor = 1.0;               // torque per m² and per m/s of wind along the axis
    double m_DragFactor = 1.0;                // torque per m² and per rad/s
    double m_ForceFactor = 0.0;               // force per m² and per m/s of relative axial wind
    qzvector3d m_Axis;                        // rotor body coordinates
    qzvector3d m_SuspensionAxis;              // world coordinates
    double m_OptimalPitch = 0.0;              // rad
    double m_Radius = 1.0;                    // m
    rigidbody* m_Rotor = nullptr;             // not owned
    rigidbody* m_Suspension = nullptr;        // not owned
    int32_t m_BladeAngleMessageID = 0;        // Name + ".BladeAngle"
    int32_t m_AngleMessageID = 0;             // Name + ".AdditionalRotationAngle"
    int32_t m_OmegaMessageID = 0;             // Name + ".AdditionalRotationOmega"
    double m_BladeAngle = kDefaultBladeAngle; // rad
    double m_AdditionalRotationAngle = 0.0;   // rad, the one continuous state; grows without bound
    double m_AdditionalRotationOmega = 0.0;   // rad/s, −|w|
    bool m_Inert = true;                      // until Initialise finds both bodies
};
