#include "graphics/values/graphics_pointlight.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "renderer/qzcamera.h"

#include <algorithm>
#include <cmath>

void graphics_pointlight::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("PositionID", &graphics_pointlight::m_PositionID, qzmemberbase::kFlagMessageId));
    type.AddMember(
        qzmember_Declare("OrientationID", &graphics_pointlight::m_OrientationID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Shift", &graphics_pointlight::m_Shift));
    type.AddMember(
        qzmember_Declare("InputModulation", &graphics_pointlight::m_InputModulation, qzmemberbase::kFlagInputLink));
    type.AddMember(
        qzmember_Declare("InputTransform", &graphics_pointlight::m_InputTransform, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("R0", &graphics_pointlight::m_R0));
    type.AddMember(qzmember_Declare("X0", &graphics_pointlight::m_X0));
    type.AddMember(qzmember_Declare("Color", &graphics_pointlight::m_Color));
    type.AddMember(qzmember_Declare("ConeCenter", &graphics_pointlight::m_ConeCenter));
    type.AddMember(qzmember_Declare("ConeCutoff", &graphics_pointlight::m_ConeCutoff));
    type.AddMember(qzmember_Declare("Size", &graphics_pointlight::m_Size));
    type.AddMember(qzmember_Declare("Brightness", &graphics_pointlight::m_Brightness));
}

QZ_REGISTER_TYPE(graphics_pointlight);

graphics_pointlight::graphics_pointlight()
{
    // A light without a modulation link shines steadily.
    m_InputModulation.function = [] { return 1.0; };
}

qztype& graphics_pointlight::GetObjectType() const
{
    return qztype::Get<graphics_pointlight>();
}

bool graphics_pointlight::HandleMessage(const qzgraphics_message& message)
{
    return graphics_bodymath_TakePose(message, m_PositionID.id, m_OrientationID.id, m_BodyTransform);
}

void graphics_pointlight::AfterLoading()
{
    m_LightOffset = qzmatrix4d();
}

void graphics_pointlight::RegisterGeometryUsers(qzmodel& model)
{
    // The scene draws the light itself, so the node's geometries get no entries.
    qzmodel_drawentry entry;
    entry.node = this;
    entry.kind = qzmodel_drawentry::kPointLight;
    model.GetDrawList().PushBack(entry);
}

void graphics_pointlight::ApplyScale(double sizeFactor, int32_t)
{
    m_Shift = {m_Shift.x * sizeFactor, m_Shift.y * sizeFactor, m_Shift.z * sizeFactor};
    m_ModelScale = sizeFactor;
}

void graphics_pointlight::Evaluate(const qzcamera& camera, double ambientBrightness, graphics_pointlight_record& light)
{
    graphics_bodymath_SetTranslation(m_LightOffset,
                                     {m_R0.x * m_ModelScale, m_R0.y * m_ModelScale, m_R0.z * m_ModelScale});
    // An unbound matrix input reads zeros, which would collapse the light onto the origin: it is left out instead.
    if (m_InputTransform.IsConnected())
    {
        m_Transform = graphics_bodymath_Product(m_BodyTransform, m_InputTransform.Get(), m_LightOffset);
    }
    else
    {
        qzmatrix4d::Multiply(m_BodyTransform, m_LightOffset, m_Transform);
    }
    const double* t = m_Transform.m;
    const qzvector3d v{camera.position.x - t[12], camera.position.y - t[13], camera.position.z - t[14]};
    const double scale = 1.0 / (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + 0.001);
    const qzvector3d u{v.x * scale, v.y * scale, v.z * scale};
    // X0 is taken as written, not normalised: its length scales the cone factor.
    const qzvector3d d{t[0] * m_X0.x + t[4] * m_X0.y + t[8] * m_X0.z, t[1] * m_X0.x + t[5] * m_X0.y + t[9] * m_X0.z,
                       t[2] * m_X0.x + t[6] * m_X0.y + t[10] * m_X0.z};
    // Equal cone cosines divide by zero: NaN means no light, an infinite factor clamps like any other.
    double cone = (d.x * u.x + d.y * u.y + d.z * u.z - m_ConeCutoff) / (m_ConeCenter - m_ConeCutoff);
    cone = std::isnan(cone) ? 0.0 : std::clamp(cone, 0.0, 1.0);
    const double intensity = cone * m_Brightness * m_InputModulation.Get() * (2000.0 / ambientBrightness);
    // Bright lights saturate instead of growing without bound; the glow radius takes the rest.
    const double k = intensity / (0.7 * intensity + 1.0);
    light.red = m_Color.x * k;
    light.green = m_Color.y * k;
    light.blue = m_Color.z * k;
    light.alpha = 1.0;
    light.size = m_Size;
    light.radius = (intensity + 8.0) * m_Size;
}
