/*
 * Extends the base's bending with a plane and a displacement. UpdateTransform lets the base
 * compute its transform, rotation and coefficients, then derives the two extra vectors from the
 * axis, centre, direction and input value. The base's uniform callbacks read them from the node,
 * so an update needs no new shaders.
 */
#include "graphics/bodies/bendingbody2graphics.h"

#include "core/types/qzmember_declare.h"
#include "graphics/qzgraphics_shaderassignment.h"
#include "xgl/geometry/qzxglpatch.h"

#include <cmath>

void bendingbody2graphics::DeclareMembers(qztype& type)
{
    const uint32_t id = qzmemberbase::kFlagMessageId;
    const uint32_t input = qzmemberbase::kFlagInputLink;
    // The type names graphics_lighted as its parent, not the C++ base, so the base's five members
    // are declared again here.
    type.AddMember(qzmember_Declare("PositionID1", &bendingbody2graphics::m_PositionID1, id));
    type.AddMember(qzmember_Declare("OrientationID1", &bendingbody2graphics::m_OrientationID1, id));
    type.AddMember(qzmember_Declare("Range0", &bendingbody2graphics::m_Range0));
    type.AddMember(qzmember_Declare("Range1", &bendingbody2graphics::m_Range1));
    type.AddMember(qzmember_Declare("InputTransform", &bendingbody2graphics::m_InputTransform, input));
    type.AddMember(qzmember_Declare("InputBending", &bendingbody2graphics::m_InputBending, input));
    type.AddMember(qzmember_Declare("BendingAxis", &bendingbody2graphics::m_BendingAxis));
    type.AddMember(qzmember_Declare("BendingCenter", &bendingbody2graphics::m_BendingCenter));
    type.AddMember(qzmember_Declare("BendingDirection", &bendingbody2graphics::m_BendingDirection));
}

QZ_REGISTER_TYPE(bendingbody2graphics);

qztype& bendingbody2graphics::GetObjectType() const
{
    return qztype::Get<bendingbody2graphics>();
}

void bendingbody2graphics::SetUp(const qzstring&)
{
    qzgraphics_ForEachPatch(*this, [this](qzxglpatch& patch) { AssignStandardBending(patch); });
}

void bendingbody2graphics::UpdateTransform()
{
    UpdateBending();
    const qzvector3d& a = m_BendingAxis;
    const qzvector3d& d = m_BendingDirection;
    // The cross product axis × direction: the defaults (1, 0, 0) and (0, 0, 1) give (0, -1, 0).
    qzvector3d n{a.y * d.z - a.z * d.y, a.z * d.x - a.x * d.z, a.x * d.y - a.y * d.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A direction along the axis spans no plane: a zero normal rather than the NaN of 0 / 0.
    if (length > 0.0 && std::isfinite(length))
    {
        n = {n.x / length, n.y / length, n.z / length};
    }
    else
    {
        n = {0.0, 0.0, 0.0};
    }
    const qzvector3d& c = m_BendingCenter;
    // The fourth component is normal · centre, the value normal · p has for each point p of the
    // plane.
    m_BendingPlane = {n.x, n.y, n.z, n.x * c.x + n.y * c.y + n.z * c.z};
    const double b = m_InputBending.Get(); // 0 when unbound
    // An input of 0.5 with direction (0, 0, 2) displaces by (0, 0, 1).
    m_BendingDisplacement = {b * d.x, b * d.y, b * d.z, 0.0};
}
