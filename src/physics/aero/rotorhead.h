#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class qzcontactsolver_capsule;
class qzmessage_names;

// What the blades and paddles of one evaluation report to their rotor head. Cleared by every SetStates, filled
// during Compute, read by GetDerivatives.
struct rotorhead_sums
{
    qzvector3d bladeForce;     // N, world: F_b, the blades' aerodynamic forces
    qzvector3d disc;           // A_d: the disc normal with each blade's span part removed
    uint32_t bladeCount = 0;   // C_b
    double coning = 0.0;       // K: the blades' span tilt out of the rotor plane
    qzvector3d flybar;         // A_f: the flybar normal with the paddle span part removed
    double elementLoad = 0.0;  // S: the sum of (û·n)² over the blade stations
    uint32_t elementCount = 0; // C: the blade stations
};

// The hub of a helicopter main rotor. It computes no blade forces: the blades and flybar paddles, bodies of their
// own, ask it for their pitch (swashplate with the flybar mixed in) and for the induced inflow at their stations,
// and report their forces and planes back into its sums. From those it tracks the tip-path planes of rotor and
// flybar and the momentum-theory induced velocity, with a ground probe along the shaft, a friction coupling
// between rotor and frame under cyclic, downwash particles and a crash test. Rotor is the spinning hub, Frame the
// non-rotating body whose Z axis is the shaft, Paddle the flybar (optional); without Rotor or Frame it is inert.
// Owned by its model; compute thread during the step, the simulator's thread for messages.
class rotorhead : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(rotorhead, qzuniverse, "rotorhead");

    static constexpr int32_t kStateCount = 15;

    rotorhead(); // makes the contact record of the ground probe
    ~rotorhead() override;

    static qztype& GetType() { return qztype::Get<rotorhead>(); }

    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override; // also clears the sums
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // resets load and lagged flapping; warns once when inert
    void WriteMessages(qzmessagepump& pump) override;
    void RegisterMessages(qzmodel& model) override;
    void CollideStatic(double timeSpan) override; // gathers the scenery around the shaft for the ground probe

    // The ids of "<Name>.RotationAngle", ".RotationSpeed", ".Flapping", ".FlybarFlapping" and ".AOA".
    void RegisterMessageNames(qzmessage_names& names);

    // The pitch (rad) of the blade whose span lies along a1·X_R + a2·Y_R.
    double GetBladePitch(double a1, double a2) const;
    // The pitch (rad) of the flybar paddles whose span lies along a1·X_R + a2·Y_R: the cyclic alone, at full
    // CyclicTravel, whatever the damage.
    double GetPaddlePitch(double a1, double a2) const;
    // The velocity (m/s, world) that a blade station at point adds to its velocity relative to the air.
    qzvector3d GetInflow(const qzvector3d& point) const;

    void AddBladeForce(const qzvector3d& force);

    rotorhead_sums& GetSums() { return m_Sums; }

    // The cyclic inputs as the blades and paddles read them: 0 when unbound or not a finite number.
    double GetCyclicPitch() const;
    double GetCyclicRoll() const;

    double GetSwashplateRotation() const { return m_SwashplateRotation; }

    double GetCyclicTravel() const { return m_CyclicTravel; }

    double GetRotationDirection() const { return m_RotationDirection; }

    qzvector3d GetWash() const;     // m/s, world: v_i along the shaft
    qzvector3d GetPosition() const; // m, world: the Rotor body

    double GetRadius() const { return m_Radius; }

    const qzvector3d& GetDiscNormal() const { return m_DiscNormal; }

    const qzvector3d& GetFlybarNormal() const { return m_FlybarNormal; }

    double GetInducedVelocity() const { return m_InducedVelocity; }

    double GetInducedTarget() const { return m_InducedTarget; } // m/s, of the last GetDerivatives

    double GetThrust() const { return m_Thrust; } // N along the shaft: the blades' force of the last GetDerivatives

    double GetBladeLoad() const { return m_BladeLoad; }

    const qzvector3d& GetLaggedFlapping() const { return m_LaggedFlapping; }

    const qzvector3d& GetFlapping() const { return m_Flapping; }

    const qzvector3d& GetFlybarFlapping() const { return m_FlybarFlapping; }

    double GetRelativeSpeed() const { return m_RelativeSpeed; }

    double GetGroundDistance() const { return m_GroundDistance; }

    bool IsDamaged() const { return m_Damaged; }

    bool IsInert() const { return m_Inert; }

    rigidbody* GetRotor() const { return m_Rotor; }

    rigidbody* GetFrame() const { return m_Frame; }

    rigidbody* GetPaddle() const { return m_Paddle; }

    void SetBodies(rigidbody* rotor, rigidbody* frame, rigidbody* paddle);

    qzcontactsolver_capsule* GetContactRecord() const { return m_ContactRecord; } // owned

