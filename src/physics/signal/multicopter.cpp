/*
 * Flies a multicopter: sticks, switches and the motion of Body become one command per motor.
 * GetDerivatives feeds the attitude error of the current mode into three integrators, Compute
 * refreshes the sensor noise, and GetOutput joins both with the present rates through ComputeTerms
 * and spreads the result over the motors. Initialise must first copy the mix columns of the chosen
 * layout, and AfterReset records the home point. A hard impact latches m_ShutDown, which holds the
 * motors at −1.
 */
#include "physics/signal/multicopter.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMulticopterDeadBand = 0.02;
constexpr double kLevelGain = 8.0;      // 1/s of integrator per unit of tilt
constexpr double kLevelStickGain = 4.0; // rad/s per unit of stick in self-levelling mode
constexpr double kIdleLeak = 8.0;       // 1/s
constexpr double kIdleThrottle = -0.9;

// A rotor layout and its mix columns, motors 0 onwards; motors past the layout keep 0.
struct layout
{
    qzstringhash keyword;
    // Only this many entries of each column are copied into the mix.
    uint32_t motors;
    // Each column of a layout sums to zero, so attitude commands shift thrust between motors
    // without changing the total. A positive pitch term in "4+" lowers motor 0 and raises motor 2.
    double pitch[multicopter::kMotorCount];
    double roll[multicopter::kMotorCount];
    // The sign alternates from motor to motor, so a yaw term speeds up every second rotor and
    // slows the others.
    double yaw[multicopter::kMotorCount];
};

