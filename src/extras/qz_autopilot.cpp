/*
 * Turns computed stick commands into controller function values. ReadFlightState copies the
 * model's motion into m_State, the trainer laws add to the channels' targets, and Step calls
 * Apply, which limits the targets, mixes them with the pilot's values and writes the result to the
 * controller. Step then reloads the targets, so the laws must run before it. A channel is written
 * only when it is both bound, which AttachModel does, and assisted.
 */
#include "extras/qz_autopilot.h"

#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstringhash.h"
#include "physics/model/modelinformation.h"
#include "physics/signal/qzcontrollerinterface.h"
#include "sim/qzsim_followedmodel.h"
#include "sim/qzsim_groundmodel.h"
#include "sim/qzsim_placement.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kBindingNames[qz_autopilot::kChannelCount] = {
    "Throttle", "Aileron", "Elevator",  "Rudder", "Heli-Engine", "Pitch",
    "Roll",     "Nick",    "TailRotor", "Flaps",  "WheelBrake",  "Gear",
    "",         "",        "",          ""};

// The values the laws' sums start from after a step. Functions that rest at their low end have -1,
// so the hover law can add 1 to the engine and arrive at 0.
constexpr double kResetTargets[qz_autopilot::kChannelCount] = {-1.0, 0.0,  0.0,  0.0,  -1.0, 0.0, 0.0, 0.0,
                                                               0.0,  -1.0, -1.0, -1.0, 0.0,  0.0, 0.0, 0.0};

// Three rate gains were single-precision values once; their widened floats are the defaults users tuned against.
constexpr double kGainDefaults[qz_autopilot::kGainCount] = {
    2.0, 0.5, 0.5, 1.5, 1.5,  4.0, double(0.2f), double(0.2f), double(0.2f), 0.0,
    1.0, 0.3, 0.1, 0.1, 0.05, 0.5, 0.0,          0.7,          0.0};

constexpr const char* kContext = "qz_autopilot";

// Addressed by position: the channels' display texts, then the gains' names.
// clang-format off
qzlocalizedtext s_ChannelTexts[qz_autopilot::kChannelCount] = {
    {__FILE__, kContext, "none", u"Throttle"},    {__FILE__, kContext, "none", u"Aileron"},
    {__FILE__, kContext, "none", u"Elevator"},    {__FILE__, kContext, "none", u"Rudder"},
    {__FILE__, kContext, "none", u"Engine"},      {__FILE__, kContext, "none", u"Pitch"},
    {__FILE__, kContext, "none", u"Roll"},        {__FILE__, kContext, "none", u"Nick"},
    {__FILE__, kContext, "none", u"TailRotor"},   {__FILE__, kContext, "none", u"Flaps"},
    {__FILE__, kContext, "none", u"Wheel-Brake"}, {__FILE__, kContext, "none", u"Retractable-Gear"},
    {__FILE__, kContext, "none", u""},            {__FILE__, kContext, "none", u""},
    {__FILE__, kContext, "none", u""},            {__FILE__, kContext, "none", u""},
};
qzlocalizedtext s_GainNames[qz_autopilot::kGainCount] = {
    {__FILE__, kContext, "none", u"PositionK"},              {__FILE__, kContext, "none", u"SpeedD"},
    {__FILE__, kContext, "none", u"ThrottleD"},              {__FILE__, kContext, "none", u"HeadingK"},
    {__FILE__, kContext, "none", u"AttitudeK"},              {__FILE__, kContext, "none", u"RollK"},
    {__FILE__, kContext, "none", u"HeadingRateD"},           {__FILE__, kContext, "none", u"AttitudeRateD"},
    {__FILE__, kContext, "none", u"RollRateD"},              {__FILE__, kContext, "none", u""},
    {__FILE__, kContext, "none", u"PositionByPitch"},        {__FILE__, kContext, "none", u"PositionByNickRoll"},
    {__FILE__, kContext, "none", u"SpeedDampingByPitch"},    {__FILE__, kContext, "none", u"SpeedDampingByNickRoll"},
    {__FILE__, kContext, "none", u"NickRollDamping"},        {__FILE__, kContext, "none", u"NickRollSping"},
    {__FILE__, kContext, "none", u"TailDamping"},            {__FILE__, kContext, "none", u"TailSpring"},
    {__FILE__, kContext, "none", u"SwashPlateRotation"},
};
// clang-format on

// A hold scale below this (no reference speed) would divide by nothing.
constexpr double kSmallestHoldScale = 1e-6;

// row points at three consecutive matrix elements, so rotation, rotation + 3 and rotation + 6 give
// the component of v along r0, r1 and r2.
double Dot(const qzvector3d& v, const double* row)
{
    return v.x * row[0] + v.y * row[1] + v.z * row[2];
}

