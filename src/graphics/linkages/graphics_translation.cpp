/*
 * Shifts whatever its InputTransform carries along a fixed axis by an input distance. AfterLoading
 * makes the axis unit length so that Input is the true distance moved; GetOutput then computes the
 * matrix from the current inputs at each call and keeps no state.
 */
#include "graphics/linkages/graphics_translation.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"

#include <cmath>

void graphics_translation::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("Input", &graphics_translation::m_Input, qzmemberbase::kFlagInputLink));
    type.AddMember(
        qzmember_Declare("InputTransform", &graphics_translation::m_InputTransform, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Axis", &graphics_translation::m_Axis));
    type.AddMember(qzmember_DeclareOutput<qzmatrix4d>(
        "Output", [](const void* node) { return static_cast<const graphics_translation*>(node)->GetOutput(); },
        qzmemberbase::kFlagOutput, {"Input", "InputTransform"}));
}

QZ_REGISTER_TYPE(graphics_translation);

qztype& graphics_translation::GetObjectType() const
{
    return qztype::Get<graphics_translation>();
}

void graphics_translation::AfterLoading()
{
    const double length = std::sqrt(m_Axis.x * m_Axis.x + m_Axis.y * m_Axis.y + m_Axis.z * m_Axis.z);
    // The negated comparison also catches NaN. A zeroed axis turns each finite input into a zero
    // shift, so InputTransform passes through unchanged.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        qzsysdebug::Debug(false, "graphics_translation",
                          "WARNING: graphics_translation '%s' has no Axis to move along; it stays at rest\n",
                          GetName());
        m_Axis = qzvector3d{};
        return;
    }
    m_Axis = qzvector3d{m_Axis.x / length, m_Axis.y / length, m_Axis.z / length};
}

qzmatrix4d graphics_translation::GetOutput() const
{
    const double d = m_Input.Get();
    qzmatrix4d shift;
    // Only the translation of an identity matrix is set: axis (0, 0.6, 0.8) and input 0.5 give (0,
    // 0.3, 0.4).
    graphics_bodymath_SetTranslation(shift, {m_Axis.x * d, m_Axis.y * d, m_Axis.z * d});
    if (!m_InputTransform.IsConnected())
    {
        return shift;
    }
    // The shift acts last and so is not turned by InputTransform: a translation of (1, 0, 0) there
    // becomes (1, 0.3, 0.4) with the shift (0, 0.3, 0.4).
    qzmatrix4d out;
    qzmatrix4d::Multiply(shift, m_InputTransform.Get(), out);
    return out;
}
