#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzclothspring.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// A narrow flexible strip, a streamer or a pennant: two edges A and B of N points each, point j of both edges
// forming element j. Springs with dampers run along both edges, across each element and along one diagonal of each
// quad (a slack spring keeps 1 % of its stiffness and damping); the air pushes normal to the strip and rubs along
// it, with the wind capped at 20 m/s. A body, when given, holds element 0: in suspension mode 0 both its points sit
// at FixedPoint, otherwise it spans the width along FixedDirection. Owned by its model; compute thread during the
// physics step.
class ribbon : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(ribbon, qzuniverse, "ribbon");

    static qztype& GetType() { return qztype::Get<ribbon>(); }

    static constexpr double kMaxWind = 20.0;                         // m/s
    static constexpr double kTwistPerElement = 0.031415926535897934; // rad, π/100: the laid-out strip twists slightly
    static constexpr uint32_t kWindFlags = 6;                        // no turbulence, no thermals
    static constexpr double kWindTimeTolerance = 0.01;               // s

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Sizes the lists at the first call (NumElements below 2: one warning, 2 used); derives the constants and lays
    // the strip out every time.
    void Initialise() override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // translation only
    void WriteMessages(qzmessagepump& pump) override;                               // element 0 onto the body first
    void RegisterMessages(qzmodel& model) override;

    void RegisterMessageNames(qzmessage_names& names); // Name + ".Positions"

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    int32_t GetCount() const { return m_Count; }

    // Edge A points 0 … N - 1, then edge B points 0 … N - 1.
    const qzlist<qzvector3d>& GetPositions() const { return m_Positions; }

    const qzvector3d& GetPointA(int32_t j) const { return m_Positions[j]; }

    const qzvector3d& GetPointB(int32_t j) const { return m_Positions[m_Count + j]; }

    const qzvector3d& GetVelocityA(int32_t j) const { return m_VelocitiesA[j]; }

    const qzvector3d& GetVelocityB(int32_t j) const { return m_VelocitiesB[j]; }

    const qzvector3d& GetForceA(int32_t j) const { return m_ForcesA[j]; } // of the last Compute

    const qzvector3d& GetForceB(int32_t j) const { return m_ForcesB[j]; }

    const qzvector3d& GetAttachmentA() const { return m_AttachmentA; }

    const qzvector3d& GetAttachmentB() const { return m_AttachmentB; }

    double GetPointMass() const { return m_PointMass; }

    double GetSpacing() const { return m_Spacing; }

    // Along the edges, across each element and on the diagonals.
    const qzclothspring& GetAlong() const { return m_Along; }

    const qzclothspring& GetAcross() const { return m_Across; }

    const qzclothspring& GetDiagonal() const { return m_Diagonal; }

    double GetPressureCoefficient() const { return m_PressureCoefficient; }

    double GetEdgeFriction() const { return m_EdgeFriction; }

    double GetCrossFriction() const { return m_CrossFriction; }

    int32_t GetPositionsMessageID() const { return m_PositionsMessageID; }

private:
    void LayOut();

    int32_t m_NumElements = 10;
    double m_TotalLength = 1.0;         // m
    double m_Width = 0.1;               // m
    double m_TotalMass = 0.05;          // kg
    double m_SpecificElongation = 0.1;  // 1/N, strain per newton of tension
    rigidbody* m_Body = nullptr;        // not owned
    qzvector3d m_FixedPoint;            // m, middle of element 0, model coordinates
    int32_t m_RibbonSuspensionMode = 0; // 0: element 0 hangs from one point
    qzvector3d m_InitialDirection = {1.0, 0.0, 0.0};
    qzvector3d m_FixedDirection = {0.0, 1.0, 0.0};

    qzvector3d m_FixedPointBody;      // m, FixedPoint in the body's frame (as given without a body)
    qzvector3d m_AttachmentA;         // m, element 0's edge-A point, body frame (world without a body)
    qzvector3d m_AttachmentB;         // m
    int32_t m_Count = 0;              // N, fixed at the first Initialise
    qzlist<qzvector3d> m_Positions;   // m, world, 2N
    qzlist<qzvector3d> m_VelocitiesA; // m/s, world
    qzlist<qzvector3d> m_VelocitiesB;
    qzlist<qzvector3d> m_ForcesA; // N, world
    qzlist<qzvector3d> m_ForcesB;
    double m_PointMass = 0.0; // kg
    double m_InversePointMass = 0.0;
    double m_Spacing = 0.0;             // m, t
    qzclothspring m_Along;              // edges, rest length t
    qzclothspring m_Across;             // each element, rest length Width
    qzclothspring m_Diagonal;           // B[j - 1] to A[j]
    double m_PressureCoefficient = 0.0; // 1/m²
    double m_EdgeFriction = 0.0;        // 1/m
    double m_CrossFriction = 0.0;       // 1/m
    int32_t m_PositionsMessageID = 0;
};
