/*
 * Accumulates its input over time by giving the solver that input as the derivative of a single
 * stored state, which Output returns.
 */
#include "physics/signal/integrator.h"

#include "core/types/qzmember_declare.h"

void integrator::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &integrator::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const integrator*>(object)->GetOutput(); },
        qzmemberbase::kFlagOutput));
    type.AddMember(qzmember_Declare("InitialValue", &integrator::m_InitialValue));
    type.SetCategory(0x20);
}

QZ_REGISTER_TYPE(integrator);

integrator::integrator()
{
    SetContinuousStateCount(1);
}

void integrator::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void integrator::GetStates(double* y)
{
    y[0] = m_State;
}

void integrator::SetStates(double, const double* y)
{
    // No clamp is applied, so a constant input of 2 adds 2 per second without limit.
    m_State = y[0];
}

void integrator::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_Input.Get();
}

void integrator::Initialise()
{
    // This overwrites whatever the state held before.
    m_State = m_InitialValue;
}
