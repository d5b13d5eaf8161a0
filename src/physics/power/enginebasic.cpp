/*
 * Turns a shaft speed and a raw throttle command into a torque, and pushes it to the driven shaft
 * together with the engine's inertia. Compute runs that path: it reads both inputs, GetShaftTorque
 * looks up the power curve and applies throttle and friction, and the result is kept for
 * GetTorque. The curve is a pair of parallel lists. Initialise repairs them and derives the
 * maximum power from them, while PropertiesChanged goes the other way and fits the curve to an
 * edited maximum. A damage flag overrides the throttle and is the whole of the saved state.
 */
#include "physics/power/enginebasic.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_summary.h"
#include "physics/signal/telemetry.h"

#include <algorithm>
#include <cmath>

namespace
{
// The largest power of a curve, at least 0.
double LargestPower(const qzlist<double>& powers)
{
    // Starting at 0 makes an empty or wholly negative curve return 0, which PropertiesChanged
    // takes as nothing to scale.
    double largest = 0.0;
    for (const double power : powers)
    {
        largest = std::max(largest, power);
    }
    return largest;
}

void Fill(qzlist<double>& list, std::initializer_list<double> values)
{
    list.Clear();
    for (const double value : values)
    {
        list.PushBack(value);
    }
}
} // namespace

void enginebasic::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("ThrottleControl", &enginebasic::m_ThrottleControl, 0x4000000));
    type.AddMember(qzmember_Declare("PowerMax", &enginebasic::m_PowerMax, 0xa7));
    type.AddMember(qzmember_Declare("TorqueMax", &enginebasic::m_TorqueMax, 0));
    type.AddMember(qzmember_Declare("RotationSpeed", &enginebasic::m_RotationSpeed, 0x4000000));
    type.AddMember(qzmember_Declare("RotationInertia", &enginebasic::m_RotationInertia, 0x44));
    type.AddMember(qzmember_Declare("ThrottleIdle", &enginebasic::m_ThrottleIdle, 0xf7));
    type.AddMember(qzmember_Declare("ThrottleCut", &enginebasic::m_ThrottleCut, 0xf7));
    type.AddMember(qzmember_Declare("AddTorque", &enginebasic::m_AddTorque, 0x4000000));
    type.AddMember(qzmember_Declare("AddInertia", &enginebasic::m_AddInertia, 0x4000000));
    type.AddMember(qzmember_Declare("FuelAmount", &enginebasic::m_FuelAmount, 0x4000000));
    type.AddMember(qzmember_Declare("FuelNormal", &enginebasic::m_FuelNormal, 0x4000000));
    type.AddMember(qzmember_Declare("AddCapacity", &enginebasic::m_AddCapacity, 0x4000000));
    type.AddMember(qzmember_Declare("TorqueCurveRPM", &enginebasic::m_TorqueCurveRPM, 7));
    type.AddMember(qzmember_Declare("TorqueCurvePower", &enginebasic::m_TorqueCurvePower, 0));
    type.AddMember(qzmember_Declare("TorqueFrictionLoss", &enginebasic::m_TorqueFrictionLoss, 0));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetRotationSpeed",
        [](const void* object) { return static_cast<const enginebasic*>(object)->GetRotationSpeed(); }, 0x8000000,
        {"RotationSpeed"}));
    // The name in braces repeats that of an input declared above, so a rename must touch both.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetThrottle", [](const void* object) { return static_cast<const enginebasic*>(object)->GetThrottle(); },
        0x8000000, {"ThrottleControl"}));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "Damage", [](void* object, double value) { static_cast<enginebasic*>(object)->Damage(value); }, 0x8000000));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(enginebasic);

enginebasic::enginebasic()
{
    // Save and Restore use exactly bytes[0]; a further state byte needs this size raised with
    // them.
    SetDiscreteStateSize(1);
    Fill(m_TorqueCurveRPM, {1.0, 100001.0});
}

void enginebasic::AccumulateSummary(qzmodel_summary& summary)
{
    ++summary.engineCount;
}

