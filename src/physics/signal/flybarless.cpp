/*
 * Turns cyclic, collective and tail sticks into servo commands that steady a rotor head against
 * the body's rotation. SetStates stores the clamped states, GetDerivatives works out their rates
 * of change from the sticks and GetBodyRates, and the cyclic and tail getters blend stored states
 * with current sticks and rates. Compute refreshes the noise that the tail output reads, so it has
 * to run before that output is up to date. Dead band and noise come from gyrolinear, so both gyros
 * share one rule.
 */
#include "physics/signal/flybarless.h"

#include "core/strings/qzstring.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/gyrolinear.h"
#include "physics/visual/qzdebugdraw.h"

#include <algorithm>
#include <cmath>

namespace
{
// The tail channel's fixed heading-hold gains.
constexpr double kTailGainAngle = 1.0;
constexpr double kTailGainOmega = 2.0;
constexpr double kTailOffset = 0.1;
// The cyclic outputs: stick feed-forward, rate damping and held-error shares.
constexpr double kCyclicFeedForward = 0.375;
constexpr double kCyclicDamping = 0.25;
constexpr double kCyclicAttitude = 4.0;
// At Gain 1 the lagged rates close on the measured ones with a time constant of 0.1 s; Gain 2
// halves it.
constexpr double kRateLagSpeed = 10.0; // per second per unit of Gain

// The pull back of an error beyond ±limit, per second.
double SoftLimitPull(double error, double limit)
{
    // The result takes the sign of the error and the caller subtracts it, so both sides are drawn
    // inward: with limit 0.2, an error of 0.3 gives 0.25 and -0.3 gives -0.25.
    if (error > limit)
    {
        return flybarless::kPullBack * (error - limit);
    }
    if (error < -limit)
    {
        return flybarless::kPullBack * (error + limit);
    }
    return 0.0;
}
} // namespace

