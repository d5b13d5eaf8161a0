/*
 * Pushes a rigid body upwards at a fixed point. Initialise turns that point into body coordinates
 * once, and Compute turns it back into world axes for the body's current pose and adds the force
 * there.
 */
#include "physics/bodies/buoyancy.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/aero/aircraft.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmember_reference.h"

void buoyancy::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("R0", &buoyancy::m_R0));
    type.AddMember(qzmember_Declare("MassEquivalent", &buoyancy::m_MassEquivalent));
    type.AddMember(qzmember_DeclareReference("Body", &buoyancy::m_Body));
    type.AddMember(qzmember_DeclareSetterTarget<double>(
        "SetBuoyancyFactor",
        [](void* object, double factor) { static_cast<buoyancy*>(object)->SetBuoyancyFactor(factor); },
        qzmemberbase::kFlagOutput));
}

QZ_REGISTER_TYPE(buoyancy);

void buoyancy::SetShape(const qzvector3d& r0, double massEquivalent)
{
    m_R0 = r0;
    m_MassEquivalent = massEquivalent;
}

void buoyancy::Initialise()
{
    m_Inert = m_Body == nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(true, "buoyancy", "(buoyancy '%s' has no Body; it lifts nothing)\n", GetName());
        return;
    }
    // Converted only here, so a later SetShape or SetBody does not move the point until Initialise
    // runs again.
    m_Point = m_Body->ModelToBody(m_R0);
}

void buoyancy::Compute(double)
{
    // The second test covers a body removed through SetBody after Initialise.
    if (m_Inert || m_Body == nullptr)
    {
        return;
    }
    // The same up axis the body's weight acts along, so that an equal mass equivalent cancels it exactly.
    const qzvector3d up = GetAirData() != nullptr ? GetAirData()->GetAxisZ() : qzvector3d{0.0, 0.0, 1.0};
    // A factor of 0.5 with a mass equivalent of 10 kg carries the weight of 5 kg.
    const qzvector3d f = qzbodymath_Scale(up, rigidbody::kGravity * m_BuoyancyFactor * m_MassEquivalent);
    m_Body->AddForceAtPoint(f, m_Body->BodyToWorldVector(m_Point));
}
