/*
 * Checks how sphere and mesh records collect contacts with a static world, from single-contact
 * limits to seams between triangles. A contact_world makes itself the current world, GatherStatic
 * picks up what lies near a position, and the collide and nearest-hit calls then work from that
 * gathered set, so the gather has to come first and reach far enough. CollideStatic and
 * CollideSegment leave their contacts in the record's static list, while FindNearestHit hands back
 * a single hit. Small helpers reduce a record to an outcome that the edge-case table can compare.
 */
#include "physics/collision/qzcontactsolver.h"
#include "physics/collision/qzcontactsolver_mesh.h"
#include "physics/collision/qzcontactsolver_sphere.h"
#include "physics/collision/qzcontactsolver_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Relies on the default constructor giving the identity, so body axes and world axes coincide.
const qzmatrix3d kIdentity;
const double kSolverNaN = std::numeric_limits<double>::quiet_NaN();

// The member order matters: table rows fill it by position, so {true, 1, 1.0, -0.6} is result,
// count, normal z and depth. A shorter row leaves the rest at NaN, which switches those checks
// off.
struct outcome
{
    bool result = false;
    uint64_t count = 0;          // contacts in the static list
    double normalZ = kSolverNaN; // of the first contact; NaN: not checked
    double depth = kSolverNaN;   // of the first contact; NaN: not checked
};

// The record comes in by reference, so the list is read after the collide call passed as the first
// argument has finished.
outcome Observe(bool result, const qzcontactsolver& record)
{
    outcome o;
    o.result = result;
    o.count = record.GetStaticList().GetCount();
    if (o.count > 0)
    {
        o.normalZ = record.GetStaticList()[0].normal.z;
        o.depth = record.GetStaticList()[0].depth;
    }
    return o;
}

// A sphere of radius r gathered and tested at rest with its centre at c.
outcome SphereAt(const qzvector3d& c, double r)
{
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic(c, kIdentity, {}, {}, r, 0.01);
    return Observe(sphere.CollideStatic(c, {}), sphere);
}

// A mesh record from the points (no triangles), falling at 30 m/s for 0.01 s from body position p.
outcome MeshAt(const std::vector<qzvector3f>& points, const qzvector3d& p)
{
    // The source only points into the caller's vector. A temporary from Grid lives until the end
    // of the calling expression, which covers both the gather and the collide here.
    qzcontactsolver_meshsource source;
    source.point_list = points.data();
    source.point_count = points.size();
    qzcontactsolver_mesh mesh(source, qzmatrix4d());
    // 30 m/s for 0.01 s is 0.3 m of travel, more than the 0.2 m depth limit given to CollideStatic
    // below.
    mesh.GatherStatic(p, kIdentity, {0, 0, -30}, 0.01);
    return Observe(mesh.CollideStatic(p, kIdentity, 0.2), mesh);
}

// The gather is centred on the start alone, so its radius has to reach the surface: from z = 1 a
// radius of 1.0 touches the plane at z = 0, even though the segment runs on to z = -1.
outcome SegmentAt(const qzvector3d& start, const qzvector3d& end)
{
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic(start, kIdentity, {}, {}, 1.0, 0.01);
    return Observe(sphere.CollideSegment(start, end), sphere);
}

// The count still comes from the static list, not from the hit. Rows for this helper therefore
// expect true together with 0 contacts, which shows that the query stores nothing.
outcome NearestHit(const qzvector3d& start, const qzvector3d& end, bool admitWater)
{
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic(start, kIdentity, {}, {}, 1.0, 0.01);
    const qzcontactsolver_hit hit = sphere.FindNearestHit(start, end, admitWater);
    outcome o;
    o.result = hit.found;
    o.count = sphere.GetStaticList().GetCount();
    if (hit.found)
    {
        o.normalZ = hit.contact.normal.z;
        o.depth = hit.contact.depth;
    }
    return o;
}

