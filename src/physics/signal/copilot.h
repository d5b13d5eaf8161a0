#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

// Sits between the pilot's controls and the surfaces and engines: passes the sticks through with their trims
// (plus pitch damping and, when Easy, a wing leveller, rudder coordination and a propeller-speed curve), and
// holds heading, altitude, climb rate or airspeed when the bits of Engaged select them (4, 8, 32, 16). Its laws
// run in Compute and GetDerivatives on eleven states; its outputs are computed when read. Without a Body it
// passes every input through unchanged and its states stand still. Owned by its model; compute thread.
class copilot : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(copilot, qzuniverse, "copilot");

    static constexpr int32_t kStateCount = 11;
    static constexpr uint32_t kLeverCount = 5; // the unnumbered lever, then 1 to 4

    copilot();

    static qztype& GetType() { return qztype::Get<copilot>(); }

    void DescribeStates(int32_t* kinds) override; // eleven plain states
    void GetStates(double* y) override;           // also clears the mode word
    void SetStates(double t, const double* y) override;
    void Compute(double t) override; // mode latches, targets and the aileron and elevator laws
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body
    void AfterReset() override; // the references take the body's attitude, the outputs start centred

    // The outputs; lever < kLeverCount. Reading a held aileron or elevator output records it for the telemetry.
    double GetOutputThrottle(uint32_t lever) const;
    double GetOutputPropellerSpeed(uint32_t lever) const;
    double GetOutputAileron() const;
    double GetOutputElevator() const;
    double GetOutputRudder() const;
    double GetOutputSteering() const;

    double GetOutputMode() const { return m_Mode; }

    bool IsHeadingHoldActive() const { return m_HeadingHold; }

    bool IsAltitudeHoldActive() const { return m_AltitudeHold; }

    bool IsSpeedHoldActive() const { return m_SpeedHold; }

    bool IsVerticalSpeedHoldActive() const { return m_VerticalSpeedHold; }

    bool IsElevatorOverridden() const { return m_ElevatorOverride; }

    double GetState(int32_t i) const { return m_States[i]; } // i < kStateCount

    // What Compute copies into the telemetry's display values: the last held aileron and elevator outputs, the
    // throttle state at the last SetStates and 0.
    double GetBlockValue(uint32_t i) const { return i < 4 ? m_Block[i] : 0.0; }

private:
    // Body quantities in the air data's world axes.
    struct Motion;
    Motion ReadMotion() const;

    bool IsThrottleHeld() const { return m_SpeedHold && !m_Glider; }

    rigidbody* m_Body = nullptr; // not owned; null: inert
    int32_t m_Mode = 0;          // published as OutputMode; nothing sets it
    bool m_Easy = false;
    qzgetinput<double> m_Engaged;
    qzgetinput<double> m_InputThrottle[kLeverCount];       // 0..1
    qzgetinput<double> m_InputPropellerSpeed[kLeverCount]; // 0..1
    qzgetinput<double> m_InputAileron;                     // -1..1
    qzgetinput<double> m_InputElevator;                    // -1..1, negative pulls the nose up
    qzgetinput<double> m_InputRudder;                      // -1..1
    qzgetinput<double> m_InputAileronTrim;
    qzgetinput<double> m_InputElevatorTrim;
    qzgetinput<double> m_InputRudderTrim;
    qzgetinput<double> m_InputAirspeed;            // m/s
    qzgetinput<double> m_InputTargetAltitude;      // m
    qzgetinput<double> m_InputTargetHeading;       // rad, from the world x axis toward y
    qzgetinput<double> m_InputTargetSpeed;         // m/s
    qzgetinput<double> m_InputTargetVerticalSpeed; // m/s

    double m_TargetSpeed = 50.0; // m/s; kept for the definition, no law reads it
    bool m_Glider = false;       // the speed hold flies the elevator and leaves the throttles alone
    double m_PitchDamping = 0.0;
    double m_RollDamping = 2.0;
    double m_RollGain = 4.0;
    double m_ControlOutputSpeed = 0.5; // 1/s
    double m_MaximumBankAngle = 0.52;  // sine of the bank

    bool m_HeadingHold = false;
    bool m_HeadingPending = false; // bit seen once; the hold starts on the next Compute
    bool m_AltitudeHold = false;
    bool m_AltitudePending = false;
    bool m_SpeedHold = false;
    bool m_VerticalSpeedHold = false;
    bool m_ElevatorOverride = false; // a vertical law flies the elevator
    qzvector3d m_TargetDirection;    // horizontal, across the target heading
    double m_TargetAltitude = 0.0;   // m
    double m_TargetSpeedHeld = 0.0;  // m/s, the target while the speed hold is on
    double m_AileronRate = 0.0;      // of the aileron command, 1/s
    double m_ElevatorRate = 0.0;     // of the elevator command, 1/s
    double m_AileronTrimFactor = 0.2;
    double m_ElevatorTrimFactor = 0.4;
    double m_RudderTrimFactor = 0.2;
    mutable double m_Block[4] = {}; // the held outputs are recorded when read
    double m_States[kStateCount] = {};
};
