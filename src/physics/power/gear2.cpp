/*
 * Couples two outside shafts through a spring, a damper and an integral term. SetStates loads the
 * twist and its integral, and Compute combines them with the present slip into an equal and
 * opposite torque pair. GetDerivatives then returns slip and twist as the two rates.
 */
#include "physics/power/gear2.h"

#include "core/types/qzmember_declare.h"

#include <cmath>

void gear2::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("AddTorque0", &gear2::m_AddTorque0, 0x4000000));
    type.AddMember(qzmember_Declare("AddTorque1", &gear2::m_AddTorque1, 0x4000000));
    type.AddMember(qzmember_Declare("RotationSpeed0", &gear2::m_RotationSpeed0, 0x4000000));
    type.AddMember(qzmember_Declare("RotationSpeed1", &gear2::m_RotationSpeed1, 0x4000000));
    type.AddMember(qzmember_Declare("K", &gear2::m_K, 0));
    type.AddMember(qzmember_Declare("D", &gear2::m_D, 0));
    type.AddMember(qzmember_Declare("I", &gear2::m_I, 0));
    type.SetCategory(32);
}

QZ_REGISTER_TYPE(gear2);

gear2::gear2()
{
    SetContinuousStateCount(2);
}

void gear2::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
    kinds[1] = 2 << 16;
}

void gear2::GetStates(double* y)
{
    y[0] = m_Twist;
    y[1] = m_TwistIntegral;
}

void gear2::SetStates(double, const double* y)
{
    m_Twist = y[0];
    m_TwistIntegral = y[1];
}

void gear2::Compute(double)
{
    const double slip = m_RotationSpeed1.Get() - m_RotationSpeed0.Get();
    // With the default K 1, D 0.05 and I 0, a slip of 2 rad/s and a twist of 0.2 rad give 0.1 +
    // 0.2 = 0.3 N·m.
    m_Torque = m_D * slip + m_K * m_Twist + m_I * m_TwistIntegral;
    m_AddTorque0.Set(m_Torque);
    m_AddTorque1.Set(-m_Torque);
}

void gear2::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = m_RotationSpeed1.Get() - m_RotationSpeed0.Get();
    dy[1] = m_Twist;
}

void gear2::ApplyScale(double lengthFactor, double massFactor)
{
    m_K *= std::pow(lengthFactor, 4.0) * massFactor;
    m_D *= std::pow(lengthFactor, 4.5) * massFactor;
    m_I *= std::pow(lengthFactor, 3.5) * massFactor;
}
