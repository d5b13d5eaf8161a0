/*
 * Draws a link between two other graphics and makes it follow them. AfterLoading builds a frame
 * from the joints as the two graphics then stand and keeps its inverse; UpdateTransform builds the
 * frame anew and multiplies it by that inverse, so a link whose ends have not moved gets the
 * identity. Both go through ComputeFrame, which needs m_Up to be set first. Without a usable rest
 * frame the link stays at the identity.
 */
#include "graphics/linkagegraphics.h"

#include "core/qzmatrixnd.h"
#include "core/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/visual/pointer.h"

#include <cmath>

namespace
{
// The point with its homogeneous fourth component, which is 1 for the affine world matrices.
void ApplyLinkagePoint(const qzmatrix4d& m, const qzvector3d& p, qzvector3d& out, double& w)
{
    out = {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
           m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
    w = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
}

// Leaves out the translation column, as a direction must not shift with the body's position.
qzvector3d TurnLinkageDirection(const qzmatrix4d& m, const qzvector3d& d)
{
    return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
            m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

// On false v is left as it was: its length is zero, NaN or infinite and gives no direction.
bool NormaliseLinkageVector(qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return false;
    }
    v = qzbodymath_Scale(v, 1.0 / length);
    return true;
}

// Meant for columns 0 to 2, the directions, hence the 0 in the fourth row; the translation column
// is filled separately.
void SetLinkageColumn(qzmatrix4d& m, int column, const qzvector3d& v)
{
    m.m[4 * column] = v.x;
    m.m[4 * column + 1] = v.y;
    m.m[4 * column + 2] = v.z;
    m.m[4 * column + 3] = 0.0;
}

// qzmatrix4d is column-major, qzmatrixnd row-major: transposing in and out keeps the inverse in our layout.
bool InvertLinkageFrame(const qzmatrix4d& frame, qzmatrix4d& inverse)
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
            // Rejects an inverse that overflowed. The output may be partly written by then, so the
            // caller passes a local and copies it only on success.
            if (!std::isfinite(out[r * 4 + c]))
            {
                return false;
            }
            inverse.m[c * 4 + r] = out[r * 4 + c];
        }
    }
    return true;
}
} // namespace

void linkagegraphics::DeclareMembers(qztype& type)
{
    using C = linkagegraphics;
    type.AddMember(qzmember_DeclareNodePointer("Graphics0", &C::m_Graphics0));
    type.AddMember(qzmember_DeclareNodePointer("Graphics1", &C::m_Graphics1));
    type.AddMember(qzmember_Declare("Joint0", &C::m_Joint0));
    type.AddMember(qzmember_Declare("Joint1", &C::m_Joint1));
    // 2 stretches the link between both joints, 1 hangs it at Joint1, and other values hang it at
    // Joint0.
    type.AddMember(qzmember_Declare("AttachTo", &C::m_AttachTo));
}

QZ_REGISTER_TYPE(linkagegraphics);

qztype& linkagegraphics::GetObjectType() const
{
    return qztype::Get<linkagegraphics>();
}

