/*
 * Bends a mesh according to two poses. HandleMessage stores the second pose, UpdateBending turns
 * both poses and the ranges into a rotation and three coefficients, and the shader callbacks write
 * these as uniforms. SetUp picks the shaders for each patch; their callbacks keep a pointer to the
 * node and read its fields when they run, so new values need no new shaders, but the node must
 * outlive the callbacks.
 */
#include "graphics/bodies/bendingbodygraphics.h"

#include "core/memory/qzmemory.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/strings/qzstring.h"
#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_bodymath.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "graphics/qzgraphicsdrawdata.h"
#include "xgl/geometry/qzxglgeometry.h"
#include "xgl/geometry/qzxglmaterial.h"
#include "xgl/geometry/qzxglpatch.h"
#include "xgl/shaders/lads/qzxglshader_lads_glass_exterior_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending.h"
#include "xgl/shaders/lads/qzxglshader_lads_standard_bending_depth.h"
#include "xgl/shaders/qzxglshader_uniformwriter.h"

#include <cmath>

namespace
{
using bendingcallback = qzxglshader_withcallback::drawcallback;

// Material names are the authors' free text: the words are found anywhere, ASCII letters in either case.
bool BendingNameHas(const qzxglpatch& patch, const qzstring& word)
{
    // A patch without a material matches no word and so ends up with the standard bending shaders.
    if (patch.material == nullptr)
    {
        return false;
    }
    return qzstring::ConstructFromBytes(patch.material->name).FindNoCase(word) >= 0;
}
} // namespace

