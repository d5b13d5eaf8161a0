#include "physics/power/governor.h"

#include "core/types/qzmember_declare.h"

void governor::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("SpeedControl", &governor::m_SpeedControl, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("RotationSpeed", &governor::m_RotationSpeed, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("PitchSpeed", &governor::m_PitchSpeed, 0));
    type.AddMember(qzmember_Declare("PitchMaximum", &governor::m_PitchMaximum, 0));
    type.AddMember(qzmember_Declare("PitchMinimum", &governor::m_PitchMinimum, 0));
    // The pitch is a state: its output depends on no input within the step.
    type.AddMember(qzmember_DeclareOutput<double>(
        "PitchAngle", [](const void* object) { return static_cast<const governor*>(object)->m_Pitch; },
        qzmemberbase::kFlagOutput));
    type.SetCategory(0);
}

QZ_REGISTER_TYPE(governor);

governor::governor()
{
    SetContinuousStateCount(1);
}

void governor::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void governor::GetStates(double* y)
{
    y[0] = m_Pitch;
}

void governor::SetStates(double, const double* y)
{
    m_Pitch = y[0];
}

void governor::Initialise()
{
    m_Pitch = m_PitchMinimum;
}

double governor::GetPitchRate() const
{
    // Equality counts as too slow, so a shaft held exactly at its command unloads to the minimum.
    if (m_RotationSpeed.Get() > m_SpeedControl.Get())
    {
        return m_Pitch < m_PitchMaximum ? m_PitchSpeed : 0.0;
    }
    return m_Pitch > m_PitchMinimum ? -m_PitchSpeed : 0.0;
}

void governor::GetDerivatives(double, const double*, double* dy)
{
    // The limits stop the motion without clamping the state: a sub-step may pass one by its own worth.
    dy[0] = GetPitchRate();
}
