/*
 * Computes the transform that carries a rod from its rest pose onto two moving joints.
 * AfterLoading derives the up vector and stores the inverse of the rest placement; from then on
 * GetOutput works out the current placement on demand and multiplies it by that inverse.
 * GetPlacement serves both steps, so rest and current pose follow the same rules and cancel out to
 * the identity while the inputs keep their loading values.
 */
#include "graphics/linkages/graphics_linkage.h"

#include "core/numerics/qzmatrixnd.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"

#include <cmath>

namespace
{
// False, v untouched, when v has no direction.
bool NormaliseRodVector(qzvector3d& v)
{
    const double length = std::sqrt(qzbodymath_Dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return false;
    }
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

qzvector3d TransformRodPoint(const qzmatrix4d& m, const qzvector3d& p)
{
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

// The translation is left out, since a direction has no position.
qzvector3d TurnRodDirection(const qzmatrix4d& m, const qzvector3d& d)
{
    return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
            m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

// An unbound matrix input reads zeros; the joint it would move stays where it is.
qzmatrix4d JointTransform(const qzgetinput<qzmatrix4d>& input)
{
    return input.IsConnected() ? input.Get() : qzmatrix4d();
}

// w is 0 for the three direction columns and 1 for the position, which keeps the matrix affine.
void SetPlacementColumn(qzmatrix4d& m, int column, const qzvector3d& v, double w)
{
    m.m[4 * column] = v.x;
    m.m[4 * column + 1] = v.y;
    m.m[4 * column + 2] = v.z;
    m.m[4 * column + 3] = w;
}
} // namespace

void graphics_linkage::DeclareMembers(qztype& type)
{
    using C = graphics_linkage;
    type.AddMember(qzmember_Declare("InputTransform0", &C::m_InputTransform0, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("InputTransform1", &C::m_InputTransform1, qzmemberbase::kFlagInputLink));
    type.AddMember(qzmember_Declare("Joint0", &C::m_Joint0));
    type.AddMember(qzmember_Declare("Joint1", &C::m_Joint1));
    type.AddMember(qzmember_Declare("AttachTo", &C::m_AttachTo));
    // The closing list names the two inputs that GetOutput reads; an input added there belongs in
    // this list too.
    type.AddMember(qzmember_DeclareOutput<qzmatrix4d>(
        "Output", [](const void* node) { return static_cast<const C*>(node)->GetOutput(); }, qzmemberbase::kFlagOutput,
        {"InputTransform0", "InputTransform1"}));
}

QZ_REGISTER_TYPE(graphics_linkage);

qztype& graphics_linkage::GetObjectType() const
{
    return qztype::Get<graphics_linkage>();
}

void graphics_linkage::AfterLoading()
{
    const qzvector3d delta = qzbodymath_Subtract(m_Joint1, m_Joint0);
    // Any vector perpendicular to the rod will do; the threshold keeps it away from the rod's own direction.
    m_Up = std::fabs(delta.z) > 0.7 ? qzvector3d{0.0, delta.z, -delta.y} : qzvector3d{delta.y, -delta.x, 0.0};
    m_InverseRest = qzmatrix4d();
    // With the joints on one point m_Up has come out as zero too. The cross products in
    // GetPlacement then vanish whatever the inputs do, and GetOutput returns the identity.
    if (qzbodymath_Dot(delta, delta) == 0.0)
    {
        qzsysdebug::Debug(false, "graphics_linkage",
                          "WARNING: graphics_linkage '%s' has Joint0 on Joint1; the rod is not moved\n", GetName());
        return;
    }
    qzmatrix4d rest;
    qzmatrix4d inverse;
    // The arrays go in without transposing: the inverse of a transpose is the transpose of the
    // inverse, so the result is in the same column-major layout as the input. If either call
    // fails, m_InverseRest remains the identity.
    if (GetPlacement(rest) && qzmatrixnd_Inverse(rest.m, inverse.m, 4))
    {
        m_InverseRest = inverse;
    }
}

// Must come before AfterLoading, because neither m_Up nor m_InverseRest is refreshed here.
void graphics_linkage::ApplyScale(double sizeFactor, int32_t)
{
    m_Joint0 = {m_Joint0.x * sizeFactor, m_Joint0.y * sizeFactor, m_Joint0.z * sizeFactor};
    m_Joint1 = {m_Joint1.x * sizeFactor, m_Joint1.y * sizeFactor, m_Joint1.z * sizeFactor};
}

bool graphics_linkage::GetPlacement(qzmatrix4d& placement) const
{
    const qzmatrix4d t0 = JointTransform(m_InputTransform0);
    const qzmatrix4d t1 = JointTransform(m_InputTransform1);
    const qzvector3d p0 = TransformRodPoint(t0, m_Joint0);
    const qzvector3d p1 = TransformRodPoint(t1, m_Joint1);
    const qzvector3d delta = qzbodymath_Subtract(p1, p0);
    // Only the first input turns the up vector, so the rod rolls with whatever moves Joint0.
    const qzvector3d up = TurnRodDirection(t0, m_Up);
    // For a rod from the origin to (0, 0, 1) with unmoved joints, up is (0, 1, 0), side becomes
    // (−1, 0, 0) and upright (0, 1, 0). Together with the rod's direction as x they form a
    // right-handed set.
    qzvector3d side = qzbodymath_Cross(delta, up);
    qzvector3d upright = qzbodymath_Cross(side, delta);
    // A copy, so that delta keeps its true length for the stretched case below.
    qzvector3d along = delta;
    if (!NormaliseRodVector(side) || !NormaliseRodVector(upright) || !NormaliseRodVector(along))
    {
        return false;
    }
    qzmatrix4d a;
    if (m_AttachTo == 2)
    {
        const qzvector3d rest = qzbodymath_Subtract(m_Joint1, m_Joint0);
        // Pulled past twice its length the rod has come off its joints: it is shrunk out of sight.
        if (qzbodymath_Dot(delta, delta) > 4.0 * qzbodymath_Dot(rest, rest))
        {
            // Tiny but not zero, so the matrix still has an inverse.
            SetPlacementColumn(a, 0, {0.0001, 0.0, 0.0}, 0.0);
            SetPlacementColumn(a, 1, {0.0, 0.0001, 0.0}, 0.0);
            SetPlacementColumn(a, 2, {0.0, 0.0, 0.0001}, 0.0);
        }
        else
        {
            SetPlacementColumn(a, 0, delta, 0.0); // not unit: the rod stretches with the distance of its joints
            SetPlacementColumn(a, 1, upright, 0.0);
            SetPlacementColumn(a, 2, side, 0.0);
        }
        SetPlacementColumn(a, 3, {0.5 * (p0.x + p1.x), 0.5 * (p0.y + p1.y), 0.5 * (p0.z + p1.z)}, 1.0);
    }
    else
    {
        SetPlacementColumn(a, 0, along, 0.0);
        SetPlacementColumn(a, 1, upright, 0.0);
        SetPlacementColumn(a, 2, side, 0.0);
        // The attached joint is met exactly. The other one is met only while the distance equals
        // the rest length, since the rod does not stretch here.
        SetPlacementColumn(a, 3, m_AttachTo == 1 ? p1 : p0, 1.0);
    }
    placement = a;
    return true;
}

qzmatrix4d graphics_linkage::GetOutput() const
{
    qzmatrix4d placement;
    if (!GetPlacement(placement))
    {
        return qzmatrix4d();
    }
    qzmatrix4d out;
    // The inverse acts first: it takes the rod's points from the rest pose into the rod's own
    // frame, and the placement then sets them onto the moved joints.
    qzmatrix4d::Multiply(placement, m_InverseRest, out);
    return out;
}
