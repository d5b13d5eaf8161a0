/*
 * Turns the contacts of a sphere fixed to a rigid body into forces on that body and, for a pair,
 * on the partner's body too. Initialise must run first, as it puts the centre into the body frame
 * and decides whether the sphere is inert. In a step, CollideStatic gathers scenery and
 * GetContactRecord offers the record for pairing; Compute then tests the scenery and hands each
 * contact list to ResolveList. Too deep a contact sets the broken state there, which silences the
 * other methods until Place clears it.
 */
#include "physics/collision/collisionsphere.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr double kSphereFrictionSpeed = 0.1; // m/s and rad/s: sliding and spin friction saturate well above it

// Springs or dampers in series; one of no stiffness (a blade's record) leaves none, without dividing by 0.
double SeriesCoefficient(double own, double partner)
{
    if (!(own > 0.0) || !(partner > 0.0))
    {
        return 0.0;
    }
    // The result is softer than either part: 300000 with 100000 gives 75000.
    return 1.0 / (1.0 / partner + 1.0 / own);
}

bool IsFinitePoint(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gives a pairing that meets a sphere without a body nothing to touch.
const qzvector3d kSphereNowhere = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
} // namespace

void collisionsphere::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("K", &collisionsphere::m_K));
    type.AddMember(qzmember_Declare("D", &collisionsphere::m_D));
    type.AddMember(qzmember_DeclareReference("Body", &collisionsphere::m_Body));
    type.AddMember(qzmember_Declare("R0", &collisionsphere::m_R0));
    type.AddMember(qzmember_Declare("Radius", &collisionsphere::m_Radius));
    type.AddMember(qzmember_Declare("DynamicFriction", &collisionsphere::m_DynamicFriction));
    type.AddMember(qzmember_Declare("RollingFriction", &collisionsphere::m_RollingFriction));
    type.AddMember(qzmember_Declare("RotatingFriction", &collisionsphere::m_RotatingFriction));
    type.AddMember(qzmember_Declare("MaxIntersection", &collisionsphere::m_MaxIntersection));
}

QZ_REGISTER_TYPE(collisionsphere);

collisionsphere::collisionsphere()
{
    // A failed allocation leaves null instead of throwing, so the other methods test the pointer
    // before they use it.
    m_ContactRecord = new (std::nothrow) qzcontactsolver_sphere();
}

collisionsphere::~collisionsphere()
{
    delete m_ContactRecord;
}

void collisionsphere::SetShape(double k, double d, const qzvector3d& r0, double radius)
{
    m_K = k;
    m_D = d;
    m_R0 = r0;
    m_Radius = radius;
}

void collisionsphere::SetFriction(double dynamic, double rolling, double rotating)
{
    m_DynamicFriction = dynamic;
    m_RollingFriction = rolling;
    m_RotatingFriction = rotating;
}

void collisionsphere::Initialise()
{
    m_Inert = m_Body == nullptr || m_ContactRecord == nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(true, "qzd_collision", "(collision sphere '%s' has no Body; it touches nothing)\n",
                          GetName());
        return;
    }
    // A negative radius would touch as its square does; no radius touches nothing.
    if (!(m_Radius >= 0.0))
    {
        // The negated comparison brings NaN here as well as negative values.
        qzsysdebug::Debug(false, "qzd_collision", "WARNING: collision sphere '%s' has Radius %f; 0 is used\n",
                          GetName(), m_Radius);
        m_Radius = 0.0;
    }
    // The centre is derived from the unchanged R0 each time, so a repeated Initialise does not
    // move it twice. A later change of R0 or Radius reaches the record only through another
    // Initialise.
    m_Centre = m_Body->ModelToBody(m_R0);
    m_ContactRecord->SetShape(m_Centre, m_Radius);
    m_ContactRecord->SetBoundingSphere(m_Centre, m_Radius);
}

void collisionsphere::Place(const qzvector3d&, const qzmatrix3d&)
{
    // The arguments are not needed, because the pose is read from the body whenever it is used.
    m_Broken = false;
}

void collisionsphere::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_K *= massFactor * s * s;
    m_D *= massFactor * s * s * std::sqrt(s);
}

void collisionsphere::ClearContacts()
{
    m_ContactFlag = 0;
    if (m_ContactRecord != nullptr)
    {
        m_ContactRecord->ClearContacts();
    }
}

bool collisionsphere::GetContactRecord(qzcontactsolver** record)
{
    *record = nullptr;
    if (m_ContactRecord == nullptr)
    {
        // True does not promise a record: callers must test the pointer, which is null here and
        // for a broken or inert sphere.
        return true;
    }
    if (m_Body != nullptr)
    {
        m_ContactRecord->SetPlacement(m_Body->GetPosition(), m_Body->GetAxes(), m_Body);
    }
    else
    {
        m_ContactRecord->SetPlacement(kSphereNowhere, qzmatrix3d{}, nullptr);
    }
    m_ContactRecord->SetContactConstants(m_K, m_D);
    if (!m_Broken && !m_Inert)
    {
        *record = m_ContactRecord;
    }
    return true;
}

void collisionsphere::CollideStatic(double timeSpan)
{
    if (m_Inert || m_Broken || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        return;
    }
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), m_Centre, m_Radius,
                                  timeSpan);
}