void bendingbodygraphics::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    type.AddMember(qzmember_Declare("PositionID1", &bendingbodygraphics::m_PositionID1, id));
    type.AddMember(qzmember_Declare("OrientationID1", &bendingbodygraphics::m_OrientationID1, id));
    type.AddMember(qzmember_Declare("Range0", &bendingbodygraphics::m_Range0));
    type.AddMember(qzmember_Declare("Range1", &bendingbodygraphics::m_Range1));
    type.AddMember(
        qzmember_Declare("InputTransform", &bendingbodygraphics::m_InputTransform, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(bendingbodygraphics);

qztype& bendingbodygraphics::GetObjectType() const
{
    return qztype::Get<bendingbodygraphics>();
}

bool bendingbodygraphics::HandleMessage(const qzgraphics_message& message)
{
    // A message taken as a pose stops here; the base sees only the others.
    return graphics_bodymath_TakePose(message, m_PositionID1.id, m_OrientationID1.id, m_SecondPose) ||
           graphics_lighted::HandleMessage(message);
}

bool bendingbodygraphics::IsGeometryVisible(const qzxglgeometry_base*, const qzcamera_insideview&)
{
    // Neither argument is looked at, so this test culls nothing; bounds of the unbent mesh need
    // not enclose the bent one.
    return true;
}

void bendingbodygraphics::AssignStandardBending(qzxglpatch& patch)
{
    const qzgraphicsdrawdata capture = qzgraphicsdrawdata::FromPatch(this, patch, 0.0);
    const bendingbodygraphics* self = this;
    qzgraphics_AssignNodeShaders(
        patch,
        [&capture]()
        {
            // The inner lambda copies capture because the callback runs after this method has
            // returned, when a reference to the local would dangle.
            return qzmemory_Create<qzxglshader_lads_standard_bending>(
                bendingcallback([capture](qzxglshader& shader) { return WriteColorUniforms(capture, shader); }));
        },
        qzmemory_Create<qzxglshader_lads_standard_bending_depth>(
            bendingcallback([self](qzxglshader& shader) { return WriteDepthUniforms(*self, shader); })),
        0);
}

void bendingbodygraphics::SetUp(const qzstring&)
{
    const bendingbodygraphics* self = this;
    const auto assign = [&](qzxglpatch& patch)
    {
        // Both words are needed, in any order: "Exterior_Glass" takes the glass shader,
        // "glass_interior" the standard ones.
        if (BendingNameHas(patch, "glass") && BendingNameHas(patch, "exterior"))
        {
            qzgraphics_AssignNodeShaders(
                patch,
                [self]()
                {
                    return qzmemory_Create<qzxglshader_lads_glass_exterior_bending>(
                        bendingcallback([self](qzxglshader& shader) { return WriteGlassUniforms(*self, shader); }));
                },
                nullptr, 1);
        }
        else
        {
            AssignStandardBending(patch);
        }
    };
    qzgraphics_ForEachPatch(*this, assign);
}

void bendingbodygraphics::AfterLoading()
{
    // Replaces whatever local transform was loaded, so that the product in UpdateBending is the
    // body transform alone.
    m_LocalTransform = qzmatrix4d();
}

// Read as c0 + c1·x + c2·x², the result is (h / range0)·(x - range0)·(x - range1), which is zero
// at both ranges. With h = 0.5 and ranges 2 and 4 it is {2, -1.5, 0.25, 0}: at x = 2 the sum is 2
// - 3 + 1 = 0.
qzvector4d bendingbodygraphics::BendingCoefficients(double h, double range0, double range1)
{
    // A zero first range has no profile through it; dividing would hand the shader infinities.
    if (range0 == 0.0 || !std::isfinite(1.0 / range0))
    {
        // Also reached by a NaN range and by one so small that its reciprocal overflows, such as
        // 1e-310.
        return {0.0, 0.0, 0.0, 0.0};
    }
    const double q = h / range0;
    return {h * (1.0 / range0) * (range0 * range1), -(range0 + range1) * q, q, 0.0};
}

void bendingbodygraphics::UpdateBending()
{
    qzmatrix4d::Multiply(m_BodyTransform, m_LocalTransform, m_Transform);
    // An unbound matrix input reads zeros, which would collapse the mesh: no bending rotation then.
    m_BendingRotation = m_InputTransform.IsConnected() ? m_InputTransform.Get() : qzmatrix4d();
    // h is the dot product of the second pose's third axis and the body's second. With unit axes
    // and zero fourth elements it is the cosine of the angle between them: 0 when both poses are
    // turned alike, which makes every coefficient 0.
    const double* z1 = &m_SecondPose.m[8];
    const double* y0 = &m_BodyTransform.m[4];
    const double h = z1[0] * y0[0] + z1[1] * y0[1] + z1[2] * y0[2] + z1[3] * y0[3];
    m_Bending = BendingCoefficients(h, m_Range0, m_Range1);
}

void bendingbodygraphics::UpdateTransform()
{
    UpdateBending();
}

void bendingbodygraphics::ApplyScale(double sizeFactor, int32_t)
{
    // Scaling both ranges scales the whole curve: by 10, the ranges 2 and 4 at h = 0.5 give {20,
    // -1.5, 0.025, 0}, ten times the offset at ten times the distance. The fields are changed in
    // place, so a second call scales again.
    m_Range0 *= sizeFactor;
    m_Range1 *= sizeFactor;
}

bool bendingbodygraphics::WriteColorUniforms(const qzgraphicsdrawdata& data, qzxglshader& shader)
{
    // The node is the one AssignStandardBending put into the draw data, which makes this cast
    // valid. The plane and displacement read below may have been set by a derived class.
    const auto& node = *static_cast<const bendingbodygraphics*>(data.node);
    const qzvector3d& luminance = node.GetLuminance();
    const qzvector4d lightLuminance{luminance.x, luminance.y, luminance.z, node.GetLuminanceFlag()};
    static_cast<qzxglshader_lads_standard_bending&>(shader).WriteDrawUniforms(
        data.texcoord_scaling, node.GetCentreAndScaling(), node.GetIllumination(), lightLuminance, data.interior,
        node.m_BendingRotation, node.m_Bending, node.m_BendingPlane, node.m_BendingDisplacement);
    return true;
}

bool bendingbodygraphics::WriteDepthUniforms(const bendingbodygraphics& node, qzxglshader& shader)
{
    // Takes the same four bending values as the colour pass; if the two differed, depth and colour
    // would be drawn for different shapes.
    static_cast<qzxglshader_lads_standard_bending_depth&>(shader).WriteDrawUniforms(
        node.GetCentreAndScaling(), node.m_BendingRotation, node.m_Bending, node.m_BendingPlane,
        node.m_BendingDisplacement);
    return true;
}

bool bendingbodygraphics::WriteGlassUniforms(const bendingbodygraphics& node, qzxglshader& shader)
{
    // The glass frame's centre and scaling, then the bending uniforms; glass never takes the plane.
    qzxglshader_uniformwriter writer(shader);
    writer.Vec4(0, node.GetCentreAndScaling());
    writer.Mat4(1, node.m_BendingRotation);
    writer.Vec4(2, node.m_Bending);
    // Slots 3 and 4 get explicit zeros, so the plane and displacement of a derived node have no
    // effect on its glass.
    writer.Vec4(3, qzvector4d{0.0, 0.0, 0.0, 0.0});
    writer.Vec4(4, qzvector4d{0.0, 0.0, 0.0, 0.0});
    return true;
}
