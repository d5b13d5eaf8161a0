/*
 * Turns the contacts of a mesh fixed to a rigid body into forces and torques on that body.
 * AfterLoading builds the contact record and the blade box and needs Geometry and Body set by
 * then; Initialise refreshes the box and releases the anchors. CollideStatic gathers nearby
 * scenery into the record, and Compute tests it, adds a spring, damper and friction force per
 * static contact and lets slow contacts feed two anchors, whose holding force comes last. Contact
 * points are offsets from the body's position along world axes, so adding that position gives the
 * world point.
 */
#include "physics/collision/collisionhull.h"

#include "core/memory/qzmemory.h"
#include "core/types/qzmember_declare.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactrecord_builder.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzsimenvironment.h"
#include "physics/signal/telemetry.h"
#include "physics/visual/qzdebugdraw.h"
#include "physics/visual/qzxglgeometry_base.h"

#include <cmath>

namespace
{
constexpr double kStandardGravity = 9.81;   // m/s², the anchors' weight
constexpr double kFrictionSpeed = 0.005;    // m/s: kinetic friction reaches its full size well above it
constexpr double kAnchorStiffness = 0.1;    // of K
constexpr double kAnchorSpinDamping = 0.1;  // per summed inertia
constexpr double kAnchorSeparation = -0.01; // m along the normal: the anchored point has lifted off

// The sum of the diagonal stays the same however the axes are turned, so one number can scale the
// spin damping about every axis.
double InertiaSum(const rigidbody& body)
{
    const qzmatrix3d& inertia = body.GetInertia();
    return inertia.Get(0, 0) + inertia.Get(1, 1) + inertia.Get(2, 2);
}

double LengthSquared(const qzvector3d& v)
{
    return qzbodymath_Dot(v, v);
}

// A zero vector comes back unchanged instead of being divided by zero, so the result has unit
// length only for a non-zero input.
qzvector3d HullNormalised(const qzvector3d& v)
{
    const double length = std::sqrt(LengthSquared(v));
    return length > 0.0 ? qzbodymath_Scale(v, 1.0 / length) : v;
}
} // namespace

void collisionhull::DeclareMembers(qztype& type)
{
    type.AddMember(qzmember_DeclareReference("Body", &collisionhull::m_Body));
    type.AddMember(
        qzmember_DeclareReference("Geometry", &collisionhull::m_Geometry, qzmemberbase::kFlagGeometryReference));
    type.AddMember(qzmember_Declare("K", &collisionhull::m_K));
    type.AddMember(qzmember_Declare("D", &collisionhull::m_D));
    type.AddMember(qzmember_Declare("StaticFrictionCoefficient", &collisionhull::m_StaticFrictionCoefficient));
    type.AddMember(qzmember_Declare("KineticFrictionCoefficient", &collisionhull::m_KineticFrictionCoefficient));
    type.AddMember(qzmember_Declare("Blade", &collisionhull::m_Blade));
    type.AddMember(qzmember_Declare("CrashOnContact", &collisionhull::m_CrashOnContact));
}

QZ_REGISTER_TYPE(collisionhull);

collisionhull::~collisionhull()
{
    qzmemory_Destroy(m_ContactRecord);
}

qzcontactsolver_mesh* collisionhull::CreateRecord(qzxglgeometry_base& geometry, const rigidbody& body)
{
    if (!geometry.mesh_collision.HasFaces())
    {
        // Many mesh files bring no collision mesh; the drawn patches give the hull then.
        qzxglmesh built = geometry.CreateMeshFromPatchList();
        if (built.HasFaces())
        {
            // The built mesh moves into the geometry, so a later call for the same geometry finds
            // faces and skips the conversion.
            geometry.mesh_collision.Swap(built);
        }
    }
    const qzxglmesh& mesh = geometry.mesh_collision;
    qzcontactsolver_meshsource source;
    // These are pointers into the geometry's own arrays, which must stay unchanged while the
    // record is being built.
    source.point_list = mesh.point_list.data;
    source.point_count = mesh.point_list.count;
    source.face_indices_list = mesh.face_indices_list.data;
    source.index_count = mesh.face_indices_list.count;
    source.name = std::string_view(geometry.GetName().GetData(), geometry.GetName().GetLength());
    return qzcontactrecord_builder::Create<qzcontactsolver_mesh>(source, source.point_count, body.GetPosition(),
                                                                 body.GetAxes());
}

