#include "physics/signal/flight_controller_airliner.h"

#include "core/strings/qzstring_view.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "core/types/qztype.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

#include <cmath>

namespace
{
constexpr double kAirlinerRateGain = 3.846153846153846; // 1/0.26: the targets move at 0.26 per unit of rate command
constexpr double kAirlinerDeadBand = 0.01;
constexpr double kGearLoad = 100.0;     // weight on a main gear above this puts the laws on the ground
constexpr double kClimbLimit = 2.54;    // m/s, the altitude hold's climb and descent without a limit input
constexpr double kBankProtection = 0.7; // sine of about 44° of bank
constexpr double kNoseUpProtection = 0.45;
constexpr double kNoseDownProtection = -0.17;
// The states in solver order.
constexpr int32_t kPitchTarget = 0;        // Θ, sine of the pitch
constexpr int32_t kBankTarget = 1;         // Φ, sine of the bank
constexpr int32_t kRollCommand = 2;        // Rc
constexpr int32_t kPitchCommand = 3;       // Qc, positive nose up
constexpr int32_t kThrottleIntegrator = 4; // T1
constexpr int32_t kThrottleCommand = 5;    // T2

double AirlinerDeadBand(double u)
{
    if (u > kAirlinerDeadBand)
    {
        return u - kAirlinerDeadBand;
    }
    if (u < -kAirlinerDeadBand)
    {
        return u + kAirlinerDeadBand;
    }
    return 0.0;
}

// A broken source reads as 0 where it feeds a state: a NaN integrated into a state would never leave it.
double AirlinerStateInput(const qzgetinput<double>& input)
{
    const double value = input.Get();
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

struct flight_controller_airliner::Motion
{
    qzvector3d position;
    qzvector3d velocity;
    qzvector3d angularVelocity;
    qzvector3d axisX = {1.0, 0.0, 0.0}; // body axes, world
    qzvector3d axisY = {0.0, 1.0, 0.0};
    qzvector3d axisZ = {0.0, 0.0, 1.0};
    qzvector3d worldX = {1.0, 0.0, 0.0}; // the air data's world axes, z up
    qzvector3d worldY = {0.0, 1.0, 0.0};
    qzvector3d worldZ = {0.0, 0.0, 1.0};
    double pitch = 0.0;         // sp = Z·x
    double bank = 0.0;          // sb = Z·y
    double verticalSpeed = 0.0; // vs = Z·v, m/s
    double height = 0.0;        // h = Z·s, m
    double rollRate = 0.0;      // p = ω·x, rad/s
    double pitchRate = 0.0;     // q = ω·y, positive nose down
    double yawRate = 0.0;       // r = ω·z
};

void flight_controller_airliner::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    using self = flight_controller_airliner;
    type.AddMember(qzmember_DeclareReference("Body", &self::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("InputAileron", &self::m_InputAileron, kInput));
    type.AddMember(qzmember_Declare("InputElevator", &self::m_InputElevator, kInput));
    type.AddMember(qzmember_Declare("InputRudder", &self::m_InputRudder, kInput));
    type.AddMember(qzmember_Declare("InputFlaps", &self::m_InputFlaps, kInput));
    type.AddMember(qzmember_Declare("InputThrottle1", &self::m_InputThrottle1, kInput));
    type.AddMember(qzmember_Declare("InputThrottle2", &self::m_InputThrottle2, kInput));
    type.AddMember(qzmember_Declare("InputAirspeed", &self::m_InputAirspeed, kInput));
    type.AddMember(qzmember_Declare("InputLeftLoad", &self::m_InputLeftLoad, kInput));
    type.AddMember(qzmember_Declare("InputRightLoad", &self::m_InputRightLoad, kInput));
    type.AddMember(qzmember_Declare("InputAngleOfAttack", &self::m_InputAngleOfAttack, kInput));
    type.AddMember(qzmember_Declare("InputSideSlip", &self::m_InputSideSlip, kInput));
    type.AddMember(qzmember_Declare("InputMode", &self::m_InputMode, kInput));
    type.AddMember(qzmember_Declare("InputTargetAltitude", &self::m_InputTargetAltitude, kInput));
    type.AddMember(qzmember_Declare("InputTargetHeading", &self::m_InputTargetHeading, kInput));
    type.AddMember(qzmember_Declare("InputTargetSpeed", &self::m_InputTargetSpeed, kInput));
    type.AddMember(qzmember_Declare("InputTargetVerticalSpeed", &self::m_InputTargetVerticalSpeed, kInput));
    // On the ground the surfaces pass the sticks on; in flight they read the states. The throttles pass their
    // levers on while the autothrottle is off.
    type.AddMember(qzmember_DeclareOutput<double>("OutputLeftAileron",
                                                  [](const void* object)
                                                  { return static_cast<const self*>(object)->GetOutputLeftAileron(); },
                                                  kOutput, {"InputAileron"}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputRightAileron",
                                                  [](const void* object)
                                                  { return static_cast<const self*>(object)->GetOutputRightAileron(); },
                                                  kOutput, {"InputAileron"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputElevator", [](const void* object) { return static_cast<const self*>(object)->GetOutputElevator(); },
        kOutput, {"InputElevator"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputRudder", [](const void* object) { return static_cast<const self*>(object)->GetOutputRudder(); }, kOutput,
        {"InputRudder", "InputSideSlip"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputThrottle1", [](const void* object) { return static_cast<const self*>(object)->GetOutputThrottle1(); },
        kOutput, {"InputThrottle1"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputThrottle2", [](const void* object) { return static_cast<const self*>(object)->GetOutputThrottle2(); },
        kOutput, {"InputThrottle2"}));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(flight_controller_airliner);

namespace
{
// The class's first name, so that definitions and saved models that give it still load. The record has no members
// of its own (a lookup finds the class's through its base) and makes an object of the class itself, which answers
// the class's record: a model saved again is written under the current name.
class flight_controller_airliner_oldname final : public qztype
{
public:
    static constexpr qzstring_view kName{"flight_controller_airliner"};

    flight_controller_airliner_oldname()
        : qztype(kName.hash, kName)
    {
        qztype& current = flight_controller_airliner::GetType();
        AddBase(current);
        SetCategory(current.GetCategory());
    }

    void* CreateInstance() const override { return flight_controller_airliner::GetType().CreateInstance(); }
};

const qztype& AirlinerOldNameType()
{
    static flight_controller_airliner_oldname type;
    return type;
}

[[maybe_unused]] const qztype& s_AirlinerOldNameRegistered = AirlinerOldNameType();
} // namespace

flight_controller_airliner::flight_controller_airliner()
{
    SetContinuousStateCount(kStateCount);
}

int32_t flight_controller_airliner::ModeBits(double value)
{
    // Truncating a value past the 32-bit range (or a NaN) is undefined; such a value selects nothing.
    if (!(value > 0.0) || !(value < 2147483648.0))
    {
        return 0;
    }
    return static_cast<int32_t>(value);
}

flight_controller_airliner::Motion flight_controller_airliner::ReadMotion() const
{
    Motion m;
    if (const aircraft* airData = GetAirData())
    {
        m.worldX = airData->GetAxisX();
        m.worldY = airData->GetAxisY();
        m.worldZ = airData->GetAxisZ();
    }
    if (m_Body != nullptr)
    {
        m.position = m_Body->GetPosition();
        m.velocity = m_Body->GetVelocity();
        m.angularVelocity = m_Body->GetAngularVelocity();
        m.axisX = m_Body->GetAxisX();
        m.axisY = m_Body->GetAxisY();
        m.axisZ = m_Body->GetAxisZ();
    }
    m.pitch = qzbodymath_Dot(m.worldZ, m.axisX);
    m.bank = qzbodymath_Dot(m.worldZ, m.axisY);
    m.verticalSpeed = qzbodymath_Dot(m.worldZ, m.velocity);
    m.height = qzbodymath_Dot(m.worldZ, m.position);
    m.rollRate = qzbodymath_Dot(m.angularVelocity, m.axisX);
    m.pitchRate = qzbodymath_Dot(m.angularVelocity, m.axisY);
    m.yawRate = qzbodymath_Dot(m.angularVelocity, m.axisZ);
    return m;
}

void flight_controller_airliner::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        kinds[i] = 2 << 16;
    }
}

void flight_controller_airliner::GetStates(double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        y[i] = m_States[i];
    }
}

void flight_controller_airliner::SetStates(double, const double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        m_States[i] = y[i];
    }
}

void flight_controller_airliner::Compute(double)
{
    if (telemetry* hub = GetTelemetry())
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            hub->SetDisplayValue(i, m_Display[i]);
        }
    }
    const Motion m = ReadMotion();
    m_ModeBits = ModeBits(m_InputMode.Get());
    const int32_t bits = m_ModeBits;

    // A heading or altitude hold is armed for exactly one evaluation before it engages: the arming evaluation
    // levels the wings or the climb, the next captures the target.
    if ((bits & kHeadingBit) == 0)
    {
        m_HeadingArmed = false;
        m_HeadingEngaged = false;
    }
    else if (m_HeadingArmed || m_HeadingEngaged)
    {
        const double heading = m_InputTargetHeading.Get();
        m_TargetCross = qzbodymath_Subtract(qzbodymath_Scale(m.worldY, std::cos(heading)),
                                            qzbodymath_Scale(m.worldX, std::sin(heading)));
        m_HeadingArmed = false;
        m_HeadingEngaged = true;
    }
    else
    {
        m_HeadingArmed = true;
    }
    if ((bits & kAltitudeBit) == 0)
    {
        m_AltitudeEngaged = false;
        m_AltitudeArmed = false;
    }
    else if (m_AltitudeArmed || m_AltitudeEngaged)
    {
        m_TargetAltitude = m_InputTargetAltitude.Get();
        m_AltitudeArmed = false;
        m_AltitudeEngaged = true;
    }
    else
    {
        m_AltitudeArmed = true;
    }
    m_SpeedEngaged = (bits & kSpeedBit) != 0;
    if (m_SpeedEngaged)
    {
        m_TargetSpeed = m_InputTargetSpeed.Get();
    }
    m_VerticalSpeed = (bits & kVerticalSpeedBit) != 0;

    m_Ground = 0.0;
    if (m_InputLeftLoad.Get() > kGearLoad || m_InputRightLoad.Get() > kGearLoad)
    {
        m_Ground = 1.0;
    }

    // The dead band also reads a broken stick as centred: NaN passes none of its comparisons.
    double a = AirlinerDeadBand(m_InputAileron.Get());
    double e = AirlinerDeadBand(-m_InputElevator.Get());
    if (m_HeadingArmed)
    {
        a = qzbodymath_Clamp(-4.0 * m.bank, -0.25, 0.25);
    }
    if (m_HeadingEngaged)
    {
        // T·x is the sine of the heading error: bank toward the target course, at most 0.35.
        m_BankTarget = qzbodymath_Clamp(2.0 * qzbodymath_Dot(m_TargetCross, m.axisX), -0.35, 0.35);
        a = qzbodymath_Clamp(-4.0 * (m.bank - m_BankTarget), -0.25, 0.25);
    }
    if (m_AltitudeArmed)
    {
        e = qzbodymath_Clamp(-0.01 * m.verticalSpeed, -0.25, 0.25);
    }
    const double w = m_InputTargetVerticalSpeed.Get();
    const double climbMax = w > 0.0 ? w : kClimbLimit;
    const double climbMin = w < 0.0 ? w : -kClimbLimit;
    if (m_AltitudeEngaged)
    {
        m_ClimbTarget = qzbodymath_Clamp(-0.1 * (m.height - m_TargetAltitude), climbMin, climbMax);
        e = qzbodymath_Clamp(-0.01 * (m.verticalSpeed - m_ClimbTarget), -0.25, 0.25);
    }
    if (m_VerticalSpeed)
    {
        e = qzbodymath_Clamp(-0.01 * (m.verticalSpeed - w), -0.25, 0.25);
    }

    // Past the protections the commands may only bring the attitude targets back.
    if (m_States[kBankTarget] > kBankProtection)
    {
        a = qzbodymath_Clamp(a, -1.0, 0.0);
    }
    else if (m_States[kBankTarget] < -kBankProtection)
    {
        a = qzbodymath_Clamp(a, 0.0, 1.0);
    }
    if (m_States[kPitchTarget] > kNoseUpProtection)
    {
        e = qzbodymath_Clamp(e, -1.0, 0.0);
    }
    else if (m_States[kPitchTarget] < kNoseDownProtection)
    {
        e = qzbodymath_Clamp(e, 0.0, 1.0);
    }
    m_RollCommandRate = 4.0 * (a - m_States[kRollCommand]);
    m_PitchCommandRate = 4.0 * (e - m_States[kPitchCommand]);
}

void flight_controller_airliner::GetDerivatives(double, const double*, double* dy)
{
    const Motion m = ReadMotion();
    const double* y = m_States;
    if (m_Ground > 0.5)
    {
        // On the ground the targets and the rate commands follow the body closely, so lifting off starts from
        // the attitude the aircraft has.
        dy[kPitchTarget] = 80.0 * (m.pitch - y[kPitchTarget]);
        dy[kBankTarget] = 80.0 * (m.bank - y[kBankTarget]);
        dy[kRollCommand] = 80.0 * (kAirlinerRateGain * m.rollRate - y[kRollCommand]);
        dy[kPitchCommand] = 80.0 * (-kAirlinerRateGain * m.pitchRate - y[kPitchCommand]);
    }
    else
    {
        // A deflected stick also pulls its target toward the body's attitude, so the target never runs away
        // from an aircraft that cannot follow.
        dy[kPitchTarget] = 8.0 * std::fabs(AirlinerStateInput(m_InputElevator)) * (m.pitch - y[kPitchTarget]) +
                           0.26 * y[kPitchCommand];
        dy[kBankTarget] =
            8.0 * std::fabs(AirlinerStateInput(m_InputAileron)) * (m.bank - y[kBankTarget]) + 0.26 * y[kRollCommand];
        dy[kRollCommand] = m_RollCommandRate;
        dy[kPitchCommand] = m_PitchCommandRate;
    }
    if (m_SpeedEngaged)
    {
        // Proportional 0.1 and integral 0.01/s per unit of speed error, kept within the throttle's range.
        const double tau =
            qzbodymath_Clamp(y[kThrottleIntegrator] - 0.1 * (m_InputAirspeed.Get() - m_TargetSpeed), 0.0, 1.0);
        dy[kThrottleIntegrator] = 0.1 * (tau - y[kThrottleIntegrator]);
        dy[kThrottleCommand] = 4.0 * (tau - y[kThrottleCommand]);
    }
    else
    {
        // Both follow lever 1, so an engagement starts from the throttle the pilot set.
        const double lever = AirlinerStateInput(m_InputThrottle1);
        dy[kThrottleIntegrator] = 4.0 * (lever - y[kThrottleIntegrator]);
        dy[kThrottleCommand] = 4.0 * (lever - y[kThrottleCommand]);
    }
}

void flight_controller_airliner::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: flight_controller_a320 '%s' has no Body; its laws measure a level body at "
                          "rest\n",
                          GetName());
    }
}

