#pragma once
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A rotor (a flywheel, a windmill's wheel) spinning about one fixed axis of the rigid body that carries it, its
// chassis. Integrates its rotation angle and its angular momentum L about the axis, gives the chassis the
// gyroscopic torque of that momentum and reports the rotor's world pose as messages for a visual node. It has no
// drive of its own: a derived class adds axis torque in Compute, after SetStates has cleared it. Without a chassis
// or with an Inertia1D that is not positive it is inert (logged once at Initialise). Owned by its model; compute
// thread during the physics step.
class spinningbody : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(spinningbody, qzuniverse, "spinningbody");

    spinningbody();

    static qztype& GetType() { return qztype::Get<spinningbody>(); }

    static constexpr int32_t kStateCount = 2;                  // ActualAlpha, L
    static constexpr int32_t kStateKind = 0x20000;             // kind 2, no link
    static constexpr double kRadiansToRPM = 9.549296585513721; // 60 / 2π

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override; // the gyroscopic torque h × Ω on the chassis
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Keeps 1 / Inertia1D and the rotor's offset from the chassis's centre in its body axes, from RelativePosition,
    // which stays as loaded: the editor initialises again after a change and writes the property back.
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override; // ".Q", ".R", ".Angle"
    void RegisterMessages(qzmodel& model) override;
    void RegisterMessageNames(qzmessage_names& names);

    bool IsInert() const { return m_Inert; }

    double GetActualRPM() const { return m_ActualRPM; }

    double GetActualAlpha() const { return m_ActualAlpha; }

    double GetAngularMomentum() const { return m_AngularMomentum; } // kg m²/s

    double GetSpin() const { return m_Spin; } // rad/s

    double GetAxisTorque() const { return m_AxisTorque; } // N m, summed in this evaluation

    const qzvector3d& GetWorldAxis() const { return m_WorldAxis; }

    // The chassis's orientation ⊗ (cos(α/2), sin(α/2) Axis): non-unit when Axis is.
    qzquaterniond GetRotorOrientation() const;
    // The rotor centre in world coordinates.
    qzvector3d GetRotorPosition() const;

protected:
    // The gyroscopic torque alone, for derived classes that replace Compute.
    void AddGyroscopicTorque();

    void AddAxisTorque(double torque) { m_AxisTorque += torque; }

    rigidbody* GetChassis() const { return m_Chassis; }

    const qzvector3d& GetAxis() const { return m_Axis; }

private:
    rigidbody* m_Chassis = nullptr;     // not owned
    qzvector3d m_Axis;                  // chassis body coordinates; not normalised
    double m_Mass = 0.01;               // kg; stored only, not part of the model's mass
    double m_Inertia1D = 0.000025;      // kg m² about the axis
    qzvector3d m_RelativePosition;      // m, rotor centre in model coordinates
    double m_ActualRPM = 0.0;           // rev/min
    double m_ActualAlpha = 0.0;         // rad, grows without bound
    int32_t m_PositionMessageID = 0;    // Name + ".R"
    int32_t m_OrientationMessageID = 0; // Name + ".Q"
    int32_t m_AngleMessageID = 0;       // Name + ".Angle"
    double m_AngularMomentum = 0.0;     // kg m²/s about the axis
    double m_InverseInertia = 0.0;      // 1 / Inertia1D
    qzvector3d m_Offset;                // m, rotor centre from the chassis's centre, chassis body coordinates
    double m_Spin = 0.0;                // rad/s
    double m_AxisTorque = 0.0;          // N m, the rate of L
    qzvector3d m_WorldAxis;             // Axis in world coordinates, from SetStates
    bool m_Inert = true;                // until Initialise finds a chassis and a positive inertia
};
