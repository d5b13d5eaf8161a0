#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class jointmulti;
class rigidbody;

// A tree of up to 32 rigid bodies joined by sliding and hinged joints, integrated in reduced coordinates: the
// root's 14 free-body states plus one coordinate and one rate per joint, accelerated by the articulated-body
// recursion (linear in the body count). The members stay components of their own for force producers and
// visuals; after every state update the chain writes their poses and velocities and it reads their forces
// when it computes its derivatives. Body 0 is the root; joint i (1 <= i < N) joins body i to its parent
// p(i) < i; joint 0 is a dummy. Made only by the model loader's builder (it reports the qzuniverse type
// record); owned by its model, the members by the model's list of merged bodies. Compute thread during the
// physics step, loading thread while it is built.
//
// Building a chain: Create (or the constructor), then for i = 1 .. N-1 AttachJoint (or SetMember, SetJoint
// and SetFixedRotation by hand), then StartJoints.
class qzmultibody : public qzuniverse
{
public:
    static constexpr int32_t kMaxBodies = 32;
    static constexpr int32_t kRootStateCount = 14;
    static constexpr int32_t kSliding = 1; // joint type; every other value is a hinge

    // Root (not owned; null leaves the chain inert) and the body count N, root included, clamped to 1..32
    // with an error line. States: 2N + 14.
    qzmultibody(rigidbody* root, int32_t bodyCount);
    ~qzmultibody() override;

    // The builder's constructor: null with an error line when root is not a rigid body, is driven by a body
    // system or another chain already, or bodyCount is outside 1..32; owned by the caller.
    static qzmultibody* Create(qzuniverse* root, int32_t bodyCount);

    // Places one joint of the builder: the child (the one of the joint's Body0 and Body1 that is not chain
    // body parent) becomes body i, the joint learns its chain and index and sets itself up (jointmulti::SetUp,
    // from the bodies' load frames, so the builder's own offsets and relative rotation are not needed). False
    // with an error line when i or parent is out of order, the joint is null or joins no body to the parent.
    bool AttachJoint(int32_t i, int32_t parent, jointmulti* joint);

    // Member body i (1 <= i < N) and the joint that placed it (both not owned; the joint may be null). The body
    // is taken over: its own state operations stop. False with an error line when i is out of range or the
    // body is null or driven by a body system or another chain already.
    bool SetMember(int32_t i, rigidbody* body, jointmulti* joint);

    // Joint i: type, parent index (0 <= parent < i), axis in child coordinates (normalised here), joint
    // point from the parent's centre of mass (parent coordinates) and from the child's (child coordinates),
    // ZeroPosition, InitialVelocity, Kp, Kd; sets the motion subspace. False with an error line when i or
    // parent is out of range (nothing stored); a zero or non-finite axis is stored as zero, which locks the
    // joint, with an error line.
    bool SetJoint(int32_t i, int32_t type, int32_t parent, const qzvector3d& axis, const qzvector3d& parentOffset,
                  const qzvector3d& childOffset, double zeroPosition, double initialVelocity, double kp, double kd);

    // Joint i's rotation from parent to child body coordinates at q = 0 (a slider keeps it throughout).
    void SetFixedRotation(int32_t i, const qzmatrix3d& rotation);
    // That rotation from the two bodies' orientations (columns: body axes in model coordinates): C⁻¹ P.
    static qzmatrix3d MakeFixedRotation(const qzmatrix3d& parentAxes, const qzmatrix3d& childAxes);

    // q ← 0 and q̇ ← InitialVelocity for every joint, then one kinematics pass: the builder's last call.
    void StartJoints();
    // The members' poses and velocities from the root's motion and the joint states.
    void UpdateKinematics();

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override; // joint springs and dampers, debug boxes
    void GetDerivatives(double t, const double* y, double* dy) override;
    void EndStep() override;
    void WriteMessages(qzmessagepump& pump) override; // the members' messages in body order

    // The members are out of the model's simulated list, so this is where their mass is counted.
    void AccumulateSummary(qzmodel_summary& summary) override; // AddToMassTotals
    void AddToMassTotals(double& mass, qzvector3d& moment) const;

    int32_t GetBodyCount() const { return m_BodyCount; }

    rigidbody* GetBody(int32_t i) const { return m_Bodies[i]; } // i < kMaxBodies

    jointmulti* GetJoint(int32_t i) const { return m_Joints[i]; }

    int32_t GetParent(int32_t i) const { return m_Parents[i]; }

    int32_t GetJointType(int32_t i) const { return m_Types[i]; }

    double GetCoordinate(int32_t i) const { return m_Q[i]; } // m or rad

    double GetRate(int32_t i) const { return m_QDot[i]; }

