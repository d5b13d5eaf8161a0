#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstringhash.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Flight controller of a model with four, six or eight rotors: reads the pilot's throttle, pitch, roll and yaw
// sticks and two mode switches, measures one rigid body and offers the motor commands Output0..Output7, computed
// when read. Self-levelling mode by default, rate mode while InputMode is above 0.5, return-home mode (holds the
// craft over the point where it was placed) while InputHome is above 0.5. Past 200 g the controller shuts down
// (every motor −1) until a reset restores a snapshot that holds it clear. Owned by its model; compute thread.
class multicopter : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(multicopter, qzuniverse, "multicopter");

    static constexpr int32_t kStateCount = 6; // pitch, roll and yaw integrators, three unused
    static constexpr uint32_t kMotorCount = 8;
    static constexpr double kIntegratorLimit = 0.9;
    static constexpr double kCrashAccelerationSquared = 3849444.0; // (200 · 9.81 m/s²)², m²/s⁴

    enum class flight_mode
    {
        level,
        rate,
        home
    };

    multicopter();

    static qztype& GetType() { return qztype::Get<multicopter>(); }

    void DescribeStates(int32_t* kinds) override; // six plain states
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override; // each clamped to ±kIntegratorLimit
    void Compute(double t) override;                    // the four noise values
    void GetDerivatives(double t, const double* y, double* dy) override;
    void SaveDiscreteState(uint8_t* bytes) override;
    void RestoreDiscreteState(const uint8_t* bytes) override;
    void Initialise() override; // mix tables from Configuration; warns once when Body names no rigid body
    void AfterReset() override; // the body's position becomes the home position

    // The command of motor i (< kMotorCount), −1 .. 1; 0 past the motors.
    double GetOutput(uint32_t motor) const;

    flight_mode GetMode() const;

    double GetPitchMix(uint32_t motor) const { return motor < kMotorCount ? m_PitchMix[motor] : 0.0; }

    double GetRollMix(uint32_t motor) const { return motor < kMotorCount ? m_RollMix[motor] : 0.0; }

    double GetYawMix(uint32_t motor) const { return motor < kMotorCount ? m_YawMix[motor] : 0.0; }

    double GetState(int32_t i) const { return m_States[i]; } // i < kStateCount

    // Pitch-rate, roll-rate, yaw-rate and height noise of the last Compute.
    double GetNoise(uint32_t i) const { return i < 4 ? m_Noise[i] : 0.0; }

    bool IsShutDown() const { return m_ShutDown; }

    const qzvector3d& GetHome() const { return m_Home; }

private:
    struct attitude_terms;

    double ReadThrottle() const;
    // The three attitude terms and the throttle τ of the outputs in the current mode.
    attitude_terms ComputeTerms() const;

    rigidbody* m_Body = nullptr; // not owned; null: the throttle alone drives every motor
    qzstringhash m_Configuration;
    qzgetinput<double> m_InputThrottle; // −1 .. 1
    qzgetinput<double> m_InputPitch;
    qzgetinput<double> m_InputRoll;
    qzgetinput<double> m_InputYaw;
    qzgetinput<double> m_InputMode; // rate mode above 0.5
    qzgetinput<double> m_InputHome; // return-home mode above 0.5
    double m_DPitch = 1.0;          // gains on the rate errors
    double m_DRoll = 1.0;
    double m_DYaw = 4.0;
    double m_IPitch = 4.0; // gains on the integrators
    double m_IRoll = 4.0;
    double m_IYaw = 4.0;
    double m_States[kStateCount] = {};
    double m_PitchRate = 4.0; // stick gains, rad/s per unit of stick
    double m_RollRate = 4.0;
    double m_YawRate = -4.0;
    double m_PitchMix[kMotorCount] = {};
    double m_RollMix[kMotorCount] = {};
    double m_YawMix[kMotorCount] = {};
    bool m_ShutDown = false; // the one discrete state byte
    double m_Noise[4] = {};  // pitch rate, roll rate, yaw rate (rad/s), height (m)
    double m_Sensor = 1.0;   // scale of the rate noise's amplitude and speed
    qzvector3d m_Home;       // m, world
};