void collisionhull::AfterLoading()
{
    // A repeated call frees the earlier record first; clearing the pointer as well keeps the early
    // return below from leaving it dangling.
    qzmemory_Destroy(m_ContactRecord);
    m_ContactRecord = nullptr;
    // Without Geometry (or a body to carry it) the hull is silently inert.
    if (m_Geometry == nullptr || m_Body == nullptr)
    {
        return;
    }
    m_ContactRecord = CreateRecord(*m_Geometry, *m_Body);
    m_HasBox = m_ModelBox.SetFromGeometry(*m_Geometry);
    // The loader initialises components before this; the box must reach the body frame all the same.
    if (m_HasBox)
    {
        m_BodyBox = m_ModelBox.ToBodyFrame(*m_Body);
    }
}

void collisionhull::Initialise()
{
    m_Anchors[0].active = false;
    m_Anchors[1].active = false;
    // From the kept model-frame box, so that a second Initialise (after an edit) does not move it twice.
    if (m_HasBox && m_Body != nullptr)
    {
        m_BodyBox = m_ModelBox.ToBodyFrame(*m_Body);
    }
}

// With lengthFactor 4 and massFactor 1, K grows 16 times and D 32 times. If the mass grows as s³
// times massFactor, D grows just as the root of K times mass does, which keeps the damping ratio.
// The factors multiply the current values, so a second call compounds.
void collisionhull::ApplyScale(double lengthFactor, double massFactor)
{
    const double s = lengthFactor;
    m_K *= s * s * massFactor;
    m_D *= s * s * std::sqrt(s) * massFactor;
}

void collisionhull::ClearContacts()
{
    if (m_ContactRecord != nullptr)
    {
        m_ContactRecord->ClearContacts();
    }
}

bool collisionhull::GetContactRecord(qzcontactsolver** record)
{
    *record = nullptr;
    if (m_ContactRecord == nullptr || m_Body == nullptr)
    {
        return false;
    }
    // The body may have moved since the last call, so pose and constants are renewed before the
    // record is handed out.
    m_ContactRecord->SetPlacement(m_Body->GetPosition(), m_Body->GetAxes(), m_Body);
    m_ContactRecord->SetContactConstants(m_K, m_D);
    *record = m_ContactRecord;
    return true;
}

void collisionhull::CollideStatic(double timeSpan)
{
    if (m_ContactRecord == nullptr || m_Body == nullptr)
    {
        return;
    }
    // This only gathers candidates for the coming time span; the contact test itself runs in
    // Compute with the pose the body has then.
    m_ContactRecord->GatherStatic(m_Body->GetPosition(), m_Body->GetAxes(), m_Body->GetVelocity(), timeSpan);
}

void collisionhull::ShiftBodyOrigin(const qzvector3d& offset, rigidbody* body)
{
    // The record's vertices are relative to this body's origin, so a shift of another body must
    // leave them alone.
    if (body == m_Body && body != nullptr && m_ContactRecord != nullptr)
    {
        m_ContactRecord->ShiftVertices(offset);
    }
}

void collisionhull::DampBlade(rigidbody& body) const
{
    body.AddForce(qzbodymath_Scale(body.GetVelocity(), -kBladeDamping * body.GetMass()));
    body.AddTorque(qzbodymath_Scale(body.GetAngularVelocity(), -kBladeDamping * InertiaSum(body)));
}

