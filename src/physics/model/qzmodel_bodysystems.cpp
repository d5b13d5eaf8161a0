#include "core/numerics/qzmatrix3d.h"
#include "core/sys/qzsysdebug.h"
#include "physics/bodies/pointmass.h"
#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/model/qzmodel.h"
#include "physics/model/qzmodel_bodygroups.h"
#include "physics/model/qzmodel_classtest.h"
#include "physics/model/qzmodel_composites.h"

namespace
{
constexpr qzstring_view kBodySystemsModule = "qzmodelmanager";

// Moves the body from the component list (its first occurrence) to the merged bodies. A body that is not in
// the component list is not the model's to move, and stays where it is, so no list owns it twice.
void MoveToMerged(qzlist<qzuniverse*>& components, qzlist<qzuniverse*>& merged, qzuniverse* body)
{
    for (uint64_t i = 0; i < components.count; ++i)
    {
        if (components.data[i] == body)
        {
            if (merged.PushBack(body) != nullptr)
            {
                components.RemoveAt(i);
            }
            return;
        }
    }
}

bool Holds(const qzlist<qzuniverse*>& list, const qzuniverse* component)
{
    for (const qzuniverse* entry : list)
    {
        if (entry == component)
        {
            return true;
        }
    }
    return false;
}

// A joint the group table could not take: its group would be past the table, or too big.
void LogRefused(const qzuniverse* joint, int32_t group, const char* what)
{
    if (group >= qzmodel_bodygroups::kMaxGroups)
    {
        qzsysdebug::Debug(true, kBodySystemsModule, "(too many %ss: joint '%s' left out)\n", what, joint->GetName());
    }
    else
    {
        qzsysdebug::Debug(true, kBodySystemsModule, "(too many bodies in %s %d)\n", what, group);
    }
}

// The two bodies a joint links; false, and logged, when it lacks either.
bool GetBothBodies(const qzmodel_composites& classes, qzuniverse* joint, qzuniverse*& b0, qzuniverse*& b1)
{
    classes.GetJointBodies(joint, b0, b1);
    if (b0 == nullptr || b1 == nullptr)
    {
        qzsysdebug::Debug(true, kBodySystemsModule, "(joint '%s' has no body)\n", joint->GetName());
        return false;
    }
    return true;
}

// Position and orientation (body axes as columns, world) of whatever a joint names.
void GetBodyPose(qzuniverse* body, qzvector3d& position, qzmatrix3d& orientation)
{
    orientation = qzmatrix3d();
    position = qzvector3d();
    if (rigidbody* rigid = qzuniverse_As<rigidbody>(body))
    {
        position = rigid->GetPosition();
        orientation = rigid->GetAxes();
    }
    else if (pointmass* point = qzuniverse_As<pointmass>(body))
    {
        position = point->GetPosition();
    }
}

// The joints of one chain in placement order.
struct Placement
{
    uint64_t joint = 0; // in the collected joints
    int32_t parent = 0;
    int32_t child = 0;
    bool parentIsBody0 = true;
};

// Orders the group from its root: pass after pass over the collected joints, each unplaced joint that
// touches a placed body places its other body. False when the group has no root, when a joint closes a loop
// or when a pass places nothing while bodies remain, so that no group is looped over for ever.
bool OrderChain(const qzmodel_bodygroups& groups, int32_t group, const qzlist<qzuniverse*>& joints,
                const qzmodel_composites& classes, qzuniverse** bodies, Placement* placements)
{
    const int32_t count = groups.GetCount(group);
    qzuniverse* root = nullptr;
    for (int32_t i = 0; i < count && root == nullptr; ++i)
    {
        qzuniverse* candidate = groups.GetBody(group, i);
        bool isBody1 = false;
        for (qzuniverse* joint : joints)
        {
            qzuniverse* b0 = nullptr;
            qzuniverse* b1 = nullptr;
            classes.GetJointBodies(joint, b0, b1);
            isBody1 = isBody1 || b1 == candidate;
        }
        root = isBody1 ? nullptr : candidate;
    }
    if (root == nullptr)
    {
        return false;
    }
    bodies[0] = root;
    int32_t placed = 1;
    qzlist<bool> used;
    used.AssignFill(joints.count, false);
    while (placed < count)
    {
        const int32_t before = placed;
        for (uint64_t j = 0; j < joints.count && placed < count; ++j)
        {
            if (used[j])
            {
                continue;
            }
            qzuniverse* b0 = nullptr;
            qzuniverse* b1 = nullptr;
            classes.GetJointBodies(joints[j], b0, b1);
            for (int32_t i = 0; i < placed; ++i)
            {
                if (bodies[i] != b0 && bodies[i] != b1)
                {
                    continue;
                }
                const bool parentIsBody0 = bodies[i] == b0;
                qzuniverse* added = parentIsBody0 ? b1 : b0;
                for (int32_t k = 0; k < placed; ++k)
                {
                    if (bodies[k] == added)
                    {
                        return false; // both ends placed already: a closed loop
                    }
                }
                placements[placed - 1] = {j, i, placed, parentIsBody0};
                bodies[placed++] = added;
                used[j] = true;
                break;
            }
        }
        if (placed == before)
        {
            return false;
        }
    }
    return true;
}
} // namespace