void flight_controller_airliner::AfterReset()
{
    const Motion m = ReadMotion();
    m_States[kRollCommand] = 0.0;
    m_States[kPitchCommand] = 0.0;
    m_States[kPitchTarget] = m.pitch;
    m_States[kBankTarget] = m.bank;
    m_HeadingArmed = false;
    m_HeadingEngaged = false;
    m_VerticalSpeed = false;
    m_TargetCross = {1.0, 0.0, 0.0};
    for (double& value : m_Display)
    {
        value = 0.0;
    }
    const double lever = AirlinerStateInput(m_InputThrottle1);
    m_States[kThrottleIntegrator] = lever;
    m_States[kThrottleCommand] = lever;
}

double flight_controller_airliner::GetOutputLeftAileron() const
{
    const Motion m = ReadMotion();
    if (m_Ground > 0.5)
    {
        return m_InputAileron.Get() - kAirlinerRateGain * m.rollRate;
    }
    return qzbodymath_Clamp(16.0 * (m_States[kBankTarget] - m.bank) +
                                2.0 * (m_States[kRollCommand] - kAirlinerRateGain * m.rollRate),
                            -1.0, 1.0);
}

double flight_controller_airliner::GetOutputRightAileron() const
{
    const Motion m = ReadMotion();
    if (m_Ground > 0.5)
    {
        return kAirlinerRateGain * m.rollRate - m_InputAileron.Get();
    }
    return qzbodymath_Clamp(-2.0 * (m_States[kRollCommand] - kAirlinerRateGain * m.rollRate) -
                                16.0 * (m_States[kBankTarget] - m.bank),
                            -1.0, 1.0);
}