const qzstring& EmptyText()
{
    static const qzstring empty;
    return empty;
}

bool Finite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

qz_autopilot::qz_autopilot()
{
    for (int32_t i = 0; i < kGainCount; ++i)
    {
        m_Gains[i] = kGainDefaults[i];
    }
}

qz_autopilot* qz_autopilot::GetBlock(int32_t pilot)
{
    static qz_autopilot blocks[kBlockCount];
    return pilot >= 0 && pilot < kBlockCount ? &blocks[pilot] : nullptr;
}

const char* qz_autopilot::GetBindingName(int32_t channel)
{
    return channel >= 0 && channel < kChannelCount ? kBindingNames[channel] : "";
}

uint64_t qz_autopilot::GetBindingHash(int32_t channel)
{
    const char* name = GetBindingName(channel);
    return name[0] == 0 ? 0 : qzstringhash::FromBytes(name, std::strlen(name)).GetValue();
}

const qzstring& qz_autopilot::GetDisplayText(int32_t channel)
{
    return channel >= 0 && channel < kChannelCount ? s_ChannelTexts[channel].GetText() : EmptyText();
}

double qz_autopilot::GetResetTarget(int32_t channel)
{
    return channel >= 0 && channel < kChannelCount ? kResetTargets[channel] : 0.0;
}

const qzstring& qz_autopilot::GetGainName(int32_t gain)
{
    return gain >= 0 && gain < kGainCount ? s_GainNames[gain].GetText() : EmptyText();
}

double qz_autopilot::GetGainDefault(int32_t gain)
{
    return gain >= 0 && gain < kGainCount ? kGainDefaults[gain] : 0.0;
}

int32_t qz_autopilot::FindControlIndex(const qzstring& name)
{
    // A spare channel's binding has length 0 and would match an empty name, giving 12 instead of
    // -1.
    if (name.IsEmpty())
    {
        return -1;
    }
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
    {
        const char* binding = kBindingNames[channel];
        const uint64_t length = std::strlen(binding);
        bool equal = length == name.GetLength();
        for (uint64_t i = 0; equal && i < length; ++i)
        {
            // The table holds narrow characters and the name 16-bit ones, so they are compared one
            // by one, case included: Pitch gives 5, pitch gives -1.
            equal = name[i] == char16_t(binding[i]);
        }
        if (equal)
        {
            return channel;
        }
    }
    return -1;
}

// Matches each hash the controller lists against the channel table. Bindings survive a null
// controller, but Apply returns before it would use them.
void qz_autopilot::AttachModel(qzcontrollerinterface* controller)
{
    m_Controller = controller;
    if (controller == nullptr)
    {
        return;
    }
    qzlist<uint64_t> hashes;
    controller->ListFunctions(hashes);
    for (const uint64_t hash : hashes)
    {
        for (int32_t channel = 0; channel < kChannelCount; ++channel)
        {
            // Spare channels hash to 0 too, so a listed hash of 0 must not count as a match.
            if (hash != 0 && GetBindingHash(channel) == hash)
            {
                m_Channels[channel].binding = hash;
                break;
            }
        }
    }
}

void qz_autopilot::ResetChannels()
{
    m_Override = 0.0;
    for (channel_state& channel : m_Channels)
    {
        channel.assisted = 0;
        channel.level = 0.0;
        // 0, not the reset target: a law or hold adding in this frame starts from neutral.
        channel.target = 0.0;
    }
}

void qz_autopilot::ReadFlightState(const qzsim_followedmodel& model)
{
    m_State.position = model.GetPosition();
    m_State.velocity = model.GetVelocity();
    m_State.angular_velocity = model.GetAngularRate();
    const qzmatrix3d rotation = qzmatrix3d::FromQuaternion(model.GetOrientation());
    // The matrix stores the body axes one after the other: exactly the rows r0, r1, r2.
    for (int32_t i = 0; i < 9; ++i)
    {
        m_State.rotation[i] = rotation.m[i];
    }
    // The ground data takes the position just copied, so height and position describe the same
    // point. A non-finite position is kept out of the query and gives height 0.
    qzsim_groundmodel ground;
    model.GetGroundModel(ground);
    ground.position = m_State.position;
    m_State.height = Finite(m_State.position) ? qzsim::GetHeightAboveGround(ground) : 0.0;
    m_State.ground_contact = model.HasGroundContact() ? 1 : 0;
    // Contact or the launcher overrules the height: a model waiting high up in a launcher is not
    // airborne.
    if (m_State.ground_contact != 0 || model.IsWaitingInLauncher())
    {
        m_State.airborne = 0;
    }
    else
    {
        // Up to its own size a model still counts as standing, as the aircraft reload has it.
        m_State.airborne = m_State.height > model.GetSize() ? 1 : 0;
    }
    if (m_Controller != nullptr)
    {
        m_State.autorotation = m_Controller->GetFunctionValue(qzstringhash("Autorotation")) > 0.5f ? 1 : 0;
    }
    Update(m_State);
}

