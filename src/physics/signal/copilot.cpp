/*
 * Flies a body by holding heading, altitude, vertical speed or airspeed, and otherwise passes the
 * pilot's inputs on with trim and some damping. Compute decodes the engaged mode bits, picks the
 * holds and turns their errors into limited roll and pitch commands. GetDerivatives integrates
 * those commands into reference attitudes, from which it drives lagged control positions, and the
 * output getters choose between these states and the pilot's inputs. All of them share m_States
 * and the hold flags, so SetStates and then Compute must have run before the derivatives of a step
 * are taken.
 */
#include "physics/signal/copilot.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/aero/qzwindinterface.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
// The mode value is a sum of these bits, so holds combine: 20 = 4 + 16 engages heading and speed.
constexpr int32_t kHeadingBit = 4;
constexpr int32_t kAltitudeBit = 8;
constexpr int32_t kSpeedBit = 16;
constexpr int32_t kVerticalSpeedBit = 32;
constexpr double kCopilotRateGain = 3.846153846153846; // 1/0.26: the roll and pitch commands as rates
constexpr double kCopilotDeadBand = 0.01;

// The band's width is taken off the value, so the result has no jump at the edge: 0.03 gives 0.02,
// 0.005 gives 0. A NaN fails both tests and gives 0.
double CopilotDeadBand(double x)
{
    if (x > kCopilotDeadBand)
    {
        return x - kCopilotDeadBand;
    }
    if (x < -kCopilotDeadBand)
    {
        return x + kCopilotDeadBand;
    }
    return 0.0;
}

// A broken source reads as an unbound one: a NaN integrated into a state would never leave it.
double InputValue(const qzgetinput<double>& input)
{
    const double value = input.Get();
    return std::isfinite(value) ? value : 0.0;
}

// The output descriptor hands its function nothing but the object, so the lever number has to be
// part of the function's type.
template <uint32_t Lever> double OutputThrottle(const void* object)
{
    return static_cast<const copilot*>(object)->GetOutputThrottle(Lever);
}

template <uint32_t Lever> double OutputPropellerSpeed(const void* object)
{
    return static_cast<const copilot*>(object)->GetOutputPropellerSpeed(Lever);
}

// The numbered members sit in arrays: each descriptor holds its element's offset.
void DeclareInputs(qztype& type, const qzstring_view (&names)[copilot::kLeverCount], int32_t arrayOffset)
{
    for (uint32_t i = 0; i < copilot::kLeverCount; ++i)
    {
        // The names must stand in the order of the array's elements: names[2] is bound to the
        // element two qzgetinput sizes past arrayOffset.
        const int32_t offset = arrayOffset + static_cast<int32_t>(i * sizeof(qzgetinput<double>));
        type.AddMember(qzmemory_Create<qzmember_input<double>>(names[i], qzmemberbase::kFlagInputLink, offset));
    }
}
} // namespace

// One reading of the body's motion in world coordinates. The world axes have defaults for a model
// without air data, and a default Motion stands for a level attitude, with both sines 0.
struct copilot::Motion
{
    qzvector3d position;
    qzvector3d velocity;
    qzvector3d angularVelocity;
    qzvector3d axisX; // body axes, world
    qzvector3d axisY;
    qzvector3d axisZ;
    qzvector3d worldX = {1.0, 0.0, 0.0}; // the air data's world axes, z up
    qzvector3d worldY = {0.0, 1.0, 0.0};
    qzvector3d worldZ = {0.0, 0.0, 1.0};
    double bank = 0.0;  // s_b, sine of the bank
    double pitch = 0.0; // s_p, sine of the pitch
};