// Builds a right-handed frame: x along the link, z = x × up, y = z × x. Up is turned with the
// first body only, so the link's roll about its own length follows that body. Fails when the
// joints meet or the link runs along up; frame is then untouched, because the result is assembled
// in a local.
bool linkagegraphics::ComputeFrame(const qzmatrix4d& a, const qzmatrix4d& b, qzmatrix4d& frame) const
{
    qzvector3d p0;
    qzvector3d p1;
    double w0 = 1.0;
    double w1 = 1.0;
    ApplyLinkagePoint(a, m_Joint0, p0, w0);
    ApplyLinkagePoint(b, m_Joint1, p1, w1);
    const qzvector3d d = qzbodymath_Subtract(p1, p0);
    // Squared joint distance; with affine matrices both w are 1 and the second term vanishes.
    const double s = qzbodymath_Dot(d, d) + (w1 - w0) * (w1 - w0);
    const qzvector3d u = TurnLinkageDirection(a, m_Up);
    qzvector3d c = qzbodymath_Cross(d, u);
    if (!NormaliseLinkageVector(c))
    {
        return false;
    }
    qzvector3d e = qzbodymath_Cross(c, d);
    if (!NormaliseLinkageVector(e))
    {
        return false;
    }

    qzmatrix4d out;
    if (m_AttachTo == 2)
    {
        const qzvector3d rest = qzbodymath_Subtract(m_Joint1, m_Joint0);
        // Compares squares, so the limit is twice the rest length: a 1 m link is stretched at 1.9
        // m (3.61 against 4) and shrunk at 2.5 m (6.25).
        if (s > 4.0 * qzbodymath_Dot(rest, rest))
        {
            // Pulled apart beyond any plausible stretch: shrunk out of sight rather than drawn absurdly long.
            SetLinkageColumn(out, 0, {0.0001, 0.0, 0.0});
            SetLinkageColumn(out, 1, {0.0, 0.0001, 0.0});
            SetLinkageColumn(out, 2, {0.0, 0.0, 0.0001});
        }
        else
        {
            // Left at full length on purpose, while the other two columns are unit. After the
            // multiplication by the inverse rest frame, a link that goes from 1 m to 1.2 m is
            // scaled by 1.2 along its length and keeps its thickness.
            SetLinkageColumn(out, 0, d);
            SetLinkageColumn(out, 1, e);
            SetLinkageColumn(out, 2, c);
        }
        const qzvector3d middle = qzbodymath_Scale(qzbodymath_Add(p0, p1), 0.5);
        out.m[12] = middle.x;
        out.m[13] = middle.y;
        out.m[14] = middle.z;
    }
    else
    {
        // The root cannot be zero here: a zero d would already have failed at the first cross
        // product.
        SetLinkageColumn(out, 0, qzbodymath_Scale(d, 1.0 / std::sqrt(s)));
        SetLinkageColumn(out, 1, e);
        SetLinkageColumn(out, 2, c);
        const qzvector3d& at = m_AttachTo == 1 ? p1 : p0;
        out.m[12] = at.x;
        out.m[13] = at.y;
        out.m[14] = at.z;
    }
    out.m[15] = 1.0;
    frame = out;
    return true;
}

void linkagegraphics::AfterLoading()
{
    // Both formulas give a zero dot product with the link: (0, 3, 4) yields (0, 4, −3), and 12 −
    // 12 = 0. The length of m_Up does not matter, because ComputeFrame normalises the cross
    // products.
    const double dz = m_Joint1.z - m_Joint0.z;
    // Any vector perpendicular to the rest link will do; the threshold keeps it away from the link's direction.
    m_Up = std::fabs(dz) > 0.7 ? qzvector3d{0.0, dz, m_Joint0.y - m_Joint1.y}
                               : qzvector3d{m_Joint1.y - m_Joint0.y, m_Joint0.x - m_Joint1.x, 0.0};
    // Cleared before the early returns, so that loading again without a valid frame cannot leave
    // an old inverse in use.
    m_HasRest = false;
    m_LocalTransform = qzmatrix4d();
    m_Transform = qzmatrix4d();
    if (m_Graphics0 == nullptr || m_Graphics1 == nullptr)
    {
        return;
    }
    qzmatrix4d rest;
    qzmatrix4d inverse;
    if (!ComputeFrame(m_Graphics0->GetTransform(), m_Graphics1->GetTransform(), rest) ||
        !InvertLinkageFrame(rest, inverse))
    {
        return;
    }
    m_Transform = rest;
    m_LocalTransform = inverse;
    m_HasRest = true;
}

void linkagegraphics::UpdateTransform()
{
    if (m_Graphics0 == nullptr || m_Graphics1 == nullptr)
    {
        return;
    }
    if (!m_HasRest)
    {
        m_Transform = qzmatrix4d();
        return;
    }
    qzmatrix4d frame;
    // When the frame fails for a moment, the link keeps its last transform.
    if (ComputeFrame(m_Graphics0->GetTransform(), m_Graphics1->GetTransform(), frame))
    {
        qzmatrix4d::Multiply(frame, m_LocalTransform, m_Transform);
    }
}

bool linkagegraphics::BeforeDraw(const qzgraphics_drawrequest& request)
{
    // The base call comes first and runs even when an end is missing, so its own preparation is
    // not skipped.
    const bool drawn = graphics_lighted::BeforeDraw(request);
    return drawn && m_Graphics0 != nullptr && m_Graphics1 != nullptr;
}

// Changes the joints alone; m_Up and the inverse rest frame are derived from them, so AfterLoading
// has to run afterwards.
void linkagegraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Joint0 = qzbodymath_Scale(m_Joint0, sizeFactor);
    m_Joint1 = qzbodymath_Scale(m_Joint1, sizeFactor);
}