double enginebasic::GetCurvePower(double speed) const
{
    // Besides covering a missing curve, this keeps n - 1 below from wrapping around and the index
    // 0 valid.
    if (m_TorqueCurveRPM.count < 2 || m_TorqueCurvePower.count < 2)
    {
        return 0.0;
    }
    // Parallel lists of different lengths: only the points both hold count.
    const uint64_t n = std::min(m_TorqueCurveRPM.count, m_TorqueCurvePower.count);
    // The speed is compared with the list as it stands, without unit conversion.
    if (speed <= m_TorqueCurveRPM[0])
    {
        return m_TorqueCurvePower[0];
    }
    if (speed >= m_TorqueCurveRPM[n - 1])
    {
        return m_TorqueCurvePower[n - 1];
    }
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        const double low = m_TorqueCurveRPM[i];
        const double high = m_TorqueCurveRPM[i + 1];
        // The interval is half open, so a speed exactly on a point belongs to the interval that
        // starts there. Passing the test also implies high > low, so two equal neighbouring speeds
        // can't cause a division by zero.
        if (low <= speed && speed < high)
        {
            // Linear between the two points: with 1000 W at 100 rad/s and 2000 W at 300 rad/s, a
            // speed of 150 gives f = 0.25 and 1250 W.
            const double f = (speed - low) / (high - low);
            return f * m_TorqueCurvePower[i + 1] + (1.0 - f) * m_TorqueCurvePower[i];
        }
    }
    // Only a speed that is not a number gets here: between the end speeds some rising interval holds it.
    return 0.0;
}

bool enginebasic::IsStopped(double command) const
{
    // The cut is compared with the raw command, not the 0..1 fraction: a cut of -0.9 stops the
    // engine at -0.95 but not at -0.9. The default cut of 0 leaves damage as the only way to stop.
    return m_Damaged || (m_ThrottleCut < -0.001 && command < m_ThrottleCut);
}

double enginebasic::GetShaftTorque(double speed, double command) const
{
    if (IsStopped(command))
    {
        return -100.0 * m_RotationInertia * speed; // brakes the shaft hard
    }
    double throttle = (command + 1.0) * 0.5;
    // Written as a negated comparison so that a command that is not a number also falls back to
    // idle. The idle fraction must not be negative, because the root of the throttle is taken
    // below.
    if (!(throttle >= m_ThrottleIdle))
    {
        throttle = m_ThrottleIdle;
    }
    else if (throttle > 1.0)
    {
        throttle = 1.0;
    }
    const double power = GetCurvePower(speed);
    // The floor of 1 rad/s keeps the division finite at standstill, where the torque becomes the
    // first curve power divided by 1.
    const double clampedSpeed = std::max(speed, 1.0);
    // With 1000 W at 100 rad/s and a loss of 0.001 the friction is 0.1 N·m. Full throttle gives
    // 10.1 - 0.1 = 10 N·m; a throttle of 0.25 has the root 0.5 and gives 5.05 - 0.1 = 4.95 N·m.
    const double friction = clampedSpeed * m_TorqueFrictionLoss;
    // At full throttle the net torque is the curve's; below it the friction stays whole while the rest shrinks.
    return std::sqrt(throttle) * (power / clampedSpeed + friction) - friction;
}

void enginebasic::Compute(double)
{
    m_Torque = GetShaftTorque(m_RotationSpeed.Get(), m_ThrottleControl.Get());
    m_AddTorque.Set(m_Torque);
    m_AddInertia.Set(m_RotationInertia);
}

void enginebasic::SaveDiscreteState(uint8_t* bytes)
{
    bytes[0] = m_Damaged ? 1 : 0;
}

// The last torque is not part of the state, so GetTorque keeps its old value until the next
// Compute.
void enginebasic::RestoreDiscreteState(const uint8_t* bytes)
{
    m_Damaged = bytes[0] != 0;
}

