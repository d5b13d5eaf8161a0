/*
 * Turns, fades and hides a propeller according to messages, and supplies its geometries and shader
 * values. SetUp gives the shaders callbacks that point back at the node. HandleMessage stores the
 * raw angle, speed and damage; UpdateTransform, run after it, turns angle and speed into the drawn
 * angle, the world matrix and the blade fade. The draw callbacks read those results, so a new
 * angle shows once the next transform has run, while IsGeometryVisible reads the damage directly.
 */
#include "graphics/rotors/propellergraphics.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "graphics/bodies/graphics_spinningparts.h"
#include "graphics/math/graphics_bodymath.h"
#include "physics/model/qzmember_geometry_list.h"
#include "physics/model/qzmodel.h"
#include "xgl/shaders/object/qzxglshader_propeller.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
bool TakePropellerDamage(const qzgraphics_message& message, uint32_t id, uint8_t& damaged)
{
    // The current flag seeds the value, so a message taken by id but too short to read leaves the
    // state as it was: 1 becomes 1.0, which is above the 0.5 limit, and 0 becomes 0.0, which is
    // not.
    double value = damaged != 0 ? 1.0 : 0.0;
    if (!graphics_bodymath_TakeValue(message, id, value))
    {
        return false;
    }
    // The comparison is strict: a value of exactly 0.5 leaves the propeller whole, and so does
    // NaN.
    damaged = value > propellergraphics::kDamageLimit ? 1 : 0;
    return true;
}
} // namespace

void propellergraphics::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("AngleID", &propellergraphics::m_AngleID, id));
    type.AddMember(qzmember_Declare("RotationSpeedID", &propellergraphics::m_RotationSpeedID, id));
    type.AddMember(qzmember_Declare("DamageID", &propellergraphics::m_DamageID, id));
    type.AddMember(qzmember_Declare("Axis", &propellergraphics::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &propellergraphics::m_Pivot));
    type.AddMember(qzmember_Declare("BladeNumber", &propellergraphics::m_BladeNumber));
    type.AddMember(qzmember_DeclareGeometryList("GeometryBlurred", &propellergraphics::m_GeometryBlurred));
    type.AddMember(qzmember_DeclareGeometryList("GeometryDisk", &propellergraphics::m_GeometryDisk));
    type.AddMember(qzmember_Declare("Radius", &propellergraphics::m_Radius));
    type.AddMember(qzmember_Declare("BladePitch", &propellergraphics::m_BladePitch));
    type.AddMember(qzmember_Declare("RotationSpeedFade", &propellergraphics::m_RotationSpeedFade));
    type.AddMember(qzmember_Declare("NumberStops", &propellergraphics::m_NumberStops));
    type.AddMember(
        qzmember_Declare("InputTransform", &propellergraphics::m_InputTransform, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(propellergraphics);

qztype& propellergraphics::GetObjectType() const
{
    return qztype::Get<propellergraphics>();
}

bool propellergraphics::HandleMessage(const qzgraphics_message& message)
{
    // The chain stops at the first taker, so where two ids are equal the earlier one gets the
    // message, and the base class sees just what none of the three took.
    return graphics_bodymath_TakeValue(message, m_AngleID.id, m_Angle) ||
           graphics_bodymath_TakeValue(message, m_RotationSpeedID.id, m_RotationSpeed) ||
           TakePropellerDamage(message, m_DamageID.id, m_Damaged) || graphics_body::HandleMessage(message);
}

bool propellergraphics::IsBlurred(const qzxglgeometry_base* geometry) const
{
    return std::find(m_GeometryBlurred.begin(), m_GeometryBlurred.end(), geometry) != m_GeometryBlurred.end();
}

bool propellergraphics::IsGeometryVisible(const qzxglgeometry_base* geometry, const qzcamera_insideview&)
{
    if (m_Damaged != 0)
    {
        return false;
    }
    if (IsBlurred(geometry))
    {
        // The magnitude is compared because a negative speed from a message stays in the field
        // until the next UpdateTransform. At 49 the blurred blades show, at 50 they do not.
        return std::fabs(m_RotationSpeed) < m_RotationSpeedFade;
    }
    return true;
}

void propellergraphics::CollectGeometries(qzlist<qzxglgeometry_base*>& geometries) const
{
    graphics_spinningparts_Append(geometries, GetGeometries());
    graphics_spinningparts_Append(geometries, m_GeometryBlurred);
    graphics_spinningparts_Append(geometries, m_GeometryDisk);
}

void propellergraphics::SetUp(const qzstring&)
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "propellergraphics");
    // The callbacks keep this raw pointer and read the node at draw time, so the node must outlive
    // the shaders that hold them.
    const propellergraphics* self = this;
    graphics_spinningparts_AssignDiscShaders(
        m_GeometryDisk,
        [self]() -> qzxglshader*
        {
            return qzmemory_Create<qzxglshader_propeller>(qzxglshader_withcallback::drawcallback(
                [self](qzxglshader& shader) { return WriteDiscUniforms(*self, shader); }));
        });
    graphics_spinningparts_AssignBladeShaders(m_GeometryBlurred, [self](qzxglshader& shader)
                                              { return WriteBlurredBladeUniforms(*self, shader); });
    graphics_spinningparts_AssignStandardShaders(this, GetGeometries());
}

