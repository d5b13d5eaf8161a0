#include "graphics/bodies/graphics_yawstring.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"

#include <cmath>
#include <cstring>

void graphics_yawstring::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("DirectionID", &graphics_yawstring::m_DirectionID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Range0", &graphics_yawstring::m_Range0));
    type.AddMember(qzmember_Declare("Range1", &graphics_yawstring::m_Range1));
    type.AddMember(
        qzmember_Declare("InputTransform", &graphics_yawstring::m_InputTransform, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("R0", &graphics_yawstring::m_R0));
    type.AddMember(qzmember_Declare("X0", &graphics_yawstring::m_X0));
    type.AddMember(qzmember_Declare("Y0", &graphics_yawstring::m_Y0));
    type.AddMember(qzmember_Declare("Z0", &graphics_yawstring::m_Z0));
}

QZ_REGISTER_TYPE(graphics_yawstring);

qztype& graphics_yawstring::GetObjectType() const
{
    return qztype::Get<graphics_yawstring>();
}

bool graphics_yawstring::HandleMessage(const qzgraphics_message& message)
{
    constexpr uint32_t kAirflowBytes = 24; // three float64
    if (message.id != 0 && message.id == m_DirectionID.id)
    {
        if (message.payload != nullptr && message.size >= kAirflowBytes)
        {
            double airflow[3];
            std::memcpy(airflow, message.payload, sizeof(airflow));
            m_Airflow = {airflow[0], airflow[1], airflow[2]};
        }
        return true;
    }
    return graphics_body::HandleMessage(message);
}

void graphics_yawstring::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

void graphics_yawstring::UpdateTransform()
{
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    const double s = m_Airflow.x * m_Airflow.x + m_Airflow.y * m_Airflow.y + m_Airflow.z * m_Airflow.z;
    // A damaged airflow value (not finite) would turn the string into NaN for good; it keeps its direction.
    if (std::isfinite(s) && s > kMinimumSpeed * kMinimumSpeed)
    {
        const double length = std::sqrt(s);
        m_Direction = {m_Airflow.x / length, m_Airflow.y / length, m_Airflow.z / length};
    }
}
