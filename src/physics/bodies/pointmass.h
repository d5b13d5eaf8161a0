#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzmessage_names;

// A body without orientation: six continuous states (position and velocity, world), gravity and the forces
// that producers add. The test mass of the accelerometer and the ball of the balance indicator are point
// masses. Owned by its model. Compute thread during the physics step; others read between steps.
class pointmass : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(pointmass, qzuniverse, "pointmass");

    pointmass();

    static qztype& GetType() { return qztype::Get<pointmass>(); }

    static constexpr int32_t kStateCount = 6;

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override;
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override;
    void SetVelocity(const qzvector3d& linear, const qzvector3d& angular) override; // the angular part is ignored
    void WriteMessages(qzmessagepump& pump) override;

    void RegisterMessages(qzmodel& model) override;               // RegisterMessageNames with the model's names
    void AccumulateSummary(qzmodel_summary& summary) override;    // AddToMassTotals
    void RegisterMessageNames(qzmessage_names& names);            // Name + ".R", ".V"
    void AddToMassTotals(double& mass, qzvector3d& moment) const; // Mass and Mass × R0

    void AddForce(const qzvector3d& force) { m_Force = qzbodymath_Add(m_Force, force); }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzvector3d& GetVelocity() const { return m_Velocity; }

    const qzvector3d& GetR0() const { return m_R0; }

    const qzvector3d& GetC0() const { return m_C0; }

    const qzvector3d& GetForce() const { return m_Force; }

    double GetMass() const { return m_Mass; }

    double GetInverseMass() const { return m_InverseMass; }

    const qzvector3d& GetAcceleration() const { return m_Acceleration; }

    double GetPeakAccelerationSquared() const { return m_PeakAccelerationSquared; }

    void SetMass(double mass) { m_Mass = mass; }

    void SetR0(const qzvector3d& r0) { m_R0 = r0; }

    void SetC0(const qzvector3d& c0) { m_C0 = c0; }

private:
    qzvector3d m_Position;                  // m, world
    qzvector3d m_Velocity;                  // m/s, world
    qzvector3d m_R0;                        // m, load position, model coordinates
    qzvector3d m_C0;                        // m, model reference point of the messages
    qzvector3d m_Force;                     // N, world
    double m_Mass = 1.0;                    // kg
    double m_InverseMass = 1.0;             // 1/kg
    qzvector3d m_Acceleration;              // m/s², of the last derivative evaluation
    double m_PeakAccelerationSquared = 0.0; // m²/s⁴, since the last Place or Initialise
    int32_t m_PositionMessageID = 0;        // Name + ".R"
    int32_t m_VelocityMessageID = 0;        // Name + ".V"
};