void collisionhull::Compute(double)
{
    if (m_Body == nullptr)
    {
        return;
    }
    rigidbody& body = *m_Body;
    // The water test comes before the record test, so a blade is damped in water even when its
    // mesh touches nothing.
    if (m_Blade && m_HasBox && qzsimenvironment::HasSceneryWater() &&
        m_BodyBox.DipsBelow(body.GetPosition(), body.GetAxes(), qzsimenvironment::GetSceneryWaterLevel()))
    {
        DampBlade(body);
    }
    // Without a touch the anchors are left as they are; at the next touch ApplyAnchor drops one
    // whose point is by then more than kAnchorRelease away.
    if (m_ContactRecord == nullptr || !m_ContactRecord->CollideStatic(body.GetPosition(), body.GetAxes(), kTolerance))
    {
        return;
    }
    telemetry* hub = GetTelemetry();
    if (hub != nullptr)
    {
        const qzcontactlist& first = *m_ContactRecord->GetActiveList(0);
        if (first.GetCount() != 0)
        {
            hub->SetContact(qzbodymath_Add(body.GetPosition(), first[0].point));
        }
        if (m_CrashOnContact)
        {
            hub->SetCrash();
        }
    }
    for (uint64_t i = 0; i < m_ContactRecord->GetActiveListCount(); ++i)
    {
        const qzcontactlist& list = *m_ContactRecord->GetActiveList(i);
        if (list.GetCount() == 0)
        {
            continue;
        }
        if (m_CrashOnContact && hub != nullptr)
        {
            hub->SetCrash();
        }
        // Another model's sphere applies the forces of a pair to both bodies; the hull adds none.
        if (list.GetPartner() != nullptr)
        {
            continue;
        }
        for (const qzcontact& contact : list)
        {
            if (!qzcontact_IsWaterSurface(contact.surface))
            {
                ResolveStaticContact(body, contact);
            }
        }
    }
    ApplyAnchor(body, m_Anchors[0]);
    ApplyAnchor(body, m_Anchors[1]);
}

void collisionhull::ResolveStaticContact(rigidbody& body, const qzcontact& contact)
{
    const qzvector3d& r = contact.point;
    const qzvector3d& n = contact.normal;
    const double s = contact.depth; // m, <= 0
    // This runs once per contact, so the drag adds up over the touching vertices, and it precedes
    // the plane test, so a contact rejected there still brakes the blade. The limits are squares:
    // 4 means 2 m/s and 40 about 6.3 rad/s.
    if (m_Blade)
    {
        if (LengthSquared(body.GetVelocity()) > kBladeSpeedSquared)
        {
            body.AddForce(qzbodymath_Scale(body.GetVelocity(), -kBladeDamping * body.GetMass()));
        }
        if (LengthSquared(body.GetAngularVelocity()) > kBladeSpinSquared)
        {
            body.AddTorque(qzbodymath_Scale(body.GetAngularVelocity(), -kBladeDamping * InertiaSum(body)));
        }
    }
    // A body whose reference point sank through the contact plane would be pushed the wrong way.
    const double nr = qzbodymath_Dot(n, r);
    // s - nr is the height of the body's reference point above the contact plane. A vertex 0.5 m
    // below that point and 0.05 m deep has nr = -0.5 and s = -0.05, which gives 0.45, and the
    // contact counts. The negated test also rejects NaN.
    if (!(nr < 0.0 && s - nr > 0.0))
    {
        return;
    }
    const qzvector3d vc = body.GetPointVelocity(r);
    const double vn = qzbodymath_Dot(n, vc);
    const qzvector3d vt = qzbodymath_Subtract(vc, qzbodymath_Scale(n, vn));
    const double vtLength = std::sqrt(LengthSquared(vt));
    // Friction follows the spring part alone; the damper may pull a vertex that leaves fast.
    qzvector3d f = qzbodymath_Scale(n, -(m_K * s) - m_D * vn);
    // s is negative, so this opposes vt. With K = 100000, s = -0.02 and a coefficient of 0.4 the
    // limit is 800 N; at 0.045 m/s the factor is 0.045 / 0.05, which gives 720 N. The added speed
    // also avoids a division by zero at rest.
    f = qzbodymath_Add(f, qzbodymath_Scale(vt, m_K * m_KineticFrictionCoefficient * s / (vtLength + kFrictionSpeed)));
    body.AddForceAtPoint(f, r);
    const qzvector3d world = qzbodymath_Add(body.GetPosition(), r);
    qzdebugdraw_Line(world, {world.x, world.y, world.z + 1.0}, qzdebugdraw_colour{1.0f, 1.0f, 1.0f, 1.0f});
    if (vtLength < kAnchorSpeed)
    {
        FeedAnchors(body, r, n);
    }
}

