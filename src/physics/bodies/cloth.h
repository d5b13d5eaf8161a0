#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzclothspring.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;
class rigidbody;

// A rectangular piece of cloth, typically a flag on a pole: a grid of NumL × NumW point masses, point (i, j) at
// index i + j NumL, joined by spring-dampers along both grid directions and on both diagonals of every cell, pushed
// by the wind (capped at 20 m/s) normal to the cloth and rubbed along it. Up to eight points are held by bodies;
// the z axis of the first holding body is a pole that keeps the other points out of a cylinder. Owned by its model;
// compute thread during the physics step.
class cloth : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(cloth, qzuniverse, "cloth");

    static qztype& GetType() { return qztype::Get<cloth>(); }

    static constexpr int32_t kMaxFixedPoints = 8;
    static constexpr double kMaxWind = 20.0;           // m/s
    static constexpr double kMinPoleRadius = 1e-4;     // m; a pole this thin or thinner is off
    static constexpr uint32_t kWindFlags = 6;          // no turbulence, no thermals
    static constexpr double kWindTimeTolerance = 0.01; // s

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    // Once: sizes the grid (NumL or NumW below 2: one warning, 2 used), reads the held points up to the first
    // negative FixedPointNumber (one outside the grid ends the list with a warning) and lays the cloth out. Later
    // calls do nothing.
    void Initialise() override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // translation only
    void WriteMessages(qzmessagepump& pump) override;                               // held points onto their bodies
    void RegisterMessages(qzmodel& model) override;

    void RegisterMessageNames(qzmessage_names& names); // Name + ".Positions"

    void SetBody(int32_t k, rigidbody* body) { m_Body[k] = body; }

    rigidbody* GetBody(int32_t k) const { return m_Body[k]; }

    int32_t GetNumL() const { return m_CountL; }

    int32_t GetNumW() const { return m_CountW; }

    int32_t GetFixedPointCount() const { return m_FixedPointCount; }

    // Point (i, j) at index i + j NumL.
    const qzlist<qzvector3d>& GetPositions() const { return m_Positions; }

    const qzlist<qzvector3d>& GetVelocities() const { return m_Velocities; }

    const qzlist<qzvector3d>& GetForces() const { return m_Forces; }

    double GetPointMass() const { return m_PointMass; }

    double GetSpacingL() const { return m_SpacingL; } // m, C

    double GetSpacingW() const { return m_SpacingW; } // m, A

    double GetDiagonalLength() const { return m_DiagonalLength; } // m, E

    const qzclothspring& GetAlongL() const { return m_AlongL; }

    const qzclothspring& GetAlongW() const { return m_AlongW; }

    const qzclothspring& GetDiagonal() const { return m_Diagonal; }

    double GetFriction() const { return m_Friction; }

    double GetPressureCoefficient() const { return m_PressureCoefficient; }

    int32_t GetPositionsMessageID() const { return m_PositionsMessageID; }

private:
    void LayOut();

    int32_t Index(int32_t i, int32_t j) const { return i + j * m_CountL; }

    int32_t m_NumL = 4;
    int32_t m_NumW = 4;
    double m_TotalLength = 1.0;         // m
    double m_TotalWidth = 1.0;          // m
    double m_TotalMass = 1.0;           // kg
    double m_SpecificElongation = 0.05; // 1/N, strain per newton of tension
    int32_t m_SelfCollision = 0;        // kept for the definition; nothing reads it
    double m_PoleCollisionRadius = 0.0; // m
    qzvector3d m_InitialDirectionL = {1.0, 0.0, 0.0};
    qzvector3d m_InitialDirectionW = {0.0, 0.0, -1.0};
    rigidbody* m_Body[kMaxFixedPoints] = {};       // not owned; Body[k] holds fixed point k
    qzvector3d m_FixedPoint[kMaxFixedPoints] = {}; // m, model coordinates
    int32_t m_FixedPointNumber[kMaxFixedPoints] = {-1, -1, -1, -1, -1, -1, -1, -1};

    qzvector3d m_FixedPointBody[kMaxFixedPoints] = {}; // m, in the frame of Body[k] (as given without one)
    int32_t m_CountL = 0;                              // fixed at the first Initialise
    int32_t m_CountW = 0;
    int32_t m_FixedPointCount = 0;   // leading entries that hold a point
    qzlist<qzvector3d> m_Positions;  // m, world
    qzlist<qzvector3d> m_Velocities; // m/s, world
    qzlist<qzvector3d> m_Forces;     // N, world
    double m_PointMass = 0.0;        // kg
    double m_InversePointMass = 0.0; // 1/kg
    double m_SpacingL = 0.0;         // m, C
    double m_SpacingW = 0.0;         // m, A
    double m_DiagonalLength = 0.0;   // m, E
    qzclothspring m_AlongL;
    qzclothspring m_AlongW;
    qzclothspring m_Diagonal;
    double m_Friction = 0.0;            // 1/m
    double m_PressureCoefficient = 0.0; // 1/m²
    int32_t m_PositionsMessageID = 0;
};