// Points run along x first, then y. Grid(6, 7, ...) yields 42 points, ten more than the 32
// contacts a list takes.
std::vector<qzvector3f> Grid(int nx, int ny, float x0, float y0, float step)
{
    std::vector<qzvector3f> points;
    for (int j = 0; j < ny; ++j)
    {
        for (int i = 0; i < nx; ++i)
        {
            points.push_back({x0 + i * step, y0 + j * step, 0.0f});
        }
    }
    return points;
}
} // namespace

TEST(qzcontactsolver, EdgeCases)
{
    contact_world ground;
    ground.Add(MakeSquare(-10, -10, 10, 10, 0)); // two triangles meeting along y = x
    // Kind 33 acts as water. The patch lies apart from the first square, so a segment at (25, 24)
    // can meet nothing else.
    ground.Add(WithSurface(MakeSquare(20, 20, 30, 30, 0), 33));
    // The upper point stays above ground in each row that uses the stick (at body z = -0.2 it is
    // at 0.8), so only the lower one can touch.
    const std::vector<qzvector3f> stick = {{0, 0, 0}, {0, 0, 1}};

    struct row
    {
        const char* name;
        std::function<outcome()> run;
        // Depth is plane distance minus radius, so a centre 0.1 m under the plane with radius 0.5
        // gives -0.6. Position (2, -3) is off the diagonal y = x and meets one triangle, whereas
        // (0, 0) lies on it and meets both, hence two contacts.
        outcome expected;
    };

    // clang-format off
    const row rows[] = {
        {"sphere resting exactly at its radius", [] { return SphereAt({2, -3, 0.5}, 0.5); }, {false, 0}},
        {"sphere centre below the plane", [] { return SphereAt({2, -3, -0.1}, 0.5); }, {true, 1, 1.0, -0.6}},
        {"mesh vertex on the surface", [&] { return MeshAt(stick, {2, -3, 0}); }, {true, 1, 1.0, 0.0}},
        {"mesh vertex 0.2 m below", [&] { return MeshAt(stick, {2, -3, -0.2}); }, {true, 1, 1.0, -0.2}},
        {"mesh vertex 0.2001 m below", [&] { return MeshAt(stick, {2, -3, -0.2001}); }, {false, 0}},
        {"segment ending on the plane", [] { return SegmentAt({2, -3, 1}, {2, -3, 0}); }, {false, 0}},
        {"segment starting on the plane", [] { return SegmentAt({2, -3, 0}, {2, -3, -1}); }, {false, 0}},
        {"segment through the plane", [] { return SegmentAt({2, -3, 1}, {2, -3, -1}); }, {true, 1, 1.0, 0.0}},
        // The product of the two plane distances underflows to 0 here; their signs still differ.
        {"segment a hair through the plane", [] { return SegmentAt({2, -3, 1e-23}, {2, -3, -1e-23}); },
         {true, 1, 1.0, 0.0}},
        {"33rd contact never stored", [&] { return MeshAt(Grid(6, 7, -0.25f, -0.3f, 0.1f), {2, -3, -0.05}); },
         {true, 32}},
        {"two triangles under one vertex", [&] { return MeshAt(stick, {0, 0, -0.05}); }, {true, 2, 1.0}},
        {"nearest hit on ground, water not admitted", [] { return NearestHit({2, -3, 1}, {2, -3, -1}, false); },
         {true, 0, 1.0, 0.0}},
        {"only water, water not admitted", [] { return NearestHit({25, 24, 1}, {25, 24, -1}, false); }, {false, 0}},
        {"only water, water admitted", [] { return NearestHit({25, 24, 1}, {25, 24, -1}, true); },
         {true, 0, 1.0, 0.0}},
    };
    // clang-format on
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const outcome o = r.run();
        EXPECT_EQ(o.result, r.expected.result);
        EXPECT_EQ(o.count, r.expected.count);
        // NaN never equals itself, so only isnan can recognise an unchecked value. If a value is
        // expected but no contact came, the observed NaN fails the comparison.
        if (!std::isnan(r.expected.normalZ))
        {
            EXPECT_NEAR(o.normalZ, r.expected.normalZ, 1e-12);
        }
        if (!std::isnan(r.expected.depth))
        {
            EXPECT_NEAR(o.depth, r.expected.depth, 1e-6);
        }
    }
}

