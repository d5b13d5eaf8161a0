/*
 * Turns Body's attitude and the airspeed input into control outputs by plain proportional laws.
 * The state methods expose m_Integral: GetDerivatives supplies the airspeed error as its rate, and
 * SetStates takes the integrated value back. GetPitchTerm combines that integral with the present
 * airspeed, and GetOutputElevator compares the result with the nose's attitude. The other two
 * outputs depend on attitude alone.
 */
#include "physics/signal/autopilot.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

void autopilot::DeclareMembers(qztype& type)
{
    constexpr uint32_t kInputFlags = qzmemberbase::kFlagInputLink;
    constexpr uint32_t kOutputFlags = qzmemberbase::kFlagOutput;
    type.AddMember(qzmember_Declare("Z0", &autopilot::m_Z0));
    type.AddMember(qzmember_Declare("Kd", &autopilot::m_Kd));
    type.AddMember(qzmember_DeclareReference("Body", &autopilot::m_Body,
                                             qzmemberbase::kFlagComponentReference | qzmemberbase::kFlagEditorParent));
    type.AddMember(qzmember_Declare("Input", &autopilot::m_Input, kInputFlags));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const autopilot*>(object)->GetOutput(); }, kOutputFlags));
    type.AddMember(qzmember_Declare("PirouetteSpeed", &autopilot::m_PirouetteSpeed));
    type.AddMember(qzmember_Declare("GainAngle", &autopilot::m_GainAngle));
    type.AddMember(qzmember_Declare("GainOmega", &autopilot::m_GainOmega));
    type.AddMember(qzmember_Declare("Offset", &autopilot::m_Offset));
    type.AddMember(qzmember_Declare("InputShutdown", &autopilot::m_InputShutdown, kInputFlags));
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetOutputAileron",
        [](const void* object) { return static_cast<const autopilot*>(object)->GetOutputAileron(); }, kOutputFlags));
    // Names InputAirspeed because the elevator reads it through GetPitchTerm; the other outputs
    // read no input.
    type.AddMember(qzmember_DeclareOutput<double>(
        "GetOutputElevator",
        [](const void* object) { return static_cast<const autopilot*>(object)->GetOutputElevator(); }, kOutputFlags,
        {"InputAirspeed"}));
    type.AddMember(qzmember_Declare("InputAirspeed", &autopilot::m_InputAirspeed, kInputFlags));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(autopilot);

autopilot::autopilot()
{
    // The count must match the state methods below, which each use index 0 only.
    SetContinuousStateCount(1);
}

void autopilot::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void autopilot::GetStates(double* y)
{
    y[0] = m_Integral;
}

void autopilot::SetStates(double, const double* y)
{
    // The limit is applied here and not in the derivative, so a long airspeed error cannot wind
    // the integral up: a y[0] of 3.1 is stored as 2.5, and GetStates then hands back 2.5.
    m_Integral = qzbodymath_Clamp(y[0], -kIntegralLimit, kIntegralLimit);
}

void autopilot::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_InputAirspeed.Get() - kTargetAirspeed;
}

void autopilot::Initialise()
{
    if (m_Body == nullptr)
    {
        qzsysdebug::Debug(false, "autopilot", "WARNING: autopilot '%s' has no Body; its outputs read 0\n", GetName());
    }
}

double autopilot::GetOutput() const
{
    if (m_Body == nullptr)
    {
        return 0.0;
    }
    const qzvector3d x = m_Body->GetAxisX();
    const qzvector3d y = m_Body->GetAxisY();
    const qzvector3d z = m_Body->GetAxisZ();
    // Sums the vertical parts of the body axes weighted by Z0. The default Z0 leaves 2·z.z: 2
    // upright, 0 on the side, −2 inverted.
    return 2.0 * (m_Z0.x * x.z + m_Z0.y * y.z + m_Z0.z * z.z);
}

double autopilot::GetOutputAileron() const
{
    return m_Body != nullptr ? -2.0 * m_Body->GetAxisY().z : 0.0;
}

double autopilot::GetPitchTerm() const
{
    // An airspeed 2 m/s over the target with an integral of 1 gives 0.1 · 3 = 0.3. The integral
    // alone moves the term by at most 0.25 either way.
    const double e = 0.1 * (m_InputAirspeed.Get() + m_Integral - kTargetAirspeed);
    return qzbodymath_Clamp(e, kPitchTermMin, kPitchTermMax);
}

double autopilot::GetOutputElevator() const
{
    // Zero once the nose's vertical part equals the pitch term: with x.z = 0.1 and a term of 0.3
    // the output is 4 · (−0.2) = −0.8.
    return m_Body != nullptr ? 4.0 * (m_Body->GetAxisX().z - GetPitchTerm()) : 0.0;
}
