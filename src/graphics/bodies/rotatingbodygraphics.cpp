/*
 * Spins a part by the last angle received, about an axis through Pivot, and carries it with the
 * body. HandleMessage stores the angle, AfterLoading makes the axis unit length, and
 * UpdateTransform then builds the rotation and combines it with the shift and an optional linked
 * matrix.
 */
#include "graphics/bodies/rotatingbodygraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"

void rotatingbodygraphics::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("AngleID", &rotatingbodygraphics::m_AngleID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Axis", &rotatingbodygraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &rotatingbodygraphics::m_Pivot));
    type.AddMember(qzmember_Declare("Shift", &rotatingbodygraphics::m_Shift));
    type.AddMember(
        qzmember_Declare("InputTransform", &rotatingbodygraphics::m_InputTransform, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(rotatingbodygraphics);

qztype& rotatingbodygraphics::GetObjectType() const
{
    return qztype::Get<rotatingbodygraphics>();
}

bool rotatingbodygraphics::HandleMessage(const qzgraphics_message& message)
{
    // The angle has first claim on a message; the base class sees what it does not take.
    return graphics_bodymath_TakeValue(message, m_AngleID.id, m_Angle) || graphics_lighted::HandleMessage(message);
}

void rotatingbodygraphics::AfterLoading()
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "rotatingbodygraphics");
    m_LocalTransform = qzmatrix4d();
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
}

void rotatingbodygraphics::UpdateTransform()
{
    const qzmatrix4d rotation = graphics_bodymath_RotationAbout(-m_Angle, m_Axis, m_Pivot);
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
    // An unbound matrix input reads zeros, which would collapse the part: it is left out instead.
    if (m_InputTransform.IsConnected())
    {
        const qzmatrix4d placed = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, m_InputTransform.Get());
        // Product takes three factors, so the rotation is multiplied on afterwards. It stays
        // rightmost: the mesh spins about its own pivot first, and the input matrix then moves the
        // spinning part together with its axis.
        qzmatrix4d::Multiply(placed, rotation, m_Transform);
    }
    else
    {
        m_Transform = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, rotation);
    }
}

// Pivot has to scale with the mesh, or the part would circle a point off its axle.
void rotatingbodygraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Shift = {m_Shift.x * sizeFactor, m_Shift.y * sizeFactor, m_Shift.z * sizeFactor};
    m_Pivot = {m_Pivot.x * sizeFactor, m_Pivot.y * sizeFactor, m_Pivot.z * sizeFactor};
}
