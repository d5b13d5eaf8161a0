/*
 * Tracks the vertical wind at the body through a single integrated state, whose slope is the gap
 * between the wind's z component and the state itself.
 */
#include "physics/signal/netto_variometer.h"

#include "core/types/qzmember_declare.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

void netto_variometer::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &netto_variometer::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_DeclareOutput<double>(
        "VerticalSpeed",
        [](const void* object) { return static_cast<const netto_variometer*>(object)->GetVerticalSpeed(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(netto_variometer);

netto_variometer::netto_variometer()
{
    SetContinuousStateCount(1);
}

void netto_variometer::GetStates(double* y)
{
    y[0] = m_AirClimb;
}

void netto_variometer::SetStates(double, const double* y)
{
    m_AirClimb = y[0];
}

void netto_variometer::GetDerivatives(double t, const double*, double* dy)
{
    if (m_Body == nullptr)
    {
        // A zero slope holds the state where it is.
        dy[0] = 0.0;
        return;
    }
    // Uses the stored m_AirClimb and not the y argument, so SetStates must already have run with
    // the same state. With air rising at 3 m/s and a state of 1 m/s the slope is 2 m/s².
    dy[0] = qzinstrument_GetWind(*this, t, m_Body->GetPosition()).z - m_AirClimb;
}

void netto_variometer::Initialise()
{
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
    }
}