// clang-format off
constexpr layout kLayouts[] = {
    {"4+", 4, {-0.1, 0.0, 0.1, 0.0}, {0.0, 0.1, 0.0, -0.1}, {-0.1, 0.1, -0.1, 0.1}},
    {"4x", 4, {-0.1, 0.1, 0.1, -0.1}, {0.1, 0.1, -0.1, -0.1}, {-0.1, 0.1, -0.1, 0.1}},
    {"6+", 6, {-0.1, -0.1, 0.1, 0.1, 0.1, -0.1}, {0.0, 0.1, 0.1, 0.0, -0.1, -0.1},
              {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
    {"6x", 6, {-0.1, 0.0, 0.1, 0.1, 0.0, -0.1}, {0.1, 0.1, 0.1, -0.1, -0.1, -0.1},
              {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
    {"8+", 8, {-0.1, -0.07, 0.0, 0.07, 0.1, 0.07, 0.0, -0.07}, {0.0, 0.1, 0.1, 0.1, 0.0, -0.1, -0.1, -0.1},
              {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
    {"8x", 8, {-0.1, -0.05, 0.05, 0.1, 0.1, 0.05, -0.05, -0.1}, {0.05, 0.1, 0.1, 0.05, -0.05, -0.1, -0.1, -0.05},
              {-0.1, 0.1, -0.1, 0.1, -0.1, 0.1, -0.1, 0.1}},
};

// clang-format on

// An unconnected stick reads 0; so does a broken one (NaN, infinite): it must not command a full deflection.
double ReadStick(const qzgetinput<double>& input)
{
    const double value = input.Get();
    return std::isfinite(value) ? value : 0.0;
}

bool IsSwitchOn(const qzgetinput<double>& input)
{
    // Unconnected or NaN counts as off.
    return input.IsConnected() && input.Get() > 0.5;
}

double MulticopterDeadBand(double u)
{
    // The band is subtracted, not just cut out, so the result has no jump at its edge: 0.02 gives
    // 0, 0.03 gives 0.01 and full stick 0.98.
    if (u > kMulticopterDeadBand)
    {
        return u - kMulticopterDeadBand;
    }
    if (u < -kMulticopterDeadBand)
    {
        return u + kMulticopterDeadBand;
    }
    return 0.0;
}

// A plain function pointer has no room for a motor number, so each motor gets its own instance of
// this getter.
template <uint32_t Motor> double Output(const void* object)
{
    return static_cast<const multicopter*>(object)->GetOutput(Motor);
}
} // namespace

// The result of one ComputeTerms call before the mix: three attitude demands, which GetOutput
// weights per motor, and the common throttle.
struct multicopter::attitude_terms
{
    double pitch = 0.0; // E_q
    double roll = 0.0;  // E_p
    double yaw = 0.0;   // E_r
    double throttle = 0.0;
};

void multicopter::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInput = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutput = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_DeclareReference("Body", &multicopter::m_Body, 0x10000));
    type.AddMember(qzmember_Declare("Configuration", &multicopter::m_Configuration));
    type.AddMember(qzmember_Declare("InputThrottle", &multicopter::m_InputThrottle, kInput));
    type.AddMember(qzmember_Declare("InputPitch", &multicopter::m_InputPitch, kInput));
    type.AddMember(qzmember_Declare("InputRoll", &multicopter::m_InputRoll, kInput));
    type.AddMember(qzmember_Declare("InputYaw", &multicopter::m_InputYaw, kInput));
    type.AddMember(qzmember_Declare("InputMode", &multicopter::m_InputMode, kInput));
    type.AddMember(qzmember_Declare("InputHome", &multicopter::m_InputHome, kInput));
    type.AddMember(qzmember_Declare("PitchRate", &multicopter::m_PitchRate));
    type.AddMember(qzmember_Declare("RollRate", &multicopter::m_RollRate));
    type.AddMember(qzmember_Declare("YawRate", &multicopter::m_YawRate));
    type.AddMember(qzmember_Declare("DPitch", &multicopter::m_DPitch));
    type.AddMember(qzmember_Declare("DRoll", &multicopter::m_DRoll));
    type.AddMember(qzmember_Declare("DYaw", &multicopter::m_DYaw));
    type.AddMember(qzmember_Declare("IPitch", &multicopter::m_IPitch));
    type.AddMember(qzmember_Declare("IRoll", &multicopter::m_IRoll));
    type.AddMember(qzmember_Declare("IYaw", &multicopter::m_IYaw));
    type.AddMember(qzmember_Declare("Sensor", &multicopter::m_Sensor));
    // Every motor command reads all six inputs directly: the sticks, and the switches through the mode.
    static constexpr qzstring_view kOutputs[kMotorCount] = {"Output0", "Output1", "Output2", "Output3",
                                                            "Output4", "Output5", "Output6", "Output7"};
    // Entry i must belong to the name at i in kOutputs, since the loop below pairs them by index.
    constexpr double (*kGetters[kMotorCount])(const void*) = {&Output<0>, &Output<1>, &Output<2>, &Output<3>,
                                                              &Output<4>, &Output<5>, &Output<6>, &Output<7>};
    for (uint32_t i = 0; i < kMotorCount; ++i)
    {
        type.AddMember(qzmember_DeclareOutput<double>(
            kOutputs[i], kGetters[i], kOutput,
            {"InputThrottle", "InputPitch", "InputRoll", "InputYaw", "InputMode", "InputHome"}));
    }
    type.SetCategory(10);
}

QZ_REGISTER_TYPE(multicopter);

multicopter::multicopter()
{
    SetContinuousStateCount(kStateCount);
    // One byte, for m_ShutDown.
    SetDiscreteStateSize(1);
}

void multicopter::DescribeStates(int32_t* kinds)
{
    // All six, the unused ones too: no state kind is left to what the caller happened to prepare.
    std::fill(kinds, kinds + kStateCount, 2 << 16);
}

void multicopter::GetStates(double* y)
{
    std::copy(m_States, m_States + kStateCount, y);
}

void multicopter::SetStates(double, const double* y)
{
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        // Limiting the integrators on every store keeps a long-held error from winding them up
        // past kIntegratorLimit.
        m_States[i] = qzbodymath_Clamp(y[i], -kIntegratorLimit, kIntegratorLimit);
    }
}

void multicopter::Compute(double t)
{
    const telemetry* hub = GetTelemetry();
    const double s = m_Sensor;
    // Sensor scales both the size and the speed of the first three noises. The differing factors
    // 7.0, 7.9 and 6.3 keep the axes from moving in step.
    m_Noise[0] = 0.111 * s * telemetry::GetNoise(hub, 7.0 * s * t);
    m_Noise[1] = 0.111 * s * telemetry::GetNoise(hub, 7.9 * s * t);
    m_Noise[2] = 0.111 * s * telemetry::GetNoise(hub, 6.3 * s * t);
    // Independent of Sensor; ComputeTerms uses it to vary the height held in home mode.
    m_Noise[3] = 0.373 * telemetry::GetNoise(hub, 0.2763 * t);
}

multicopter::flight_mode multicopter::GetMode() const
{
    // Home is tested first, so it wins when both switches are on. With neither connected the mode
    // is level.
    if (IsSwitchOn(m_InputHome))
    {
        return flight_mode::home;
    }
    if (IsSwitchOn(m_InputMode))
    {
        return flight_mode::rate;
    }
    return flight_mode::level;
}

double multicopter::ReadThrottle() const
{
    // A broken throttle reads idle, as a clamp takes a NaN to its lower bound.
    const double h = m_InputThrottle.Get();
    return std::isfinite(h) ? h : -1.0;
}

void multicopter::GetDerivatives(double t, const double*, double* dy)
{
    // Cleared first, so the states no mode uses stay constant, and without a Body all of them do.
    std::fill(dy, dy + kStateCount, 0.0);
    if (m_Body == nullptr)
    {
        return;
    }
    const qzvector3d x = m_Body->GetAxisX();
    const qzvector3d y = m_Body->GetAxisY();
    const qzvector3d z = m_Body->GetAxisZ();
    const qzvector3d omega = m_Body->GetAngularVelocity();
    // Body rates about its own axes: p about X, q about Y, r about Z.
    const double p = qzbodymath_Dot(omega, x);
    const double q = qzbodymath_Dot(omega, y);
    const double r = qzbodymath_Dot(omega, z);
    const double uq = MulticopterDeadBand(ReadStick(m_InputPitch));
    const double up = MulticopterDeadBand(ReadStick(m_InputRoll));
    const double ur = MulticopterDeadBand(ReadStick(m_InputYaw));

    switch (GetMode())
    {
    case flight_mode::level:
    {
        // x.z is the sine of the nose-up angle, and a positive q lowers the nose, so the tilt term
        // levels the craft. At rest the stick balances it at x.z = −uq / 2: full stick, 0.98 after
        // the dead band, holds about 29° nose down.
        dy[0] = kLevelStickGain * uq + kLevelGain * x.z - q;
        // The sign of the tilt term is reversed because a positive p raises y.z.
        dy[1] = kLevelStickGain * up - kLevelGain * y.z - p;
        // The clamp lets through only a YawRate from −3 to 0; a positive one gives no yaw command.
        dy[2] = qzbodymath_Clamp(m_YawRate, -3.0, 0.0) * ur - r;
        break;
    }
    case flight_mode::rate:
    {
        // Here the sticks command turning rates with no pull towards level, so the craft keeps its
        // attitude when they are centred.
        dy[0] = m_PitchRate * uq - q;
        dy[1] = m_RollRate * up - p;
        dy[2] = m_YawRate * ur - r;
        break;
    }
    case flight_mode::home:
    {
        // The target wanders slowly about the home point, so the craft never hangs perfectly still.
        const telemetry* hub = GetTelemetry();
        const qzvector3d wander = {2.0 * telemetry::GetNoise(hub, 0.111 * t), 2.0 * telemetry::GetNoise(hub, 0.151 * t),
                                   telemetry::GetNoise(hub, 0.091 * t)};
        // Offset from the wandering target to the craft; its parts along the body's X and Y tell
        // which way to lean.
        const qzvector3d d = qzbodymath_Subtract(m_Body->GetPosition(), qzbodymath_Subtract(m_Home, wander));
        const qzvector3d v = m_Body->GetVelocity();
        const double ex = qzbodymath_Dot(d, x);
        const double ey = qzbodymath_Dot(d, y);
        // Far away the position gain fades, so the commanded tilt stays moderate on the way back.
        const double g = 10.0 / (10.0 + 0.1 * std::sqrt(ex * ex + ey * ey));
        // Wanted value of x.z, made of a speed brake and a pull towards home. Resting 100 m ahead
        // of home, g is 10 / 20 = 0.5 and ax 0.5, about 30° nose up, which pushes the craft back.
        const double ax = qzbodymath_Clamp(0.1 * qzbodymath_Dot(v, x) + 0.01 * g * ex, -0.7, 0.7);
        const double ay = qzbodymath_Clamp(0.1 * qzbodymath_Dot(v, y) + 0.01 * g * ey, -0.7, 0.7);
        // With a positive PitchRate this turns x.z towards ax; the next line does the same for y.z
        // and ay.
        dy[0] = m_PitchRate * (x.z - ax) - q;
        dy[1] = m_RollRate * (ay - y.z) - p;
        dy[2] = m_YawRate * ur - r;
        break;
    }
    }

    // At idle the integrators drain with a time constant of 1/8 s, so an error the motors cannot
    // correct does not build up before take-off: a steady rate of 0.4 settles at 0.05. An
    // unconnected throttle does not trigger this.
    if (m_InputThrottle.IsConnected() && ReadThrottle() < kIdleThrottle)
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            dy[i] -= kIdleLeak * m_States[i];
        }
    }

    if (m_Body->GetPeakAccelerationSquared() > kCrashAccelerationSquared)
    {
        // Latched while rates are being evaluated, so one passing peak is enough. Initialise and
        // AfterReset leave the flag alone; RestoreDiscreteState can clear it.
        m_ShutDown = true;
        if (telemetry* hub = GetTelemetry())
        {
            hub->SetCrash();
        }
    }
}