void copilot::DeclareMembers(qztype& type)
{
    static constexpr qzstring_view kThrottles[kLeverCount] = {"InputThrottle", "InputThrottle1", "InputThrottle2",
                                                              "InputThrottle3", "InputThrottle4"};
    static constexpr qzstring_view kPropellerSpeeds[kLeverCount] = {"InputPropellerSpeed", "InputPropellerSpeed1",
                                                                    "InputPropellerSpeed2", "InputPropellerSpeed3",
                                                                    "InputPropellerSpeed4"};
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;

    type.AddMember(qzmember_DeclareReference("Body", &copilot::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("Engaged", &copilot::m_Engaged, kInput));
    DeclareInputs(type, kThrottles, qzmember_OffsetOf(&copilot::m_InputThrottle));
    DeclareInputs(type, kPropellerSpeeds, qzmember_OffsetOf(&copilot::m_InputPropellerSpeed));
    type.AddMember(qzmember_Declare("InputAileron", &copilot::m_InputAileron, kInput));
    type.AddMember(qzmember_Declare("InputElevator", &copilot::m_InputElevator, kInput));
    type.AddMember(qzmember_Declare("InputRudder", &copilot::m_InputRudder, kInput));
    type.AddMember(qzmember_Declare("InputAileronTrim", &copilot::m_InputAileronTrim, kInput));
    type.AddMember(qzmember_Declare("InputElevatorTrim", &copilot::m_InputElevatorTrim, kInput));
    type.AddMember(qzmember_Declare("InputRudderTrim", &copilot::m_InputRudderTrim, kInput));
    type.AddMember(qzmember_DeclareOutput<double>("OutputThrottle", &OutputThrottle<0>, kOutput, {kThrottles[0]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputThrottle1", &OutputThrottle<1>, kOutput, {kThrottles[1]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputThrottle2", &OutputThrottle<2>, kOutput, {kThrottles[2]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputThrottle3", &OutputThrottle<3>, kOutput, {kThrottles[3]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputThrottle4", &OutputThrottle<4>, kOutput, {kThrottles[4]}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputAileron", [](const void* object) { return static_cast<const copilot*>(object)->GetOutputAileron(); },
        kOutput, {"InputAileron", "InputAileronTrim"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputElevator", [](const void* object) { return static_cast<const copilot*>(object)->GetOutputElevator(); },
        kOutput, {"InputElevator", "InputElevatorTrim"}));
    // InputAileron is listed too, because with Easy set the rudder takes in a fifth of it.
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputRudder", [](const void* object) { return static_cast<const copilot*>(object)->GetOutputRudder(); },
        kOutput, {"InputRudder", "InputRudderTrim", "InputAileron"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputSteering", [](const void* object) { return static_cast<const copilot*>(object)->GetOutputSteering(); },
        kOutput, {"InputRudder"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputMode", [](const void* object) { return static_cast<const copilot*>(object)->GetOutputMode(); },
        kOutput));
    // The throttle is listed beside the propeller lever because with Easy set the propeller speed
    // is worked out from the throttle instead.
    type.AddMember(qzmember_DeclareOutput<double>("OutputPropellerSpeed", &OutputPropellerSpeed<0>, kOutput,
                                                  {kPropellerSpeeds[0], kThrottles[0]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputPropellerSpeed1", &OutputPropellerSpeed<1>, kOutput,
                                                  {kPropellerSpeeds[1], kThrottles[1]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputPropellerSpeed2", &OutputPropellerSpeed<2>, kOutput,
                                                  {kPropellerSpeeds[2], kThrottles[2]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputPropellerSpeed3", &OutputPropellerSpeed<3>, kOutput,
                                                  {kPropellerSpeeds[3], kThrottles[3]}));
    type.AddMember(qzmember_DeclareOutput<double>("OutputPropellerSpeed4", &OutputPropellerSpeed<4>, kOutput,
                                                  {kPropellerSpeeds[4], kThrottles[4]}));
    type.AddMember(qzmember_Declare("InputAirspeed", &copilot::m_InputAirspeed, kInput));
    type.AddMember(qzmember_Declare("TargetSpeed", &copilot::m_TargetSpeed));
    type.AddMember(qzmember_Declare("Glider", &copilot::m_Glider));
    type.AddMember(qzmember_Declare("Easy", &copilot::m_Easy));
    type.AddMember(qzmember_Declare("PitchDamping", &copilot::m_PitchDamping));
    type.AddMember(qzmember_Declare("RollDamping", &copilot::m_RollDamping));
    type.AddMember(qzmember_Declare("RollGain", &copilot::m_RollGain));
    type.AddMember(qzmember_Declare("ControlOutputSpeed", &copilot::m_ControlOutputSpeed));
    type.AddMember(qzmember_Declare("MaximumBankAngle", &copilot::m_MaximumBankAngle));
    type.AddMember(qzmember_Declare("InputTargetAltitude", &copilot::m_InputTargetAltitude, kInput));
    type.AddMember(qzmember_Declare("InputTargetHeading", &copilot::m_InputTargetHeading, kInput));
    type.AddMember(qzmember_Declare("InputTargetSpeed", &copilot::m_InputTargetSpeed, kInput));
    type.AddMember(qzmember_Declare("InputTargetVerticalSpeed", &copilot::m_InputTargetVerticalSpeed, kInput));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(copilot);

copilot::copilot()
{
    // The state methods copy or fill kStateCount doubles in the caller's arrays, so the count
    // announced here must be the same.
    SetContinuousStateCount(kStateCount);
}

// Needs a Body: m_Body is used without a test, so each caller checks it first.
copilot::Motion copilot::ReadMotion() const
{
    Motion motion;
    if (const aircraft* airData = GetAirData())
    {
        motion.worldX = airData->GetAxisX();
        motion.worldY = airData->GetAxisY();
        motion.worldZ = airData->GetAxisZ();
    }
    motion.position = m_Body->GetPosition();
    motion.velocity = m_Body->GetVelocity();
    motion.angularVelocity = m_Body->GetAngularVelocity();
    motion.axisX = m_Body->GetAxisX();
    motion.axisY = m_Body->GetAxisY();
    motion.axisZ = m_Body->GetAxisZ();
    // The dot products give sines, not angles: a wing axis raised by 30° reads 0.5. The references
    // in states 3 and 4 are kept in the same measure, so the two can be subtracted directly.
    motion.bank = qzbodymath_Dot(motion.axisY, motion.worldZ);
    motion.pitch = qzbodymath_Dot(motion.axisX, motion.worldZ);
    return motion;
}

void copilot::DescribeStates(int32_t* kinds)
{
    std::fill(kinds, kinds + kStateCount, 2 << 16);
}

void copilot::GetStates(double* y)
{
    std::copy(m_States, m_States + kStateCount, y);
    m_Mode = 0;
}

void copilot::SetStates(double, const double* y)
{
    std::copy(y, y + kStateCount, m_States);
    // State 1 is the lagged throttle; it goes to the telemetry block here, while the aileron and
    // elevator entries are written by their output getters.
    m_Block[2] = m_States[1];
}

void copilot::Compute(double t)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const Motion motion = ReadMotion();
    // Nothing reads the answer; the query keeps the model's cached wind as fresh as its other components'.
    if (qzwindinterface* wind = qzwindinterface::GetCurrent())
    {
        qzvector3d unused;
        wind->GetWind(unused, t, motion.position, 0, GetAirData() != nullptr ? GetAirData()->GetObjectID() : -1, 0.001);
    }
    if (telemetry* hub = GetTelemetry())
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The aileron and elevator entries hold what their getters last stored while a hold
            // was active; they are not refreshed during manual flight.
            hub->SetDisplayValue(i, m_Block[i]);
        }
    }

    // A mode value past the 32-bit range selects nothing rather than whatever its truncation would give.
    int32_t bits = 0;
    // A NaN fails the comparisons and leaves every bit clear; a fraction is dropped, so 4.9
    // engages the same hold as 4.
    const double engaged = m_Engaged.Get();
    if (m_Engaged.IsConnected() && engaged > 0.0 && engaged < 2147483648.0)
    {
        bits = static_cast<int32_t>(engaged);
    }

    // Heading and altitude holds start on the second Compute that sees their bit: a mode switch passing
    // over a position for one sub-step does not engage them.
    if ((bits & kHeadingBit) == 0)
    {
        m_HeadingHold = false;
        m_HeadingPending = false;
    }
    else if (!m_HeadingHold && !m_HeadingPending)
    {
        m_HeadingPending = true;
    }
    else
    {
        // The target is read again on each Compute while the hold lasts, so turning the heading
        // selector steers the model without a new engagement.
        const double heading = InputValue(m_InputTargetHeading);
        // The direction held is the wanted heading turned a quarter turn about worldZ. For heading
        // 0 it is worldY, and a nose along worldX has no component on it, which means no error.
        m_TargetDirection = qzbodymath_Subtract(qzbodymath_Scale(motion.worldY, std::cos(heading)),
                                                qzbodymath_Scale(motion.worldX, std::sin(heading)));
        m_HeadingHold = true;
        m_HeadingPending = false;
    }
    if ((bits & kAltitudeBit) == 0)
    {
        m_AltitudeHold = false;
        m_AltitudePending = false;
    }
    else if (!m_AltitudeHold && !m_AltitudePending)
    {
        m_AltitudePending = true;
    }
    else
    {
        // Altitude uses the same two-step engagement as heading, and its target is also read again
        // each time.
        m_TargetAltitude = InputValue(m_InputTargetAltitude);
        m_AltitudeHold = true;
        m_AltitudePending = false;
    }
    // Speed and vertical speed have no pending step: they act in the same Compute that sees their
    // bit, and drop out as soon as it clears.
    m_SpeedHold = (bits & kSpeedBit) != 0;
    if (m_SpeedHold)
    {
        m_TargetSpeedHeld = InputValue(m_InputTargetSpeed);
    }
    m_VerticalSpeedHold = (bits & kVerticalSpeedBit) != 0;
    m_ElevatorOverride = false;

    // Below 10 m/s the gains would grow without bound.
    const double speed = std::max(qzbodymath_Dot(motion.velocity, motion.axisX), 10.0);
    double a = CopilotDeadBand(InputValue(m_InputAileron));
    // The elevator input is negated because a positive e raises the nose here, while a negative
    // elevator does so at the output.
    double e = CopilotDeadBand(-InputValue(m_InputElevator));
    // The limit stays at 0.174 up to about 32.8 m/s, then grows with speed until MaximumBankAngle
    // caps it. At 50 m/s it is at most 0.265, and the heading gain on the next line is 1.0.
    const double bankLimit = speed * 0.0053 < 0.174 ? 0.174 : std::min(m_MaximumBankAngle, speed * 0.0053);
    const double headingGain = speed * 0.02 < 0.5 ? 0.5 : std::min(3.0, speed * 0.02);

    if (m_HeadingHold)
    {
        // t_d·x_b is the sine of the heading error: bank toward the target, no more than the limit.
        const double bank =
            qzbodymath_Clamp(headingGain * qzbodymath_Dot(m_TargetDirection, motion.axisX), -bankLimit, bankLimit);
        // The bank error becomes a roll command of at most 0.25. GetDerivatives moves the bank
        // reference by 0.26 times the lagged command, so the reference changes by no more than
        // about 0.065 per second.
        a = qzbodymath_Clamp((bank - motion.bank) * m_RollGain, -0.25, 0.25);
    }

    const double climbTarget = InputValue(m_InputTargetVerticalSpeed);
    const bool targetBound = m_InputTargetVerticalSpeed.IsConnected();
    // A bound climb target widens or narrows only the side of its own sign: −4 gives the range −4
    // to 2.54, and 0 leaves both defaults.
    const double upper = targetBound && climbTarget > 0.0 ? climbTarget : 2.54;
    const double lower = targetBound && climbTarget < 0.0 ? climbTarget : -2.54;
    const double height = qzbodymath_Dot(motion.worldZ, motion.position);
    const double climb = qzbodymath_Dot(motion.worldZ, motion.velocity);
    // The later laws replace the earlier: vertical speed over altitude, a glider's airspeed over both.
    if (m_AltitudeHold)
    {
        // The wanted climb is a tenth of the height error per second: 20 m too low asks for 2 m/s,
        // 100 m too low is cut to the upper limit. From level flight at 50 m/s, 2 m/s then gives e
        // = 0.04.
        const double wanted = qzbodymath_Clamp(-0.1 * (height - m_TargetAltitude), lower, upper);
        e = qzbodymath_Clamp((climb - wanted) * (-1.0 / speed), -0.25, 0.25);
        m_ElevatorOverride = true;
    }
    if (m_VerticalSpeedHold)
    {
        // An unbound or broken target reads 0, so this hold then keeps the model level.
        e = qzbodymath_Clamp((climb - climbTarget) * (-1.0 / speed), -0.25, 0.25);
        m_ElevatorOverride = true;
    }
    if (m_Glider && m_SpeedHold)
    {
        // A glider trades height for speed: 2 m/s too fast asks for a 4 m/s climb, and from level
        // flight that gives e = 0.16 on the next line.
        const double wanted = qzbodymath_Clamp(2.0 * (InputValue(m_InputAirspeed) - m_TargetSpeedHeld), -5.08, 5.08);
        e = qzbodymath_Clamp((climb - wanted) * -0.04, -0.25, 0.25);
        m_ElevatorOverride = true;
    }

    // Past about 45° of bank, 27° nose up or 10° nose down the commands may only bring the model back.
    if (m_States[3] > 0.7)
    {
        a = qzbodymath_Clamp(a, -1.0, 0.0);
    }
    if (m_States[3] < -0.7)
    {
        a = qzbodymath_Clamp(a, 0.0, 1.0);
    }
    if (m_States[4] > 0.45)
    {
        e = qzbodymath_Clamp(e, -1.0, 0.0);
    }
    if (m_States[4] < -0.17)
    {
        e = qzbodymath_Clamp(e, 0.0, 1.0);
    }
    // States 6 and 7 approach the commands with a time constant of a quarter second, which smooths
    // jumps when a hold's target changes. GetDerivatives uses these rates only while the matching
    // hold is active.
    m_AileronRate = 4.0 * (a - m_States[6]);
    m_ElevatorRate = 4.0 * (e - m_States[7]);
}

void copilot::GetDerivatives(double, const double*, double* dy)
{
    if (m_Body == nullptr)
    {
        std::fill(dy, dy + kStateCount, 0.0);
        return;
    }
    const Motion motion = ReadMotion();
    // The derivatives are taken from m_States, not from the array passed in, so SetStates must
    // have stored the step's values before this call.
    const double* y = m_States;
    const double airspeed = InputValue(m_InputAirspeed);
    const double rollRate = qzbodymath_Dot(motion.angularVelocity, motion.axisX);
    const double pitchRate = qzbodymath_Dot(motion.angularVelocity, motion.axisY);
    const double yawRate = qzbodymath_Dot(motion.angularVelocity, motion.axisZ);

    // While a hold is off its reference follows the body with a one-second lag, so engaging it starts level.
    if (m_HeadingHold)
    {
        dy[6] = m_AileronRate;
        // The reference attitude is the integral of the lagged command. The factor 0.26 is the
        // inverse of kCopilotRateGain, so a body rolling at exactly the commanded rate leaves no
        // rate error below.
        dy[3] = 0.26 * y[6];
    }
    else
    {
        dy[3] = motion.bank - y[3];
        dy[6] = -y[6];
    }
    if (m_ElevatorOverride)
    {
        dy[7] = m_ElevatorRate;
        dy[4] = 0.26 * y[7];
    }
    else
    {
        dy[4] = motion.pitch - y[4];
        dy[7] = -y[7];
    }
    // State 0 follows the airspeed with a time constant of a tenth of a second.
    dy[0] = 10.0 * (airspeed - y[0]);
    dy[2] = 0.0; // nothing reads state 2
    dy[5] = InputValue(m_InputRudder) + m_RudderTrimFactor * InputValue(m_InputRudderTrim) + yawRate;

    // Proportional 0.1 and integral 0.01/s on the speed error, the integrator kept within the throttle's range.
    const double throttleHeld = qzbodymath_Clamp(y[8] - 0.1 * (airspeed - m_TargetSpeedHeld), 0.0, 1.0);
    double throttle = 0.0;
    if (m_SpeedHold)
    {
        dy[8] = 0.1 * (throttleHeld - y[8]);
        throttle = throttleHeld;
    }
    else
    {
        throttle = InputValue(m_InputThrottle[0]);
        // While the hold is off the integrator follows the first lever, so engaging it starts from
        // about the throttle already set.
        dy[8] = 4.0 * (throttle - y[8]);
    }
    dy[1] = 4.0 * (throttle - y[1]);

    // Combines a roll rate error with a bank error: a bank 0.05 below its reference adds 16 · 0.05
    // = 0.8 of aileron before the clamp. With the hold off, state 9 follows the pilot's stick, so
    // the control does not start from a stale position on engagement.
    const double aileron =
        m_HeadingHold
            ? qzbodymath_Clamp((y[6] - kCopilotRateGain * rollRate) * m_RollDamping + 16.0 * (y[3] - motion.bank), -1.0,
                               1.0)
            : InputValue(m_InputAileron);
    dy[9] = (aileron - y[9]) * m_ControlOutputSpeed;
    const double elevator =
        m_ElevatorOverride
            ? qzbodymath_Clamp(2.0 * (-y[7] - kCopilotRateGain * pitchRate) - 8.0 * (y[4] - motion.pitch), -1.0, 1.0)
            : InputValue(m_InputElevator);
    dy[10] = (elevator - y[10]) * m_ControlOutputSpeed;
}

void copilot::Initialise()
{
    m_States[5] = 0.0;
    m_ElevatorOverride = false;
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: copilot '%s' has no Body; it passes the pilot's inputs through unchanged\n",
                          GetName());
    }
}

void copilot::AfterReset()
{
    // The references start at the body's own attitude, so a hold engaged right after a reset sees
    // no attitude error; without a Body they start level.
    const Motion motion = m_Body != nullptr ? ReadMotion() : Motion{};
    m_States[6] = 0.0;
    m_States[7] = 0.0;
    m_States[4] = motion.pitch;
    m_States[3] = motion.bank;
    // States 8 and 1 start at the same half throttle, so the integrator and the lagged output
    // agree at the start.
    m_States[8] = 0.5;
    m_States[9] = 0.0;
    m_States[10] = 0.0;
    m_States[1] = 0.5;
    m_TargetDirection = {1.0, 0.0, 0.0};
    m_HeadingHold = false;
    m_HeadingPending = false;
    m_AltitudeHold = false;
    m_AltitudePending = false;
    m_SpeedHold = false;
    m_VerticalSpeedHold = false;
    m_ElevatorOverride = false;
}

double copilot::GetOutputThrottle(uint32_t lever) const
{
    if (lever >= kLeverCount)
    {
        return 0.0;
    }
    // The held throttle is one value for all levers, derived from lever 0 alone; individual lever
    // settings count again when the hold ends.
    if (m_Body != nullptr && IsThrottleHeld())
    {
        return m_States[1];
    }
    return InputValue(m_InputThrottle[lever]);
}

double copilot::GetOutputPropellerSpeed(uint32_t lever) const
{
    if (lever >= kLeverCount)
    {
        return 0.0;
    }
    if (m_Body == nullptr || !m_Easy)
    {
        return InputValue(m_InputPropellerSpeed[lever]);
    }
    // The easy curve: full speed early on the throttle.
    const double x = IsThrottleHeld() ? m_States[1] : InputValue(m_InputThrottle[lever]);
    // Half throttle gives 2 · 0.5 − 0.25 = 0.75, and the curve flattens out to reach 1 at full
    // throttle.
    return 2.0 * x - x * x;
}

double copilot::GetOutputAileron() const
{
    if (m_Body == nullptr)
    {
        return InputValue(m_InputAileron);
    }
    if (m_HeadingHold)
    {
        // The stored copy is what the next Compute sends to the telemetry, so a const getter has a
        // side effect here.
        m_Block[0] = m_States[9];
        return m_States[9];
    }
    double out = InputValue(m_InputAileron) + m_AileronTrimFactor * InputValue(m_InputAileronTrim);
    // The leveller's share grows to its cap of 0.05 at a bank of 0.25, small enough for the pilot
    // to override: a bank of 0.1 takes off 0.02.
    if (m_Easy)
    {
        // The wing leveller: a little opposite aileron against the bank.
        out -= qzbodymath_Clamp(0.2 * ReadMotion().bank, -0.05, 0.05);
    }
    return out;
}

double copilot::GetOutputElevator() const
{
    if (m_Body == nullptr)
    {
        return InputValue(m_InputElevator);
    }
    if (m_ElevatorOverride)
    {
        m_Block[1] = m_States[10];
        return m_States[10];
    }
    // The damping applies in manual flight only, since the held law already contains its own pitch
    // rate term.
    const double pitchRate = qzbodymath_Dot(m_Body->GetAngularVelocity(), m_Body->GetAxisY());
    return InputValue(m_InputElevator) + m_ElevatorTrimFactor * InputValue(m_InputElevatorTrim) -
           m_PitchDamping * pitchRate;
}

double copilot::GetOutputRudder() const
{
    const double rudder = InputValue(m_InputRudder);
    if (m_Body == nullptr)
    {
        return rudder;
    }
    const double out = rudder + m_RudderTrimFactor * InputValue(m_InputRudderTrim);
    if (!m_Easy)
    {
        return out;
    }
    // Rudder coordination: some rudder with the aileron, yaw damping against the yaw rate.
    const double yawRate = qzbodymath_Dot(m_Body->GetAngularVelocity(), m_Body->GetAxisZ());
    // The result is clamped because the additions can exceed the control's range: rudder 0.9 with
    // full aileron already makes 1.1. Without Easy the sum is returned as it is.
    return qzbodymath_Clamp(out + 0.2 * InputValue(m_InputAileron) + 2.0 * yawRate, -1.0, 1.0);
}

double copilot::GetOutputSteering() const
{
    const double rudder = InputValue(m_InputRudder);
    if (m_Body == nullptr)
    {
        return rudder;
    }
    // G falls from 1 at rest to 0.5 at 20 m/s: the stick's authority fades with speed, yaw damping takes over.
    const double speedSquared = qzbodymath_Dot(m_Body->GetVelocity(), m_Body->GetVelocity());
    const double g = 1.0 / (1.0 + 6.250000000000003e-6 * speedSquared * speedSquared);
    const double yawRate = qzbodymath_Dot(m_Body->GetAngularVelocity(), m_Body->GetAxisZ());
    // Full rudder at rest gives 0.5 · 2 = 1. At 20 m/s it gives 0.3 · 2 = 0.6 with a yaw rate gain
    // of 2, and at high speed it tends to 0.2 with a gain of 4. The cubic term keeps small rudder
    // movements gentle.
    return 4.0 * (1.0 - g) * yawRate + (0.1 + 0.4 * g) * rudder * (1.0 + rudder * rudder);
}