TEST(qzcontactsolver, SegmentHitsComeBackAsAbsoluteWorldPoints)
{
    contact_world world;
    world.Add(MakeSquare(100, 100, 110, 110, 0));                  // local frame centred on (105, 105, 0)
    world.Add(WithSurface(MakeSquare(100, 100, 110, 110, 5), 34)); // and on (105, 105, 5)
    world.Add(WithSurface(MakeSquare(100, 100, 110, 110, 3), 33)); // water between them

    qzcontactsolver_sphere sphere;
    // Radius 7 around z = 4 spans -3 to 11, which takes in the squares at 0, 3 and 5.
    sphere.GatherStatic({106, 103, 4}, kIdentity, {}, {}, 7.0, 0.01);
    // This counts objects, not triangles: each square is two triangles but one object.
    ASSERT_EQ(sphere.GetNearStatic().count, 3u);

    // CollideSegment has no water switch, so the water at z = 3 is listed along with ground and
    // roof.
    ASSERT_TRUE(sphere.CollideSegment({106, 103, 10}, {106, 103, -1}));
    const qzcontactlist& list = sphere.GetStaticList();
    ASSERT_EQ(list.GetCount(), 3u);
    double heights[3];
    for (uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(list[i].point.x, 106.0, 1e-5);
        EXPECT_NEAR(list[i].point.y, 103.0, 1e-5);
        EXPECT_EQ(list[i].normal.z, 1.0);
        EXPECT_EQ(list[i].depth, 0.0);
        heights[i] = list[i].point.z;
    }
    // Sorted first because the order of contacts in the list is not part of what is checked.
    std::sort(heights, heights + 3);
    EXPECT_NEAR(heights[0], 0.0, 1e-5);
    EXPECT_NEAR(heights[1], 3.0, 1e-5);
    EXPECT_NEAR(heights[2], 5.0, 1e-5);

    // From below the nearest crossing is the ground; from above the roof; water counts only when admitted.
    struct row
    {
        qzvector3d start, end;
        bool admitWater;
        double z;
        uint32_t surface;
    };

    // The last two rows cast the same segment, starting between water and roof. Only the flag
    // differs, and it moves the nearest hit from the ground at 0 to the water at 3.
    const row rows[] = {{{106, 103, -1}, {106, 103, 10}, false, 0.0, 32},
                        {{106, 103, 10}, {106, 103, -1}, false, 5.0, 34},
                        {{106, 103, 4}, {106, 103, -1}, false, 0.0, 32},
                        {{106, 103, 4}, {106, 103, -1}, true, 3.0, 33}};
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.start.z);
        const qzcontactsolver_hit hit = sphere.FindNearestHit(r.start, r.end, r.admitWater);
        ASSERT_TRUE(hit.found);
        EXPECT_NEAR(hit.contact.point.z, r.z, 1e-5);
        EXPECT_EQ(hit.contact.surface, r.surface);
    }
    EXPECT_EQ(list.GetCount(), 3u); // FindNearestHit leaves the static list alone
}