// The exponents fit together: torque grows with length^4 and speed with length^-0.5, so power
// takes 3.5 and friction per speed 4.5. At a length factor of 4 and a mass factor of 1, speeds
// halve, torque grows 256 times and power 128 times. The length factor must be positive.
void enginebasic::ApplyScale(double lengthFactor, double massFactor)
{
    const double powerFactor = std::pow(lengthFactor, 3.5) * massFactor;
    const double speedFactor = 1.0 / std::sqrt(lengthFactor);
    m_PowerMax *= powerFactor;
    m_TorqueMax *= std::pow(lengthFactor, 4.0) * massFactor;
    m_RotationInertia *= std::pow(lengthFactor, 5.0) * massFactor;
    for (double& speed : m_TorqueCurveRPM)
    {
        speed *= speedFactor;
    }
    for (double& power : m_TorqueCurvePower)
    {
        power *= powerFactor;
    }
    m_TorqueFrictionLoss *= std::pow(lengthFactor, 4.5) * massFactor;
}

void enginebasic::Initialise()
{
    // One short list is enough to replace both, so speeds given without powers are discarded.
    if (m_TorqueCurveRPM.count < 2 || m_TorqueCurvePower.count < 2)
    {
        // 1 W at 1 rad/s falling to 0 at 100001 rad/s, once the first power is raised below.
        Fill(m_TorqueCurveRPM, {1.0, 100001.0});
        Fill(m_TorqueCurvePower, {0.0, 0.0});
    }
    // Gives the engine some torque to start from standstill: a curve of 0 and 500 W becomes 1 and
    // 500 W. It has to come before the maximum is taken, which would otherwise miss the raised
    // value.
    if (m_TorqueCurvePower[0] < 0.1)
    {
        m_TorqueCurvePower[0] = 1.0;
    }
    // The curve, not the PowerMax the definition gives, decides the power.
    m_PowerMax = LargestPower(m_TorqueCurvePower);
    const uint64_t n = std::min(m_TorqueCurveRPM.count, m_TorqueCurvePower.count);
    // The strict comparison also flags equal neighbours. The lists are left as they are, since
    // sorting the speeds alone would break their pairing with the powers.
    bool ascending = true;
    for (uint64_t i = 0; i + 1 < n; ++i)
    {
        ascending = ascending && m_TorqueCurveRPM[i] < m_TorqueCurveRPM[i + 1];
    }
    if (!ascending)
    {
        qzsysdebug::Debug(false, "enginebasic",
                          "WARNING: enginebasic '%s' has TorqueCurveRPM not ascending; a speed takes the first "
                          "rising interval that holds it\n",
                          GetName());
    }
    if (m_TorqueCurveRPM.count != m_TorqueCurvePower.count)
    {
        qzsysdebug::Debug(false, "enginebasic",
                          "WARNING: enginebasic '%s' has %u TorqueCurveRPM and %u TorqueCurvePower values; the "
                          "curve uses the first %u\n",
                          GetName(), uint32_t(m_TorqueCurveRPM.count), uint32_t(m_TorqueCurvePower.count), uint32_t(n));
    }
}

void enginebasic::PropertiesChanged()
{
    // Editing PowerMax rescales the whole curve; a curve without positive power has nothing to scale.
    const double largest = LargestPower(m_TorqueCurvePower);
    if (largest <= 0.0)
    {
        return;
    }
    // With a largest power of 2000 and PowerMax edited to 3000 the factor is 1.5, so 500 and 2000
    // W become 750 and 3000 W. If PowerMax still matches the curve, the factor is 1 and nothing
    // changes.
    const double factor = m_PowerMax / largest;
    for (double& power : m_TorqueCurvePower)
    {
        power *= factor;
    }
}

void enginebasic::Damage(double)
{
    // Set before the hub is looked up, so the engine stops even without telemetry. Within this
    // class only RestoreDiscreteState can clear it.
    m_Damaged = true;
    if (telemetry* hub = GetTelemetry())
    {
        hub->SetCrash();
    }
}

void enginebasic::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(m_SpeedMessageID, m_RotationSpeed.Get());
    // The raw command, not clamped: an unbound throttle reports 0.5.
    pump.SendFloat64(m_ThrottleMessageID, (m_ThrottleControl.Get() + 1.0) * 0.5);
}

void enginebasic::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void enginebasic::RegisterMessageNames(qzmessage_names& names)
{
    // Both ids are built from the engine's name and stay 0 until this has run, so it must come
    // before WriteMessages and again after a rename.
    m_SpeedMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".RPM")));
    m_ThrottleMessageID = static_cast<uint32_t>(names.GetMessageID(GetName().Concat(".ThrottlePosition")));
}