void multicopter::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_ShutDown ? 1 : 0;
}

void multicopter::RestoreDiscreteState(const uint8_t* bytes)
{
    m_ShutDown = bytes[0] != 0;
}

void multicopter::Initialise()
{
    for (const layout& entry : kLayouts)
    {
        // A Configuration that matches no row leaves the mix columns as they are.
        if (entry.keyword == m_Configuration)
        {
            std::copy(entry.pitch, entry.pitch + entry.motors, m_PitchMix);
            std::copy(entry.roll, entry.roll + entry.motors, m_RollMix);
            std::copy(entry.yaw, entry.yaw + entry.motors, m_YawMix);
        }
    }
    std::fill(m_States, m_States + kStateCount, 0.0);
    // Only a placeholder: AfterReset sets the real home point, the position of Body after the
    // reset.
    m_Home = {};
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, GetObjectType().GetName(),
                          "WARNING: multicopter '%s' has no Body; every motor gets the throttle alone\n", GetName());
    }
}

void multicopter::AfterReset()
{
    if (m_Body != nullptr)
    {
        m_Home = m_Body->GetPosition();
    }
}

multicopter::attitude_terms multicopter::ComputeTerms() const
{
    // Needs a Body; GetOutput checks for that before calling.
    attitude_terms terms;
    const qzvector3d omega = m_Body->GetAngularVelocity();
    const double p = qzbodymath_Dot(omega, m_Body->GetAxisX());
    const double q = qzbodymath_Dot(omega, m_Body->GetAxisY());
    const double r = qzbodymath_Dot(omega, m_Body->GetAxisZ());
    const double vz = m_Body->GetVelocity().z;
    const flight_mode mode = GetMode();
    if (mode == flight_mode::rate)
    {
        // The stick enters here without the dead band, which applies to the integrator alone: a
        // deflection of 0.01 acts directly but does not build up over time.
        terms.pitch = m_DPitch * (ReadStick(m_InputPitch) * m_PitchRate - q + m_Noise[0]) + m_IPitch * m_States[0];
        terms.roll = m_DRoll * (ReadStick(m_InputRoll) * m_RollRate - p + m_Noise[1]) + m_IRoll * m_States[1];
        terms.yaw = m_DYaw * (ReadStick(m_InputYaw) * m_YawRate - r + m_Noise[2]) + m_IYaw * m_States[2];
        terms.throttle = ReadThrottle();
        return terms;
    }
    if (mode == flight_mode::level)
    {
        const double h = ReadThrottle();
        // A climb-rate damper that fades out at full stick.
        const double damper = qzbodymath_Clamp(-(1.0 - 0.9 * std::fabs(h)) * vz, -0.8, 0.8);
        terms.throttle = qzbodymath_Clamp(h + damper, -1.0, 1.0);
    }
    else
    {
        const qzvector3d& position = m_Body->GetPosition();
        const qzvector3d away = qzbodymath_Subtract(position, m_Home);
        const double dist = std::sqrt(qzbodymath_Dot(away, away));
        // Climbs a little above home the further away it is, so the way back clears what lies between.
        const double climb =
            qzbodymath_Clamp(0.5 * ((m_Home.z + 0.2 * dist + 1.0 + m_Noise[3]) - position.z), -4.0, 4.0);
        terms.throttle = qzbodymath_Clamp(climb - vz, -1.0, 1.0);
    }
    // Level and home use fixed gains for pitch and roll, so DPitch, IPitch, DRoll and IRoll matter
    // in rate mode alone. Pitch and roll commands arrive only through the integrators here; yaw
    // keeps its own gains and a direct stick term.
    terms.pitch = 32.0 * m_States[0] + 2.0 * m_Noise[0] - 2.0 * q;
    terms.roll = 32.0 * m_States[1] + 2.0 * m_Noise[1] - 2.0 * p;
    terms.yaw = m_IYaw * m_States[2] +
                m_DYaw * (ReadStick(m_InputYaw) * qzbodymath_Clamp(m_YawRate, -3.0, 0.0) - r + m_Noise[2]);
    return terms;
}

double multicopter::GetOutput(uint32_t motor) const
{
    if (motor >= kMotorCount)
    {
        return 0.0;
    }
    // Tested before the Body, so a shut-down craft stays at −1 even without one.
    if (m_ShutDown)
    {
        return -1.0;
    }
    if (m_Body == nullptr)
    {
        // Maps the throttle range −1..1 to −0.6..1, the same base command as in the full formula
        // below.
        return qzbodymath_Clamp(0.8 * qzbodymath_Clamp(ReadThrottle(), -1.0, 1.0) + 0.2, -1.0, 1.0);
    }
    // Worked out afresh for each motor read, from the current body motion and the stored
    // integrators and noise.
    const attitude_terms terms = ComputeTerms();
    // The attitude terms scale with the throttle: nothing at idle, doubled at full throttle.
    return (terms.pitch * m_PitchMix[motor] + terms.roll * m_RollMix[motor] + terms.yaw * m_YawMix[motor]) *
               (terms.throttle + 1.0) +
           qzbodymath_Clamp(0.8 * terms.throttle + 0.2, -1.0, 1.0);
}
