/*
 * Poses a propeller blade from two rotations, one about the shaft and one about the folding hinge,
 * and hides it when damaged. Messages set the angle, speed and damage flag; UpdateTransform
 * combines the first two into the transform and keeps the fold factor, which the shader callback
 * then passes on as the blade's fade. SetUp has to run before the first transform, because it
 * normalises the shaft axis.
 */
#include "graphics/rotors/propellerbladegraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/bodies/graphics_spinningparts.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmodel.h"

void propellerbladegraphics::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("AngleID", &propellerbladegraphics::m_AngleID, id));
    type.AddMember(qzmember_Declare("RotationSpeedID", &propellerbladegraphics::m_RotationSpeedID, id));
    type.AddMember(qzmember_Declare("DamageID", &propellerbladegraphics::m_DamageID, id));
    type.AddMember(qzmember_Declare("Axis", &propellerbladegraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &propellerbladegraphics::m_Pivot));
    type.AddMember(qzmember_Declare("FoldingAxis", &propellerbladegraphics::m_FoldingAxis));
    type.AddMember(qzmember_Declare("FoldingPivot", &propellerbladegraphics::m_FoldingPivot));
    type.AddMember(qzmember_Declare("FoldingAngle", &propellerbladegraphics::m_FoldingAngle));
    type.AddMember(qzmember_Declare("Radius", &propellerbladegraphics::m_Radius));
    type.AddMember(qzmember_Declare("BladePitch", &propellerbladegraphics::m_BladePitch));
    type.AddMember(qzmember_Declare("RotationSpeedFade", &propellerbladegraphics::m_RotationSpeedFade));
}

QZ_REGISTER_TYPE(propellerbladegraphics);

qztype& propellerbladegraphics::GetObjectType() const
{
    return qztype::Get<propellerbladegraphics>();
}

bool propellerbladegraphics::HandleMessage(const qzgraphics_message& message)
{
    if (graphics_bodymath_TakeValue(message, m_AngleID.id, m_Angle) ||
        graphics_bodymath_TakeValue(message, m_RotationSpeedID.id, m_RotationSpeed))
    {
        return true;
    }
    // Starts from the current state, so a damage message that is taken without its value being
    // read leaves the flag unchanged.
    double damage = m_Damaged != 0 ? 1.0 : 0.0;
    if (graphics_bodymath_TakeValue(message, m_DamageID.id, damage))
    {
        // Exactly 0.5 still counts as undamaged.
        m_Damaged = damage > 0.5 ? 1 : 0;
        return true;
    }
    return graphics_body::HandleMessage(message);
}

bool propellerbladegraphics::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&)
{
    return m_Damaged == 0;
}

void propellerbladegraphics::SetUp(const qzstring&)
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "propellerbladegraphics");
    const propellerbladegraphics* self = this;
    // The callback holds a bare pointer to this node, which must outlive the shaders.
    graphics_spinningparts_AssignBladeShaders(GetGeometries(), [self](qzxglshader& shader)
                                              { return WriteFoldingBladeUniforms(*self, shader); });
}

void propellerbladegraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

void propellerbladegraphics::UpdateTransform()
{
    // True for NaN too, so neither a broken nor a negative speed reaches the division below.
    if (!(m_RotationSpeed >= 0.0))
    {
        m_RotationSpeed = 0.0;
    }
    const double fold = 50.0 / (m_RotationSpeed + 50.0);
    // The hinge axis is used as written (authors give a unit one).
    const qzmatrix4d folded = graphics_bodymath_RotationAbout(-(fold * m_FoldingAngle), m_FoldingAxis, m_FoldingPivot);
    const qzmatrix4d turned = graphics_bodymath_RotationAbout(-m_Angle, m_Axis, m_Pivot);
    qzmatrix4d placed;
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, placed);
    // The fold acts first, in the blade's unturned coordinates, and the shaft rotation then
    // carries blade and hinge round together. Swapped, the hinge would stay fixed while the blade
    // turned past it.
    m_Transform = graphics_bodymath_Product(placed, turned, folded);
    m_RotationSpeedFade = 50.0;
    m_FoldFactor = fold;
}

void propellerbladegraphics::RegisterGeometryUsers(qzmodel& model)
{
    graphics_spinningparts_AddDrawEntries(model, this, GetGeometries(), qzmodel_drawentry::kNoShadow);
}

void propellerbladegraphics::ApplyScale(double sizeFactor, int32_t)
{
    // Both pivots and the radius are lengths and must scale together, or the blade would turn
    // about a point off its shaft or hinge. Axes and angles stay as they are.
    m_Pivot = graphics_spinningparts_Scaled(m_Pivot, sizeFactor);
    m_Radius *= sizeFactor;
    m_FoldingPivot = graphics_spinningparts_Scaled(m_FoldingPivot, sizeFactor);
}

bool propellerbladegraphics::WriteFoldingBladeUniforms(const propellerbladegraphics& node, qzxglshader& shader)
{
    // Passes the fold factor as the fade, so the value that folds the blade back also controls how
    // solid it looks.
    return graphics_spinningparts_WriteBladeUniforms(node, node.m_Pivot, node.m_Radius, node.m_FoldFactor, shader);
}
