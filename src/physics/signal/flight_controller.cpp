/*
 * Closes roll and pitch rate loops around a rigid body and mixes the results with the flaps into
 * the surface outputs. GetDerivatives moves three lagged states toward the pilot's inputs,
 * SetStates stores the integrated values, and Compute turns them and the body's rates into a roll
 * and a pitch command. The flaperon and taileron outputs only mix what is stored, so they are as
 * current as the last SetStates and Compute. The state order flaps, aileron, elevator is repeated
 * by hand in GetStates, SetStates, GetDerivatives and GetState and must agree in all four.
 */
#include "physics/signal/flight_controller.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

#include <cmath>

namespace
{
constexpr double kRollRatePerStick = 3.0; // rad/s of roll rate commanded per unit of filtered stick
constexpr double kFlapsToAileron = 1.4;
constexpr double kTaileronLimit = 0.7;

// A broken stick or flap command reads as 0 where it feeds a state: a NaN integrated into a state would never leave.
double StateInput(const qzgetinput<double>& input)
{
    // Infinities are replaced as well as NaN.
    const double value = input.Get();
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

void flight_controller::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_DeclareReference("Body", &flight_controller::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("InputAileron", &flight_controller::m_InputAileron, kInput));
    type.AddMember(qzmember_Declare("InputElevator", &flight_controller::m_InputElevator, kInput));
    type.AddMember(qzmember_Declare("InputRudder", &flight_controller::m_InputRudder, kInput));
    type.AddMember(qzmember_Declare("InputFlaps", &flight_controller::m_InputFlaps, kInput));
    // The surfaces read the states and the commands Compute stored; only the rudders pass an input on.
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputLeftAileron",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputLeftAileron(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputRightAileron",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputRightAileron(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputLeftTaileron",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputLeftTaileron(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputRightTaileron",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputRightTaileron(); },
        kOutput));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputLeftRudder",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputRudder(); }, kOutput,
        {"InputRudder"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputRightRudder",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputRudder(); }, kOutput,
        {"InputRudder"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputFlaps",
        [](const void* object) { return static_cast<const flight_controller*>(object)->GetOutputFlaps(); }, kOutput));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(flight_controller);

flight_controller::flight_controller()
{
    SetContinuousStateCount(kStateCount);
}

void flight_controller::DescribeStates(int32_t* kinds)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        kinds[i] = 2 << 16;
    }
}

void flight_controller::GetStates(double* y)
{
    y[0] = m_Flaps;
    y[1] = m_Aileron;
    y[2] = m_Elevator;
}

void flight_controller::SetStates(double, const double* y)
{
    m_Flaps = y[0];
    m_Aileron = y[1];
    m_Elevator = y[2];
}

void flight_controller::Compute(double)
{
    qzvector3d velocity;
    qzvector3d angularVelocity;
    // These defaults stand in when there is no Body: both rates come out as zero and the speed
    // test below picks the direct elevator branch.
    qzvector3d axisX = {1.0, 0.0, 0.0};
    qzvector3d axisY = {0.0, 1.0, 0.0};
    if (m_Body != nullptr)
    {
        velocity = m_Body->GetVelocity();
        angularVelocity = m_Body->GetAngularVelocity();
        axisX = m_Body->GetAxisX();
        axisY = m_Body->GetAxisY();
    }
    const double rollRate = qzbodymath_Dot(angularVelocity, axisX);
    const double pitchRate = qzbodymath_Dot(angularVelocity, axisY);
    // The command is the rate error in rad/s, limited to full deflection. A filtered stick of 0.5
    // asks for 1.5 rad/s; at a measured 1.0 the command is 0.5, and it fades to zero as the body
    // reaches the asked rate.
    m_RollCommand = qzbodymath_Clamp(kRollRatePerStick * m_Aileron - rollRate, -1.0, 1.0);
    // Standing or taxiing slowly the pitch rate means nothing: the stick moves the tailerons itself.
    if (qzbodymath_Dot(velocity, velocity) >= 1.0)
    {
        // One unit of filtered stick asks for 1 rad/s: 0.3 against a measured 0.1 gives 0.4.
        m_PitchCommand = qzbodymath_Clamp(2.0 * (m_Elevator - pitchRate), -1.0, 1.0);
    }
    else
    {
        // Uses the unfiltered stick, with full command from half deflection. The elevator state
        // keeps following the stick meanwhile, so the rate law finds it up to date once the body
        // moves faster.
        m_PitchCommand = qzbodymath_Clamp(2.0 * m_InputElevator.Get(), -1.0, 1.0);
    }
}

// The state argument is ignored and the members are read instead, so SetStates must have stored
// the same values first. For a flap step from 0 to 1 the rate stays at 0.5 for one second, then
// decays with the remaining gap.
void flight_controller::GetDerivatives(double, const double*, double* dy)
{
    // The flaps follow their command with a 1 s lag, at most 0.5 per second.
    dy[0] = qzbodymath_Clamp(StateInput(m_InputFlaps) - m_Flaps, -0.5, 0.5);
    // The factor 10 is a time constant of 0.1 s: after a stick step the state covers about 63% of
    // the way in that time.
    dy[1] = 10.0 * (StateInput(m_InputAileron) - m_Aileron);
    dy[2] = 10.0 * (StateInput(m_InputElevator) - m_Elevator);
}

void flight_controller::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: flight_controller '%s' has no Body; its laws measure a level body at rest\n",
                          GetName());
    }
}

double flight_controller::GetOutputLeftAileron() const
{
    // Flaps move both flaperons the same way, roll moves them apart. The limit comes after the
    // mixing, so large flap settings use up roll travel: full flaps with a roll command of 0.5
    // give 1.9, cut to 1, on this side and 0.9 on the other.
    return qzbodymath_Clamp(kFlapsToAileron * m_Flaps + m_RollCommand, -1.0, 1.0);
}

double flight_controller::GetOutputRightAileron() const
{
    return qzbodymath_Clamp(kFlapsToAileron * m_Flaps - m_RollCommand, -1.0, 1.0);
}

double flight_controller::GetOutputLeftTaileron() const
{
    // Pitch and roll share the 0.7 limit. Pitch 0.6 with roll 0.4 gives 0.8, cut to 0.7, here and
    // 0.4 on the right.
    return qzbodymath_Clamp(0.5 * m_RollCommand + m_PitchCommand, -kTaileronLimit, kTaileronLimit);
}

double flight_controller::GetOutputRightTaileron() const
{
    return qzbodymath_Clamp(m_PitchCommand - 0.5 * m_RollCommand, -kTaileronLimit, kTaileronLimit);
}

double flight_controller::GetOutputRudder() const
{
    // Read directly from the input, so it depends on neither Compute nor the states.
    return m_InputRudder.Get();
}

double flight_controller::GetState(int32_t i) const
{
    switch (i)
    {
    case 0:
        return m_Flaps;
    case 1:
        return m_Aileron;
    case 2:
        return m_Elevator;
    default:
        return 0.0;
    }
}
