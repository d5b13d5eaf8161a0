#include "physics/collision/qzcollision_pairhulls.h"
#include "physics/collision/qzcontactsolver_capsule.h"
#include "physics/collision/qzcontactsolver_math.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzquarterturn_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// A sphere record as a collision sphere's GetContactRecord leaves it: shape and bounding sphere alike.
std::unique_ptr<qzcontactsolver_sphere> Sphere(const qzvector3d& position, const qzvector3d& centre, double radius,
                                               const qzmatrix3d& axes = {})
{
    auto record = std::make_unique<qzcontactsolver_sphere>();
    record->SetShape(centre, radius);
    record->SetBoundingSphere(centre, radius);
    record->SetPlacement(position, axes, nullptr);
    return record;
}

// The unit cube [0, 1]³ as a mesh record in its body frame, placed at position.
std::unique_ptr<qzcontactsolver_mesh> Cube(const qzvector3d& position, const qzmatrix3d& axes = {})
{
    static const std::vector<qzvector3f> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    static const std::vector<uint32_t> indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                  1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    qzcontactsolver_meshsource source;
    source.point_list = points.data();
    source.point_count = points.size();
    source.face_indices_list = indices.data();
    source.index_count = indices.size();
    source.name = "cube";
    auto record = std::make_unique<qzcontactsolver_mesh>(source, qzmatrix4d{});
    record->SetPlacement(position, axes, nullptr);
    return record;
}

void ExpectPairNear(const qzvector3d& a, const qzvector3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A contact that no pairing makes, to see which lists a pairing clears.
const qzcontact kStale = {{9, 9, 9}, {1, 0, 0}, 7.0, 3};

void FillStale(qzcontactsolver& record)
{
    for (int32_t i = 0; i < qzcontactsolver::kMaxPartners; ++i)
    {
        record.GetPartnerList(i).AddContact(kStale);
    }
}

// The record's partner count and active lists are as a pairing without contact leaves them: the chosen list
// (index 0) empty, the others untouched.
void ExpectNoPair(qzcontactsolver& record)
{
    EXPECT_EQ(record.GetPartnerCount(), 0);
    EXPECT_EQ(record.GetActiveListCount(), 0u);
    EXPECT_EQ(record.GetPartnerList(0).GetCount(), 0u);
    EXPECT_EQ(record.GetPartnerList(0).GetPartner(), nullptr);
    EXPECT_EQ(record.GetPartnerList(1).GetCount(), 1u);
    EXPECT_EQ(record.GetPartnerList(2).GetCount(), 1u);
}

void ExpectPaired(qzcontactsolver& record, qzcontactsolver& partner, int32_t index)
{
    EXPECT_EQ(record.GetPartnerCount(), index + 1);
    ASSERT_EQ(record.GetActiveListCount(), uint64_t(index + 1));
    EXPECT_EQ(record.GetActiveList(uint64_t(index)), &record.GetPartnerList(index));
    EXPECT_EQ(record.GetPartnerList(index).GetPartner(), &partner);
}
} // namespace

