/*
 * Places a drawn link between two other graphics from their current transforms. ComputeFrame turns
 * the two joints into a frame; AfterLoading stores the inverse of the first one, and
 * UpdateTransform multiplies each later frame by it, which leaves only the movement since loading.
 * m_HasRest guards that product, as it makes sense only with a valid inverse.
 */
#include "graphics/linkages/linkagegraphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/math/graphics_linkmath.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/visual/pointer.h"

#include <cmath>

namespace
{
// The point with its homogeneous fourth component, which is 1 for the affine world matrices.
void ApplyLinkagePoint(const qzmatrix4d& m, const qzvector3d& p, qzvector3d& out, double& w)
{
    out = graphics_linkmath_Apply(m, p);
    w = graphics_linkmath_W(m, p);
}
} // namespace

void linkagegraphics::DeclareMembers(qztype& type)
{
    using C = linkagegraphics;
    type.AddMember(qzmember_DeclareNodePointer("Graphics0", &C::m_Graphics0));
    type.AddMember(qzmember_DeclareNodePointer("Graphics1", &C::m_Graphics1));
    type.AddMember(qzmember_Declare("Joint0", &C::m_Joint0));
    type.AddMember(qzmember_Declare("Joint1", &C::m_Joint1));
    type.AddMember(qzmember_Declare("AttachTo", &C::m_AttachTo));
}

QZ_REGISTER_TYPE(linkagegraphics);

qztype& linkagegraphics::GetObjectType() const
{
    return qztype::Get<linkagegraphics>();
}

// Carries each joint with its own body, then takes x along the link and builds the other two axes
// from cross products with the up vector. False means that the joints meet or the link is parallel
// to up; the caller's frame is not changed in that case.
bool linkagegraphics::ComputeFrame(const qzmatrix4d& a, const qzmatrix4d& b, qzmatrix4d& frame) const
{
    qzvector3d p0;
    qzvector3d p1;
    double w0 = 1.0;
    double w1 = 1.0;
    ApplyLinkagePoint(a, m_Joint0, p0, w0);
    ApplyLinkagePoint(b, m_Joint1, p1, w1);
    const qzvector3d d = qzbodymath_Subtract(p1, p0);
    const double s = qzbodymath_Dot(d, d) + (w1 - w0) * (w1 - w0);
    const qzvector3d u = graphics_linkmath_Turn(a, m_Up);
    qzvector3d c = qzbodymath_Cross(d, u);
    if (!graphics_linkmath_Normalise(c))
    {
        return false;
    }
    qzvector3d e = qzbodymath_Cross(c, d);
    if (!graphics_linkmath_Normalise(e))
    {
        return false;
    }

    qzmatrix4d out;
    if (m_AttachTo == 2)
    {
        // The rest length comes from the unmoved joints, not from the stored frame. For a 0.3 m
        // link the limit is 4 × 0.09 = 0.36, which is a distance of 0.6 m.
        const qzvector3d rest = qzbodymath_Subtract(m_Joint1, m_Joint0);
        if (s > 4.0 * qzbodymath_Dot(rest, rest))
        {
            // Pulled apart beyond any plausible stretch: shrunk out of sight rather than drawn absurdly long.
            graphics_linkmath_SetColumn(out, 0, {0.0001, 0.0, 0.0});
            graphics_linkmath_SetColumn(out, 1, {0.0, 0.0001, 0.0});
            graphics_linkmath_SetColumn(out, 2, {0.0, 0.0, 0.0001});
        }
        else
        {
            // x carries the length and y and z are unit, so only the link's length changes when it
            // stretches.
            graphics_linkmath_SetColumn(out, 0, d);
            graphics_linkmath_SetColumn(out, 1, e);
            graphics_linkmath_SetColumn(out, 2, c);
        }
        const qzvector3d middle = qzbodymath_Scale(qzbodymath_Add(p0, p1), 0.5);
        out.m[12] = middle.x;
        out.m[13] = middle.y;
        out.m[14] = middle.z;
    }
    else
    {
        graphics_linkmath_SetColumn(out, 0, qzbodymath_Scale(d, 1.0 / std::sqrt(s)));
        graphics_linkmath_SetColumn(out, 1, e);
        graphics_linkmath_SetColumn(out, 2, c);
        // The link hangs at this joint and merely points towards the other one.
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
    // Only the direction of m_Up counts: a link of (3, 4, 0) gives (4, −3, 0), at right angles
    // since 12 − 12 = 0.
    const double dz = m_Joint1.z - m_Joint0.z;
    // Any vector perpendicular to the rest link will do; the threshold keeps it away from the link's direction.
    m_Up = std::fabs(dz) > 0.7 ? qzvector3d{0.0, dz, m_Joint0.y - m_Joint1.y}
                               : qzvector3d{m_Joint1.y - m_Joint0.y, m_Joint0.x - m_Joint1.x, 0.0};
    m_HasRest = false;
    m_LocalTransform = qzmatrix4d();
    m_Transform = qzmatrix4d();
    if (m_Graphics0 == nullptr || m_Graphics1 == nullptr)
    {
        return;
    }
    qzmatrix4d rest;
    qzmatrix4d inverse;
    // The order matters: ComputeFrame reads m_Up set above, and the inversion is tried only on a
    // frame that was filled.
    if (!ComputeFrame(m_Graphics0->GetTransform(), m_Graphics1->GetTransform(), rest) ||
        !graphics_linkmath_InvertFrame(rest, inverse))
    {
        return;
    }
    m_Transform = rest;
    m_LocalTransform = inverse;
    m_HasRest = true;
}

// Reads both graphics as they stand at this call, so they should be up to date before it. A failed
// frame keeps the previous transform.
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
    if (ComputeFrame(m_Graphics0->GetTransform(), m_Graphics1->GetTransform(), frame))
    {
        qzmatrix4d::Multiply(frame, m_LocalTransform, m_Transform);
    }
}

bool linkagegraphics::BeforeDraw(const qzgraphics_drawrequest& request)
{
    const bool drawn = graphics_lighted::BeforeDraw(request);
    // A link with a missing end has nothing to follow and is not drawn.
    return drawn && m_Graphics0 != nullptr && m_Graphics1 != nullptr;
}

// The rest data is not recomputed here, so scaling belongs before AfterLoading.
void linkagegraphics::ApplyScale(double sizeFactor, int32_t)
{
    m_Joint0 = qzbodymath_Scale(m_Joint0, sizeFactor);
    m_Joint1 = qzbodymath_Scale(m_Joint1, sizeFactor);
}
