/*
 * Finds the contacts between two contact records and writes them to one partner list on each side.
 * qzcollision_PairHulls picks the lists, rejects distant pairs by their bounding spheres, chooses
 * a shape test by kind and commits the pair only when that test reports contact. The partner count
 * selects the list, so raising it is what keeps the contacts; until then the next pair clears and
 * fills the same list. Contact arms run from each record's own position along world axes, and the
 * two normals are opposite.
 */
#include "physics/collision/qzcollision_pairhulls.h"

#include "physics/bodies/qzbodymath.h"
#include "physics/collision/qzclosestpointontriangle.h"
#include "physics/collision/qzcontactlist.h"
#include "physics/collision/qzcontactsolver.h"
#include "physics/collision/qzcontactsolver_math.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_sphere.h"

namespace
{
constexpr double kCoincidentDistance = 2.220446049250313e-16; // m; closer centres have no direction between them

// The free partner list of a record, cleared; null when it holds three partners already.
qzcontactlist* ChooseList(qzcontactsolver& record)
{
    // The count doubles as the index of the next free list: with no partners list 0 is chosen,
    // with two partners list 2.
    const int32_t index = record.GetPartnerCount();
    if (index < 0 || index >= qzcontactsolver::kMaxPartners)
    {
        return nullptr;
    }
    qzcontactlist& list = record.GetPartnerList(index);
    list.Clear();
    return &list;
}

qzvector3d WorldBoundingCentre(const qzcontactsolver& record)
{
    return qzcontactsolver_BodyToWorld(record.GetPosition(), record.GetRotation(), record.GetBoundingCentre());
}

// Only sphere records carry a sphere; the kind tells which records are.
const qzcontactsolver_sphere& AsSphere(const qzcontactsolver& record)
{
    return static_cast<const qzcontactsolver_sphere&>(record);
}
} // namespace

// Does not clear the lists itself. The result is read from the sphere's list, so contacts left
// there by an earlier pair would count as touching; qzcollision_PairHulls passes cleared ones.
bool qzcontactsolver_CollideMeshSphere(const qzcontactsolver& mesh, qzcontactlist& meshList,
                                       const qzcontactsolver& sphere, qzcontactlist& sphereList)
{
    const qzcontactsolver_sphere& s = AsSphere(sphere);
    const qzcontactsolver_mesh& m = static_cast<const qzcontactsolver_mesh&>(mesh);
    const qzvector3d centre = qzcontactsolver_BodyToWorld(s.GetPosition(), s.GetRotation(), s.GetCentre());
    const qzvector3d& meshPosition = m.GetPosition();
    // Taking the sphere's centre into the mesh's frame once spares transforming three corners for
    // each triangle.
    const qzvector3d local = qzbodymath_MultiplyTransposed(m.GetRotation(), qzbodymath_Subtract(centre, meshPosition));
    const double radius = s.GetRadius();
    const double radiusSquared = radius * radius;
    for (const qzcontacttriangle& t : m.GetTriangles())
    {
        const qzvector3d q = qzClosestPointOnTriangle(local, t.a, t.b, t.c);
        const qzvector3d d = qzbodymath_Subtract(local, q);
        // Strict, and false for a NaN centre.
        if (!(qzbodymath_Dot(d, d) < radiusSquared))
        {
            continue;
        }
        // The closest point goes back to world axes but stays relative to the mesh's position,
        // which is the arm the mesh's list needs.
        const qzvector3d qw = qzbodymath_Multiply(m.GetRotation(), q);
        const qzvector3d toCentre = qzbodymath_Subtract(centre, qzbodymath_Add(meshPosition, qw));
        const double r = qzcontactsolver_Length(toCentre);
        // A centre on the mesh's surface has no way out of it; the mesh's own face normal stands in.
        const qzvector3d n = r > kCoincidentDistance ? qzbodymath_Scale(toCentre, 1.0 / r)
                                                     : qzbodymath_Multiply(m.GetRotation(), t.normal);
        // A radius of 0.5 with the centre 0.3 from the triangle passes the test, as 0.09 is below
        // 0.25, and gives a depth of 0.2.
        const double depth = radius - r;
        // Both contacts are added before either result is looked at, so the lists stay paired even
        // when one of them fills up.
        const bool meshFull = meshList.AddContact({qw, n, depth, 0});
        const qzvector3d sphereArm = qzbodymath_Subtract(qzbodymath_Add(meshPosition, qw), s.GetPosition());
        const bool sphereFull = sphereList.AddContact({sphereArm, qzbodymath_Scale(n, -1.0), depth, 0});
        if (meshFull || sphereFull)
        {
            return true;
        }
    }
    return sphereList.GetCount() != 0;
}

