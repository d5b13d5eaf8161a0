#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class collisionsphere;
class rigidbody;

// A balloon's burst: the first evaluation in which one of its collision spheres touches anything bursts it, and the
// next message output reports the burst once as the model's crash event, the burst position ("<Name>.R") and
// "<Name>.Broken" = 1. The scene model takes the crash event as its crash state, which is how the contests see a
// burst balloon. Placing the model mends it. Owned by its model; compute thread during the physics step, message
// output on the frame's thread while the step is idle.
class popdetector : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(popdetector, qzuniverse, "popdetector");

    static constexpr int32_t kSphereCount = 8;
    static constexpr uint32_t kBurstMessageKind = 14; // the model-level crash event

    enum class BurstState : int32_t
    {
        Intact = 0,
        Burst = 1, // not yet reported
    };

    popdetector();

    static qztype& GetType() { return qztype::Get<popdetector>(); }

    void GetDerivatives(double t, const double* y, double* dy) override; // the burst test
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void Initialise() override; // without Body: one warning; the touching sphere's body gives the position
    void Place(const qzvector3d& translation, const qzmatrix3d& rotation) override; // mends the balloon
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;

    // For detectors made outside a definition.
    void SetBody(rigidbody* body) { m_Body = body; }

    void SetSphere(int32_t index, collisionsphere* sphere); // an index outside 0..7 is ignored

    rigidbody* GetBody() const { return m_Body; }

    collisionsphere* GetSphere(int32_t index) const; // null outside 0..7

    BurstState GetBurstState() const { return m_BurstState; }

    const qzvector3d& GetBurstPosition() const { return m_BurstPosition; }

    int32_t GetBurstMessageID() const { return m_BurstMessageID; }

    int32_t GetBrokenMessageID() const { return m_BrokenMessageID; }

    int32_t GetPositionMessageID() const { return m_PositionMessageID; }

    double GetAccelerationThreshold() const { return m_AccelerationThreshold; }

    double GetIntersectionThreshold() const { return m_IntersectionThreshold; }

private:
    rigidbody* m_Body = nullptr;                            // not owned
    double m_AccelerationThreshold = 100.0;                 // m/s², kept for the definition; the test is contact
    collisionsphere* m_CollisionSpheres[kSphereCount] = {}; // not owned; empty entries are skipped
    double m_IntersectionThreshold = 0.0;                   // m, kept for the definition
    BurstState m_BurstState = BurstState::Intact;           // the 4 discrete state bytes
    int32_t m_BurstMessageID = 0;                           // ((model index + 1) << 16) | 14
    int32_t m_BrokenMessageID = 0;                          // "<Name>.Broken"
    int32_t m_PositionMessageID = 0;                        // "<Name>.R"
    qzvector3d m_BurstPosition;                             // m, world
};
