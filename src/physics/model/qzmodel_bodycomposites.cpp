/*
 * Serves the loader's requests by casting each plain component pointer to its real class, then
 * copying values out or passing the call on. Methods that fill outputs reset them before the cast,
 * so null or a component of another class gives defaults instead of leftovers from an earlier
 * call. A chain is built in order: CreateMultibody with the root, SetMultibodyJoint for each
 * child, then FinishMultibody. Objects made here pass to the caller, who has to list or delete
 * them.
 */
#include "physics/model/qzmodel_bodycomposites.h"

#include "core/sys/qzsysdebug.h"
#include "core/types/qzmember_list.h"
#include "core/types/qzmember_value.h"
#include "physics/aero/aerofuselage.h"
#include "physics/aero/aerowing.h"
#include "physics/bodies/bodysystem.h"
#include "physics/bodies/jointlinear.h"
#include "physics/bodies/jointmulti.h"
#include "physics/bodies/qzmultibody.h"
#include "physics/bodies/rigidbody.h"
#include "physics/bodies/swimmer.h"
#include "physics/bodies/wheelhull.h"
#include "physics/model/qzmember_reference.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_hullmesh.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr qzstring_view kBodyCompositesModule = "qzmodel_bodycomposites";

// The declared member of that name when it is of kind Member, else null. Wings keep their station lists and
// flags to themselves; the declarations are how the loader reads them anyway.
template <typename Member> const Member* FindMember(const qzuniverse& component, const char* name)
{
    // A null from the lookup stays null through the dynamic_cast, so callers test one result for
    // both a missing name and a member of another kind.
    return dynamic_cast<const Member*>(component.GetObjectType().FindProperty(name, std::strlen(name)));
}

const qzlist<double>* FindDoubles(qzuniverse& component, const char* name)
{
    // The kind test in FindMember is what justifies casting the untyped address to a list of
    // doubles. The result points at the component's own list, not at a copy.
    const auto* member = FindMember<qzmember_list<double>>(component, name);
    return member != nullptr ? static_cast<const qzlist<double>*>(member->GetAddress(&component)) : nullptr;
}

// The chain, or null for anything else. Chains report the component base's record, so the class test cannot
// tell them apart.
qzmultibody* AsChain(qzuniverse* chain)
{
    return dynamic_cast<qzmultibody*>(chain);
}
} // namespace

void qzmodel_bodycomposites::GetJointBodies(qzuniverse* joint, qzuniverse*& body0, qzuniverse*& body1) const
{
    // Null is the answer for a component that is neither kind of joint; the loader logs such a
    // joint as having no body and skips it.
    body0 = nullptr;
    body1 = nullptr;
    if (jointlinear* linear = qzuniverse_As<jointlinear>(joint))
    {
        body0 = linear->GetBody0();
        body1 = linear->GetBody1();
    }
    else if (jointmulti* multi = qzuniverse_As<jointmulti>(joint))
    {
        body0 = multi->GetBody0();
        body1 = multi->GetBody1();
    }
}

int32_t qzmodel_bodycomposites::GetRigid(qzuniverse* joint) const
{
    const jointlinear* linear = qzuniverse_As<jointlinear>(joint);
    // Null and joints of other classes count as not rigid, so BuildBodySystems leaves them out of
    // its groups.
    return linear != nullptr && linear->IsRigid() ? 1 : 0;
}

void qzmodel_bodycomposites::GetMultiJoint(qzuniverse* joint, qzmodel_multijoint& settings) const
{
    settings = qzmodel_multijoint();
    if (const jointmulti* multi = qzuniverse_As<jointmulti>(joint))
    {
        settings.axis = multi->GetAxis();
        settings.position = multi->GetPosition();
        settings.type = multi->GetJointType();
        settings.kp = multi->GetKp();
        settings.kd = multi->GetKd();
        settings.zeroPosition = multi->GetZeroPosition();
        settings.initialVelocity = multi->GetInitialVelocity();
    }
}

