/*
 * Feeds Body's angular velocity, projected on two of its own axes, into one lagged state that is
 * read as the rate of turn.
 */
#include "physics/signal/turn_coordinator.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

void turn_coordinator::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &turn_coordinator::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "RateOfTurn", [](const void* object) { return static_cast<const turn_coordinator*>(object)->GetRateOfTurn(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(turn_coordinator);

turn_coordinator::turn_coordinator()
{
    SetContinuousStateCount(1);
}

void turn_coordinator::GetStates(double* y)
{
    y[0] = m_Rate;
}

void turn_coordinator::SetStates(double, const double* y)
{
    m_Rate = y[0];
}

void turn_coordinator::GetDerivatives(double, const double*, double* dy)
{
    if (m_Body == nullptr)
    {
        // A zero slope holds the state still when there is no body to read.
        dy[0] = 0.0;
        return;
    }
    // 1.25·cos 30° (rounded) and 1.25·sin 30°.
    const qzvector3d& w = m_Body->GetAngularVelocity();
    // Subtracting m_Rate, which SetStates must have stored first, makes the state settle at the
    // mixed rate: a steady 0.1 rad/s about Z alone ends at 0.10825, and 0.1 rad/s about X alone at
    // -0.0625.
    dy[0] = 1.0825 * qzbodymath_Dot(w, m_Body->GetAxisZ()) - 0.625 * qzbodymath_Dot(w, m_Body->GetAxisX()) - m_Rate;
}

void turn_coordinator::Initialise()
{
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
    }
}