// Projects the world angular velocity onto the body axes, so rotation and angular_velocity must be
// filled in first.
void qz_autopilot::Update(flight_state& state)
{
    state.rate_r2 = Dot(state.angular_velocity, state.rotation + 6);
    state.rate_r1 = Dot(state.angular_velocity, state.rotation + 3);
    state.rate_r0 = Dot(state.angular_velocity, state.rotation);
}

void qz_autopilot::Step()
{
    if (m_Enabled == 0 || m_Controller == nullptr)
    {
        return;
    }
    Apply();
    // The laws add to these each frame.
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
    {
        m_Channels[channel].target = kResetTargets[channel];
    }
}

void qz_autopilot::Apply()
{
    for (channel_state& channel : m_Channels)
    {
        // Written so that a NaN lands at -1 too.
        if (channel.target > 1.0)
        {
            channel.target = 1.0;
        }
        else if (!(channel.target >= -1.0))
        {
            channel.target = -1.0;
        }
    }
    if (m_Controller == nullptr)
    {
        return;
    }
    // The negated test catches NaN as well as negative factors; a NaN would otherwise spread to
    // every blended output.
    if (!(m_Override >= 0.0))
    {
        m_Override = 0.0;
    }
    const double override = m_Override;
    for (channel_state& channel : m_Channels)
    {
        // Skipped channels keep their old pilot_value and applied, so a reader has to check
        // binding and assisted before showing them.
        if (channel.binding == 0 || channel.assisted == 0)
        {
            continue;
        }
        const double pilot = double(m_Controller->GetFunctionValue(channel.binding));
        channel.pilot_value = pilot;
        const double level = channel.level;
        // Two stages: level mixes pilot and target for this channel, then the override pulls that
        // mix further towards the target. With pilot 0.4, target -0.2 and both factors 0.5, the
        // first stage gives 0.1 and the second 0.05 - 0.1 = -0.05.
        const double out =
            ((1.0 - level) * pilot + level * channel.target) * (1.0 - override) + override * channel.target;
        channel.applied = out;
        m_Controller->SetFunctionValueByHash(channel.binding, float(out));
    }
}

void qz_autopilot::DriveChannelByName(const qzstring& name)
{
    for (int32_t channel = 0; channel < kChannelCount; ++channel)
    {
        // FindControlIndex answers -1 for an empty name, so that case is tested apart against the
        // blank bindings. An unknown name also gives -1 and marks nothing.
        if (name.IsEmpty() ? kBindingNames[channel][0] == 0 : FindControlIndex(name) == channel)
        {
            m_Channels[channel].assisted = 1;
        }
    }
}

// Law for a model hanging nose up. With the nose vertical m[0] and m[1] are 0, so the last terms
// of elevator and rudder vanish; they appear once it tilts.
void qz_autopilot::ApplyTorqueTrainer(double heightError, double alignTerm, double rollRate)
{
    const flight_state& s = m_State;
    const double* m = s.rotation;
    const qzvector3d& v = s.velocity;
    const double rateR1 = Dot(s.angular_velocity, m + 3);
    const double rateR2 = Dot(s.angular_velocity, m + 6);

    // Limits the climb command far below the wanted height: an error of -5 acts like -1.
    const double a = std::fmax(heightError, -1.0);
    const double k = v.z * 1.5 * m_Gains[kThrottleD];
    // The nose axis' vertical part: near 1 while the model hangs on its propeller.
    const double up = m[2];
    // At or below the wanted height the climb damping acts in full; above it, it shrinks with the
    // square of up, to a quarter at 0.5.
    const double climbDamping = a > 0.0 ? up * k * up : k;
    // With up 1, no vertical speed and the default gain of 2, an error of 0.1 adds 1 - 0.2 = 0.8,
    // so from the reset target of -1 the throttle ends at -0.2. An error of -0.5 adds 2 and ends
    // at full throttle.
    m_Channels[kThrottle].target += up - up * a * m_Gains[kPositionK] - climbDamping;
    m_Channels[kAileron].target += alignTerm * m_Gains[kRollK] - rollRate * m_Gains[kRollRateD];
    // Elevator takes the horizontal drift along the up axis, rudder that along the side axis. The
    // factors here are fixed; no gain changes them.
    m_Channels[kElevator].target += up * 0.5 * (v.x * m[6] + v.y * m[7]) - rateR1 + 4.0 * (m[1] * m[3] - m[0] * m[4]);
    m_Channels[kRudder].target += up * 0.5 * (v.x * m[3] + v.y * m[4]) + rateR2 + 4.0 * (m[0] * m[7] - m[1] * m[6]);
}