void qzmodel_bodycomposites::SetJointChain(qzuniverse* joint, int32_t index, qzuniverse* chain) const
{
    if (jointmulti* multi = qzuniverse_As<jointmulti>(joint))
    {
        // A null chain stays null through AsChain, which lets the loader clear a joint's link with
        // index 0 before the group is ordered. Later it passes the child's number, 1 or higher, so
        // the cast to unsigned never meets a negative index.
        multi->SetChain(AsChain(chain), uint32_t(index));
    }
}

qzuniverse* qzmodel_bodycomposites::CreateBodySystem() const
{
    // The caller owns the new system until its component list takes it, and deletes it when no
    // body could be added.
    return qzmemory_Create<bodysystem>();
}

bool qzmodel_bodycomposites::AddBodySystemMember(qzuniverse* system, qzuniverse* body) const
{
    bodysystem* target = qzuniverse_As<bodysystem>(system);
    rigidbody* member = qzuniverse_As<rigidbody>(body);
    if (target == nullptr || member == nullptr)
    {
        qzsysdebug::Debug(true, kBodyCompositesModule, "(body '%s' is no rigid body and cannot join a body system)\n",
                          body != nullptr ? body->GetName() : qzstring());
        // On false the loader keeps the body in its component list; only bodies that were accepted
        // move to the merged ones.
        return false;
    }
    return target->AddMember(member);
}

void qzmodel_bodycomposites::GetBodySystemTotals(qzuniverse* system, double& mass, qzvector3d& position,
                                                 qzmatrix3d& inertia) const
{
    mass = 0.0;
    position = qzvector3d();
    inertia = qzmatrix3d();
    if (const bodysystem* totals = qzuniverse_As<bodysystem>(system))
    {
        mass = totals->GetMass();
        position = totals->GetPosition();
        inertia = totals->GetInertia();
    }
}

qzuniverse* qzmodel_bodycomposites::CreateMultibody(qzuniverse* root, int32_t bodyCount) const
{
    // The count includes the root, which is number 0. With a count of 3 the loader then sets
    // children 1 and 2.
    return qzmultibody::Create(root, bodyCount);
}

void qzmodel_bodycomposites::SetMultibodyJoint(qzuniverse* chain, const qzmodel_chainjoint& joint) const
{
    qzmultibody* target = AsChain(chain);
    if (target == nullptr)
    {
        return;
    }
    // The member has to be in place before its joint is described. When the chain refuses it, the
    // joint settings for that child are skipped too.
    if (!target->SetMember(joint.child, qzuniverse_As<rigidbody>(joint.body), qzuniverse_As<jointmulti>(joint.joint)))
    {
        return;
    }
    if (target->SetJoint(joint.child, joint.type, joint.parent, joint.axis, joint.parentPoint, joint.childPoint,
                         joint.zeroPosition, joint.initialVelocity, joint.kp, joint.kd))
    {
        // Set only once the joint has been accepted; it turns the parent's body axes into the
        // child's, as the loader computed it from both poses.
        target->SetFixedRotation(joint.child, joint.relativeRotation);
    }
}

void qzmodel_bodycomposites::FinishMultibody(qzuniverse* chain) const
{
    if (qzmultibody* target = AsChain(chain))
    {
        // Comes last, after the loader has gone through all children, so that the joints start
        // from complete settings.
        target->StartJoints();
    }
}

void qzmodel_bodycomposites::GetFuselage(qzuniverse* fuselage, qzmodel_fuselagestations& stations) const
{
    stations = qzmodel_fuselagestations();
    aerofuselage* source = qzuniverse_As<aerofuselage>(fuselage);
    if (source == nullptr)
    {
        return;
    }
    stations.body = source->GetBody();
    stations.count = source->GetStationCount();
    // Only the pointers are copied here, so the stations can be read no longer than the lists
    // behind them live and keep their storage.
    stations.x = source->GetStationX().data;
    stations.y = source->GetStationY().data;
    stations.z = source->GetStationZ().data;
    stations.width = source->GetStationWidth().data;
    stations.height = source->GetStationHeight().data;
    stations.hasSwimmer = source->HasSwimmer();
}