void propellergraphics::AfterLoading()
{
    m_LocalTransform = qzmatrix4d();
}

double propellergraphics::GetDepthOffset(const qzxglgeometry_base* geometry)
{
    return graphics_spinningparts_DiscDepthOffset(m_GeometryDisk, geometry, m_Radius);
}

double propellergraphics::SnapAngle(double angle, double speed, uint32_t stops)
{
    if (stops == 0 || !(speed < kStoppedSpeed))
    {
        return angle;
    }
    // With 4 stops the step is about 1.571: an angle of 2.0 gives the quotient 1 and rests at
    // 1.571, while -0.1 gives -1 and rests at -1.571.
    const double step = 2.0 * std::numbers::pi / double(stops);
    const double quotient = std::floor(angle / step);
    // Outside the int64 range (NaN and infinities included) there is no stop to go to.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // Converting a double outside the range to int64_t is undefined behaviour. The lower bound is
    // included because -2^63 fits; the upper one is not because 2^63 does not.
    if (!(quotient >= -kLimit && quotient < kLimit))
    {
        return angle;
    }
    return double(int64_t(quotient)) * step;
}

void propellergraphics::UpdateTransform()
{
    m_DrawnAngle = SnapAngle(m_Angle, m_RotationSpeed, m_NumberStops);
    const qzmatrix4d rotation = graphics_bodymath_RotationAbout(m_DrawnAngle, m_Axis, m_Pivot);
    // An unbound matrix input reads zeros, which would collapse the propeller: it is left out instead.
    if (m_InputTransform.IsConnected())
    {
        const qzmatrix4d placed = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, m_InputTransform.Get());
        // The rotation is the rightmost factor, so it acts on the mesh first, in the coordinates
        // in which Axis and Pivot are given.
        qzmatrix4d::Multiply(placed, rotation, m_Transform);
    }
    else
    {
        m_Transform = graphics_bodymath_Product(m_BodyTransform, m_LocalTransform, rotation);
    }
    if (!(m_RotationSpeed >= 0.0))
    {
        m_RotationSpeed = std::fabs(m_RotationSpeed);
    }
    m_RotationSpeedFade = kFadeSpeed;
    // Fixed constants: 1 at rest, 0.5 at speed 50, 0 from 100 on.
    m_BladeFade = std::clamp(1.0 - m_RotationSpeed * 0.02 * 0.5, 0.0, 1.0);
}

void propellergraphics::RegisterGeometryUsers(qzmodel& model)
{
    graphics_spinningparts_AddDrawEntries(model, this, GetGeometries(), qzmodel_drawentry::kGeometry);
    graphics_spinningparts_AddDrawEntries(model, this, m_GeometryBlurred, qzmodel_drawentry::kNoShadow);
    graphics_spinningparts_AddDrawEntries(model, this, m_GeometryDisk, qzmodel_drawentry::kNoShadow);
}

void propellergraphics::ApplyScale(double sizeFactor, int32_t atLoad)
{
    graphics_spinningparts_ScaleLists(m_GeometryBlurred, m_GeometryDisk, sizeFactor, atLoad);
    // Pivot and Radius are lengths in mesh coordinates and must follow the meshes; Axis is a
    // direction and keeps its unit length.
    m_Pivot = graphics_spinningparts_Scaled(m_Pivot, sizeFactor);
    m_Radius *= sizeFactor;
}

bool propellergraphics::WriteDiscUniforms(const propellergraphics& node, qzxglshader& shader)
{
    qzxglshader_uniformwriter writer(shader);
    // The numbers are the shader's uniform slots, so order and types here have to agree with
    // qzxglshader_propeller.
    writer.Vec4(0, node.GetCentreAndScaling());
    writer.Vec3(1, node.m_Pivot);
    writer.Float(2, node.m_Radius);
    writer.Vec3(3, node.m_Axis);
    writer.Float(4, node.m_BladePitch);
    // The disc gains what the blades lose: at speed 50 both stand at 0.5, and from 100 on the disc
    // has 1.
    writer.Float(5, 1.0 - node.m_BladeFade);
    return true;
}

bool propellergraphics::WriteBlurredBladeUniforms(const propellergraphics& node, qzxglshader& shader)
{
    return graphics_spinningparts_WriteBladeUniforms(node, node.m_Pivot, node.m_Radius, node.m_BladeFade, shader);
}