void collisionsphere::Compute(double)
{
    // Clearing the flag before the tests keeps an early return from leaving the last step's
    // contact showing.
    m_ContactFlag = 0;
    if (m_Inert || m_Broken || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    // A body that lost its position touches nothing: its pair contacts of this frame are left out as well.
    if (!IsFinitePoint(body.GetPosition()))
    {
        return;
    }
    // The second argument is the centre's offset turned into world axes, not a world position.
    // There is no early return on a miss, since the record may still hold pair contacts.
    m_ContactRecord->CollideStatic(body.GetPosition(), body.BodyToWorldVector(m_Centre));
    const uint64_t lists = m_ContactRecord->GetActiveListCount();
    // The flag is settled over all lists before any force is applied, so a sphere that breaks in
    // this step still reports its contact.
    for (uint64_t i = 0; i < lists; ++i)
    {
        if (m_ContactRecord->GetActiveList(i)->GetCount() != 0)
        {
            m_ContactFlag = 1;
        }
    }
    if (GetTelemetry() != nullptr && lists != 0 && m_ContactRecord->GetActiveList(0)->GetCount() != 0)
    {
        GetTelemetry()->SetContact(qzbodymath_Add(body.GetPosition(), (*m_ContactRecord->GetActiveList(0))[0].point));
    }
    for (uint64_t i = 0; i < lists; ++i)
    {
        if (!ResolveList(*m_ContactRecord->GetActiveList(i)))
        {
            // A break ends the step at once; forces already added for earlier contacts stay on the
            // bodies.
            return;
        }
    }
}

bool collisionsphere::ResolveList(const qzcontactlist& list)
{
    const uint64_t count = list.GetCount();
    if (count == 0)
    {
        return true;
    }
    rigidbody& body = *m_Body;
    // Four contacts in a list each count a quarter, so finer scenery under the sphere does not
    // make it stiffer. An empty list has returned before this division.
    const double w = 1.0 / double(count);
    rigidbody* other = list.GetPartner() != nullptr ? list.GetPartner()->GetBody() : nullptr;
    double k = m_K;
    double d = m_D;
    if (list.GetPartner() != nullptr)
    {
        // The partner's constants soften the pair even when it has no body to receive the
        // reaction.
        k = SeriesCoefficient(m_K, list.GetPartner()->GetK());
        d = SeriesCoefficient(m_D, list.GetPartner()->GetD());
    }
    for (const qzcontact& contact : list)
    {
        const qzvector3d& r = contact.point;
        double c = contact.depth;
        qzvector3d n = contact.normal;
        // Static contacts come as a signed distance, pair contacts as an overlap: both become c <= 0 with -c n
        // pushing this body out.
        if (c > 0.0)
        {
            // An overlap of 0.03 with normal (0, 0, -1) becomes c = -0.03 with normal (0, 0, 1),
            // so the formulas below need only one sign.
            c = -c;
            n = qzbodymath_Scale(n, -1.0);
        }
        qzvector3d vc = body.GetPointVelocity(r);
        qzvector3d vb = body.GetVelocity();
        qzvector3d spin = body.GetAngularVelocity();
        qzvector3d rp;
        if (other != nullptr)
        {
            // The same world point, seen from the partner's position: with this body at x = 10, r
            // at -0.5 and the partner at x = 9, rp is 0.5.
            rp = qzbodymath_Add(r, qzbodymath_Subtract(body.GetPosition(), other->GetPosition()));
            vc = qzbodymath_Subtract(vc, other->GetPointVelocity(rp));
            vb = qzbodymath_Subtract(vb, other->GetVelocity());
            spin = qzbodymath_Subtract(spin, other->GetAngularVelocity());
        }
        // With a limit of 0.05 m, c = -0.06 breaks the sphere before this contact adds any force.
        // The default limit lies above kBreakTestOff, so the test is off until a smaller one is
        // set.
        if (m_MaxIntersection < kBreakTestOff && -c > m_MaxIntersection)
        {
            m_Broken = true;
            return false;
        }
        const double vn = qzbodymath_Dot(vc, n);
        const qzvector3d vt = qzbodymath_Subtract(vc, qzbodymath_Scale(n, vn));
        const qzvector3d vbt = qzbodymath_Subtract(vb, qzbodymath_Scale(n, qzbodymath_Dot(vb, n)));
        const double vtLength = std::sqrt(qzbodymath_Dot(vt, vt));
        const double spring = k * c; // N, <= 0
        qzvector3d f = qzbodymath_Scale(n, -spring - d * vn);
        // spring is zero or negative, so this opposes the sliding. At 0.9 m/s the speed term is
        // 0.9 × 0.1 / 1.0 = 0.09, which with a spring of -2000 N and a friction of 0.5 gives 90 N;
        // it never exceeds 100 N there.
        f = qzbodymath_Add(f, qzbodymath_Scale(vt, kSphereFrictionSpeed / (vtLength + kSphereFrictionSpeed) * spring *
                                                       m_DynamicFriction));
        // This uses the body's own velocity, not that of the contact point, so a ball that rolls
        // without slipping is slowed too. It grows with speed without a limit.
        f = qzbodymath_Add(f, qzbodymath_Scale(vbt, spring * m_RollingFriction));
        f = qzbodymath_Scale(f, w);
        body.AddForceAtPoint(f, r);
        const double s = qzbodymath_Dot(spin, n);
        // Keeps the sign of s and levels off at 0.1: a spin of 0.9 rad/s gives 0.09.
        const double spinFriction = s * kSphereFrictionSpeed / (std::fabs(s) + kSphereFrictionSpeed);
        body.AddTorque(qzbodymath_Scale(n, w * spinFriction * m_RotatingFriction * spring * m_Radius));
        if (other != nullptr)
        {
            // The spin torque stays with this body.
            other->AddForceAtPoint(qzbodymath_Scale(f, -1.0), rp);
        }
    }
    return true;
}
