#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class rigidbody;
class telemetry;

// Heading-hold gyro, typically for a helicopter's tail: the pirouette command becomes a commanded yaw rate, the
// gap between the body's yaw rate and it is integrated into a held angle, and the servo command combines angle,
// rate and an offset, with rate-sensor noise on top. Output computed on every read. Owned by its model; compute
// thread.
class gyrolinear : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(gyrolinear, qzuniverse, "gyrolinear");

    static constexpr double kStickDeadBand = 0.02;
    static constexpr double kAngleLimit = 0.5;     // |θ|, rad
    static constexpr double kShutdownLevel = -0.9; // a shutdown input below it forces the output to −1

    gyrolinear();
    ~gyrolinear() override = default;

    static qztype& GetType() { return qztype::Get<gyrolinear>(); }

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body

    // A stick through its dead band low..high: 0 inside, the distance beyond the edge outside (0 for not a number).
    static double DeadBand(double u, double low, double high);
    // Rate-sensor noise of scale sensor at solver time t: 0.0555·s·N(9.191·s·t); 0 without a telemetry hub.
    static double GetRateNoise(const telemetry* hub, double sensor, double t);

    double GetOutput() const;  // −1..1
    double GetYawRate() const; // rad/s about the body's z; 0 without a body

    double GetHeldAngle() const { return m_Angle; }

    double GetNoise() const { return m_Noise; }

private:
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // stored only
    double m_Kd = 0.0;                 // stored only
    rigidbody* m_Body = nullptr;       // not owned; null: senses no rotation
    qzgetinput<double> m_Input;        // pirouette command, −1..1
    double m_PirouetteSpeed = 10.0;    // rad/s of commanded rate per unit of input
    double m_GainAngle = 1.0;
    double m_GainOmega = 2.0;
    double m_Offset = 0.1;
    qzgetinput<double> m_InputShutdown;
    double m_Sensor = 1.0; // noise amplitude and speed
    double m_Angle = 0.0;  // θ, the one continuous state, rad
    double m_Noise = 0.0;  // rad/s, refreshed in Compute
};