void collisionhull::FeedAnchors(const rigidbody& body, const qzvector3d& r, const qzvector3d& n)
{
    anchor fed;
    fed.world_point = qzbodymath_Add(body.GetPosition(), r);
    // r is an offset, so only the body's rotation is undone; the stored point then turns and moves
    // with the body.
    fed.body_point = body.WorldToBodyVector(r);
    fed.normal = HullNormalised(n);
    fed.active = true;
    anchor& first = m_Anchors[0];
    anchor& second = m_Anchors[1];
    if (!first.active)
    {
        first = fed;
        return;
    }
    if (!second.active)
    {
        second = fed;
        return;
    }
    // Anchors as far apart as the contacts allow hold the body best against turning.
    const double kept = LengthSquared(qzbodymath_Subtract(second.body_point, first.body_point));
    // Once both slots are taken, only a contact farther from the first anchor than the second one
    // replaces the second: at 1.5 m against 1 m, 2.25 beats 1.
    const double offered = LengthSquared(qzbodymath_Subtract(fed.body_point, first.body_point));
    if (kept < offered)
    {
        second = fed;
        // The first anchor is pinned again where its body point is now, so both start without
        // stretch.
        first.world_point = body.BodyToWorldPoint(first.body_point);
    }
}

void collisionhull::ApplyAnchor(rigidbody& body, anchor& a) const
{
    if (!a.active)
    {
        return;
    }
    const qzvector3d arm = body.BodyToWorldVector(a.body_point);
    // This points from where the anchored point is now back to where it was pinned, so the force
    // pulls the body back. A point that rose 0.02 m along the normal gives along = -0.02, below
    // kAnchorSeparation.
    const qzvector3d delta = qzbodymath_Subtract(a.world_point, qzbodymath_Add(body.GetPosition(), arm));
    if (LengthSquared(delta) > kAnchorRelease * kAnchorRelease)
    {
        a.active = false;
        return;
    }
    const double along = qzbodymath_Dot(delta, a.normal);
    if (along < kAnchorSeparation)
    {
        a.active = false; // lifted off: this force is the last
    }
    const qzvector3d tangential = qzbodymath_Subtract(delta, qzbodymath_Scale(a.normal, along));
    const qzvector3d f = qzbodymath_Scale(tangential, kAnchorStiffness * m_K);
    // Each anchor is held to the full limit by itself. For 500 kg and a coefficient of 1 that is
    // 4905 N; with K = 1000000 the anchor spring has 100000 N/m and lets go at about 49 mm.
    if (std::sqrt(LengthSquared(f)) > body.GetMass() * m_StaticFrictionCoefficient * kStandardGravity)
    {
        a.active = false; // the body slides
        return;
    }
    body.AddForce(f);
    // AddForce carries no lever, so arm × f supplies the turning effect. The spin term takes out
    // energy, as the anchor spring has no damper of its own.
    body.AddTorque(qzbodymath_Subtract(
        qzbodymath_Cross(arm, f), qzbodymath_Scale(body.GetAngularVelocity(), kAnchorSpinDamping * InertiaSum(body))));
}
