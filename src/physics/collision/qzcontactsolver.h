#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcontact.h"
#include "physics/collision/qzcontactlist.h"

#include <cstdint>

class qzcollision_object;
class rigidbody;
struct qzcollision_triangle;

// Result of qzcontactsolver::FindNearestHit: all zero with found false when nothing was hit.
struct qzcontactsolver_hit
{
    qzcontact contact; // absolute world point, rotated normal, depth 0, surface kind
    bool found = false;
};

// The contact record of a component that touches the scenery or other models: the component's shape in the
// frame of its rigid body (a sphere, capsule or mesh kind derives from it), where that body stood at the last
// GetContactRecord, the static objects near the shape for the coming interval, and the contacts of the current
// evaluation: one static list and up to three partner lists, with the lists holding contacts registered as
// active. Owned by its component; compute thread only, no locks. Kept inline so a step allocates nothing beyond
// the first growth of a contact list.
class qzcontactsolver
{
public:
    static constexpr int32_t kKindSphere = 0;
    static constexpr int32_t kKindCapsule = 1;
    static constexpr int32_t kKindMesh = 2;
    static constexpr int32_t kMaxPartners = 3;
    static constexpr uint64_t kMaxActiveLists = 4;
    static constexpr uint64_t kMaxCandidates = 81;
    static constexpr double kNoHitDistance = 1000000.0; // m, the starting best distance of FindNearestHit

    qzcontactsolver(const qzcontactsolver&) = delete;
    qzcontactsolver& operator=(const qzcontactsolver&) = delete;
    virtual ~qzcontactsolver() = default;

    virtual int32_t GetKind() const = 0; // kKindSphere, kKindCapsule or kKindMesh

    // Contacts of the segment (world points) with the near static triangles, crossing points as absolute world
    // positions, into the static list. True when the static list holds contacts.
    bool CollideSegment(const qzvector3d& start, const qzvector3d& end);

    // The near static triangle crossing nearest to start; water triangles only when admitWater. The static list
    // is not touched.
    qzcontactsolver_hit FindNearestHit(const qzvector3d& start, const qzvector3d& end, bool admitWater) const;

    // No partners and no active lists, at the start of a frame.
    void ClearContacts();

    // Appends the list unless it is registered already or 4 lists are; false when it was not appended.
    bool RegisterActiveList(qzcontactlist* list);

    // What the owner's GetContactRecord copies from itself and its body.
    void SetPlacement(const qzvector3d& position, const qzmatrix3d& axes, rigidbody* body);
    void SetContactConstants(double stiffness, double damping);

    // Whether this hull takes a contact that another hull found with it (the point of that hull's list, its
    // record and body); the base takes every one.
    virtual bool AcceptsContact(const qzcontact& point, const qzcontactsolver& other, const rigidbody* otherBody) const;

    // Bounding sphere in the body frame, set by the owner (the mesh kind computes its own).
    void SetBoundingSphere(const qzvector3d& centre, double radius);

    int32_t GetPartnerCount() const { return m_PartnerCount; }

    void SetPartnerCount(int32_t count) { m_PartnerCount = count; }

    qzcontactlist& GetPartnerList(int32_t index) { return m_PartnerLists[index]; }

    uint64_t GetActiveListCount() const { return m_ActiveCount; }

    qzcontactlist* GetActiveList(uint64_t index) const { return m_ActiveLists[index]; }

    const qzcontactlist& GetStaticList() const { return m_StaticList; }

    const qzcollision_nearstatic& GetNearStatic() const { return m_NearStatic; }

    uint64_t GetCandidateCount() const { return m_CandidateCount; }

    const qzvector3d& GetCandidate(uint64_t index) const { return m_Candidates[index]; }

    double GetK() const { return m_K; }

    double GetD() const { return m_D; }

    const qzvector3d& GetPosition() const { return m_Position; }

    const qzmatrix3d& GetRotation() const { return m_Rotation; }

    rigidbody* GetBody() const { return m_Body; }

    const qzvector3d& GetBoundingCentre() const { return m_BoundingCentre; }

    double GetBoundingRadius() const { return m_BoundingRadius; }

protected:
    qzcontactsolver() = default;

    // Fills the near static objects from the current static collision world; none without a world.
    void GatherNear(const qzvector3d& start, const qzvector3d& end, double radius);

    // Clears the static list; false (nothing to test) when a point is not finite.
    bool BeginStaticTest(const qzvector3d& p);
    bool BeginStaticTest(const qzvector3d& p, const qzvector3d& q);

    // Registers a non-empty static list; true when it holds contacts.
    bool FinishStaticTest();

    // The sphere of radius around the local centre against one triangle, a hit added to the static list with
    // its point relative to bodyPosition. True when the list is full.
    bool AddSphereContact(const qzcollision_object& object, const qzcollision_triangle& triangle,
                          const qzvector3f& localCentre, double radius, const qzvector3d& bodyPosition);

    bool AddStaticContact(const qzcontact& contact) { return m_StaticList.AddContact(contact); }

    // Calls visit(object, triangle, localCrossing) for each near static triangle that the segment start -> end
    // crosses, water left out unless admitWater, until visit returns true.
    template <typename Visit>
    void ForEachCrossing(const qzvector3d& start, const qzvector3d& end, bool admitWater, Visit visit) const;

    static qzvector3f ToLocal(const qzcollision_object& object, const qzvector3d& world);
    static qzvector3d ToWorldPoint(const qzcollision_object& object, const qzvector3f& local);
    static qzvector3d ToWorldVector(const qzcollision_object& object, const qzvector3f& local);

    void ClearCandidates() { m_CandidateCount = 0; }

    void AddCandidate(const qzvector3d& vertex);

private:
    int32_t m_PartnerCount = 0;
    qzcontactlist m_PartnerLists[kMaxPartners];
    qzcontactlist* m_ActiveLists[kMaxActiveLists] = {};
    uint64_t m_ActiveCount = 0;
    qzcontactlist m_StaticList;
    uint64_t m_CandidateCount = 0;
    qzvector3d m_Candidates[kMaxCandidates]; // body frame, mesh kind only
    qzcollision_nearstatic m_NearStatic;
    double m_K = 0.0;              // N/m
    double m_D = 0.0;              // N s/m
    qzvector3d m_Position;         // m, world
    qzmatrix3d m_Rotation;         // the body's Axes: column i is body axis i in world coordinates
    rigidbody* m_Body = nullptr;   // not owned
    qzvector3d m_BoundingCentre;   // m, body frame
    double m_BoundingRadius = 0.0; // m
};
