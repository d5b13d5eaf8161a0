#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// A tapering tube towed behind a body: a drogue chute, a streamer or a wind sock. A chain of N point masses; the
// first one (or two, when FixedLength > 0) is held by the body, the others hang behind on spring-damper segments
// under gravity, air drag against the wind (capped at 16 m/s) and a weak straightening force, and pull on the body.
// Segment i joins elements i - 1 and i. For drawing it sends the element centres, a frame per element (axis and
// both cross axes scaled by the radius) and a heading angle. Owned by its model; compute thread during the
// physics step.
class drogue : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(drogue, qzuniverse, "drogue");

    static qztype& GetType() { return qztype::Get<drogue>(); }

    static constexpr double kMaxWind = 16.0;           // m/s
    static constexpr double kDragCoefficient = 0.66;   // per m² of element length × radius
    static constexpr double kSlackFactor = 0.1;        // share of spring and damping left to a slack segment
    static constexpr uint32_t kWindFlags = 4;          // no thermals
    static constexpr double kWindTimeTolerance = 0.01; // s

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Sizes the lists at the first call (NumElements below 2: one warning, 2 used), then derives the taper, the
    // masses and the constants and lays the chain out again.
    void Initialise() override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // translation only
    void WriteMessages(qzmessagepump& pump) override;                               // UpdateFrames first
    void RegisterMessages(qzmodel& model) override;

    void RegisterMessageNames(qzmessage_names& names); // Name + ".Angle", ".Centers", ".Orientations"
    // The held elements onto the body, a frame for every element and the heading Angle from the horizontal spread.
    void UpdateFrames();

    void SetBody(rigidbody* body) { m_Body = body; }

    rigidbody* GetBody() const { return m_Body; }

    int32_t GetCount() const { return m_Count; }

    int32_t GetFixedCount() const { return m_FixedCount; }

    double GetAngle() const { return m_Angle; }

    double GetSpringConstant() const { return m_SpringConstant; }

    double GetDampingConstant() const { return m_DampingConstant; }

    const qzvector3d& GetFixedPointBody() const { return m_FixedPointBody; }

    // Per element, index 0 … GetCount() - 1.
    const qzlist<qzvector3d>& GetPositions() const { return m_Positions; }

    const qzlist<qzvector3d>& GetVelocities() const { return m_Velocities; }

    const qzlist<qzvector3d>& GetForces() const { return m_ElementForce; } // of the last Compute

    const qzlist<double>& GetSegmentLengths() const { return m_SegmentLength; }

    const qzlist<double>& GetRadii() const { return m_ElementRadius; }

    const qzlist<double>& GetMasses() const { return m_ElementMass; }

    // Three rows per element: the axis and the two cross axes scaled by the radius.
    const qzlist<qzvector3d>& GetFrames() const { return m_ElementFrame; }

    int32_t GetAngleMessageID() const { return m_AngleMessageID; }

    int32_t GetCentersMessageID() const { return m_CentersMessageID; }

    int32_t GetOrientationsMessageID() const { return m_OrientationsMessageID; }

private:
    void LayOut();
    // The world axes of the body, or of the world without one.
    void GetAxes(qzvector3d& x, qzvector3d& y, qzvector3d& z) const;
    qzvector3d SecondHeldPoint() const; // body coordinates
    void Hold(int32_t element, const qzvector3d& bodyPoint);

    int32_t m_NumElements = 10;
    double m_TotalLength = 5.0;  // m
    double m_FixedLength = 0.0;  // m; above 0 the body holds element 1 as well
    double m_FixedRadius = 0.3;  // m
    double m_TotalMass = 0.1;    // kg
    double m_FrontRadius = 0.3;  // m
    double m_EndRadius = 0.2;    // m
    rigidbody* m_Body = nullptr; // not owned
    qzvector3d m_FixedPoint;     // m, model coordinates; kept so that a second Initialise reads it alike

    qzvector3d m_FixedPointBody;                    // m, FixedPoint in the body's frame (as given without a body)
    qzvector3d m_LayoutDirection = {1.0, 0.0, 0.0}; // unit, world
    int32_t m_Count = 0;                            // N, fixed at the first Initialise
    qzlist<qzvector3d> m_Positions;                 // m, world
    qzlist<qzvector3d> m_Velocities;                // m/s, world
    qzlist<qzvector3d> m_ElementForce;              // N, world
    double m_Angle = 0.0;                           // rad, heading for drawing
    qzlist<double> m_SegmentLength;                 // m, rest length of segment i (0 for i = 0)
    qzlist<double> m_InverseLength;                 // 1/m (0 for i = 0)
    qzlist<double> m_HalfInverseLength;             // 1/m (0 for i = 0)
    qzlist<double> m_SquaredLength;                 // m²
    qzlist<double> m_ElementRadius;                 // m
    qzlist<double> m_ElementMass;                   // kg
    qzlist<double> m_InverseMass;                   // 1/kg
    double m_SpringConstant = 0.0;                  // N, negative: pulls a stretched segment together
    double m_DampingConstant = 0.0;                 // N s, negative
    int32_t m_FixedCount = 0;                       // elements the body holds: 1 or 2
    qzlist<qzvector3d> m_ElementFrame;              // three rows per element
    int32_t m_AngleMessageID = 0;
    int32_t m_CentersMessageID = 0;
    int32_t m_OrientationsMessageID = 0;
};
