/*
 * Turns one contact into a spring and damper force on the body. The velocity of the body at the
 * contact point, less the partner's there if the partner has a body, is split into a part along
 * the normal and a part across it, because the two are damped differently.
 */
#include "physics/collision/qzcontact_force.h"

#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontactsolver.h"

#include <algorithm>

namespace
{
// Across the normal only a tenth of the damping acts.
constexpr double kTangentialDamping = 0.1;
} // namespace

qzvector3d& qzcontact_Force(qzvector3d& result, const qzcontact& point, const qzcontactsolver& record,
                            const rigidbody& body, const qzcontactsolver* partner)
{
    result = qzvector3d{};
    // The partner decides with the owner's record and body in hand; result is already zero here,
    // so a refusal returns no force.
    if (partner != nullptr && !partner->AcceptsContact(point, record, &body))
    {
        return result;
    }
    const qzvector3d& r = point.point;
    const qzvector3d& n = point.normal;
    qzvector3d u = qzbodymath_Add(body.GetVelocity(), qzbodymath_Cross(body.GetAngularVelocity(), r));
    double k = record.GetK();
    double c = record.GetD();
    if (partner != nullptr)
    {
        // A partner without a body counts as standing still, but its constants still enter the
        // minimum below.
        if (const rigidbody* other = partner->GetBody(); other != nullptr)
        {
            // The partner's velocity at the same world point.
            const qzvector3d arm = qzbodymath_Add(r, qzbodymath_Subtract(body.GetPosition(), other->GetPosition()));
            const qzvector3d pointVelocity =
                qzbodymath_Add(other->GetVelocity(), qzbodymath_Cross(other->GetAngularVelocity(), arm));
            u = qzbodymath_Subtract(u, pointVelocity);
        }
        k = std::min(k, partner->GetK());
        c = std::min(c, partner->GetD());
    }
    const double un = qzbodymath_Dot(n, u);
    const qzvector3d normalVelocity = qzbodymath_Scale(n, un);
    // The sign of the depth picks the side: k = 1000 and depth = -0.02 give +20 along n, depth =
    // +0.02 gives -20.
    const qzvector3d spring = qzbodymath_Scale(n, -k * point.depth);
    const qzvector3d across = qzbodymath_Scale(qzbodymath_Subtract(u, normalVelocity), -kTangentialDamping * c);
    result = qzbodymath_Add(qzbodymath_Add(spring, across), qzbodymath_Scale(normalVelocity, -c));
    return result;
}