void qzmodel_bodycomposites::GetWing(qzuniverse* wing, qzmodel_wingstations& stations) const
{
    stations = qzmodel_wingstations();
    aerowing* source = qzuniverse_As<aerowing>(wing);
    if (source == nullptr)
    {
        return;
    }
    if (const auto* body = FindMember<qzmember_reference<rigidbody>>(*source, "Body"))
    {
        // The member's address is that of the wing's pointer field, hence the pointer to a pointer
        // and the extra dereference.
        stations.body = *static_cast<rigidbody* const*>(body->GetAddress(source));
    }
    if (const auto* noSplash = FindMember<qzmember_value<bool>>(*source, "NoSplash"))
    {
        stations.noSplash = *static_cast<const bool*>(noSplash->GetAddress(source));
    }
    const qzlist<double>* y = FindDoubles(*source, "StationY");
    const qzlist<double>* le = FindDoubles(*source, "StationLE");
    const qzlist<double>* te = FindDoubles(*source, "StationTE");
    const qzlist<double>* z = FindDoubles(*source, "StationZ");
    // One missing list leaves the station count and pointers at their defaults, while the body and
    // splash flag read above are kept.
    if (y == nullptr || le == nullptr || te == nullptr || z == nullptr)
    {
        return;
    }
    // The wing's own rule: the shortest list decides, at most kSlotCount stations.
    const uint64_t count = std::min({y->count, le->count, te->count, z->count, uint64_t(aerowing::kSlotCount)});
    // Lists of 6, 6, 5 and 6 entries give 5 stations, if kSlotCount allows that many, so no index
    // below the count runs past a shorter list.
    stations.count = int32_t(count);
    stations.y = y->data;
    stations.le = le->data;
    stations.te = te->data;
    stations.z = z->data;
}

void qzmodel_bodycomposites::GetWheel(qzuniverse* wheel, qzmodel_wheelshape& shape) const
{
    shape = qzmodel_wheelshape();
    if (const wheelhull* source = qzuniverse_As<wheelhull>(wheel))
    {
        shape.body = source->GetBody();
        shape.radius = source->GetRadius();
        shape.r0 = source->GetR0();
    }
}

qzuniverse* qzmodel_bodycomposites::CreateHull(const qzstring& name, qzuniverse* body,
                                               const qzmodel_hullmesh& mesh) const
{
    // Welding writes to a separate mesh because the caller's is const; the triangle count is then
    // taken from the result, before a swimmer is created.
    qzmodel_hullmesh welded;
    if (!mesh.Weld(welded))
    {
        return nullptr;
    }
    // A source without extent (all stations at one spot) welds down to nothing that could float.
    if (welded.GetTriangleCount() == 0)
    {
        qzsysdebug::Debug(true, kBodyCompositesModule, "(hull '%s' has no triangles)\n", name);
        return nullptr;
    }
    swimmer* hull = qzmemory_Create<swimmer>();
    if (hull == nullptr)
    {
        return nullptr;
    }
    hull->SetName(name);
    // A body that is not a rigid body goes in as null. The hull still belongs to this method here,
    // so a refusal must delete it before null is returned.
    if (!hull->SetHull(qzuniverse_As<rigidbody>(body), welded.GetVertices(), welded.GetTriangles()))
    {
        qzsysdebug::Debug(true, kBodyCompositesModule, "(hull '%s' has no usable mesh)\n", name);
        delete hull;
        return nullptr;
    }
    return hull;
}

void qzmodel_bodycomposites::SetHullSplash(qzuniverse* hull, bool splash) const
{
    if (swimmer* target = qzuniverse_As<swimmer>(hull))
    {
        target->SetReportFlag(splash);
    }
}
