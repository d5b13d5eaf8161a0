#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/types/qzgetinput.h"
#include "physics/model/qzuniverse.h"

#include <cstdint>

class rigidbody;

// Fly-by-wire of an airliner: the sticks move a pitch-attitude target Θ and a bank target Φ (as rates, through the
// rate commands Qc and Rc), the released sticks hold them, and the ailerons and elevator make Body follow them, with
// bank and pitch protection. The bits of InputMode add heading hold (4), altitude hold (8), autothrottle (16) and
// vertical-speed hold (32); a heading or altitude hold spends one evaluation armed (wings level, level off) before
// it engages. With weight on a main gear the surfaces follow the sticks with rate damping. The rudder gets a yaw
// damper and, in flight, a side-slip term. Six states; outputs are computed when read. Without a Body the laws
// measure a level body at rest at the origin. Definitions name it "flight_controller_a320"; the name it was first
// registered under, "flight_controller_airliner", still makes one. Owned by its model; compute thread.
class flight_controller_airliner : public qzuniverse
{
public:
    QZ_DECLARE_COMPONENT(flight_controller_airliner, qzuniverse, "flight_controller_a320");

    static constexpr int32_t kStateCount = 6; // Θ, Φ, Rc, Qc, T1, T2
    static constexpr int32_t kHeadingBit = 4;
    static constexpr int32_t kAltitudeBit = 8;
    static constexpr int32_t kSpeedBit = 16;
    static constexpr int32_t kVerticalSpeedBit = 32;

    flight_controller_airliner();

    static qztype& GetType() { return qztype::Get<flight_controller_airliner>(); }

    // The mode word of an InputMode value: truncated toward zero; NaN, values not above 0 and values past the
    // 32-bit range select nothing.
    static int32_t ModeBits(double value);

    void DescribeStates(int32_t* kinds) override; // six plain states
    void GetStates(double* y) override;
    void SetStates(double t, const double* y) override;
    void Compute(double t) override; // modes, ground flag, automatic commands and protections
    void GetDerivatives(double t, const double* y, double* dy) override;
    void Initialise() override; // warns once when Body names no rigid body
    void AfterReset() override; // the targets take the body's attitude, the throttles lever 1

    double GetOutputLeftAileron() const;
    double GetOutputRightAileron() const;
    double GetOutputElevator() const;
    double GetOutputRudder() const;
    double GetOutputThrottle1() const; // also records T2 as display value D2
    double GetOutputThrottle2() const;

    double GetState(int32_t i) const { return i >= 0 && i < kStateCount ? m_States[i] : 0.0; }

    int32_t GetModeBits() const { return m_ModeBits; } // of the last Compute

    bool IsOnGround() const { return m_Ground > 0.5; }

    bool IsHeadingArmed() const { return m_HeadingArmed; }

    bool IsHeadingEngaged() const { return m_HeadingEngaged; }

    bool IsAltitudeArmed() const { return m_AltitudeArmed; }

    bool IsAltitudeEngaged() const { return m_AltitudeEngaged; }

    bool IsSpeedHoldEngaged() const { return m_SpeedEngaged; }

    bool IsVerticalSpeedHold() const { return m_VerticalSpeed; }

    const qzvector3d& GetTargetCross() const { return m_TargetCross; } // T, horizontal, across the target course

    double GetTargetAltitude() const { return m_TargetAltitude; }

    double GetTargetSpeed() const { return m_TargetSpeed; }

    double GetBankTarget() const { return m_BankTarget; } // φ_t of the last Compute with heading engaged

    double GetClimbTarget() const { return m_ClimbTarget; } // vc of the last Compute with altitude engaged, m/s

    double GetRollCommandRate() const { return m_RollCommandRate; } // dRc of the last Compute

    double GetPitchCommandRate() const { return m_PitchCommandRate; } // dQc of the last Compute

    double GetDisplayValue(uint32_t i) const { return i < 4 ? m_Display[i] : 0.0; }

private:
    struct Motion;
    Motion ReadMotion() const;

    rigidbody* m_Body = nullptr;        // not owned; null: a level body at rest at the origin
    qzgetinput<double> m_InputAileron;  // -1..1, positive rolls right
    qzgetinput<double> m_InputElevator; // -1..1, positive pitches the nose down
    qzgetinput<double> m_InputRudder;
    qzgetinput<double> m_InputFlaps;     // accepted; no law reads it
    qzgetinput<double> m_InputThrottle1; // 0..1
    qzgetinput<double> m_InputThrottle2;
    qzgetinput<double> m_InputAirspeed;
    qzgetinput<double> m_InputLeftLoad; // main gear loads; weight on either puts the laws on the ground
    qzgetinput<double> m_InputRightLoad;
    qzgetinput<double> m_InputAngleOfAttack; // accepted; no law reads it
    qzgetinput<double> m_InputSideSlip;      // rad
    qzgetinput<double> m_InputMode;
    qzgetinput<double> m_InputTargetAltitude;      // m
    qzgetinput<double> m_InputTargetHeading;       // rad, from the world x axis toward y
    qzgetinput<double> m_InputTargetSpeed;         // in the unit of InputAirspeed
    qzgetinput<double> m_InputTargetVerticalSpeed; // m/s; also the climb-rate limit of the altitude hold

    double m_States[kStateCount] = {};
    int32_t m_ModeBits = 0;
    double m_Ground = 0.0; // G, 0 or 1
    double m_RollCommandRate = 0.0;
    double m_PitchCommandRate = 0.0;
    bool m_HeadingArmed = false;
    bool m_HeadingEngaged = false;
    qzvector3d m_TargetCross = {1.0, 0.0, 0.0};
    bool m_AltitudeEngaged = false;
    bool m_AltitudeArmed = false;
    double m_TargetAltitude = 0.0; // m
    bool m_SpeedEngaged = false;
    double m_TargetSpeed = 0.0;
    bool m_VerticalSpeed = false;
    double m_BankTarget = 0.0;        // sine of the bank
    double m_ClimbTarget = 0.0;       // m/s
    mutable double m_Display[4] = {}; // D0..D3; reading OutputThrottle1 records T2 as D2
};
