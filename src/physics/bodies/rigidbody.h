#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/aero/qzairdata_body.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A rigid body: the component that carries a model's motion. Its 14 continuous states are the centre of mass
// and its velocity in world coordinates, the orientation quaternion (body to world) and that quaternion's
// rate, so the integrator's semi-implicit rule advances the attitude from the new rate. Force producers hold
// a reference to it and add their forces through the inline body interface between SetStates, which puts
// the weight into the force accumulator, and GetDerivatives, which consumes it. A body system may take the
// body over (InBodySystem); its own state operations then do nothing.
// Orientation matrices (Axes, B0) follow qzmatrix3d: column i is body axis i in world (model) coordinates.
// Owned by its model. Compute thread during the physics step; others read the fields only between steps.
class rigidbody : public qzuniverse, public qzairdata_body
{
public:
    QZ_DECLARE_COMPONENT(rigidbody, qzuniverse, "rigidbody");

    rigidbody();

    static qztype& GetType() { return qztype::Get<rigidbody>(); }

    static constexpr int32_t kStateCount = 14;
    static constexpr double kGravity = 9.81;                       // m/s²
    static constexpr double kDefaultInertia = 1.0 / 1200.0;        // kg m², each principal moment
    static constexpr double kCrashAccelerationSquared = 3849444.0; // (200 g)², m²/s⁴, the rotor head's limit
    static constexpr double kMinInertiaLength = 1e-6;              // m; a shorter box keeps the Inertia property

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void EndStep() override;
    // Rigid move of the world: x → rotation x + translation; R0, B0 and C0 stay in model coordinates.
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override;
    void SetVelocity(const qzvector3d& linear, const qzvector3d& angular) override;
    void WriteMessages(qzmessagepump& pump) override;

    void RegisterMessages(qzmodel& model) override;               // RegisterMessageNames with the model's names
    void AccumulateSummary(qzmodel_summary& summary) override;    // AddToMassTotals
    void RegisterMessageNames(qzmessage_names& names);            // Name + ".R", ".V", ".Q"
    void AddToMassTotals(double& mass, qzvector3d& moment) const; // Mass and Mass × R0 (the load position)

    void GetAirDataMotion(qzvector3d& velocity, qzvector3d& axisY, qzvector3d& axisZ) const override;

    // The body interface. All vectors in world coordinates unless named otherwise; offsets are from Position.
    void AddForce(const qzvector3d& force) { m_Force = qzbodymath_Add(m_Force, force); }

    void AddTorque(const qzvector3d& torque) { m_Torque = qzbodymath_Add(m_Torque, torque); }

    void AddForceAtPoint(const qzvector3d& force, const qzvector3d& offset)
    {
        m_Force = qzbodymath_Add(m_Force, force);
        m_Torque = qzbodymath_Add(m_Torque, qzbodymath_Cross(offset, force));
    }

    // A model-frame point in body coordinates: B0ᵀ (p − R0).
    qzvector3d ModelToBody(const qzvector3d& p) const
    {
        return qzbodymath_MultiplyTransposed(m_B0, qzbodymath_Subtract(p, m_R0));
    }

    qzvector3d ModelToBodyVector(const qzvector3d& v) const { return qzbodymath_MultiplyTransposed(m_B0, v); }

    qzvector3d BodyToWorldVector(const qzvector3d& b) const { return qzbodymath_Multiply(m_Axes, b); }

    qzvector3d WorldToBodyVector(const qzvector3d& w) const { return qzbodymath_MultiplyTransposed(m_Axes, w); }

    qzvector3d BodyToWorldPoint(const qzvector3d& b) const { return qzbodymath_Add(m_Position, BodyToWorldVector(b)); }

    qzvector3d GetPointVelocity(const qzvector3d& offset) const
    {
        return qzbodymath_Add(m_Velocity, qzbodymath_Cross(m_AngularVelocity, offset));
    }

    // The whole motion at once, for a body system that integrates its members: Axes and AngularMomentum follow.
    void SetMotion(const qzvector3d& position, const qzvector3d& velocity, const qzquaterniond& orientation,
                   const qzvector3d& angularVelocity);

    // The acceleration (world, m/s²) of a body whose motion a chain integrates; the peak follows it.
    void SetAcceleration(const qzvector3d& acceleration);

    // Zero Force and Torque: a body system's members start each evaluation without their own weight.
    void ClearAccumulators()
    {
        m_Force = {};
        m_Torque = {};
    }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetVelocity() const { return m_Velocity; }

