/*
 * Draws a rotor blade that fades as its rotor speeds up. Messages deliver the rotation speed,
 * UpdateTransform turns it into the fade and places the blade on its body, and the shader callback
 * installed by SetUp reads the result at each draw. The blade's own turning is not computed here:
 * the transform is just the body's pose and a fixed shift.
 */
#include "graphics/rotorbladegraphics.h"

#include "core/qzmember_declare.h"
#include "core/qzmemory.h"
#include "graphics/graphics_bodymath.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "xgl/qzxglgeometry.h"
#include "xgl/qzxglpatch.h"
#include "xgl/qzxglshader_blade.h"
#include "xgl/qzxglshader_depth_onlynotex.h"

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
    // The speed is tried first, and a message taken there does not reach the base class.
    return graphics_bodymath_TakeValue(message, m_RotationSpeedID.id, m_RotationSpeed) ||
           graphics_body::HandleMessage(message);
}

bool rotorbladegraphics::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&)
{
    return true;
}

void rotorbladegraphics::SetUp(const qzstring&)
{
    for (qzxglgeometry_base* base : GetGeometries())
    {
        auto* geometry = dynamic_cast<qzxglgeometry*>(base);
        if (geometry == nullptr)
        {
            continue;
        }
        for (qzxglpatch& patch : geometry->patch_list)
        {
            // Both colour shaders keep a pointer to this node in their callback, so the node must
            // outlive them.
            qzgraphics_AssignNodeShaders(
                patch,
                [this]() -> qzxglshader*
                {
                    return qzmemory_Create<qzxglshader_blade>(qzxglshader_withcallback::drawcallback(
                        [this](qzxglshader& shader) { return WriteBladeUniforms(this, shader); }));
                },
                qzmemory_Create<qzxglshader_depth_onlynotex>(), 1);
        }
    }
}

void rotorbladegraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
    // The shift enters the local transform only here; scaling m_Shift afterwards has no effect
    // until this runs again.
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
    // 1 at rest, 0.5 at a speed of 50 and 0.1 at 450.
    m_BladeFade = 50.0 / (m_RotationSpeed + 50.0);
}

void rotorbladegraphics::RegisterGeometryUsers(qzmodel& model)
{
    for (qzxglgeometry_base* geometry : GetGeometries())
    {
        qzmodel_drawentry entry;
        entry.node = this;
        entry.geometry = geometry;
        entry.kind = qzmodel_drawentry::kNoShadow;
        model.GetDrawList().PushBack(entry);
    }
}

void rotorbladegraphics::ApplyScale(double sizeFactor, int32_t)
{
    // Lengths and positions scale with the model; the speed and the fade do not depend on its
    // size.
    m_Pivot = {m_Pivot.x * sizeFactor, m_Pivot.y * sizeFactor, m_Pivot.z * sizeFactor};
    m_Shift = {m_Shift.x * sizeFactor, m_Shift.y * sizeFactor, m_Shift.z * sizeFactor};
    m_Radius *= sizeFactor;
}

bool rotorbladegraphics::WriteBladeUniforms(const rotorbladegraphics* node, qzxglshader& shader)
{
    // The unchecked cast holds because SetUp gives this callback to qzxglshader_blade objects
    // only.
    static_cast<qzxglshader_blade&>(shader).WriteDrawUniforms(node->GetCentreAndScaling(), node->m_Pivot,
                                                              node->m_Radius, node->m_BladeFade);
    return true;
}