TEST(qzcollision_PairHulls, SpheresMeetAtTheMidpointWithOppositeNormals)
{
    const struct
    {
        const char* name;
        qzvector3d position_b;
        qzvector3d centre_b; // body frame of b, whose axes are turned a quarter about z
        double radius_a;
        double radius_b;
        bool touching;
        qzvector3d normal; // of a's contact
        double depth;
    } cases[] = {
        {"overlapping along x", {1.5, 0, 0}, {0, 0, 0}, 1.0, 1.0, true, {1, 0, 0}, 0.5},
        {"centre offset in b's frame", {0, -1, 2}, {1, 0, 0}, 1.0, 1.5, true, {0, 0, 1}, 0.5},
        {"centres coincide", {0, 0, 0}, {0, 0, 0}, 0.3, 0.4, true, {0, 0, 1}, 0.7},
        {"exactly touching", {0, 0, 2}, {0, 0, 0}, 1.0, 1.0, false, {}, 0.0},
        {"apart", {0, 3, 0}, {0, 0, 0}, 1.0, 1.0, false, {}, 0.0},
        {"no radius", {0, 0, 0}, {0, 0, 0}, 0.0, 0.0, false, {}, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qzvector3d positionA = {10, 20, 30};
        auto a = Sphere(positionA, {}, c.radius_a);
        auto b = Sphere({positionA.x + c.position_b.x, positionA.y + c.position_b.y, positionA.z + c.position_b.z},
                        c.centre_b, c.radius_b, QuarterTurn());
        FillStale(*a);
        FillStale(*b);
        qzcollision_PairHulls(a.get(), b.get());
        if (!c.touching)
        {
            ExpectNoPair(*a);
            ExpectNoPair(*b);
            continue;
        }
        ExpectPaired(*a, *b, 0);
        ExpectPaired(*b, *a, 0);
        const qzcontactlist& la = a->GetPartnerList(0);
        const qzcontactlist& lb = b->GetPartnerList(0);
        ASSERT_EQ(la.GetCount(), 1u);
        ASSERT_EQ(lb.GetCount(), 1u);
        ExpectPairNear(la[0].normal, c.normal, 1e-15);
        ExpectPairNear(lb[0].normal, {-c.normal.x, -c.normal.y, -c.normal.z}, 1e-15);
        EXPECT_NEAR(la[0].depth, c.depth, 1e-12);
        EXPECT_EQ(lb[0].depth, la[0].depth);
        EXPECT_EQ(la[0].surface, 0u);
        // Both points name the same world point, each relative to its own body.
        const qzvector3d worldB = qzcontactsolver_BodyToWorld(b->GetPosition(), QuarterTurn(), c.centre_b);
        const qzvector3d mid = {(positionA.x + worldB.x) / 2, (positionA.y + worldB.y) / 2,
                                (positionA.z + worldB.z) / 2};
        ExpectPairNear({positionA.x + la[0].point.x, positionA.y + la[0].point.y, positionA.z + la[0].point.z}, mid,
                       1e-12);
        ExpectPairNear({b->GetPosition().x + lb[0].point.x, b->GetPosition().y + lb[0].point.y,
                        b->GetPosition().z + lb[0].point.z},
                       mid, 1e-12);
    }
}

TEST(qzcollision_PairHulls, OnlySpheresMeetSpheresAndMeshes)
{
    // Every pair of kinds overlaps well inside its bounding spheres; only sphere-sphere and sphere-mesh touch.
    const auto make = [](int32_t kind) -> std::unique_ptr<qzcontactsolver>
    {
        if (kind == qzcontactsolver::kKindMesh)
        {
            return Cube({-0.5, -0.5, -0.5});
        }
        if (kind == qzcontactsolver::kKindCapsule)
        {
            auto capsule = std::make_unique<qzcontactsolver_capsule>();
            capsule->SetShape({-1, 0, 0}, {1, 0, 0}, 0.5);
            capsule->SetBoundingSphere({}, 1.5);
            capsule->SetPlacement({}, {}, nullptr);
            return capsule;
        }
        return Sphere({0.2, 0.2, 0.4}, {}, 0.5);
    };
    const int32_t kinds[] = {qzcontactsolver::kKindSphere, qzcontactsolver::kKindCapsule, qzcontactsolver::kKindMesh};
    for (int32_t kindA : kinds)
    {
        for (int32_t kindB : kinds)
        {
            SCOPED_TRACE(std::to_string(kindA) + " with " + std::to_string(kindB));
            auto a = make(kindA);
            auto b = make(kindB);
            FillStale(*a);
            FillStale(*b);
            qzcollision_PairHulls(a.get(), b.get());
            const bool meets = (kindA == qzcontactsolver::kKindSphere && kindB != qzcontactsolver::kKindCapsule) ||
                               (kindB == qzcontactsolver::kKindSphere && kindA != qzcontactsolver::kKindCapsule);
            if (meets)
            {
                ExpectPaired(*a, *b, 0);
                ExpectPaired(*b, *a, 0);
            }
            else
            {
                ExpectNoPair(*a);
                ExpectNoPair(*b);
            }
        }
    }
}

TEST(qzcollision_PairHulls, BoundingSpheresExactlyTouchingPass)
{
    // The shapes overlap by 0.5 m; only the bounding spheres decide. Their centres lie 3 m apart.
    const std::pair<double, bool> cases[] = {{2.0, true}, {2.0 - 1e-9, false}, {2.5, true}};
    for (const auto& [boundingRadius, touching] : cases)
    {
        SCOPED_TRACE(boundingRadius);
        auto a = Sphere({}, {}, 1.0);
        auto b = Sphere({1.5, 0, 0}, {}, 1.0);
        b->SetBoundingSphere({1.5, 0, 0}, boundingRadius);
        qzcollision_PairHulls(a.get(), b.get());
        EXPECT_EQ(a->GetPartnerCount(), touching ? 1 : 0);
        EXPECT_EQ(b->GetPartnerList(0).GetCount(), touching ? 1u : 0u);
    }
}

TEST(qzcollision_PairHulls, ARecordWithThreePartnersTakesNoMore)
{
    auto hub = Sphere({}, {}, 1.0);
    std::unique_ptr<qzcontactsolver_sphere> others[4];
    for (int i = 0; i < 4; ++i)
    {
        others[i] = Sphere({1.0, 0.1 * i, 0}, {}, 1.0);
        qzcollision_PairHulls(others[i].get(), hub.get());
    }
    EXPECT_EQ(hub->GetPartnerCount(), 3);
    EXPECT_EQ(hub->GetActiveListCount(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hub->GetPartnerList(i).GetPartner(), others[i].get());
        EXPECT_EQ(others[i]->GetPartnerCount(), 1);
    }
    // The fourth overlaps too but is skipped; its chosen list was still cleared.
    auto late = Sphere({1.0, 0.3, 0}, {}, 1.0);
    late->GetPartnerList(0).AddContact(kStale);
    qzcollision_PairHulls(late.get(), hub.get());
    EXPECT_EQ(late->GetPartnerCount(), 0);
    EXPECT_EQ(late->GetPartnerList(0).GetCount(), 0u);
    EXPECT_EQ(hub->GetPartnerCount(), 3);
    // A pair without contact leaves its chosen lists to the next pair of the frame.
    auto far = Sphere({50, 0, 0}, {}, 1.0);
    auto near = Sphere({1.5, 0, 0}, {}, 1.0);
    qzcollision_PairHulls(far.get(), late.get());
    qzcollision_PairHulls(near.get(), late.get());
    EXPECT_EQ(late->GetPartnerCount(), 1);
    EXPECT_EQ(late->GetPartnerList(0).GetPartner(), near.get());
}

TEST(qzcollision_PairHulls, MeshAndSphereContactsOnBothRecords)
{
    // The cube turned a quarter about z at (5, 0, 0) covers x 4..5, y 0..1, z 0..1 in the world. A sphere of
    // radius 0.3 whose centre stands 0.1 m above its top face, its body 1 m below that centre.
    auto cube = Cube({5, 0, 0}, QuarterTurn());
    auto sphere = Sphere({4.5, 0.5, 0.1}, {0, 0, 1}, 0.3);
    cube->SetContactConstants(1000, 10);
    qzcollision_PairHulls(sphere.get(), cube.get());
    ExpectPaired(*sphere, *cube, 0);
    ExpectPaired(*cube, *sphere, 0);
    const qzcontactlist& ls = sphere->GetPartnerList(0);
    const qzcontactlist& lm = cube->GetPartnerList(0);
    // Two triangles of the top face meet under the centre: one contact from each.
    ASSERT_EQ(ls.GetCount(), 2u);
    ASSERT_EQ(lm.GetCount(), 2u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(ls[i].depth, 0.2, 1e-12);
        EXPECT_NEAR(lm[i].depth, 0.2, 1e-12);
        // The mesh's normal points from its body to the sphere's, the sphere's the other way.
        ExpectPairNear(lm[i].normal, {0, 0, 1}, 1e-12);
        ExpectPairNear(ls[i].normal, {0, 0, -1}, 1e-12);
        ExpectPairNear(lm[i].point, {-0.5, 0.5, 1.0}, 1e-12); // from the cube's position
        ExpectPairNear(ls[i].point, {0.0, 0.0, 0.9}, 1e-12);  // from the sphere's position
    }
}

TEST(qzcollision_PairHulls, SphereCentredOnTheMeshTakesTheFaceNormal)
{
    // The centre lies on the cube's top face, inside one triangle: no direction from the face to the centre, so
    // the face's own normal stands in rather than a division by zero.
    auto cube = Cube({5, 0, 0}, QuarterTurn());
    auto sphere = Sphere({4.3, 0.2, 1.0}, {}, 0.3);
    qzcollision_PairHulls(cube.get(), sphere.get());
    const qzcontactlist& lm = cube->GetPartnerList(0);
    const qzcontactlist& ls = sphere->GetPartnerList(0);
    ASSERT_GE(lm.GetCount(), 1u);
    ExpectPairNear(lm[0].normal, {0, 0, 1}, 1e-12);
    ExpectPairNear(ls[0].normal, {0, 0, -1}, 1e-12);
    EXPECT_EQ(ls[0].depth, 0.3);
}

TEST(qzcollision_PairHulls, MeshTestStopsWhenAListIsFull)
{
    // A sphere swallowing the whole cube touches all twelve triangles; with 25 contacts stored only 7 more fit.
    auto cube = Cube({});
    auto sphere = Sphere({0.5, 0.5, 0.5}, {}, 5.0);
    for (int i = 0; i < 25; ++i)
    {
        cube->GetPartnerList(0).AddContact(kStale);
    }
    qzcontactlist& meshList = cube->GetPartnerList(0);
    qzcontactlist& sphereList = sphere->GetPartnerList(0);
    EXPECT_TRUE(qzcontactsolver_CollideMeshSphere(*cube, meshList, *sphere, sphereList));
    EXPECT_EQ(meshList.GetCount(), 32u);
    EXPECT_EQ(sphereList.GetCount(), 7u);
}

TEST(qzcollision_PairHulls, NaNPlacementsGiveNoContact)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<int, int> cases[] = {{0, 0}, {0, 2}, {2, 0}}; // sphere-sphere, sphere-mesh, mesh-sphere
    for (const auto& [kindA, kindB] : cases)
    {
        SCOPED_TRACE(std::to_string(kindA) + " with " + std::to_string(kindB));
        std::unique_ptr<qzcontactsolver> a = kindA == 2 ? std::unique_ptr<qzcontactsolver>(Cube({}))
                                                        : std::unique_ptr<qzcontactsolver>(Sphere({}, {}, 1.0));
        std::unique_ptr<qzcontactsolver> b = kindB == 2
                                                 ? std::unique_ptr<qzcontactsolver>(Cube({nan, 0, 0}))
                                                 : std::unique_ptr<qzcontactsolver>(Sphere({nan, 0, 0}, {}, 1.0));
        qzcollision_PairHulls(a.get(), b.get());
        EXPECT_EQ(a->GetPartnerCount(), 0);
        EXPECT_EQ(b->GetPartnerCount(), 0);
        // Nor do the shape tests alone, past the bounding test.
        EXPECT_FALSE(kindA == 0 && kindB == 0 &&
                     qzcontactsolver_CollideSpheres(*a, a->GetPartnerList(0), *b, b->GetPartnerList(0)));
        EXPECT_EQ(a->GetPartnerList(0).GetCount(), 0u);
    }
    auto cube = Cube({});
    auto lost = Sphere({nan, 0.5, 0.5}, {}, 1.0);
    EXPECT_FALSE(qzcontactsolver_CollideMeshSphere(*cube, cube->GetPartnerList(0), *lost, lost->GetPartnerList(0)));
    EXPECT_EQ(cube->GetPartnerList(0).GetCount(), 0u);
}
