#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Rigid bodies bolted together, integrated as one rigid body with the combined mass, centre of mass and
// inertia instead of through stiff joints. Each sub-step it writes its motion back into its members, so
// force producers keep reading and pushing the members as free bodies; it collects their forces and torques
// about its own centre of mass. Built by the model loader after everything else is initialised; owned by its
// model, like the members it drives. Compute thread during the physics step.
// Orientation matrices follow qzmatrix3d: column i is system axis i in world coordinates.
class bodysystem : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(bodysystem, qzuniverse, "bodysystem");

    bodysystem();

    static qztype& GetType() { return qztype::Get<bodysystem>(); }

    static constexpr int32_t kStateCount = 14;
    static constexpr int32_t kMaxMembers = 32;

    // In the order added; false with an error line when the system is full or the body is null or already a
    // member. Add every member, then call Initialise once.
    bool AddMember(rigidbody* body);

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Combined mass, centre and inertia from the members' current poses; the system frame starts as the world's.
    void Initialise() override;
    void EndStep() override;
    // Rigid move of the pose; the velocities stay as they are (the members are placed by the model themselves).
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override;
    void SetVelocity(const qzvector3d& linear, const qzvector3d& angular) override;
    void WriteMessages(qzmessagepump& pump) override; // the members' messages, in member order

    // The members are out of the model's simulated list, so this is where their mass is counted.
    void AccumulateSummary(qzmodel_summary& summary) override; // AddToMassTotals
    void AddToMassTotals(double& mass, qzvector3d& moment) const;

    int32_t GetMemberCount() const { return m_MemberCount; }

    rigidbody* GetMember(int32_t index) const { return m_Members[index]; }

    const qzvector3d& GetMemberOffset(int32_t index) const { return m_MemberOffsets[index]; }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetVelocity() const { return m_Velocity; }

    const qzquaterniond& GetOrientation() const { return m_Orientation; }

    const qzvector3d& GetAngularVelocity() const { return m_AngularVelocity; }

    const qzmatrix3d& GetAxes() const { return m_Axes; }

    const qzvector3d& GetAngularMomentum() const { return m_AngularMomentum; }

    const qzvector3d& GetLinearMomentum() const { return m_LinearMomentum; }

    const qzvector3d& GetForce() const { return m_Force; }

    const qzvector3d& GetTorque() const { return m_Torque; }

    const qzmatrix3d& GetInertia() const { return m_Inertia; }

    const qzmatrix3d& GetInverseInertia() const { return m_InverseInertia; }

    double GetMass() const { return m_Mass; }

    double GetInverseMass() const { return m_InverseMass; }

private:
    qzvector3d m_Position;        // m, centre of mass, world
    qzvector3d m_AngularMomentum; // kg m²/s, world
    qzvector3d m_LinearMomentum;  // kg m/s, world
    qzquaterniond m_Orientation;  // system to world
    qzmatrix3d m_Axes;            // made from m_Orientation
    qzvector3d m_Velocity;        // m/s, of the centre of mass, world
    qzvector3d m_AngularVelocity; // rad/s, world
    qzvector3d m_Force;           // N, world, within one derivative evaluation
    qzvector3d m_Torque;          // N m about the centre of mass, world
    qzmatrix3d m_Inertia;         // kg m², system frame
    qzmatrix3d m_InverseInertia;
    double m_Mass = 0.0;        // kg
    double m_InverseMass = 0.0; // 1/kg
    int32_t m_MemberCount = 0;
    rigidbody* m_Members[kMaxMembers] = {};          // not owned: the model keeps them in its second list
    qzvector3d m_MemberOffsets[kMaxMembers];         // m, member centre from the system's, system frame
    qzquaterniond m_MemberOrientations[kMaxMembers]; // member to system frame
};