TEST(qzcontactsolver, SegmentsThroughSharedEdgesAndVerticesFindTheGround)
{
    // A wheel's top-to-bottom segment, upright and tilted, through each point.
    const qzvector3d halves[] = {{0, 0, 0.3}, {0.11, -0.07, 0.3}};
    for (const qzcollision_seam& seam : MakeSeams())
    {
        SCOPED_TRACE(seam.name);
        contact_world world;
        for (const std::vector<qzcollision_worldtriangle>& triangles : seam.objects)
        {
            // Each triangle set becomes an object of its own, so a seam can also run between two
            // objects.
            world.Add(triangles);
        }
        int wrong = 0;
        int count = 0;
        for (const qzcollision_seampoint& point : seam.points)
        {
            const qzvector3d& p = point.at;
            for (const qzvector3d& h : halves)
            {
                // Rim points get the upright segment only; the tilted one is the half with a
                // nonzero x.
                if (point.rim && h.x != 0.0)
                {
                    continue;
                }
                ++count;
                // The point is the middle of the segment, so a correct hit lands on it and miss
                // measures the error. The tilted half is about 0.327 m long, within the 0.4 m
                // gather radius.
                const qzvector3d top = {p.x + h.x, p.y + h.y, p.z + h.z};
                const qzvector3d bottom = {p.x - h.x, p.y - h.y, p.z - h.z};
                qzcontactsolver_sphere wheel;
                wheel.GatherStatic(p, kIdentity, {}, {}, 0.4, 0.01);
                const qzcontactsolver_hit hit = wheel.FindNearestHit(top, bottom, false);
                const qzvector3d& x = hit.contact.point;
                const double miss = std::hypot(x.x - p.x, x.y - p.y, x.z - p.z);
                const bool crosses = wheel.CollideSegment(top, bottom);
                // The increment sits behind the && so that it runs only for a wrong segment. The
                // first three are described in full and later ones are just counted for the final
                // check.
                if ((hit.found != seam.ground || crosses != seam.ground || (hit.found && miss > 1e-3)) && ++wrong <= 3)
                {
                    ADD_FAILURE() << std::setprecision(12) << "at " << p.x << " " << p.y << " " << p.z << " tilt "
                                  << h.x << ": nearest hit " << hit.found << " (off by " << miss
                                  << " m), segment contacts " << crosses;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << count << " segments";
    }
}

TEST(qzcontactsolver, StaticListIsRegisteredOnceAmongAtMostFourActiveLists)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic({2, -3, 0.2}, kIdentity, {}, {}, 0.5, 0.01);
    ASSERT_TRUE(sphere.CollideStatic({2, -3, 0.2}, {}));
    // A second collide reuses the list already registered, so the active count stays at 1.
    ASSERT_TRUE(sphere.CollideStatic({2, -3, 0.3}, {}));
    ASSERT_EQ(sphere.GetActiveListCount(), 1u);
    EXPECT_EQ(sphere.GetActiveList(0), &sphere.GetStaticList());

    // The partner lists join the static list, and together they fill all four places.
    for (int32_t i = 0; i < qzcontactsolver::kMaxPartners; ++i)
    {
        EXPECT_TRUE(sphere.RegisterActiveList(&sphere.GetPartnerList(i)));
    }
    EXPECT_FALSE(sphere.RegisterActiveList(&sphere.GetPartnerList(0)));
    ASSERT_EQ(sphere.GetActiveListCount(), 4u);
    qzcontactlist extra;
    EXPECT_FALSE(sphere.RegisterActiveList(&extra));
    EXPECT_EQ(sphere.GetActiveListCount(), 4u);

    // Set to a nonzero value first, so that the 0 below proves ClearContacts resets it.
    sphere.SetPartnerCount(2);
    sphere.ClearContacts();
    EXPECT_EQ(sphere.GetActiveListCount(), 0u);
    EXPECT_EQ(sphere.GetPartnerCount(), 0);
}

TEST(qzcontactsolver, NonFiniteInputGivesNoContacts)
{
    contact_world world;
    world.Add(MakeSquare(-10, -10, 10, 10, 0));
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic({2, -3, 0.2}, kIdentity, {}, {}, 0.5, 0.01);
    // Puts a contact in the list first; otherwise the empty list after the bad call would prove
    // nothing.
    ASSERT_TRUE(sphere.CollideStatic({2, -3, 0.2}, {}));

    const qzvector3d bad = {2, kSolverNaN, 0.2};
    EXPECT_FALSE(sphere.CollideStatic(bad, {}));
    EXPECT_EQ(sphere.GetStaticList().GetCount(), 0u);
    ASSERT_TRUE(sphere.CollideStatic({2, -3, 0.2}, {}));
    EXPECT_FALSE(sphere.CollideStatic({2, -3, 0.2}, {0, 0, INFINITY}));
    EXPECT_EQ(sphere.GetStaticList().GetCount(), 0u);
    EXPECT_FALSE(sphere.CollideSegment({2, -3, 1}, bad));
    EXPECT_FALSE(sphere.FindNearestHit(bad, {2, -3, -1}, true).found);

    const std::vector<qzvector3f> stick = {{0, 0, 0}, {0, 0, 1}};
    qzcontactsolver_meshsource source;
    source.point_list = stick.data();
    source.point_count = stick.size();
    qzcontactsolver_mesh mesh(source, qzmatrix4d());
    mesh.GatherStatic({2, -3, -0.005}, kIdentity, {}, 0.01);
    ASSERT_TRUE(mesh.CollideStatic({2, -3, -0.005}, kIdentity, 0.2));
    EXPECT_FALSE(mesh.CollideStatic(bad, kIdentity, 0.2));
    EXPECT_EQ(mesh.GetStaticList().GetCount(), 0u);

    // The mesh still holds its earlier gather here, so the zero counts show that a bad position
    // discards the old set instead of keeping it.
    mesh.GatherStatic(bad, kIdentity, {}, 0.01);
    EXPECT_EQ(mesh.GetNearStatic().count, 0u);
    EXPECT_EQ(mesh.GetCandidateCount(), 0u);
}

// Needs no contact_world alive. Each one sets the current world back to null when destroyed, so
// earlier tests leave none behind.
TEST(qzcontactsolver, NothingIsGatheredWithoutAStaticWorld)
{
    qzcontactsolver_sphere sphere;
    sphere.GatherStatic({0, 0, 0}, kIdentity, {0, 0, -1}, {}, 0.5, 0.01);
    EXPECT_EQ(sphere.GetNearStatic().count, 0u);
    EXPECT_FALSE(sphere.CollideStatic({0, 0, 0}, {}));
    EXPECT_FALSE(sphere.FindNearestHit({0, 0, 1}, {0, 0, -1}, true).found);
}

TEST(qzcontactsolver, ConstructionLeavesAnEmptyRecord)
{
    qzcontactsolver_sphere sphere;
    EXPECT_EQ(sphere.GetKind(), qzcontactsolver::kKindSphere);
    EXPECT_EQ(sphere.GetPartnerCount(), 0);
    EXPECT_EQ(sphere.GetActiveListCount(), 0u);
    EXPECT_EQ(sphere.GetNearStatic().count, 0u);
    EXPECT_EQ(sphere.GetCandidateCount(), 0u);
    EXPECT_EQ(sphere.GetK(), 0.0);
    EXPECT_EQ(sphere.GetD(), 0.0);
    EXPECT_EQ(sphere.GetBody(), nullptr);
    EXPECT_EQ(sphere.GetRotation().m[0], 1.0);
    EXPECT_EQ(sphere.GetRotation().m[4], 1.0);
    EXPECT_EQ(sphere.GetRotation().m[8], 1.0);
    EXPECT_EQ(sphere.GetRadius(), 0.0);

    // Two different values, so swapped constants would show.
    sphere.SetContactConstants(1000.0, 20.0);
    // Only four elements are set; the others keep their identity values, which makes this a
    // quarter turn about z.
    qzmatrix3d axes;
    axes.m[0] = 0.0;
    axes.m[1] = 1.0;
    axes.m[3] = -1.0;
    axes.m[4] = 0.0;
    sphere.SetPlacement({1, 2, 3}, axes, nullptr);
    EXPECT_EQ(sphere.GetK(), 1000.0);
    EXPECT_EQ(sphere.GetD(), 20.0);
    EXPECT_EQ(sphere.GetPosition().z, 3.0);
    EXPECT_EQ(sphere.GetRotation().m[1], 1.0);
}
