#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class rigidbody;

// Electronic stabiliser of a flybarless rotor head: each cyclic axis integrates the gap between commanded and
// measured rotation rate into a held attitude error, which turns with the helicopter's yaw (pirouette
// compensation); the tail is a heading-hold gyro with fixed gains; the collective passes through. Outputs computed
// on every read. Owned by its model; compute thread.
class flybarless : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(flybarless, qzuniverse, "flybarless");

    static constexpr int32_t kStateCount = 5;
    static constexpr double kHeadingLimit = 0.5;  // |θ|
    static constexpr double kErrorLimit = 0.9;    // |q̃|, |p̃|, |A_q|, |A_p|
    static constexpr double kRollSoftLimit = 0.2; // |A_p| beyond which the roll error is pulled back
    static constexpr double kPullBack = 2.5;      // per second per unit beyond a soft limit

    // The continuous states, in solver order.
    enum state : int32_t
    {
        kHeading = 0,   // θ of the tail channel
        kPitchLagged,   // q̃, pitch rate through a first-order lag
        kRollLagged,    // p̃
        kPitchAttitude, // A_q, held pitch attitude error
        kRollAttitude,  // A_p
    };

    flybarless();
    ~flybarless() override = default;

    static qztype& GetType() { return qztype::Get<flybarless>(); }

    void DescribeStates(int32_t* kinds) override;
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override;
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body

    double GetOutputCyclicPitch() const; // −1..1
    double GetOutputCyclicRoll() const;  // −1..1

    double GetOutputCollective() const { return m_InputCollective.Get(); }

    double GetOutputTailRotor() const; // −1..1

    double GetState(int32_t i) const { return i >= 0 && i < kStateCount ? m_States[i] : 0.0; }

    // Body rates about the body's own axes (roll p, pitch q, yaw r), rad/s; zeros without a body.
    qzvector3d GetBodyRates() const;

private:
    qzvector3d m_Z0 = {0.0, 0.0, 1.0}; // stored only
    double m_Kd = 0.0;                 // stored only
    rigidbody* m_Body = nullptr;       // not owned; null: senses no rotation
    qzgetinput<double> m_InputCyclicPitch;
    qzgetinput<double> m_InputCyclicRoll;
    qzgetinput<double> m_InputCollective;
    qzgetinput<double> m_InputTailRotor;
    double m_CyclicRate = 4.0;      // rad/s of commanded rate per unit of cyclic
    double m_Gain = 1.0;            // overall cyclic gain; also sets the rate lag's speed
    double m_Sensor = 1.0;          // tail noise scale
    double m_PirouetteSpeed = 10.0; // rad/s of commanded yaw rate per unit of tail input
    double m_States[kStateCount] = {};
    double m_Noise = 0.0; // rad/s, refreshed in Compute
};
