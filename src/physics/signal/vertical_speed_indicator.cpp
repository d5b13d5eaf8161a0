#include "physics/signal/vertical_speed_indicator.h"

#include "core/types/qzmember_declare.h"

void vertical_speed_indicator::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_Declare("StaticPressure", &vertical_speed_indicator::m_StaticPressure, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "VerticalSpeed",
        [](const void* object) { return static_cast<const vertical_speed_indicator*>(object)->GetVerticalSpeed(); },
        qzmemberbase::kFlagOutput, {"StaticPressure"}));
}

QZ_REGISTER_TYPE(vertical_speed_indicator);

vertical_speed_indicator::vertical_speed_indicator()
{
    SetContinuousStateCount(1);
}

void vertical_speed_indicator::GetStates(double* y)
{
    y[0] = m_Capsule;
}

void vertical_speed_indicator::SetStates(double, const double* y)
{
    m_Capsule = y[0];
}

void vertical_speed_indicator::GetDerivatives(double, const double*, double* dy)
{
    // The leak's time constant is 101325/p seconds: thinner air drains the capsule more slowly.
    const double p = m_StaticPressure.Get();
    dy[0] = (p - m_Capsule) * p * 0.000009869232667160129;
}

void vertical_speed_indicator::Place(const qzvector3d&, const qzmatrix3d&)
{
    m_Capsule = m_StaticPressure.Get();
}

void vertical_speed_indicator::AfterReset()
{
    // Again once every component is placed: during Place a body listed after this gauge had not yet moved.
    m_Capsule = m_StaticPressure.Get();
}

double vertical_speed_indicator::GetVerticalSpeed() const
{
    // About 8 m of standard-atmosphere height per 100 Pa of pressure difference near sea level.
    return (m_Capsule - m_StaticPressure.Get()) * 0.08004230769230769;
}
