#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

class rigidbody;

// Simple airplane autopilot: the aileron command levels the wings, the elevator command holds a fixed airspeed
// through the pitch attitude with an integral of the airspeed error (its one continuous state). The gyro keys are
// accepted and stored for definitions that carry them, and take no part. Outputs are computed when read and read
// 0 without a Body. Owned by its model; compute thread during the physics step.
class autopilot : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(autopilot, qzuniverse, "autopilot");

    static qztype& GetType() { return qztype::Get<autopilot>(); }

    static constexpr double kTargetAirspeed = 34.98192; // m/s
    static constexpr double kIntegralLimit = 2.5;       // m, bound of the airspeed integral either way
    static constexpr double kPitchTermMin = -0.2;       // bounds of the target pitch term
    static constexpr double kPitchTermMax = 0.5;

    autopilot();

    void DescribeStates(int32_t* kinds) override; // one scalar state, driven by its own derivative
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;                  // the integral, clamped
    void GetDerivatives(double t, const double* y, double* dy) override; // airspeed − target
    void Initialise() override;                                          // logs a missing Body

    double GetOutput() const;         // 2 × world-vertical component of the body-fixed Z0
    double GetOutputAileron() const;  // −2·y.z
    double GetOutputElevator() const; // 4·(x.z − e)
    // e = 0.1·(v + s − target), clamped to [−0.2, 0.5]: the pitch attitude the elevator steers to.
    double GetPitchTerm() const;

    double GetIntegral() const { return m_Integral; }

private:
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // body coordinates
    double m_Kd = 0.0;                 // the gyro keys from here to Offset: stored, not used
    rigidbody* m_Body = nullptr;       // not owned
    qzgetinput<double> m_Input;
    double m_PirouetteSpeed = 10.0;
    double m_GainAngle = 1.0;
    double m_GainOmega = 2.0;
    double m_Offset = 0.1;
    qzgetinput<double> m_InputShutdown;
    qzgetinput<double> m_InputAirspeed; // m/s
    double m_Integral = 0.0;            // m, ∫(airspeed − target) dt
};
