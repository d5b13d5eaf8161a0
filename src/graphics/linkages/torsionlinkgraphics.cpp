/*
 * Places one arm of a two-arm linkage by solving a triangle whose three sides are the two arm
 * lengths and the distance between the anchors. AfterLoading takes the lengths, the hinge axis and
 * the inverse rest frame from the joints, so a scale must be applied before it runs. In each
 * update ComputeKnee finds where the arms meet, ArmFrame builds a frame from the anchor to that
 * knee, and the inverse rest frame carries the modelled mesh into it. The mesh is only moved, not
 * stretched, since the frame's direction columns are unit vectors.
 */
#include "graphics/linkages/torsionlinkgraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_linkmath.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/visual/pointer.h"

#include <algorithm>
#include <cmath>

void torsionlinkgraphics::DeclareMembers(qztype& type)
{
    using C = torsionlinkgraphics;
    type.AddMember(qzmember_DeclareNodePointer("Graphics0", &C::m_Graphics0));
    type.AddMember(qzmember_DeclareNodePointer("Graphics1", &C::m_Graphics1));
    type.AddMember(qzmember_Declare("Joint0", &C::m_Joint0));
    type.AddMember(qzmember_Declare("Joint1", &C::m_Joint1));
    type.AddMember(qzmember_Declare("Joint2", &C::m_Joint2));
    // AfterLoading overwrites this value whenever the joints span a plane, so a loaded axis
    // matters only for joints in one line.
    type.AddMember(qzmember_Declare("Axis", &C::m_Axis));
    type.AddMember(qzmember_Declare("AttachTo", &C::m_AttachTo));
}

QZ_REGISTER_TYPE(torsionlinkgraphics);

qztype& torsionlinkgraphics::GetObjectType() const
{
    return qztype::Get<torsionlinkgraphics>();
}

bool torsionlinkgraphics::ArmFrame(const qzvector3d& anchor, const qzvector3d& knee, const qzvector3d& axis,
                                   qzmatrix4d& frame) const
{
    const qzvector3d v = qzbodymath_Subtract(knee, anchor);
    qzvector3d across = qzbodymath_Cross(axis, v);
    // The third column is the part of the hinge axis perpendicular to the arm, which keeps the
    // frame right-handed and orthogonal even when the axis is not square to the arm.
    qzvector3d third = qzbodymath_Cross(v, across);
    qzvector3d along = v;
    // A knee on its anchor, or an axis along the arm, leaves a vector of zero length here.
    if (!graphics_linkmath_Normalise(along) || !graphics_linkmath_Normalise(across) || !graphics_linkmath_Normalise(third))
    {
        return false;
    }
    qzmatrix4d out;
    graphics_linkmath_SetColumn(out, 0, along);
    graphics_linkmath_SetColumn(out, 1, across);
    graphics_linkmath_SetColumn(out, 2, third);
    out.m[12] = anchor.x;
    out.m[13] = anchor.y;
    out.m[14] = anchor.z;
    out.m[15] = 1.0;
    frame = out;
    return true;
}

bool torsionlinkgraphics::ComputeKnee(const qzmatrix4d& a, const qzmatrix4d& b, qzvector3d& knee) const
{
    const qzvector3d p0 = graphics_linkmath_Apply(a, m_Joint0);
    const qzvector3d p1 = graphics_linkmath_Apply(b, m_Joint1);
    // The hinge is taken to be fixed to the first node, so its matrix alone turns the axis.
    const qzvector3d axis = graphics_linkmath_Turn(a, m_Axis);
    const qzvector3d d = qzbodymath_Subtract(p1, p0);
    // Affine matrices give both points a fourth component of 1, so this term is then zero.
    const double dw = graphics_linkmath_W(b, m_Joint1) - graphics_linkmath_W(a, m_Joint0);
    const double distance = std::sqrt(qzbodymath_Dot(d, d) + dw * dw);
    // Written as a negation so that a NaN distance is refused as well.
    if (!(distance > 0.0) || !std::isfinite(distance))
    {
        return false;
    }
    const qzvector3d f = qzbodymath_Scale(d, 1.0 / distance);
    qzvector3d side = qzbodymath_Cross(axis, f);
    if (!graphics_linkmath_Normalise(side))
    {
        return false;
    }
    // Cosine rule: h is the knee's distance along the line from the first anchor and g its
    // distance off that line. Arms of 3 and 4 with anchors 5 apart give h = (9 − 16 + 25) / 10 =
    // 1.8 and g = √(9 − 3.24) = 2.4.
    const double l0 = m_Length0;
    const double l1 = m_Length1;
    // Out of reach (too far apart, or too close for unequal arms) the knee is put on the anchors' line.
    const double h = std::clamp((l0 * l0 - l1 * l1 + distance * distance) / (2.0 * distance), -l0, l0);
    // When h was clamped to l0 or −l0 this is zero, so the arm lies straight along the line.
    const double g = std::sqrt(std::max(0.0, l0 * l0 - h * h));
    knee = qzbodymath_Add(qzbodymath_Add(p0, qzbodymath_Scale(f, h)), qzbodymath_Scale(side, g));
    return true;
}

