#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// What the thrust engines share: a thrust along an axis fixed in the body that carries them, applied at a point of
// that body, with two vectoring deflections; three states (a shaft's angle and speed, which coupled parts drive
// through AddTorque and AddInertia, and the spool fraction); the spool law and its crash cut-off; the messages.
// Not a type of its own: turbine, jet_engine and rocketengine register themselves. Owned by its model; compute
// thread during the step, the simulator's thread for messages.
class qzthrustengine : public qzuniverse
{
public:
    static constexpr double kCrashAcceleration2 = 3849444.0; // m²/s⁴: (1962 m/s²)², the spool's cut-off
    static constexpr double kSpoolKnee = 0.02;               // spool error below which the law turns linear

    qzthrustengine();
    ~qzthrustengine() override = default;

    void AccumulateSummary(qzmodel_summary& summary) override;
    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void ApplyScale(double lengthFactor, double massFactor) override; // MaximumThrust × m·s³
    void Initialise() override;
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // The ids of "<Name>.RotationAngle", ".RotationSpeed" and ".Percentage" from the model's message-name table.
    void RegisterMessageNames(qzmessage_names& names);

    // The published shaft functions: coupled parts add to the sums during an evaluation.
    void AddTorque(double torque) { m_TorqueSum += torque; }

    void AddInertia(double inertia) { m_InertiaSum += inertia; }

    // The spool fraction in percent, as the published GetRotationSpeed gives it (not the shaft's speed).
    double GetSpoolPercent() const { return 100.0 * m_Spool; }

    double GetSpool() const { return m_Spool; }

    double GetShaftAngle() const { return m_RotationAngle; }

    double GetShaftSpeed() const { return m_RotationSpeed; }

    const qzvector3d& GetForce() const { return m_Force; } // N, world, of the last Compute

    // The spool's rate towards a throttle fraction (0..1) from the current spool fraction, 1/s; after a crash
    // impact it runs down instead.
    double GetSpoolRate(double throttle) const;

protected:
    // The property lists in their order: turbine and jet_engine share one, the rocket has its own shorter one.
    static void DeclareSpoolingMembers(qztype& type);
    static void DeclareRocketMembers(qztype& type);

    // Unit thrust direction in the world: the axis deflected by the vectoring commands; false (no thrust) when
    // the deflections cancel the axis or the engine has no body. axis receives the undeflected, unnormalised axis.
    bool GetDirection(qzvector3d& direction, qzvector3d& axis) const;
    // F (world) at the point of application: the body's force, and its torque by the offset.
    void ApplyForce(const qzvector3d& force);
    // dy[0] and dy[1]: the shaft's angle and speed rates; the speed stays put while nothing adds inertia.
    void GetShaftRates(double* dy) const;

    rigidbody* GetBody() const { return m_Body; }

    const qzvector3d& GetBodyAxis() const { return m_Axis; }

    double m_RotationAngle = 0.0;            // rad; state 0, linked to the speed
    double m_RotationSpeed = 0.0;            // rad/s; state 1
    double m_Spool = 0.0;                    // spool fraction 0..1; state 2
    double m_RotationInertia = 4.0;          // s, the spool's time scale
    double m_IdleFraction = 0.2;             // spool fraction at zero throttle
    double m_TorqueSum = 0.0;                // N·m, cleared by SetStates
    double m_InertiaSum = 0.0;               // kg·m², cleared by SetStates
    qzgetinput<double> m_ThrottleControl;    // read by each type's own law
    double m_MaximumThrust = 100.0;          // N at full spool (turbine) or full throttle (rocket)
    double m_MaximumRotationSpeed = 10000.0; // stored and published only
    double m_IdleRotationSpeed = 0.0;        // stored and published only
    qzgetinput<double> m_VectorYControl;
    qzgetinput<double> m_VectorZControl;
    double m_VectorYAmount = 0.0;      // weight of the Y0 deflection per unit command
    double m_VectorZAmount = 0.0;      // weight of the Z0 deflection per unit command
    rigidbody* m_Body = nullptr;       // not owned; no thrust without one
    qzvector3d m_X0 = {1.0, 0.0, 0.0}; // thrust axis, model coordinates
    qzvector3d m_Y0 = {0.0, 1.0, 0.0}; // first deflection axis, model coordinates
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // second deflection axis, model coordinates
    qzvector3d m_R0;                   // m, point of application, model coordinates

private:
    qzvector3d m_Axis;       // X0 in body coordinates, from Initialise
    qzvector3d m_AxisY;      // Y0 in body coordinates
    qzvector3d m_AxisZ;      // Z0 in body coordinates
    qzvector3d m_BodyOffset; // m, R0 from the body's reference point, body coordinates
    qzvector3d m_Force;      // N, world, of the last Compute
    uint32_t m_AngleMessageID = 0;
    uint32_t m_SpeedMessageID = 0;
    uint32_t m_PercentageMessageID = 0;
};
