/*
 * Poses a rotor head and prepares the values its blurred blades and disc are shaded with.
 * HandleMessage stores angle, speed and flapping; UpdateTransform builds the world matrix from the
 * angle, takes the disc's centre and axis from that matrix, and derives the fades from the speed.
 * The two draw callbacks read these stored fields, so UpdateTransform has to run after the
 * messages and before the draw.
 */
#include "graphics/rotors/rotorgraphics.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "graphics/bodies/graphics_spinningparts.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmember_geometry_list.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_drawentry.h"
#include "xgl/shaders/object/qzxglshader_rotor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void rotorgraphics::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("AngleID", &rotorgraphics::m_AngleID, id));
    type.AddMember(qzmember_Declare("RotationSpeedID", &rotorgraphics::m_RotationSpeedID, id));
    type.AddMember(qzmember_Declare("FlappingID", &rotorgraphics::m_FlappingID, id));
    type.AddMember(qzmember_Declare("Axis", &rotorgraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &rotorgraphics::m_Pivot));
    type.AddMember(qzmember_Declare("BladeNumber", &rotorgraphics::m_BladeNumber));
    type.AddMember(qzmember_DeclareGeometryList("GeometryBlurred", &rotorgraphics::m_GeometryBlurred));
    type.AddMember(qzmember_DeclareGeometryList("GeometryDisk", &rotorgraphics::m_GeometryDisk));
    type.AddMember(qzmember_Declare("Radius", &rotorgraphics::m_Radius));
    type.AddMember(qzmember_Declare("BladePitch", &rotorgraphics::m_BladePitch));
}

QZ_REGISTER_TYPE(rotorgraphics);

rotorgraphics::~rotorgraphics() = default;

qztype& rotorgraphics::GetObjectType() const
{
    return qztype::Get<rotorgraphics>();
}

bool rotorgraphics::HandleMessage(const qzgraphics_message& message)
{
    if (graphics_bodymath_TakeValue(message, m_AngleID.id, m_Angle) ||
        graphics_bodymath_TakeValue(message, m_RotationSpeedID.id, m_RotationSpeed))
    {
        return true;
    }
    // The test for 0 keeps a message with id 0 from matching a FlappingID left at 0.
    if (message.id != 0 && message.id == m_FlappingID.id)
    {
        if (message.payload != nullptr && message.size >= kFlappingBytes)
        {
            double f[3];
            // Copying by bytes avoids assuming that the payload is aligned for double.
            std::memcpy(f, message.payload, sizeof(f));
            m_Flapping = {f[0], f[1], f[2]};
        }
        return true;
    }
    return graphics_body::HandleMessage(message);
}

void rotorgraphics::CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const
{
    qzgraphics::CollectGeometries(geometries);
    graphics_spinningparts_Append(geometries, m_GeometryBlurred);
    graphics_spinningparts_Append(geometries, m_GeometryDisk);
}

void rotorgraphics::SetUp(const qzstring&)
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "rotorgraphics");
    graphics_spinningparts_AssignDiscShaders(
        m_GeometryDisk,
        [this]() -> qzxglshader*
        {
            return qzmemory_Create<qzxglshader_rotor>(qzxglshader_withcallback::drawcallback(
                [this](qzxglshader& shader) { return WriteDiskUniforms(this, shader); }));
        });
    graphics_spinningparts_AssignBladeShaders(m_GeometryBlurred,
                                              [this](qzxglshader& shader) { return WriteBladeUniforms(this, shader); });
    graphics_spinningparts_AssignStandardShaders(this, GetGeometries());
}

void rotorgraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

double rotorgraphics::GetDepthOffset(const qzxglgeometry_base* geometry)
{
    // A null geometry is never the disc, even when the disc list holds a null.
    return geometry == nullptr ? 0.0 : graphics_spinningparts_DiscDepthOffset(m_GeometryDisk, geometry, m_Radius);
}