void qzmodel::BuildBodySystems()
{
    const qzmodel_composites* classes = qzmodel_composites::Get();
    qzmodel_bodygroups groups(0);
    int32_t jointCount = 0;
    for (uint64_t c = 0; c < m_Components.count; ++c)
    {
        qzuniverse* joint = qzuniverse_As<qzmodel_class::jointlinear>(m_Components.data[c]);
        if (joint == nullptr)
        {
            continue;
        }
        if (classes == nullptr)
        {
            qzsysdebug::Debug(true, kBodySystemsModule, "(no body system classes for joint '%s')\n", joint->GetName());
            return;
        }
        if (classes->GetRigid(joint) == 0)
        {
            continue;
        }
        qzuniverse* b0 = nullptr;
        qzuniverse* b1 = nullptr;
        if (!GetBothBodies(*classes, joint, b0, b1))
        {
            continue;
        }
        int32_t group = 0;
        if (!groups.Join(b0, b1, group))
        {
            LogRefused(joint, group, "rigid body system");
            continue;
        }
        qzsysdebug::Debug(false, kBodySystemsModule, "    rigid body systems: %s <-> %s\n", b0->GetName(),
                          b1->GetName());
        ++jointCount;
    }
    if (jointCount > 0)
    {
        qzsysdebug::Debug(false, kBodySystemsModule, "rigid body systems: %d joints\n", jointCount);
    }
    int32_t systemCount = 0;
    for (int32_t k = 0; k < groups.GetEnd(); ++k)
    {
        const int32_t count = groups.GetCount(k);
        qzuniverse* system = count > 0 ? classes->CreateBodySystem() : nullptr;
        if (count > 0 && system == nullptr)
        {
            qzsysdebug::Debug(true, kBodySystemsModule, "(rigid body system %d could not be made)\n", k);
        }
        int32_t members = 0;
        if (system != nullptr)
        {
            bool added[qzmodel_bodygroups::kMaxBodies] = {};
            for (int32_t i = 0; i < count; ++i)
            {
                qzuniverse* body = groups.GetBody(k, i);
                added[i] = classes->AddBodySystemMember(system, body);
                if (!added[i])
                {
                    qzsysdebug::Debug(true, kBodySystemsModule, "(body '%s' left out of rigid body system %d)\n",
                                      body->GetName(), k);
                    continue;
                }
                ++members;
            }
            // The members move only once the system is in the list: a member moved for a system that is then
            // dropped would be stepped by nobody. A system without members has no mass to integrate.
            if (members == 0 || m_Components.PushBack(system) == nullptr)
            {
                delete system;
                system = nullptr;
            }
            for (int32_t i = 0; i < count && system != nullptr; ++i)
            {
                if (added[i])
                {
                    MoveToMerged(m_Components, m_MergedBodies, groups.GetBody(k, i));
                }
            }
        }
        if (system != nullptr)
        {
            system->SetAutoCreated(true);
            system->Initialise();
            system->SetTelemetry(m_Telemetry);
            system->SetAirData(m_AirData);
            ++systemCount;
            double mass = 0.0;
            qzvector3d position;
            qzmatrix3d inertia;
            classes->GetBodySystemTotals(system, mass, position, inertia);
            const double* m = inertia.m;
            qzsysdebug::Debug(false, kBodySystemsModule, "rigid body system %d: %d bodies\n", k, members);
            qzsysdebug::Debug(false, kBodySystemsModule, "rigid body system %d: %.3f kg  at ( %.3f %.3f %.3f )\n", k,
                              mass, position.x, position.y, position.z);
            qzsysdebug::Debug(false, kBodySystemsModule, "rigid body system %d: ( %.3f %.3f %.3f )\n", k, m[0], m[1],
                              m[2]);
            qzsysdebug::Debug(false, kBodySystemsModule, "rigid body system %d: ( %.3f %.3f %.3f ) kg m2\n", k, m[3],
                              m[4], m[5]);
            qzsysdebug::Debug(false, kBodySystemsModule, "rigid body system %d: ( %.3f %.3f %.3f )\n", k, m[6], m[7],
                              m[8]);
        }
        qzsysdebug::Debug(false, kBodySystemsModule, "rigid body systems: %d systems\n", systemCount);
    }
}

