/*
 * Turns a part's position and orientation messages into the body transform that derived nodes
 * place themselves with, and copies the centre and scaling out of the draw request, so shader
 * callbacks can read them from the node without having the request.
 */
#include "graphics/bodies/graphics_body.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/visual/qzgraphics_drawrequest.h"

void graphics_body::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("PositionID", &graphics_body::m_PositionID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("OrientationID", &graphics_body::m_OrientationID, qzmemberbase::kFlagMessageId));
}

QZ_REGISTER_TYPE(graphics_body);

qztype& graphics_body::GetObjectType() const
{
    return qztype::Get<graphics_body>();
}

bool graphics_body::HandleMessage(const qzgraphics_message& message)
{
    return graphics_bodymath_TakePose(message, m_PositionID.id, m_OrientationID.id, m_BodyTransform);
}

bool graphics_body::BeforeDraw(const qzgraphics_drawrequest& request)
{
    m_CentreAndScaling = request.centre_and_scaling;
    return true;
}