void torsionlinkgraphics::AfterLoading()
{
    const qzvector3d arm0 = qzbodymath_Subtract(m_Joint0, m_Joint2);
    const qzvector3d arm1 = qzbodymath_Subtract(m_Joint1, m_Joint2);
    m_Length0 = std::sqrt(qzbodymath_Dot(arm0, arm0));
    m_Length1 = std::sqrt(qzbodymath_Dot(arm1, arm1));
    // Reset first, so that each early return below leaves identity matrices and no rest frame.
    m_HasRest = false;
    m_LocalTransform = qzmatrix4d();
    m_Transform = qzmatrix4d();
    // The order of the factors decides which way the knee bends: with it, axis × (direction from
    // Joint0 to Joint1) points to the side where Joint2 was modelled, and ComputeKnee adds g on
    // that side.
    qzvector3d axis = qzbodymath_Cross(arm0, arm1);
    // Joints in one line span no plane: the property keeps its value and the arm stays where it was modelled.
    if (!graphics_linkmath_Normalise(axis))
    {
        return;
    }
    m_Axis = axis;
    if (m_Graphics0 == nullptr || m_Graphics1 == nullptr)
    {
        return;
    }
    const qzmatrix4d& a = m_Graphics0->GetTransform();
    const qzmatrix4d& b = m_Graphics1->GetTransform();
    const qzvector3d anchor = m_AttachTo == 1 ? graphics_linkmath_Apply(b, m_Joint1) : graphics_linkmath_Apply(a, m_Joint0);
    qzmatrix4d rest;
    qzmatrix4d inverse;
    if (!ArmFrame(anchor, graphics_linkmath_Apply(a, m_Joint2), m_Axis, rest) || !graphics_linkmath_InvertFrame(rest, inverse))
    {
        return;
    }
    m_Transform = rest;
    m_LocalTransform = inverse;
    m_HasRest = true;
}

void torsionlinkgraphics::UpdateTransform()
{
    if (m_Graphics0 == nullptr || m_Graphics1 == nullptr)
    {
        return;
    }
    if (m_HasRest)
    {
        const qzmatrix4d& a = m_Graphics0->GetTransform();
        const qzmatrix4d& b = m_Graphics1->GetTransform();
        qzvector3d knee;
        qzmatrix4d frame;
        const qzvector3d anchor = m_AttachTo == 1 ? graphics_linkmath_Apply(b, m_Joint1) : graphics_linkmath_Apply(a, m_Joint0);
        // If either step fails, m_Transform keeps its last value and the arm holds its previous
        // pose for this frame.
        if (ComputeKnee(a, b, knee) && ArmFrame(anchor, knee, graphics_linkmath_Turn(a, m_Axis), frame))
        {
            // The inverse rest frame applies first, taking the mesh into the arm's own
            // coordinates; the current frame then places it in the world.
            qzmatrix4d::Multiply(frame, m_LocalTransform, m_Transform);
        }
    }
    else
    {
        m_Transform = qzmatrix4d();
    }
    graphics_lighted::UpdateTransform();
}

bool torsionlinkgraphics::BeforeDraw(const qzgraphics_drawrequest& request)
{
    // The base class is called before the pointers are tested, so its own preparation runs even
    // when the arm is hidden.
    const bool drawn = graphics_lighted::BeforeDraw(request);
    return drawn && m_Graphics0 != nullptr && m_Graphics1 != nullptr;
}

void torsionlinkgraphics::ApplyScale(double sizeFactor, int32_t)
{
    // Only the joints are scaled; the arm lengths follow when AfterLoading measures them.
    m_Joint0 = qzbodymath_Scale(m_Joint0, sizeFactor);
    m_Joint1 = qzbodymath_Scale(m_Joint1, sizeFactor);
    m_Joint2 = qzbodymath_Scale(m_Joint2, sizeFactor);
}
