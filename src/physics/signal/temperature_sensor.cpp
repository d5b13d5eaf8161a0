/*
 * Integrates a single first-order lag that follows the atmosphere's temperature at Body's
 * position, handing its one state to and from the solver and jumping straight to the air's value
 * on reset.
 */
#include "physics/signal/temperature_sensor.h"

#include "core/types/qzmember_declare.h"
#include "physics/aero/qzatmosphere.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/qzinstrument.h"

void temperature_sensor::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_DeclareReference("Body", &temperature_sensor::m_Body, qzmemberbase::kFlagComponentReference));
    type.AddMember(qzmember_Declare("TimeConstant", &temperature_sensor::m_TimeConstant));
    type.AddMember(qzmember_DeclareOutput<double>(
        "Temperature",
        [](const void* object) { return static_cast<const temperature_sensor*>(object)->GetTemperature(); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(temperature_sensor);

temperature_sensor::temperature_sensor()
{
    SetContinuousStateCount(1);
}

void temperature_sensor::GetStates(double* y)
{
    y[0] = m_Temperature;
}

void temperature_sensor::SetStates(double, const double* y)
{
    m_Temperature = y[0];
}

void temperature_sensor::GetDerivatives(double, const double*, double* dy)
{
    if (m_Body == nullptr)
    {
        dy[0] = 0.0;
        return;
    }
    // Reads the member rather than y, so SetStates must have stored the state first. Air 10 K
    // warmer than the reading gives 10 * 0.1 = 1 K/s at the default rate.
    dy[0] = (qzatmosphere_GetTemperature(m_Body->GetPosition()) - m_Temperature) * m_TimeConstant;
}

void temperature_sensor::Initialise()
{
    if (m_Body == nullptr)
    {
        qzinstrument_WarnNoBody(*this, "it reads 0");
    }
}

void temperature_sensor::AfterReset()
{
    // Without a Body the state keeps its old value, which GetTemperature hides by returning 0.
    if (m_Body != nullptr)
    {
        m_Temperature = qzatmosphere_GetTemperature(m_Body->GetPosition());
    }
}