void flybarless::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_Declare("Z0", &flybarless::m_Z0));
    type.AddMember(qzmember_Declare("Kd", &flybarless::m_Kd));
    type.AddMember(qzmember_DeclareReference("Body", &flybarless::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("InputCyclicPitch", &flybarless::m_InputCyclicPitch, kInput));
    type.AddMember(qzmember_Declare("InputCyclicRoll", &flybarless::m_InputCyclicRoll, kInput));
    type.AddMember(qzmember_Declare("InputCollective", &flybarless::m_InputCollective, kInput));
    type.AddMember(qzmember_Declare("InputTailRotor", &flybarless::m_InputTailRotor, kInput));
    // The braces name the input this getter reads directly as feed-forward. InputCollective also
    // affects the axis, but through the state derivative, and is not listed.
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputCyclicPitch",
        [](const void* object) { return static_cast<const flybarless*>(object)->GetOutputCyclicPitch(); }, kOutput,
        {"InputCyclicPitch"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputCyclicRoll",
        [](const void* object) { return static_cast<const flybarless*>(object)->GetOutputCyclicRoll(); }, kOutput,
        {"InputCyclicRoll"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputCollective",
        [](const void* object) { return static_cast<const flybarless*>(object)->GetOutputCollective(); }, kOutput,
        {"InputCollective"}));
    type.AddMember(qzmember_DeclareOutput<double>(
        "OutputTailRotor",
        [](const void* object) { return static_cast<const flybarless*>(object)->GetOutputTailRotor(); }, kOutput,
        {"InputTailRotor"}));
    type.AddMember(qzmember_Declare("CyclicRate", &flybarless::m_CyclicRate));
    type.AddMember(qzmember_Declare("Gain", &flybarless::m_Gain));
    type.AddMember(qzmember_Declare("Sensor", &flybarless::m_Sensor));
    type.AddMember(qzmember_Declare("PirouetteSpeed", &flybarless::m_PirouetteSpeed));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(flybarless);

flybarless::flybarless()
{
    SetContinuousStateCount(kStateCount);
}

void flybarless::DescribeStates(int32_t* kinds)
{
    std::fill(kinds, kinds + kStateCount, 2 << 16);
}

void flybarless::GetStates(double* y)
{
    std::copy(m_States, m_States + kStateCount, y);
}

void flybarless::SetStates(double, const double* y)
{
    // The heading has a tighter bound than the other states, so the loop below starts at the state
    // after it; reordering the enum would break this.
    m_States[kHeading] = qzbodymath_Clamp(y[kHeading], -kHeadingLimit, kHeadingLimit);
    for (int32_t i = kPitchLagged; i < kStateCount; ++i)
    {
        m_States[i] = qzbodymath_Clamp(y[i], -kErrorLimit, kErrorLimit);
    }
}

void flybarless::Compute(double t)
{
    m_Noise = gyrolinear::GetRateNoise(GetTelemetry(), m_Sensor, t);
    static const qzstring kLabel("FBL pitch");
    static const qzstring kNoUnit;
    qzdebugdraw_Text(kLabel, m_States[kPitchAttitude], kNoUnit);
}

qzvector3d flybarless::GetBodyRates() const
{
    if (m_Body == nullptr)
    {
        return {};
    }
    const qzvector3d omega = m_Body->GetAngularVelocity();
    return {qzbodymath_Dot(omega, m_Body->GetAxisX()), qzbodymath_Dot(omega, m_Body->GetAxisY()),
            qzbodymath_Dot(omega, m_Body->GetAxisZ())};
}

// The y argument is ignored: the rates of change belong to whatever SetStates stored last, so that
// call must come first.
void flybarless::GetDerivatives(double, const double*, double* dy)
{
    const double band = gyrolinear::kStickDeadBand;
    // The integrators see dead-banded sticks. Without the band, a tail stick resting at 0.01 would
    // wind the heading state by 0.1 rad/s at the default PirouetteSpeed.
    const double tail = gyrolinear::DeadBand(m_InputTailRotor.Get(), -band, band);
    const double pitch = gyrolinear::DeadBand(m_InputCyclicPitch.Get(), -band, band);
    // The roll band is lopsided, −0.03..0.02.
    const double roll = gyrolinear::DeadBand(m_InputCyclicRoll.Get(), -0.03, band);
    const qzvector3d rates = GetBodyRates();
    const double p = rates.x;
    const double q = rates.y;
    const double r = rates.z;
    const double aq = m_States[kPitchAttitude];
    const double ap = m_States[kRollAttitude];
    // The state stands still when r cancels the command: at the default speed a stick of 0.12
    // leaves 0.10 after the band, so the heading holds at r = -1 rad/s.
    dy[kHeading] = r + m_PirouetteSpeed * tail;
    dy[kPitchLagged] = kRateLagSpeed * m_Gain * (q - m_States[kPitchLagged]);
    dy[kRollLagged] = kRateLagSpeed * m_Gain * (p - m_States[kRollLagged]);
    // The held errors live in the rotor disc's frame, which turns with the yaw rate under them.
    const double pitchLimit = 2.0 * std::fabs(m_InputCollective.Get());
    // The two r terms need opposite signs: together they rotate the error pair without changing
    // its length. The pitch limit grows with collective: at 0 any held error decays, at 0.1 the
    // limit is 0.2, and from 0.45 up it reaches the hard clamp of 0.9, so the pull no longer acts.
    dy[kPitchAttitude] = m_CyclicRate * pitch - q - ap * r - SoftLimitPull(aq, pitchLimit);
    dy[kRollAttitude] = m_CyclicRate * roll - p + aq * r - SoftLimitPull(ap, kRollSoftLimit);
}

void flybarless::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: flybarless '%s' has no Body; it senses no rotation and stabilises nothing\n",
                          GetName());
    }
}

double flybarless::GetOutputCyclicPitch() const
{
    const double q = GetBodyRates().y;
    // The raw stick is used here, not the dead-banded one. With default settings and no held
    // error, full stick gives 1.5, clamped to 1, while the body is still, and 1.5 - 1.0 = 0.5 once
    // q reaches the commanded 4 rad/s.
    return qzbodymath_Clamp(m_Gain * (kCyclicFeedForward * m_CyclicRate * m_InputCyclicPitch.Get() -
                                      kCyclicDamping * q + kCyclicAttitude * m_States[kPitchAttitude]),
                            -1.0, 1.0);
}

double flybarless::GetOutputCyclicRoll() const
{
    const double p = GetBodyRates().x;
    return qzbodymath_Clamp(m_Gain * (kCyclicFeedForward * m_CyclicRate * m_InputCyclicRoll.Get() - kCyclicDamping * p +
                                      kCyclicAttitude * m_States[kRollAttitude]),
                            -1.0, 1.0);
}

double flybarless::GetOutputTailRotor() const
{
    const double r = GetBodyRates().z;
    // Noise enters here but not the integrated heading, so it shakes the servo without drifting
    // the hold. With stick and noise at 0, r = 0.2 and a heading state of 0.1 give 0.4 + 0.1 + 0.1
    // = 0.6.
    return qzbodymath_Clamp(kTailGainOmega * (m_PirouetteSpeed * m_InputTailRotor.Get() + m_Noise + r) +
                                kTailGainAngle * m_States[kHeading] + kTailOffset,
                            -1.0, 1.0);
}
