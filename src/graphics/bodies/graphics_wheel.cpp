/*
 * Keeps the last pose, rolling angle and ground vector received as messages and turns them into a
 * world transform and shader uniforms. HandleMessage stores the values, UpdateTransform builds the
 * matrix from them, and the callbacks installed by SetUp work out the ground direction again at
 * each draw. AfterLoading has to come before UpdateTransform so that the axle is unit length, and
 * BeforeDraw before the colour callback, which reads the centre and scaling it stores.
 */
#include "graphics/bodies/graphics_wheel.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "physics/visual/qzgraphics_drawrequest.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_wheel_depth.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <cmath>
#include <cstring>

namespace
{
using wheelcallback = qzxglshader_withcallback::drawcallback;

constexpr uint32_t kGroundBytes = 32; // four float64

qzvector3d WheelScaled(const qzvector3d& v, double s)
{
    return {v.x * s, v.y * s, v.z * s};
}
} // namespace

void graphics_wheel::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID", &graphics_wheel::m_PositionID, id));
    type.AddMember(qzmember_Declare("OrientationID", &graphics_wheel::m_OrientationID, id));
    type.AddMember(qzmember_Declare("AngleID", &graphics_wheel::m_AngleID, id));
    type.AddMember(qzmember_Declare("GroundID", &graphics_wheel::m_GroundID, id));
    type.AddMember(qzmember_Declare("Axis", &graphics_wheel::m_Axis));
    type.AddMember(qzmember_Declare("Pivot", &graphics_wheel::m_Pivot));
    type.AddMember(qzmember_Declare("Shift", &graphics_wheel::m_Shift));
    type.AddMember(qzmember_Declare("Radius", &graphics_wheel::m_Radius));
    type.AddMember(qzmember_Declare("RimRadius", &graphics_wheel::m_RimRadius));
}

QZ_REGISTER_TYPE(graphics_wheel);

qztype& graphics_wheel::GetObjectType() const
{
    return qztype::Get<graphics_wheel>();
}

bool graphics_wheel::HandleMessage(const qzgraphics_message& message)
{
    if (graphics_bodymath_TakePose(message, m_PositionID.id, m_OrientationID.id, m_Pose) ||
        graphics_bodymath_TakeValue(message, m_AngleID.id, m_Angle))
    {
        return true;
    }
    // Id 0 is refused even when GroundID is itself 0, so a wheel without a ground id takes no
    // message here.
    if (message.id == 0 || message.id != m_GroundID.id)
    {
        return false;
    }
    if (message.payload != nullptr && message.size >= kGroundBytes)
    {
        double ground[4];
        std::memcpy(ground, message.payload, sizeof(ground));
        // The raw vector is stored even when it has no usable direction; m_GroundUnit changes only
        // after the length test. For example, (0, 0, -2) gives (0, 0, -1), while (0, 0, 0) leaves
        // the earlier direction in place.
        m_Ground = {ground[0], ground[1], ground[2], ground[3]};
        // A zero or broken ground vector has no direction: the tyre keeps the last one rather than draw NaN.
        const double length = std::sqrt(ground[0] * ground[0] + ground[1] * ground[1] + ground[2] * ground[2]);
        if (length > 0.0 && std::isfinite(length))
        {
            m_GroundUnit = {ground[0] / length, ground[1] / length, ground[2] / length};
        }
    }
    return true;
}

void graphics_wheel::SetUp(const qzstring&)
{
    const auto assign = [&](qzxglpatch& patch)
    {
        const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(this, patch, 0.0);
        const graphics_wheel* self = this;
        // The factory borrows capture by reference and so has to run before assign returns. The
        // draw callback runs later and therefore holds its own copy. Both callbacks keep a plain
        // pointer to the node, which must outlive the shaders.
        qzgraphics_AssignNodeShaders(
            patch,
            [self, &capture]()
            {
                return qzmemory_Create<qzxglshader_lads_standard_wheel>(wheelcallback(
                    [self, capture](qzxglshader& shader)
                    { return WriteColourUniforms(*self, capture.texcoord_scaling, capture.interior, shader); }));
            },
            qzmemory_Create<qzxglshader_lads_standard_wheel_depth>(
                wheelcallback([self](qzxglshader& shader) { return WriteDepthUniforms(*self, shader); })),
            0);
    };
    qzgraphics_ForEachPatch(*this, assign);
}

