#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmultibody;
class rigidbody;

// A sliding or hinged joint between two rigid bodies with a spring toward ZeroPosition and a damper. It
// produces no force itself: the loader gathers the bodies of such joints into chains (qzmultibody), which
// integrate the joint coordinates; the joint keeps its settings and hands them to its chain again when the
// model is re-initialised or scaled. Owned by its model; loading thread and the editor's re-initialisation.
class jointmulti : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(jointmulti, qzuniverse, "jointmulti");

    jointmulti();

    static qztype& GetType() { return qztype::Get<jointmulti>(); }

    static constexpr int32_t kSliding = 1; // Type value of a sliding joint; any other value is a hinge
    static constexpr int32_t kHinge = 2;   // the value definitions use for a hinge

    void ApplyScale(double lengthFactor, double massFactor) override;
    // Sets the joint up again in its chain (SetUp); the editor calls it before Initialise.
    void PropertiesChanged() override;

    // The joint's place in its chain (index 0 and a null chain: not placed); the builder writes it.
    void SetChain(qzmultibody* chain, uint32_t index);

    // Joint set-up in the chain: the child is the chain's body at the joint's index, the other of Body0 and
    // Body1 the parent. Joint point and axis are turned into the bodies' load frames (R0, B0), the fixed
    // rotation taken from the load orientations, and everything handed to qzmultibody::SetJoint. False with
    // an error line when the joint is not placed, a body is missing or neither body is the chain's child.
    bool SetUp();

    qzmultibody* GetChain() const { return m_Chain; }

    uint32_t GetChainIndex() const { return m_ChainIndex; }

    rigidbody* GetBody0() const { return m_Body0; }

    rigidbody* GetBody1() const { return m_Body1; }

    const qzvector3d& GetAxis() const { return m_Axis; }

    const qzvector3d& GetPosition() const { return m_Position; }

    int32_t GetJointType() const { return m_Type; }

    double GetKp() const { return m_Kp; }

    double GetKd() const { return m_Kd; }

    double GetZeroPosition() const { return m_ZeroPosition; }

    double GetInitialVelocity() const { return m_InitialVelocity; }

    // The joint data of the last SetUp: axis in child coordinates, joint point from the parent's and the
    // child's centre of mass in their own coordinates (m).
    const qzvector3d& GetChildAxis() const { return m_ChildAxis; }

    const qzvector3d& GetParentOffset() const { return m_ParentOffset; }

    const qzvector3d& GetChildOffset() const { return m_ChildOffset; }

    // Settings as a definition gives them, for code that builds joints without a file.
    void SetBodies(rigidbody* body0, rigidbody* body1);

    void SetAxis(const qzvector3d& axis) { m_Axis = axis; }

    void SetPosition(const qzvector3d& position) { m_Position = position; }

    void SetJointType(int32_t type) { m_Type = type; }

    void SetKp(double kp) { m_Kp = kp; }

    void SetKd(double kd) { m_Kd = kd; }

    void SetZeroPosition(double zeroPosition) { m_ZeroPosition = zeroPosition; }

    void SetInitialVelocity(double initialVelocity) { m_InitialVelocity = initialVelocity; }

private:
    qzvector3d m_Axis = {1.0, 0.0, 0.0}; // model coordinates: sliding direction or hinge axis
    double m_Kp = 0.0;                   // N/m sliding, N m/rad hinged
    double m_Kd = 0.0;                   // N s/m sliding, N m s/rad hinged
    rigidbody* m_Body0 = nullptr;        // not owned
    rigidbody* m_Body1 = nullptr;        // not owned
    qzvector3d m_Position;               // m, joint point, model coordinates
    int32_t m_Type = 0;                  // 1 sliding; anything else hinged
    double m_ZeroPosition = 0.0;         // m or rad, where the spring is relaxed
    double m_InitialVelocity = 0.0;      // m/s or rad/s at the start
    qzvector3d m_ChildAxis = {1.0, 0.0, 0.0};
    qzvector3d m_ParentOffset;      // m, parent coordinates
    qzvector3d m_ChildOffset;       // m, child coordinates
    qzmultibody* m_Chain = nullptr; // not owned; the model owns the chain
    uint32_t m_ChainIndex = 0;
};