double flight_controller_airliner::GetOutputElevator() const
{
    const Motion m = ReadMotion();
    if (m_Ground > 0.5)
    {
        return m_InputElevator.Get() - kAirlinerRateGain * m.pitchRate;
    }
    return qzbodymath_Clamp(2.0 * (-m_States[kPitchCommand] - kAirlinerRateGain * m.pitchRate) -
                                8.0 * (m_States[kPitchTarget] - m.pitch),
                            -1.0, 1.0);
}

double flight_controller_airliner::GetOutputRudder() const
{
    const Motion m = ReadMotion();
    // The yaw damper always; the side-slip term only in flight, where the air decides the slip.
    if (m_Ground > 0.5)
    {
        return m_InputRudder.Get() + 4.0 * m.yawRate;
    }
    return m_InputRudder.Get() + qzbodymath_Clamp(-40.0 * m_InputSideSlip.Get(), -1.0, 1.0) + 4.0 * m.yawRate;
}

double flight_controller_airliner::GetOutputThrottle1() const
{
    m_Display[2] = m_States[kThrottleCommand];
    return m_SpeedEngaged ? m_States[kThrottleCommand] : m_InputThrottle1.Get();
}

double flight_controller_airliner::GetOutputThrottle2() const
{
    return m_SpeedEngaged ? m_States[kThrottleCommand] : m_InputThrottle2.Get();
}