void qzmodel::BuildMultibodyJoints(bool verbose)
{
    const qzmodel_composites* classes = qzmodel_composites::Get();
    qzmodel_bodygroups groups(1);
    uint32_t jointCount = 0;
    for (uint64_t c = 0; c < m_Components.count; ++c)
    {
        qzuniverse* joint = qzuniverse_As<qzmodel_class::jointmulti>(m_Components.data[c]);
        if (joint == nullptr)
        {
            continue;
        }
        if (classes == nullptr)
        {
            qzsysdebug::Debug(true, kBodySystemsModule, "(no multibody classes for joint '%s')\n", joint->GetName());
            return;
        }
        ++jointCount;
        qzuniverse* b0 = nullptr;
        qzuniverse* b1 = nullptr;
        if (!GetBothBodies(*classes, joint, b0, b1))
        {
            continue;
        }
        int32_t group = 0;
        if (!groups.Join(b0, b1, group))
        {
            LogRefused(joint, group, "multibody group");
        }
    }
    for (int32_t k = 1; k < groups.GetEnd(); ++k)
    {
        const int32_t count = groups.GetCount(k);
        if (count == 0)
        {
            continue;
        }
        qzlist<qzuniverse*> joints;
        for (qzuniverse* component : m_Components)
        {
            qzuniverse* joint = qzuniverse_As<qzmodel_class::jointmulti>(component);
            qzuniverse* b0 = nullptr;
            qzuniverse* b1 = nullptr;
            if (joint != nullptr)
            {
                classes->GetJointBodies(joint, b0, b1);
            }
            if (b0 != nullptr && b1 != nullptr && groups.Find(b0) == k && groups.Find(b1) == k)
            {
                joints.PushBack(joint);
                classes->SetJointChain(joint, 0, nullptr);
            }
        }
        // A rigid body system's member is driven by that system already; the chain would refuse it only after
        // the group had left the list, so the group is refused whole while every body is still where it was.
        qzuniverse* driven = nullptr;
        for (int32_t i = 0; i < count && driven == nullptr; ++i)
        {
            qzuniverse* body = groups.GetBody(k, i);
            driven = Holds(m_MergedBodies, body) ? body : nullptr;
        }
        if (driven != nullptr)
        {
            qzsysdebug::Debug(true, kBodySystemsModule,
                              "(body '%s' of multibody group %d is already in a rigid body system)\n",
                              driven->GetName(), k);
            continue;
        }
        qzuniverse* bodies[qzmodel_bodygroups::kMaxBodies] = {};
        Placement placements[qzmodel_bodygroups::kMaxBodies] = {};
        if (!OrderChain(groups, k, joints, *classes, bodies, placements))
        {
            qzsysdebug::Debug(true, kBodySystemsModule, "(multibody group %d cannot be ordered)\n", k);
            continue;
        }
        // The chain joins the list before any body leaves it, so no body is moved for a chain that is then dropped.
        qzuniverse* chain = classes->CreateMultibody(bodies[0], count);
        if (chain != nullptr && m_Components.PushBack(chain) == nullptr)
        {
            delete chain;
            chain = nullptr;
        }
        if (chain == nullptr)
        {
            qzsysdebug::Debug(true, kBodySystemsModule, "(multibody group %d could not be made)\n", k);
            continue;
        }
        chain->SetAutoCreated(true);
        MoveToMerged(m_Components, m_MergedBodies, bodies[0]);
        for (int32_t n = 1; n < count; ++n)
        {
            const Placement& p = placements[n - 1];
            qzuniverse* joint = joints[p.joint];
            qzuniverse* added = bodies[n];
            MoveToMerged(m_Components, m_MergedBodies, added);
            if (verbose)
            {
                if (p.parentIsBody0)
                {
                    qzsysdebug::Debug(false, kBodySystemsModule, "    mbs joint %u <- %u %s\n", uint32_t(p.parent),
                                      uint32_t(n), added->GetName());
                }
                else
                {
                    qzsysdebug::Debug(false, kBodySystemsModule, "    mbs joint %d <- %d %s\n", p.parent, n,
                                      added->GetName());
                }
            }
            classes->SetJointChain(joint, n, chain);
            qzmodel_multijoint settings;
            classes->GetMultiJoint(joint, settings);
            qzvector3d parentPosition;
            qzmatrix3d parentOrientation;
            GetBodyPose(bodies[p.parent], parentPosition, parentOrientation);
            qzvector3d childPosition;
            qzmatrix3d childOrientation;
            GetBodyPose(added, childPosition, childOrientation);
            const qzmatrix3d parentInverse = qzmatrix3d::GetInverse(parentOrientation);
            const qzmatrix3d childInverse = qzmatrix3d::GetInverse(childOrientation);
            qzmodel_chainjoint link;
            link.joint = joint;
            link.body = added;
            link.type = settings.type;
            link.parent = p.parent;
            link.child = n;
            // A row vector times the transposed inverse: the model-frame offset turned into the body's frame.
            link.parentPoint =
                qzbodymath_Multiply(parentInverse, qzbodymath_Subtract(settings.position, parentPosition));
            link.childPoint = qzbodymath_Multiply(childInverse, qzbodymath_Subtract(settings.position, childPosition));
            link.axis = qzbodymath_Multiply(childInverse, settings.axis);
            link.zeroPosition = settings.zeroPosition;
            link.initialVelocity = settings.initialVelocity;
            link.kp = settings.kp;
            link.kd = settings.kd;
            // Orientations map body to model coordinates (axes as columns), so parent to child is C⁻¹ P.
            link.relativeRotation = qzbodymath_Multiply(childInverse, parentOrientation);
            classes->SetMultibodyJoint(chain, link);
        }
        // A joint between two bodies the chain placed already closes a loop the tree cannot carry; it stays
        // unplaced, and would otherwise do nothing without a word.
        for (uint64_t j = 0; j < joints.count; ++j)
        {
            bool placed = false;
            for (int32_t n = 1; n < count && !placed; ++n)
            {
                placed = placements[n - 1].joint == j;
            }
            if (!placed)
            {
                qzsysdebug::Debug(true, kBodySystemsModule, "(joint '%s' left out of multibody group %d)\n",
                                  joints[j]->GetName(), k);
            }
        }
        classes->FinishMultibody(chain);
        chain->SetTelemetry(m_Telemetry);
        chain->SetAirData(m_AirData);
    }
    if (verbose && jointCount > 0)
    {
        qzsysdebug::Debug(false, kBodySystemsModule, "    %u multibody joints / %u components\n", jointCount,
                          uint32_t(groups.GetEnd() - 1));
    }
}
