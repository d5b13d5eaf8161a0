#pragma once
#include "physics/model/qzuniverse.h"

#include <cstdint>

class airfoil;
class rotorhead;

// The aerodynamic forces of a flybar: two paddles at ±PaddleRadius along the flybar body's Y axis, pitched by the
// rotor head's cyclic alone, in separated flow only. A soft stop limits the flybar's flapping against the rotor,
// and the flybar's plane goes into the head's sums. Without Body, RotorHead or Airfoil it does nothing.
// Owned by its model; compute thread during the step.
class paddleforce : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(paddleforce, qzuniverse, "paddleforce");

    static constexpr double kFlappingStop = 0.4; // Y_p · Z_R beyond which the stop pushes back, N·m per unit

    paddleforce(); // points Airfoil at the class's default section

    static qztype& GetType() { return qztype::Get<paddleforce>(); }

    // The class's own section for paddles whose definition names none; lives until exit.
    static airfoil& GetDefaultAirfoil();

    void Compute(double t) override;
    void ApplyScale(double lengthFactor, double massFactor) override;
    void Initialise() override; // the flybar's azimuth on the rotor; warns once when a reference is missing

    // The stop's torque about the flybar's X axis for the flapping measure h = Y_p · Z_R.
    static double GetStopTorque(double h);

    double GetAzimuth1() const { return m_Azimuth1; }

    double GetAzimuth2() const { return m_Azimuth2; }

    bool IsInert() const { return m_Inert; }

    void SetReferences(rigidbody* body, rotorhead* head, airfoil* section);

private:
    rigidbody* m_Body = nullptr;      // not owned: the flybar
    rotorhead* m_RotorHead = nullptr; // not owned
    airfoil* m_Airfoil = nullptr;     // not owned; the class's static default until the definition names one
    double m_PaddleArea = 0.005;      // m², one paddle
    double m_PaddleRadius = 0.31;     // m, each paddle from the flybar's origin

    double m_Azimuth1 = 0.0; // Y_p · X_R at Initialise
    double m_Azimuth2 = 0.0; // Y_p · Y_R at Initialise
    bool m_Inert = false;
};