void rotorgraphics::UpdateTransform()
{
    // The angle enters negated, so a growing m_Angle turns the head the opposite way about Axis
    // from propellergraphics, which uses the angle as it comes.
    const qzmatrix4d turn = graphics_bodymath_RotationAbout(-m_Angle, m_Axis, m_Pivot);
    m_Transform = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, turn);

    // A stopped or backwards-reading rotor (and a broken value) shows at rest.
    if (!(m_RotationSpeed >= 0.0))
    {
        m_RotationSpeed = 0.0;
    }
    const double speed = m_RotationSpeed;
    // The blurred blades go from 1 at rest to 0.5 at speed 200. The speed was made non-negative
    // above, so the divisor is at least 200.
    m_BladeFade = 200.0 / (speed + 200.0);
    // The disc stays invisible up to speed 50, reaches 0.5 at 200 and is held at 0.75 from 275 on.
    m_DiskFade = std::min(std::max(speed - 50.0, 0.0) * (1.0 / 300.0), 0.75);

    const double* m = m_Transform.m;
    const qzvector3d& p = m_Pivot;
    const qzvector3d& a = m_Axis;
    // The centre is a point and takes the translation in m[12] to m[14]; the world axis below is a
    // direction and leaves it out. Both need the m_Transform just computed.
    m_WorldCentre = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                     m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    m_Centre = p;
    m_WorldAxis = {m[0] * a.x + m[4] * a.y + m[8] * a.z, m[1] * a.x + m[5] * a.y + m[9] * a.z,
                   m[2] * a.x + m[6] * a.y + m[10] * a.z};
    m_AxisValue = a;
    m_X = {1.0, 0.0, 0.0};
    m_Y = {0.0, 1.0, 0.0};
    // The flapping is measured in the mast frame; the disc's mesh turns with the blades, so it is turned along.
    const double c = std::cos(m_Angle);
    const double s = std::sin(m_Angle);
    const qzvector3d& f = m_Flapping;
    // At a quarter turn c is 0 and s is 1, so a flapping of (1, 0, 0) becomes (0, 1, 0); z passes
    // through, which suits a mast along z.
    m_TurnedFlapping = {f.x * c - f.y * s, f.y * c + f.x * s, f.z};
    // The disc callback reads this copy, so a changed BladePitch reaches the shader after the next
    // UpdateTransform.
    m_BladePitchValue = m_BladePitch;
}

void rotorgraphics::RegisterGeometryUsers(qzmodel& model)
{
    graphics_spinningparts_AddDrawEntries(model, this, GetGeometries(), qzmodel_drawentry::kGeometry);
    graphics_spinningparts_AddDrawEntries(model, this, m_GeometryBlurred, qzmodel_drawentry::kNoShadow);
    graphics_spinningparts_AddDrawEntries(model, this, m_GeometryDisk, qzmodel_drawentry::kNoShadow);
}

void rotorgraphics::ApplyScale(double sizeFactor, int32_t atLoad)
{
    graphics_spinningparts_ScaleLists(m_GeometryBlurred, m_GeometryDisk, sizeFactor, atLoad);
    // The values made from Pivot, m_Centre and m_WorldCentre, follow at the next UpdateTransform.
    m_Pivot = graphics_spinningparts_Scaled(m_Pivot, sizeFactor);
    m_Radius *= sizeFactor;
}

bool rotorgraphics::WriteDiskUniforms(const rotorgraphics* node, qzxglshader& shader)
{
    // The cast is unchecked: it relies on SetUp giving this callback to qzxglshader_rotor objects
    // and to no other kind of shader.
    static_cast<qzxglshader_rotor&>(shader).WriteDrawUniforms(
        node->GetCentreAndScaling(), node->m_WorldCentre, node->m_Centre, node->m_WorldAxis, node->m_AxisValue,
        node->m_X, node->m_Y, node->m_TurnedFlapping, node->m_BladePitchValue, node->m_DiskFade);
    return true;
}

bool rotorgraphics::WriteBladeUniforms(const rotorgraphics* node, qzxglshader& shader)
{
    return graphics_spinningparts_WriteBladeUniforms(*node, node->m_Pivot, node->m_Radius, node->m_BladeFade, shader);
}
