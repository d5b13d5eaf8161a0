/*
 * Draws a single rotor blade at its own body's pose and fades it as the rotor speeds up.
 * AfterLoading builds the offset matrix from Shift, HandleMessage stores the speed, and
 * UpdateTransform combines body pose and offset and derives the fade that the shader callback
 * reads at draw time.
 */
#include "graphics/rotors/rotorbladegraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/bodies/graphics_spinningparts.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"

void rotorbladegraphics::DeclareMembers(qztype& type)
{
    type.AddMember(
        qzmember_Declare("RotationSpeedID", &rotorbladegraphics::m_RotationSpeedID, qzmemberbase::kFlagMessageId));
    type.AddMember(qzmember_Declare("Shift", &rotorbladegraphics::m_Shift));
    type.AddMember(qzmember_Declare("Pivot", &rotorbladegraphics::m_Pivot));
    type.AddMember(qzmember_Declare("Radius", &rotorbladegraphics::m_Radius));
}

QZ_REGISTER_TYPE(rotorbladegraphics);

qztype& rotorbladegraphics::GetObjectType() const
{
    return qztype::Get<rotorbladegraphics>();
}

bool rotorbladegraphics::HandleMessage(const qzgraphics_message& message)
{
    return graphics_bodymath_TakeValue(message, m_RotationSpeedID.id, m_RotationSpeed) ||
           graphics_body::HandleMessage(message);
}

bool rotorbladegraphics::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&)
{
    return true;
}

void rotorbladegraphics::SetUp(const qzstring&)
{
    // The callback holds the this pointer, so the node must outlive the shaders.
    graphics_spinningparts_AssignBladeShaders(GetGeometries(),
                                              [this](qzxglshader& shader) { return WriteBladeUniforms(this, shader); });
}

void rotorbladegraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
    // Shift enters the matrix here and not in ApplyScale, so a scaling has to come before this
    // call to be seen in the drawing.
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
}

void rotorbladegraphics::UpdateTransform()
{
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    // A stopped or backwards-reading rotor (and a broken value) shows the blade solid.
    if (!(m_RotationSpeed >= 0.0))
    {
        m_RotationSpeed = 0.0;
    }
    // The fade is 1 at rest, 0.5 at speed 50 and 0.2 at 200. With negative speeds raised to 0
    // above, the divisor never falls below 50.
    m_BladeFade = 50.0 / (m_RotationSpeed + 50.0);
}

void rotorbladegraphics::RegisterGeometryUsers(qzmodel& model)
{
    graphics_spinningparts_AddDrawEntries(model, this, GetGeometries(), qzmodel_drawentry::kNoShadow);
}

void rotorbladegraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Pivot = graphics_spinningparts_Scaled(m_Pivot, sizeFactor);
    m_Shift = graphics_spinningparts_Scaled(m_Shift, sizeFactor);
    m_Radius *= sizeFactor;
}

bool rotorbladegraphics::WriteBladeUniforms(const rotorbladegraphics* node, qzxglshader& shader)
{
    return graphics_spinningparts_WriteBladeUniforms(*node, node->m_Pivot, node->m_Radius, node->m_BladeFade, shader);
}