    const qzquaterniond& GetOrientation() const { return m_Orientation; }

    const qzvector3d& GetAngularVelocity() const { return m_AngularVelocity; }

    const qzmatrix3d& GetAxes() const { return m_Axes; }

    qzvector3d GetAxisX() const { return qzbodymath_Column(m_Axes, 0); }

    qzvector3d GetAxisY() const { return qzbodymath_Column(m_Axes, 1); }

    qzvector3d GetAxisZ() const { return qzbodymath_Column(m_Axes, 2); }

    const qzvector3d& GetAngularMomentum() const { return m_AngularMomentum; }

    const qzvector3d& GetR0() const { return m_R0; }

    const qzmatrix3d& GetB0() const { return m_B0; }

    const qzquaterniond& GetInitialOrientation() const { return m_InitialOrientation; }

    const qzvector3d& GetC0() const { return m_C0; }

    const qzvector3d& GetForce() const { return m_Force; }

    const qzvector3d& GetTorque() const { return m_Torque; }

    const qzvector3d& GetInertiaLength() const { return m_InertiaLength; }

    const qzmatrix3d& GetInertia() const { return m_Inertia; }

    const qzmatrix3d& GetInverseInertia() const { return m_InverseInertia; }

    double GetMass() const { return m_Mass; }

    double GetInverseMass() const { return m_InverseMass; }

    const qzvector3d& GetAcceleration() const { return m_Acceleration; }

    double GetPeakAccelerationSquared() const { return m_PeakAccelerationSquared; }

    bool IsInBodySystem() const { return m_InBodySystem; }

    void SetInBodySystem(bool inBodySystem) { m_InBodySystem = inBodySystem; }

    bool IsHeld() const { return m_Held; }

    void SetHeld(bool held) { m_Held = held; }

    // Properties as the loader sets them; Initialise derives the rest.
    void SetMass(double mass) { m_Mass = mass; }

    void SetInertiaLength(const qzvector3d& lengths) { m_InertiaLength = lengths; }

    void SetInertia(const qzmatrix3d& inertia) { m_Inertia = inertia; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetB0(const qzmatrix3d& b0) { m_B0 = b0; }

    void SetC0(const qzvector3d& c0) { m_C0 = c0; }

protected:
    // Force = the weight along the air data's down axis; Torque = 0.
    void ResetAccumulators();
    // Axes from Orientation, then AngularMomentum = Axes I Axesᵀ ω.
    void UpdateAxes();

    qzvector3d m_Position;              // m, centre of mass, world
    qzvector3d m_Velocity;              // m/s, world
    qzquaterniond m_Orientation;        // body to world
    qzvector3d m_AngularVelocity;       // rad/s, world
    qzmatrix3d m_Axes;                  // made from m_Orientation
    qzvector3d m_AngularMomentum;       // kg m²/s, world
    qzvector3d m_R0;                    // m, centre of mass at load, model coordinates
    qzmatrix3d m_B0;                    // load orientation: body axes in model coordinates
    qzquaterniond m_InitialOrientation; // of m_B0
    qzvector3d m_C0;                    // m, model reference point whose pose the messages report
    qzvector3d m_Force;                 // N, world, accumulated within one derivative evaluation
    qzvector3d m_Torque;                // N m about the centre of mass, world
    qzvector3d m_InertiaLength;         // m, edges of a solid box that replaces Inertia when not 0
    qzmatrix3d m_Inertia = {{kDefaultInertia, 0.0, 0.0, 0.0, kDefaultInertia, 0.0, 0.0, 0.0, kDefaultInertia}};
    qzmatrix3d m_InverseInertia = {{1200.0, 0.0, 0.0, 0.0, 1200.0, 0.0, 0.0, 0.0, 1200.0}};
    double m_Mass = 1.0;                    // kg
    double m_InverseMass = 1.0;             // 1/kg
    qzvector3d m_Acceleration;              // m/s², of the last derivative evaluation
    double m_PeakAccelerationSquared = 0.0; // m²/s⁴, since the last Place or Initialise
    int32_t m_PositionMessageID = 0;        // Name + ".R"
    int32_t m_VelocityMessageID = 0;        // Name + ".V"
    int32_t m_OrientationMessageID = 0;     // Name + ".Q"
    bool m_InBodySystem = false;            // driven by a body system
    bool m_Held = false;                    // kept in place by the hold toggle
};
