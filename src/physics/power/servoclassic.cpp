/*
 * Integrates one continuous state, a position that chases a cubic of the input at a rate that
 * flattens out for large errors. SetStates stores the trial state in m_Position, and
 * GetDerivatives works from that member, not from its array argument, so the two have to run in
 * that order. WriteMessages sends the position under an id that RegisterMessages must have fetched
 * first.
 */
#include "physics/power/servoclassic.h"

#include "core/types/qzmember_declare.h"
#include "physics/model/qzmessage_names.h"
#include "physics/model/qzmessagepump.h"
#include "physics/model/qzmodel.h"

#include <cmath>

void servoclassic::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &servoclassic::m_Input, 0x4000000));
    type.AddMember(qzmember_Declare("Speed", &servoclassic::m_Speed, 7));
    type.AddMember(qzmember_Declare("Position", &servoclassic::m_Position, 0));
    type.AddMember(qzmember_Declare("P0", &servoclassic::m_P0, 7));
    type.AddMember(qzmember_Declare("P1", &servoclassic::m_P1, 7));
    type.AddMember(qzmember_Declare("P2", &servoclassic::m_P2, 7));
    type.AddMember(qzmember_Declare("P3", &servoclassic::m_P3, 7));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Output", [](const void* object) { return static_cast<const servoclassic*>(object)->m_Position; }, 0x8000000));
    type.SetCategory(10);
}

QZ_REGISTER_TYPE(servoclassic);

servoclassic::servoclassic()
{
    SetContinuousStateCount(1);
}

// The sign follows error, since only the denominator takes the absolute value. With speed 50, an
// error of 1 gives 5000 / 100 = 50 per second, and an error of 0.01 gives 50 / 1.99, about 25.
double servoclassic::GetRate(double speed, double error)
{
    // Explicit Euler keeps the small-error lag stable only while 100·S·h < 2: at the 0.35 ms sub-step that
    // is S below about 57; the default 50 rings there and settles cleanly at 0.175 ms.
    return 100.0 * speed * error / (1.0 + 99.0 * std::fabs(error));
}

double servoclassic::GetTarget() const
{
    const double u = m_Input.Get();
    // Horner form of the cubic; with the default coefficients 0, 1, 0, 0 the target is u itself.
    return ((m_P3 * u + m_P2) * u + m_P1) * u + m_P0;
}

void servoclassic::DescribeStates(int32_t* kinds)
{
    kinds[0] = 2 << 16;
}

void servoclassic::GetStates(double* y)
{
    y[0] = m_Position;
}

void servoclassic::SetStates(double, const double* y)
{
    m_Position = y[0];
}

void servoclassic::GetDerivatives(double, const double*, double* dy)
{
    dy[0] = GetRate(m_Speed, GetTarget() - m_Position);
}

void servoclassic::WriteMessages(qzmessagepump& pump)
{
    pump.SendFloat64(static_cast<uint32_t>(m_MessageID), m_Position);
}

void servoclassic::RegisterMessages(qzmodel& model)
{
    RegisterMessageNames(model);
}

void servoclassic::RegisterMessageNames(qzmessage_names& names)
{
    m_MessageID = names.GetMessageID(GetName().Concat(".Output"));
}
