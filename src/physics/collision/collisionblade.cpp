/*
 * Watches a blade for contact with scenery or water and reports a strike without loading the body.
 * AfterLoading builds the contact record and then reruns Initialise for the box; the record serves
 * the scenery test, the box the water test. CollideStatic gathers the scenery for a time span, and
 * Compute checks the record against the body's present pose. Both tests end in Strike.
 */
#include "physics/collision/collisionblade.h"

#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/collisionhull.h"
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzxglgeometry_base.h"

void collisionblade::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &collisionblade::m_Body));
    type.AddMember(
        qzmember_DeclareReference("Geometry", &collisionblade::m_Geometry, qzmemberbase::kFlagGeometryReference));
    type.AddMember(qzmember_Declare("DamageOnCrash", &collisionblade::m_DamageOnCrash, qzmemberbase::kFlagInputLink));
}

QZ_REGISTER_TYPE(collisionblade);

collisionblade::~collisionblade()
{
    qzmemory_Destroy(m_ContactRecord);
}

void collisionblade::AfterLoading()
{
    // Destroyed and cleared before the checks, so that a repeated call leaks nothing and the early
    // returns leave a null record, which the other methods test for.
    qzmemory_Destroy(m_ContactRecord);
    m_ContactRecord = nullptr;
    if (m_Geometry == nullptr)
    {
        qzsysdebug::Debug(true, "qzd_collision", "collisionblade '%s' has no geometry\n", GetName());
        return;
    }
    if (m_Body == nullptr)
    {
        return;
    }
    m_ContactRecord = collisionhull::CreateRecord(*m_Geometry, *m_Body);
    Initialise(); // the loader initialised the blade before its geometry had a mesh
}

void collisionblade::Initialise()
{
    // Cleared first: if the geometry yields no box, the water test stays off instead of using an
    // old one.
    m_HasBox = false;
    qzcollision_bladebox box;
    if (m_Geometry != nullptr && m_Body != nullptr && box.SetFromGeometry(*m_Geometry))
    {
        m_BodyBox = box.ToBodyFrame(*m_Body);
        m_HasBox = true;
    }
}

void collisionblade::ClearContacts()
{
    if (m_ContactRecord != nullptr)
    {
        m_ContactRecord->ClearContacts();
    }
}

bool collisionblade::GetContactRecord(qzcontactsolver** record)
{
    *record = nullptr;
    if (m_ContactRecord == nullptr || m_Body == nullptr)
    {
        return false;
    }
    // The pose is refreshed at each request, so the caller receives the record where the body is
    // now.
    m_ContactRecord->SetPlacement(m_Body->GetPosition(), m_Body->GetAxes(), m_Body);
    m_ContactRecord->SetContactConstants(0.0, 0.0);
    *record = m_ContactRecord;
    return true;
}

void collisionblade::CollideStatic(double timeSpan)
{
    if (m_ContactRecord == nullptr || m_Body == nullptr)
    {
        return;
    }
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), timeSpan);
}

void collisionblade::ShiftBodyOrigin(const qzvector3d& offset, rigidbody* body)
{
    // The null test on the argument matters because a blade without a Body would otherwise match a
    // null body.
    if (body == m_Body && body != nullptr && m_ContactRecord != nullptr)
    {
        m_ContactRecord->ShiftVertices(offset);
    }
}

void collisionblade::Strike()
{
    if (GetTelemetry() != nullptr)
    {
        GetTelemetry()->SetSecondCrash();
    }
    // Set with or without telemetry.
    m_DamageOnCrash.Set(0.0);
}

void collisionblade::Compute(double)
{
    if (m_Body == nullptr)
    {
        return;
    }
    const rigidbody& body = *m_Body;
    // Comes before the record check, so a blade without a record still reacts to water. It does
    // not return, so a scenery hit can call Strike again in the same evaluation.
    if (m_HasBox && qzsimenvironment::HasSceneryWater() &&
        m_BodyBox.DipsBelow(body.GetPosition(), body.GetAxes(), qzsimenvironment::GetSceneryWaterLevel()))
    {
        Strike();
    }
    if (m_ContactRecord == nullptr)
    {
        return;
    }
    m_ContactRecord->CollideStatic(body.GetPosition(), body.GetAxes(), kTolerance);
    for (uint64_t i = 0; i < m_ContactRecord->GetActiveListCount(); ++i)
    {
        const qzcontactlist& list = *m_ContactRecord->GetActiveList(i);
        // Lists that name a partner are passed over. One contact is enough, since Strike uses
        // nothing from it.
        if (list.GetCount() != 0 && list.GetPartner() == nullptr)
        {
            Strike();
            return;
        }
    }
}
