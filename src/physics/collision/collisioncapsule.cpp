/*
 * Turns the contacts of a capsule fixed to a rigid body with the static scenery into forces on
 * that body. Initialise converts the model-coordinate ends R0 and R1 into the body-coordinate ends
 * that CollideStatic and Compute use, so it must run again after the shape changes. CollideStatic
 * gathers scenery for a time span; Compute then finds the contacts at the present pose and applies
 * their forces. Stiffness and damping live here and are copied into the contact record whenever
 * they change.
 */
#include "physics/collision/collisioncapsule.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontact_force.h"
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactsolver_capsule.h"
#include "physics/model/qzmember_reference.h"
#include "physics/signal/telemetry.h"

#include <cmath>
#include <new>

void collisioncapsule::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_Declare("K", &collisioncapsule::m_K));
    type.AddMember(qzmember_Declare("D", &collisioncapsule::m_D));
    type.AddMember(qzmember_DeclareReference("Body", &collisioncapsule::m_Body));
    type.AddMember(qzmember_Declare("R0", &collisioncapsule::m_R0));
    type.AddMember(qzmember_Declare("R1", &collisioncapsule::m_R1));
    type.AddMember(qzmember_Declare("Radius", &collisioncapsule::m_Radius));
}

QZ_REGISTER_TYPE(collisioncapsule);

collisioncapsule::collisioncapsule()
{
    // A failed allocation leaves null instead of throwing; Initialise then marks the capsule
    // inert, and the other methods test the pointer before using it.
    m_ContactRecord = new (std::nothrow) qzcontactsolver_capsule();
}

collisioncapsule::~collisioncapsule()
{
    delete m_ContactRecord;
}

void collisioncapsule::SetShape(double k, double d, const qzvector3d& r0, const qzvector3d& r1, double radius)
{
    m_K = k;
    m_D = d;
    m_R0 = r0;
    m_R1 = r1;
    m_Radius = radius;
    // Only K and D reach the record here; the ends and the radius wait for Initialise.
    SyncContactConstants();
}

void collisioncapsule::Initialise()
{
    m_Inert = m_Body == nullptr || m_ContactRecord == nullptr;
    if (m_Inert)
    {
        qzsysdebug::Debug(true, "qzd_collision", "(collision capsule '%s' has no Body; it touches nothing)\n",
                          GetName());
        return;
    }
    // A negative radius would touch as its square does; no radius touches nothing.
    if (!(m_Radius >= 0.0))
    {
        // The negated comparison also brings a NaN radius here, which a plain test for less than
        // zero would miss.
        qzsysdebug::Debug(false, "qzd_collision", "WARNING: collision capsule '%s' has Radius %f; 0 is used\n",
                          GetName(), m_Radius);
        m_Radius = 0.0;
    }
    m_EndA = m_Body->ModelToBody(m_R0);
    m_EndB = m_Body->ModelToBody(m_R1);
    m_ContactRecord->SetShape(m_EndA, m_EndB, m_Radius);
    SyncContactConstants();
    m_ContactRecord->SetBoundingSphere(qzbodymath_Scale(qzbodymath_Add(m_EndA, m_EndB), 0.5), m_Radius);
}

void collisioncapsule::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_R0 = qzbodymath_Scale(m_R0, s);
    m_R1 = qzbodymath_Scale(m_R1, s);
    // The powers fit a mass growing with massFactor × s³ and times growing with √s. For s = 4 and
    // massFactor 1, K grows 16 times and D 16 × 2 = 32 times.
    m_K *= massFactor * s * s;
    m_D *= massFactor * s * s * std::sqrt(s);
    SyncContactConstants();
}

void collisioncapsule::SyncContactConstants()
{
    // The contact force reads the stiffness and damping from the record.
    if (m_ContactRecord != nullptr)
    {
        m_ContactRecord->SetContactConstants(m_K, m_D);
    }
}

void collisioncapsule::ClearContacts()
{
    if (m_ContactRecord != nullptr)
    {
        m_ContactRecord->ClearContacts();
    }
}

bool collisioncapsule::GetContactRecord(qzcontactsolver** record)
{
    *record = m_ContactRecord;
    if (m_ContactRecord != nullptr)
    {
        // Without a Body the record is placed with default-constructed position and axes, so
        // nothing is read through the null pointer.
        const qzvector3d position = m_Body != nullptr ? m_Body->GetPosition() : qzvector3d{};
        const qzmatrix3d axes = m_Body != nullptr ? m_Body->GetAxes() : qzmatrix3d{};
        m_ContactRecord->SetPlacement(position, axes, m_Body);
        m_ContactRecord->SetContactConstants(m_K, m_D);
    }
    return true;
}

void collisioncapsule::CollideStatic(double timeSpan)
{
    if (m_Inert || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        return;
    }
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), m_EndA, m_EndB,
                                  m_Radius, timeSpan);
}

void collisioncapsule::Compute(double)
{
    if (m_Inert || m_Body == nullptr || m_ContactRecord == nullptr)
    {
        return;
    }
    rigidbody& body = *m_Body;
    if (!m_ContactRecord->CollideStatic(body.GetPosition(), body.BodyToWorldPoint(m_EndA),
                                        body.BodyToWorldPoint(m_EndB)))
    {
        return;
    }
    const uint64_t lists = m_ContactRecord->GetActiveListCount();
    if (GetTelemetry() != nullptr && m_ContactRecord->GetActiveList(0)->GetCount() != 0)
    {
        // Contact points are offsets from the body's position along world directions. Telemetry
        // gets the sum, while AddForceAtPoint below takes the offset as it is.
        GetTelemetry()->SetContact(qzbodymath_Add(body.GetPosition(), (*m_ContactRecord->GetActiveList(0))[0].point));
    }
    for (uint64_t i = 0; i < lists; ++i)
    {
        const qzcontactlist& list = *m_ContactRecord->GetActiveList(i);
        if (list.GetCount() == 0)
        {
            continue;
        }
        // Each list is averaged over its own contacts, so more points on one object do not stiffen
        // the contact: four contacts of 200 N each push with 200 N together. Separate lists still
        // add up, so two such lists give 400 N if their forces point the same way.
        const double w = 1.0 / double(list.GetCount());
        for (const qzcontact& contact : list)
        {
            qzvector3d f;
            body.AddForceAtPoint(qzbodymath_Scale(qzcontact_Force(f, contact, *m_ContactRecord, body, nullptr), w),
                                 contact.point);
        }
    }
}