private:
    void AddParticlePoint(); // one downwash point for the telemetry's spawn list
    // The swashplate's cyclic term for the span a1·X_R + a2·Y_R read in the frame, per unit CyclicTravel.
    double GetCyclic(double a1, double a2, double pitch, double roll) const;
    // The induced velocity that momentum theory gives for the thrust at this axial speed, before the forward-flight
    // reduction; out the hover value v_h.
    static double GetMomentumInflow(double thrust, double density, double radius, double axialSpeed, double& hover);

    rigidbody* m_Rotor = nullptr;  // not owned
    rigidbody* m_Frame = nullptr;  // not owned; its Z axis is the shaft
    rigidbody* m_Paddle = nullptr; // not owned; the flybar
    double m_Radius = 1.0;         // m
    qzgetinput<double> m_CollectiveControl;
    qzgetinput<double> m_CyclicPitchControl;
    qzgetinput<double> m_CyclicRollControl;
    qzgetinput<double> m_TailControl; // accepted for definitions that name it; never read
    qzgetinput<double> m_CyclicPitchInput;
    qzgetinput<double> m_CyclicRollInput;
    double m_SwashplateRotation = 0.0; // rad, phase of the cyclic
    double m_CollectiveTravel = 0.1;   // rad per unit collective
    double m_CyclicTravel = 0.1;       // rad per unit cyclic
    double m_CyclicFriction = 0.015;   // N·m·s/rad per unit cyclic
    double m_CyclicPaddle = 0.4;       // rad of blade pitch per unit flybar tilt
    double m_CyclicDirect = 0.5;       // share of the cyclic that reaches the blades directly
    double m_RotationDirection = -1.0; // sign of the rotor's turn, for the coning measure
    double m_Kx = 0.25;                // longitudinal inflow gradient
    bool m_RotorOffset = false;        // inflow and particles centred on Rotor instead of Frame

    qzvector3d m_DiscNormal = {0.0, 0.0, 1.0};   // states 0 to 2, world
    double m_InducedVelocity = 0.0;              // m/s, state 3
    double m_Reserved[4] = {};                   // states 4 to 7: kept in snapshots, never read
    double m_BladeLoad = 0.0;                    // state 8
    qzvector3d m_LaggedFlapping;                 // states 9 to 11
    qzvector3d m_FlybarNormal = {0.0, 0.0, 1.0}; // states 12 to 14, world

    rotorhead_sums m_Sums;
    double m_RelativeSpeed = 0.0;       // rad/s, Ω_r of the last GetDerivatives
    double m_InducedTarget = 0.0;       // m/s, v_t of the last GetDerivatives
    double m_Thrust = 0.0;              // N, the blades' force along the shaft of the last GetDerivatives
    qzvector3d m_Flapping;              // a of the last GetDerivatives
    qzvector3d m_FlybarFlapping;        // b of the last GetDerivatives
    double m_GroundDistance = 0.0;      // m, g of the last Compute, at most 2R
    mutable double m_CyclicAngle = 0.0; // rad, the SwashplateRotation of the two values below
    mutable double m_CyclicCos = 1.0;
    mutable double m_CyclicSin = 0.0;
    qzcontactsolver_capsule* m_ContactRecord = nullptr; // owned
    bool m_Damaged = false;                             // the one discrete state byte
    bool m_Inert = false;                               // no Rotor, no Frame or no usable Radius
    uint32_t m_AngleMessageID = 0;
    uint32_t m_SpeedMessageID = 0;
    uint32_t m_FlappingMessageID = 0;
    uint32_t m_FlybarFlappingMessageID = 0;
    uint32_t m_AOAMessageID = 0;
};