void graphics_wheel::AfterLoading()
{
    graphics_bodymath_NormaliseAxis(m_Axis, GetName(), "graphics_wheel");
    m_LocalTransform = qzmatrix4d();
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
}

void graphics_wheel::UpdateTransform()
{
    // Written again at each update so that a Shift changed after loading, as by ApplyScale, takes
    // effect. The pivot is in mesh coordinates, so the turn has to act first, then the shift, then
    // the pose.
    graphics_bodymath_SetTranslation(m_LocalTransform, m_Shift);
    const qzmatrix4d turn = graphics_bodymath_RotationAbout(-m_Angle, m_Axis, m_Pivot);
    m_Transform = graphics_bodymath_Product(m_Pose, m_LocalTransform, turn);
}

bool graphics_wheel::BeforeDraw(const qzgraphics_drawrequest& request)
{
    m_CentreAndScaling = request.centre_and_scaling;
    return true;
}

// Scales in place, so repeated calls multiply: two calls with 2 enlarge Pivot and Shift four
// times. The axis is a direction and stays as it is.
void graphics_wheel::ApplyScale(double sizeFactor, int32_t)
{
    // The tyre and rim radii are the shader's, given at the wheel's own size.
    m_Pivot = WheelScaled(m_Pivot, sizeFactor);
    m_Shift = WheelScaled(m_Shift, sizeFactor);
}

qzvector3d graphics_wheel::GetGroundDirection() const
{
    // The mesh turns the opposite way to the drawn rotation, so the ground turns by +angle in its frame.
    const qzmatrix4d turn = graphics_bodymath_RotationAbout(m_Angle, m_Axis, qzvector3d{});
    qzmatrix4d q;
    qzmatrix4d::Multiply(m_Pose, turn, q);
    const qzvector3d& n = m_GroundUnit;
    const double* m = q.m;
    // Each component is the dot product of n with one column of q, which multiplies by the
    // transpose of the 3x3 part; for a pure rotation that is the inverse. Elements 12 to 14, the
    // translation, are left out because a direction has no position.
    const qzvector3d d{m[0] * n.x + m[1] * n.y + m[2] * n.z, m[4] * n.x + m[5] * n.y + m[6] * n.z,
                       m[8] * n.x + m[9] * n.y + m[10] * n.z};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length also ends here.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        // A degenerate pose (a zero quaternion) has no frame to turn into.
        return n;
    }
    return {d.x / length, d.y / length, d.z / length};
}

bool graphics_wheel::WriteColourUniforms(const graphics_wheel& node, const qzvector4d& texcoordScaling, double interior,
                                         qzxglshader& shader)
{
    const qzvector3d d = node.GetGroundDirection();
    qzmatrix3d dark;
    // Zeroed explicitly, so the matrix does not depend on what default construction leaves in it.
    std::memset(dark.m, 0, sizeof(dark.m));
    // The cast holds because SetUp gives this callback to the wheel colour shader alone. The two
    // radii travel in the w components, the tyre's beside the ground direction and the rim's
    // beside the pivot.
    static_cast<qzxglshader_lads_standard_wheel&>(shader).WriteDrawUniforms(
        node.m_CentreAndScaling, texcoordScaling, {d.x, d.y, d.z, node.m_Radius},
        {node.m_Pivot.x, node.m_Pivot.y, node.m_Pivot.z, node.m_RimRadius}, qzvector4d{}, dark, qzvector4d{}, interior);
    return true;
}

bool graphics_wheel::WriteDepthUniforms(const graphics_wheel& node, qzxglshader& shader)
{
    const qzvector3d d = node.GetGroundDirection();
    qzxglshader_uniformwriter writer(shader);
    // Slots 0 and 1 carry the same direction, pivot and radii as the colour pass, so both passes
    // work from the same tyre shape. The slot numbers have to follow the depth shader's uniform
    // order.
    writer.Vec4(0, {d.x, d.y, d.z, node.m_Radius});
    writer.Vec4(1, {node.m_Pivot.x, node.m_Pivot.y, node.m_Pivot.z, node.m_RimRadius});
    writer.Vec4(2, qzvector4d{});
    return true;
}