bool qzcontactsolver_CollideSpheres(const qzcontactsolver& a, qzcontactlist& listA, const qzcontactsolver& b,
                                    qzcontactlist& listB)
{
    const qzcontactsolver_sphere& sa = AsSphere(a);
    const qzcontactsolver_sphere& sb = AsSphere(b);
    const qzvector3d ca = qzcontactsolver_BodyToWorld(sa.GetPosition(), sa.GetRotation(), sa.GetCentre());
    const qzvector3d cb = qzcontactsolver_BodyToWorld(sb.GetPosition(), sb.GetRotation(), sb.GetCentre());
    // Radii 1.0 and 0.5 with centres 1.2 apart pass, as 1.44 is below 2.25; the depth is 0.3 and
    // the contact lies 0.6 from each centre.
    const double t = sa.GetRadius() + sb.GetRadius();
    const qzvector3d ab = qzbodymath_Subtract(cb, ca);
    // Touching is no contact; a NaN centre fails the test too.
    if (!(qzbodymath_Dot(ab, ab) < t * t))
    {
        return false;
    }
    const double u = qzcontactsolver_Length(ab);
    const qzvector3d mid = qzbodymath_Scale(qzbodymath_Add(ca, cb), 0.5);
    const qzvector3d n = u > kCoincidentDistance ? qzbodymath_Scale(ab, 1.0 / u) : qzvector3d{0.0, 0.0, 1.0};
    listA.AddContact({qzbodymath_Subtract(mid, sa.GetPosition()), n, t - u, 0});
    listB.AddContact({qzbodymath_Subtract(mid, sb.GetPosition()), qzbodymath_Scale(n, -1.0), t - u, 0});
    return true;
}

void qzcollision_PairHulls(qzcontactsolver* a, qzcontactsolver* b)
{
    // A record paired with itself would get the same list for both sides.
    if (a == nullptr || b == nullptr || a == b)
    {
        return;
    }
    // Both lists are cleared before either record can refuse: the chosen list is reused by the next pair.
    qzcontactlist* listA = ChooseList(*a);
    qzcontactlist* listB = ChooseList(*b);
    if (listA == nullptr || listB == nullptr)
    {
        return;
    }
    // A cheap rejection before the shape tests. It relies on the bounding spheres enclosing the
    // shapes; too small a radius would lose contacts here.
    const qzvector3d apart = qzbodymath_Subtract(WorldBoundingCentre(*b), WorldBoundingCentre(*a));
    const double reach = a->GetBoundingRadius() + b->GetBoundingRadius();
    // Equal passes; a NaN placement does not.
    if (!(qzcontactsolver_Length(apart) <= reach))
    {
        return;
    }
    const int32_t kindA = a->GetKind();
    const int32_t kindB = b->GetKind();
    bool touching = false;
    if (kindA == qzcontactsolver::kKindMesh && kindB == qzcontactsolver::kKindSphere)
    {
        touching = qzcontactsolver_CollideMeshSphere(*a, *listA, *b, *listB);
    }
    else if (kindA == qzcontactsolver::kKindSphere && kindB == qzcontactsolver::kKindMesh)
    {
        // The mesh must come first, so the records change places, and each list moves with its
        // record.
        touching = qzcontactsolver_CollideMeshSphere(*b, *listB, *a, *listA);
    }
    else if (kindA == qzcontactsolver::kKindSphere && kindB == qzcontactsolver::kKindSphere)
    {
        touching = qzcontactsolver_CollideSpheres(*a, *listA, *b, *listB);
    }
    if (!touching)
    {
        return;
    }
    // Reached only with contacts in the lists. From here on ChooseList passes over these lists and
    // hands out the next ones.
    a->SetPartnerCount(a->GetPartnerCount() + 1);
    b->SetPartnerCount(b->GetPartnerCount() + 1);
    a->RegisterActiveList(listA);
    b->RegisterActiveList(listB);
    listA->SetPartner(b);
    listB->SetPartner(a);
}