void qz_autopilot::ApplyHoverTrainer(double heightError, double headingTerm)
{
    const flight_state& s = m_State;
    const double* m = s.rotation;
    const double m22 = m[8];
    const qzvector3d& v = s.velocity;
    const qzvector3d& omega = s.angular_velocity;

    // Upright, m22 is 1 and the first factor -1, so an error of 0.2 at gain 1 gives -0.2;
    // inverted, m22 is -1 and the same error gives 0.2. At m22 0.5 the two multiply to -0.75, so
    // the response falls off less than the tilt alone would make it.
    const double collective = (std::fabs(m22) - 2.0) * m_Gains[kPositionByPitch] * m22 * heightError -
                              m_Gains[kSpeedDampingByPitch] * Dot(v, m + 6);
    m_Channels[kPitch].target += collective;
    // Power rises with the collective's size in either direction. The 1 cancels the reset target
    // of -1, so a collective of -0.2 leaves the engine target at 0.2.
    m_Channels[kHeliEngine].target += std::fabs(collective) + 1.0;

    // Upside down the tilt terms point the other way; the spring follows the attitude it holds.
    const double side = m22 >= 0.0 ? 1.0 : -1.0;
    const double springGain = m_Gains[kNickRollSping];
    const double speedGain = m_Gains[kSpeedDampingByNickRoll];
    const double rateGain = m_Gains[kNickRollDamping];
    // A speed term along the nose axis, damping of the rate about the side axis, and a spring that
    // is 0 while the up axis is vertical, because m[6] and m[7] are 0 then.
    const double nick =
        -m22 * speedGain * Dot(v, m) - rateGain * Dot(omega, m + 3) + side * springGain * (m[7] * m[3] - m[6] * m[4]);
    const double roll =
        m22 * speedGain * Dot(v, m + 3) - rateGain * Dot(omega, m) + side * springGain * (m[7] * m[0] - m[6] * m[1]);

    m_Channels[kTailRotor].target +=
        m_Gains[kTailDamping] * Dot(omega, m + 6) - m_Gains[kTailSpring] * m22 * headingTerm;

    // The swash plate's phase turns the cyclic commands about the mast.
    const double phase = m_Gains[kSwashPlateRotation];
    // A plane rotation: at phase 0 roll and nick pass unchanged, at a quarter turn roll takes
    // -nick and nick takes roll.
    m_Channels[kRoll].target += std::cos(phase) * roll - std::sin(phase) * nick;
    m_Channels[kNick].target += std::cos(phase) * nick + std::sin(phase) * roll;
}

// Builds the hold from the general blend: the held channel is marked assisted and the override
// carries the share of the pull, while its level is left alone.
void qz_autopilot::ThrottleHold(const qzsim_followedmodel& model, bool on, double speedFactor)
{
    const bool helicopter = (uint32_t(model.GetFlags()) & modelinformation::kHelicopter) != 0;
    const int32_t held = helicopter ? kPitch : kThrottle;
    // Idle: a helicopter's collective centred, an airplane's throttle just above its stop.
    const double idle = helicopter ? 0.0 : -0.99;
    channel_state& channel = m_Channels[held];
    if (!on || channel.pilot_value <= idle)
    {
        m_Enabled = 0;
        m_Override = 0.0;
        channel.assisted = 0;
    }
    else
    {
        m_Enabled = 1;
        const qzvector3d v = model.GetVelocity();
        const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The speed at which the pull is complete. A factor of 2 and a minimum speed of 10 give
        // 20, so at speed 5 the override is 0.25 and a channel at level 0 gets three quarters
        // pilot and one quarter target.
        const double scale = speedFactor * model.GetMinimumSpeed();
        double factor = 0.0;
        if (!(scale > kSmallestHoldScale))
        {
            // No reference speed to measure against: any motion counts as full speed.
            factor = speed > 0.0 ? 1.0 : 0.0;
        }
        else
        {
            const double ratio = speed / scale;
            factor = ratio >= 1.0 ? 1.0 : (ratio > 0.0 ? ratio : 0.0);
        }
        m_Override = factor;
        channel.assisted = 1;
        channel.target += idle;
    }
    // Also reached when the hold is off; m_Enabled is 0 by then, so the call returns without
    // touching the controller.
    Step();
}

void qz_autopilot::SetGain(int32_t gain, double value)
{
    if (gain >= 0 && gain < kGainCount)
    {
        m_Gains[gain] = value;
    }
}