    double GetAcceleration(int32_t i) const { return m_QDDot[i]; } // of the last GetDerivatives

    double GetJointForce(int32_t i) const { return m_Tau[i]; } // N or N m, generalised

    const qzvector3d& GetAxis(int32_t i) const { return m_Axes[i]; }

    const qzvector3d& GetParentOffset(int32_t i) const { return m_ParentOffsets[i]; }

    const qzvector3d& GetChildOffset(int32_t i) const { return m_ChildOffsets[i]; } // r̄: minus the joint point

    const qzmatrix3d& GetFixedRotation(int32_t i) const { return m_FixedRotations[i]; }

    const qzmatrix3d& GetJointRotation(int32_t i) const { return m_JointRotations[i]; } // parent to child

    double GetZeroPosition(int32_t i) const { return m_ZeroPositions[i]; }

    double GetInitialVelocity(int32_t i) const { return m_InitialVelocities[i]; }

    double GetKp(int32_t i) const { return m_Kp[i]; }

    double GetKd(int32_t i) const { return m_Kd[i]; }

    // The root's acceleration at its centre of mass (world, m/s²) of the last evaluation, and the peak of its
    // square since the chain was made.
    const qzvector3d& GetRootAcceleration() const { return m_RootAcceleration; }

    double GetPeakAccelerationSquared() const { return m_PeakAccelerationSquared; }

    // Set once a derivative met a singular root inertia or a joint with no inertia about its axis.
    bool HasSingularInertia() const { return m_SingularRootLogged || m_SingularJointLogged; }

private:
    // Spatial vectors: a motion is (angular; linear), a force (force; moment), both in one body's coordinates at
    // its centre of mass. A 6 × 6 matrix is row-major; an inertia maps a motion to a force.
    using Vector6 = double[6];
    using Matrix6 = double[36];

    void SetMotionSubspace(int32_t i);

    double m_Q[kMaxBodies] = {};            // m or rad
    double m_QDot[kMaxBodies] = {};         // m/s or rad/s
    double m_QDDot[kMaxBodies] = {};        // joint 0's stays 0
    qzvector3d m_ChildOffsets[kMaxBodies];  // r̄: minus the joint point from the child's centre, child coordinates
    qzvector3d m_ParentOffsets[kMaxBodies]; // joint point from the parent's centre, parent coordinates
    qzvector3d m_Axes[kMaxBodies];          // unit joint axis a, child coordinates
    Vector6 m_Bias[kMaxBodies] = {};        // velocity-product accelerations c
    Vector6 m_Subspaces[kMaxBodies] = {};   // s
    Vector6 m_SpatialAccelerations[kMaxBodies] = {};
    double m_Tau[kMaxBodies] = {};           // generalised joint forces, cleared by SetStates
    qzvector3d m_Placements[kMaxBodies];     // d: child centre from the parent's, child coordinates
    Vector6 m_BiasForces[kMaxBodies] = {};   // p
    Matrix6 m_Articulated[kMaxBodies] = {};  // articulated inertias
    qzmatrix3d m_JointRotations[kMaxBodies]; // E: parent to child coordinates
    qzmatrix3d m_FixedRotations[kMaxBodies]; // E of a hinge at q = 0
    qzvector3d m_Omega[kMaxBodies];          // rad/s, body coordinates
    qzvector3d m_Velocities[kMaxBodies];     // m/s at the centre of mass, body coordinates
    Matrix6 m_Upward[kMaxBodies] = {};       // forces, child to parent
    Matrix6 m_Downward[kMaxBodies] = {};     // motions, parent to child
    double m_ZeroPositions[kMaxBodies] = {};
    double m_InitialVelocities[kMaxBodies] = {};
    double m_Kp[kMaxBodies] = {};
    double m_Kd[kMaxBodies] = {};
    int32_t m_Types[kMaxBodies] = {};
    int32_t m_Parents[kMaxBodies] = {};
    int32_t m_BodyCount = 0;
    rigidbody* m_Bodies[kMaxBodies] = {};  // not owned
    jointmulti* m_Joints[kMaxBodies] = {}; // not owned
    double m_D[kMaxBodies] = {};           // sᵀ I s of the last backward pass; 0 marks a locked joint
    double m_U[kMaxBodies] = {};           // τ − sᵀ (I c + p) of the last backward pass
    Vector6 m_IS[kMaxBodies] = {};         // I s of the last backward pass
    qzvector3d m_RootAcceleration;         // m/s², world
    double m_PeakAccelerationSquared = 0.0;
    qzquaterniond m_Written[kMaxBodies]; // each member's last written orientation, kept free of sign flips
    bool m_SingularRootLogged = false;
    bool m_SingularJointLogged = false;
};
