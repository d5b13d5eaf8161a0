/*
 * Poses one arm of a two-arm link whose outer ends sit on two other graphics nodes and whose arms
 * meet at a knee. AfterLoading measures both arms, derives the hinge axis from the three joints
 * and stores the inverse of the arm's rest frame. UpdateTransform finds the knee from the two
 * moved anchors, builds a new arm frame and multiplies it by that inverse to move the mesh. It
 * reads the nodes' transforms, so those must be current by then.
 */
#include "graphics/torsionlinkgraphics.h"

#include "core/qzmatrixnd.h"
#include "core/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/visual/pointer.h"

#include <algorithm>
#include <cmath>

namespace
{
qzvector3d ApplyTorsionPoint(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// The fourth coordinate of the moved point: 1 for a matrix whose bottom row is 0, 0, 0, 1, so the
// difference taken in ComputeKnee is then 0.
double TorsionW(const qzmatrix4d& m, const qzvector3d& p)
{
    return m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
}

qzvector3d TurnTorsionDirection(const qzmatrix4d& m, const qzvector3d& d)
{
    return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
            m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

bool NormaliseTorsionVector(qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    // Written so that a NaN length fails too; on failure v keeps its value.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return false;
    }
    v = qzbodymath_Scale(v, 1.0 / length);
    return true;
}

void SetTorsionColumn(qzmatrix4d& m, int column, const qzvector3d& v)
{
    m.m[4 * column] = v.x;
    m.m[4 * column + 1] = v.y;
    m.m[4 * column + 2] = v.z;
    m.m[4 * column + 3] = 0.0;
}

// qzmatrix4d is column-major, qzmatrixnd row-major: transposing in and out keeps the inverse in our layout.
bool InvertTorsionFrame(const qzmatrix4d& frame, qzmatrix4d& inverse)
{
    double rows[16];
    double out[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[r * 4 + c] = frame.m[c * 4 + r];
        }
    }
    if (!qzmatrixnd_Inverse(rows, out, 4))
    {
        return false;
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (!std::isfinite(out[r * 4 + c]))
            {
                // Part of inverse may already be written, so the caller must not use it after a
                // false return.
                return false;
            }
            inverse.m[c * 4 + r] = out[r * 4 + c];
        }
    }
    return true;
}
} // namespace

void torsionlinkgraphics::DeclareMembers(qztype& type)
{
    using C = torsionlinkgraphics;
    type.AddMember(qzmember_DeclareNodePointer("Graphics0", &C::m_Graphics0));
    type.AddMember(qzmember_DeclareNodePointer("Graphics1", &C::m_Graphics1));
    type.AddMember(qzmember_Declare("Joint0", &C::m_Joint0));
    type.AddMember(qzmember_Declare("Joint1", &C::m_Joint1));
    type.AddMember(qzmember_Declare("Joint2", &C::m_Joint2));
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
    // The three columns come out perpendicular and right-handed: with the knee at (2, 0, 0) from
    // the anchor and the axis (0, 0, 1), across is (0, 2, 0) and third is (0, 0, 4) before
    // normalising.
    qzvector3d across = qzbodymath_Cross(axis, v);
    qzvector3d third = qzbodymath_Cross(v, across);
    qzvector3d along = v;
    // This fails when the knee lies on the anchor or the axis runs along the arm; frame is then
    // left untouched.
    if (!NormaliseTorsionVector(along) || !NormaliseTorsionVector(across) || !NormaliseTorsionVector(third))
    {
        return false;
    }
    qzmatrix4d out;
    SetTorsionColumn(out, 0, along);
    SetTorsionColumn(out, 1, across);
    SetTorsionColumn(out, 2, third);
    out.m[12] = anchor.x;
    out.m[13] = anchor.y;
    out.m[14] = anchor.z;
    out.m[15] = 1.0;
    frame = out;
    return true;
}

bool torsionlinkgraphics::ComputeKnee(const qzmatrix4d& a, const qzmatrix4d& b, qzvector3d& knee) const
{
    const qzvector3d p0 = ApplyTorsionPoint(a, m_Joint0);
    const qzvector3d p1 = ApplyTorsionPoint(b, m_Joint1);
    const qzvector3d axis = TurnTorsionDirection(a, m_Axis);
    const qzvector3d d = qzbodymath_Subtract(p1, p0);
    const double dw = TorsionW(b, m_Joint1) - TorsionW(a, m_Joint0);
    const double distance = std::sqrt(qzbodymath_Dot(d, d) + dw * dw);
    if (!(distance > 0.0) || !std::isfinite(distance))
    {
        return false;
    }
    const qzvector3d f = qzbodymath_Scale(d, 1.0 / distance);
    // Two knee positions fit the arm lengths, one on either side of the anchors' line; the
    // direction of the hinge axis picks the side on which the joints were modelled.
    qzvector3d side = qzbodymath_Cross(axis, f);
    if (!NormaliseTorsionVector(side))
    {
        return false;
    }
    // The knee lies l0 from the first anchor and l1 from the second. Arms of 3 and 4 with the
    // anchors 5 apart give h = 1.8 along the line and g = 2.4 to the side.
    const double l0 = m_Length0;
    const double l1 = m_Length1;
    // Out of reach (too far apart, or too close for unequal arms) the knee is put on the anchors' line.
    const double h = std::clamp((l0 * l0 - l1 * l1 + distance * distance) / (2.0 * distance), -l0, l0);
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
    // Cleared first, so that an early return below leaves the arm without a rest frame, and
    // UpdateTransform then falls back to the default matrix.
    m_HasRest = false;
    m_LocalTransform = qzmatrix4d();
    m_Transform = qzmatrix4d();
    qzvector3d axis = qzbodymath_Cross(arm0, arm1);
    // Joints in one line span no plane: the property keeps its value and the arm stays where it was modelled.
    if (!NormaliseTorsionVector(axis))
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
    // An AttachTo other than 1 means the first node. UpdateTransform must make the same choice, or
    // the stored inverse would belong to another anchor.
    const qzvector3d anchor = m_AttachTo == 1 ? ApplyTorsionPoint(b, m_Joint1) : ApplyTorsionPoint(a, m_Joint0);
    qzmatrix4d rest;
    qzmatrix4d inverse;
    if (!ArmFrame(anchor, ApplyTorsionPoint(a, m_Joint2), m_Axis, rest) || !InvertTorsionFrame(rest, inverse))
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
        const qzvector3d anchor = m_AttachTo == 1 ? ApplyTorsionPoint(b, m_Joint1) : ApplyTorsionPoint(a, m_Joint0);
        // If no knee or frame can be formed, m_Transform keeps its last value and the arm holds
        // its pose.
        if (ComputeKnee(a, b, knee) && ArmFrame(anchor, knee, TurnTorsionDirection(a, m_Axis), frame))
        {
            // A frame equal to the rest frame cancels against its inverse, so the mesh is moved
            // just by the change from rest.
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
    const bool drawn = graphics_lighted::BeforeDraw(request);
    return drawn && m_Graphics0 != nullptr && m_Graphics1 != nullptr;
}

void torsionlinkgraphics::ApplyScale(double sizeFactor, int32_t)
{
    // The arm lengths and the rest frame are taken from the joints in AfterLoading, so the scaling
    // has to come before it.
    m_Joint0 = qzbodymath_Scale(m_Joint0, sizeFactor);
    m_Joint1 = qzbodymath_Scale(m_Joint1, sizeFactor);
    m_Joint2 = qzbodymath_Scale(m_Joint2, sizeFactor);
}
