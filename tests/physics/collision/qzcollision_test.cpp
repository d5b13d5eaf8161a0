/*
 * Takes the collision world through adding, removing and updating objects, and checks its height,
 * contact and proximity queries. Adding or removing an object sets a flag; Update rebuilds the
 * object tree if that flag is set, and the queries search this tree first and then the triangles
 * of the objects found. A removed object must be out of reach at once, even before the next
 * Update. Expected answers are computed here without any tree: heights from the terrain formula on
 * its grid, contacts from the distance to each triangle in turn. In most tests test_world owns the
 * objects and removes them at the end.
 */
#include "core/strings/qzstring_u8.h"
#include "physics/collision/qzcollision.h"
#include "physics/collision/qzcollision_object.h"
#include "physics/collision/qzcollision_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Larger than the 1000 m terrain, whose object tree therefore stays a single leaf. Tests that want
// a divided object tree pass a smaller cell.
const qzvector3d kSceneryCell = {5000, 5000, 5000};

double TerrainHeight(double x, double y)
{
    // Stays within -20 to 20 m, so a query started at 30 m or higher is above the ground
    // everywhere.
    return 20.0 * std::sin(x / 50.0) * std::cos(y / 70.0);
}

// A world that owns its objects, as the scenery and the contests do between them.
class test_world
{
public:
    ~test_world()
    {
        for (qzcollision_object*& object : m_Owned)
        {
            // RemoveObject deletes the object and clears the pointer it is given. Entries that a
            // test has already removed are null and are passed over. This body runs before the
            // members are destroyed, so the world is still there to be told.
            world.RemoveObject(object);
        }
    }

    // The object is listed at once, but the tree learns of it at the next Update. Its slot number
    // is the number of earlier calls to Add, removed objects included.
    qzcollision_object* Add(const std::vector<qzcollision_worldtriangle>& triangles, uint32_t maxPerLeaf = 20)
    {
        m_Owned.push_back(MakeObject(triangles, maxPerLeaf));
        world.AddObject(m_Owned.back());
        return m_Owned.back();
    }

    void Update(qzvector3d minCell = kSceneryCell) { world.Update(minCell); }

    // A reference, so that RemoveObject clears the owner's own entry and the destructor does not
    // remove the object twice. Don't keep it across Add, which may move the vector's storage.
    qzcollision_object*& Slot(size_t i) { return m_Owned[i]; }

    qzcollision world;

private:
    std::vector<qzcollision_object*> m_Owned;
};

// The 1000 x 1000 m terrain of the analytic surface in four objects (10 m cells).
void AddTerrain(test_world& w)
{
    for (int qy = 0; qy < 2; ++qy)
    {
        for (int qx = 0; qx < 2; ++qx)
        {
            // 51 vertices a side at 10 m span 500 m, so neighbouring objects repeat the vertices
            // along x = 500 and y = 500 and leave no gap. The slots come out with x varying
            // fastest.
            w.Add(MakeTerrain(51, 10.0, qx * 500.0, qy * 500.0, TerrainHeight));
        }
    }
}

// Height of the terrain's triangle under (x, y), from the float64 grid vertices.
double GridTriangleHeight(double x, double y)
{
    // Must equal the spacing in AddTerrain, or the heights below belong to other triangles.
    const double cell = 10.0;
    const double x0 = std::floor(x / cell) * cell;
    const double y0 = std::floor(y / cell) * cell;
    const double u = (x - x0) / cell;
    const double v = (y - y0) / cell;
    const double z00 = TerrainHeight(x0, y0);
    const double z10 = TerrainHeight(x0 + cell, y0);
    const double z11 = TerrainHeight(x0 + cell, y0 + cell);
    const double z01 = TerrainHeight(x0, y0 + cell);
    // The diagonal runs from the cell's low corner to its high corner and has to match the one
    // MakeTerrain uses. At u = 0.75, v = 0.25 the weights are 0.25 for z00, 0.5 for z10 and 0.25
    // for z11; z01 plays no part.
    if (u >= v)
    {
        return z00 + (z10 - z00) * u + (z11 - z10) * v;
    }
    return z00 + (z11 - z01) * u + (z01 - z00) * v;
}

struct distance_vec
{
    double x, y, z;
};

distance_vec operator-(distance_vec a, distance_vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

distance_vec operator+(distance_vec a, distance_vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

distance_vec operator*(distance_vec a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

double DistanceDot(distance_vec a, distance_vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance from p to triangle abc, by the closest-point regions of the triangle.
double PointTriangleDistance(distance_vec p, distance_vec a, distance_vec b, distance_vec c)
{
    const distance_vec ab = b - a;
    const distance_vec ac = c - a;
    const distance_vec ap = p - a;
    const double d1 = DistanceDot(ab, ap);
    const double d2 = DistanceDot(ac, ap);
    distance_vec closest;
    // Both projections at or behind a make that corner the closest point. The corners and edges
    // are ruled out one after another, so the order of these branches matters.
    if (d1 <= 0 && d2 <= 0)
    {
        closest = a;
    }
    else
    {
        const distance_vec bp = p - b;
        const double d3 = DistanceDot(ab, bp);
        const double d4 = DistanceDot(ac, bp);
        const distance_vec cp = p - c;
        const double d5 = DistanceDot(ab, cp);
        const double d6 = DistanceDot(ac, cp);
        // Each product belongs to the edge between the two corners it does not name: vc <= 0 means
        // that p projects onto or outside ab, and likewise vb for ac and va for bc.
        const double vc = d1 * d4 - d3 * d2;
        const double vb = d5 * d2 - d1 * d6;
        const double va = d3 * d6 - d5 * d4;
        if (d3 >= 0 && d4 <= d3)
        {
            closest = b;
        }
        else if (vc <= 0 && d1 >= 0 && d3 <= 0)
        {
            // The divisor d1 - d3 is the squared length of ab. With ab 2 m long and p level with a
            // point 0.5 m from a, d1 = 1 and d3 = -3, which gives a quarter of the edge.
            closest = a + ab * (d1 / (d1 - d3));
        }
        else if (d6 >= 0 && d5 <= d6)
        {
            closest = c;
        }
        else if (vb <= 0 && d2 >= 0 && d6 <= 0)
        {
            closest = a + ac * (d2 / (d2 - d6));
        }
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        {
            // The same ratio along bc; the two differences add up to the squared length of bc.
            closest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        }
        else
        {
            // The sum is the squared length of the cross product of ab and ac, which is zero only
            // for a triangle without area. The weight of a is what the other two leave over.
            const double denominator = 1.0 / (va + vb + vc);
            closest = a + ab * (vb * denominator) + ac * (vc * denominator);
        }
    }
    const distance_vec d = p - closest;
    return std::sqrt(DistanceDot(d, d));
}

distance_vec World(const qzcollision_object& object, const qzvector3f& local)
{
    // Starts from the stored float32 vertices, so distances measured from the result carry their
    // rounding.
    const qzvector3d w = qzcollision_quadtree::TransformPoint(object.GetLocalToWorld(), {local.x, local.y, local.z});
    return {w.x, w.y, w.z};
}
} // namespace

TEST(qzcollision, SurfaceKindsByName)
{
    // Some names match more than one word and pin down which one wins: x_road_and_water gives 33
    // for its water, and field_highgrass gives 36 rather than the 35 of field_grass. A name
    // without a known word gives 32. Matching is by case, so FIELD_GRASS gives 32 as well.
    const std::pair<const char*, int32_t> cases[] = {
        {"pier_sea_wall", 33},
        {"field_grass", 35},
        {"field_highgrass", 36},
        {"x_road_and_water", 33},
        {"", 32},
        {"hangar", 32},
        {"main_runway", 34},
        {"car_park_asphalt", 34},
        {"old_street", 34},
        {"crash_damage", 40},
        {"track_dirt", 37},
        {"north_meadow", 38},
        {"strip_hardroll", 39},
        {"FIELD_GRASS", 32},
        {"duck_lake", 33},
        {"deep_ocean", 33},
    };
    for (const auto& [name, kind] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qzcollision_GetSurfaceKind(name), kind);
    }
    qzstring_u8 upper("FIELD_GRASS");
    upper.ToLower(); // the callers lower the names
    EXPECT_EQ(qzcollision_GetSurfaceKind(std::string_view(upper.GetData(), upper.GetLength())), 35);
}

TEST(qzcollision, ObjectTreeIsNamedWhenBuilt)
{
    test_world w;
    EXPECT_EQ(w.world.GetObjectTree().GetName(), qzstring_u8("invalid"));
    w.Add(MakeSquare(0, 0, 10, 10, 0));
    EXPECT_TRUE(w.world.NeedsUpdate());
    // Opened after Add and before Update, so the single line counted below comes from building the
    // object tree.
    const qzcollision_logcapture log;
    w.Update();
    EXPECT_FALSE(w.world.NeedsUpdate());
    EXPECT_EQ(w.world.GetObjectTree().GetName(), qzstring_u8("cw_static_obj"));
    EXPECT_EQ(w.world.GetObjectTree().GetObjects().count, 1u);
    EXPECT_EQ(log.Count("  qt 'cw_static_obj':"), 1);
}

TEST(qzcollision, UpdateWithTheFlagClearDoesNothing)
{
    test_world w;
    w.Add(MakeSquare(0, 0, 10, 10, 0));
    w.Add(MakeSquare(20, 0, 30, 10, 0));
    // A cell of 1 m divides the tree into several nodes. The second Update asks for 5000 m, which
    // would give one node, so an unchanged count shows that it did not rebuild.
    w.Update({1, 1, 1});
    const uint64_t nodes = w.world.GetObjectTree().GetNodes().count;
    ASSERT_GT(nodes, 0u);
    const qzcollision_logcapture log;
    w.world.Update(kSceneryCell);
    EXPECT_EQ(w.world.GetObjectTree().GetNodes().count, nodes);
    EXPECT_EQ(log.GetText(), "");
}

TEST(qzcollision, UpdateWithoutObjects)
{
    test_world w;
    w.Add(MakeSquare(0, 0, 10, 10, 0));
    w.world.RemoveObject(w.Slot(0));
    {
        // The removal has set the flag, so this Update does run, but there is neither an object
        // nor an old tree to clear.
        const qzcollision_logcapture log;
        w.Update();
        EXPECT_EQ(log.GetText(), ""); // nothing listed and nothing built: nothing to say
    }
    w.Add(MakeSquare(0, 0, 10, 10, 0));
    w.Update();
    // Slot 0 still holds the null of the first removal, which makes the second object number 1.
    w.world.RemoveObject(w.Slot(1));
    const qzcollision_logcapture log;
    w.Update();
    EXPECT_EQ(log.Count("  clearing static collisionobjects quadtree\n"), 1);
    EXPECT_EQ(w.world.GetObjectTree().GetObjects().count, 0u);
    // Removing the last object must not leave the old tree answering queries.
    EXPECT_EQ(w.world.GetHeight({5, 5, 10}, false).found, 0);
}

TEST(qzcollision, RemoveObjectOnAnEmptySlotLeavesTheFlag)
{
    test_world w;
    qzcollision_object* empty = nullptr;
    // An empty slot changes nothing in either direction: a clear flag stays clear here, and the
    // flag set by Add below stays set.
    w.world.RemoveObject(empty);
    EXPECT_FALSE(w.world.NeedsUpdate());
    w.Add(MakeSquare(0, 0, 10, 10, 0));
    w.world.RemoveObject(empty);
    EXPECT_TRUE(w.world.NeedsUpdate());
}

TEST(qzcollision, RemovedObjectIsUnreachableBeforeTheNextUpdate)
{
    test_world w;
    w.Add(MakeSquare(0, 0, 10, 10, 12));
    w.Add(MakeSquare(100, 0, 110, 10, 3));
    w.Update();
    ASSERT_EQ(w.world.GetHeight({5, 5, 20}, false).found, 1);
    w.world.RemoveObject(w.Slot(0));
    EXPECT_EQ(w.Slot(0), nullptr);
    EXPECT_EQ(w.world.GetObjectList().GetCount(), 1u);
    // The tree is not rebuilt yet; the queries must not reach the deleted object (the sanitizer watches).
    EXPECT_EQ(w.world.GetHeight({5, 5, 20}, false).found, 0);
    // This sphere is 0.5 m in front of the removed floor at 12 m and would touch it if the object
    // were still reachable.
    EXPECT_FALSE(w.world.TouchesSphere({5, 5, 12.5}, 1.0));
    qzcollision_nearstatic near;
    w.world.CollectObjects({5, 5, 12.5}, {5, 5, 12.4}, 1.0, near);
    EXPECT_EQ(near.count, 0u);
    // The other object keeps answering from the same tree, so a removal must not disable the tree
    // as a whole.
    EXPECT_EQ(w.world.GetHeight({105, 5, 20}, false).height, 3.0);
}

TEST(qzcollision, ObjectTreeHoldsEachObjectInEveryLeafItOverlaps)
{
    test_world w;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> position(0.0, 500.0);
    std::uniform_real_distribution<double> size(1.0, 60.0);
    for (int i = 0; i < 60; ++i)
    {
        const double x = position(random);
        const double y = position(random);
        // C++ leaves the order of these arguments open, so the layout may differ between
        // compilers. The checks below hold for any layout.
        w.Add(MakeSquare(x, y, x + size(random), y + size(random), position(random) / 50.0));
    }
    const qzvector3d minCell = {20, 20, 20};
    w.Update(minCell);
    const qzcollision_quadtree& tree = w.world.GetObjectTree();
    std::vector<const qzcollision_quadtree_node*> leaves;
    std::vector<const qzcollision_quadtree_node*> open = {&tree.GetRoot()};
    while (!open.empty())
    {
        const qzcollision_quadtree_node* node = open.back();
        open.pop_back();
        if (node->IsLeaf())
        {
            leaves.push_back(node);
        }
        // A leaf has no children, so this loop adds nothing for it.
        for (int i = 0; i < node->child_count; ++i)
        {
            open.push_back(&tree.GetNodes()[static_cast<uint64_t>(node->children[i])]);
        }
    }
    for (const qzcollision_quadtree_node* leaf : leaves)
    {
        std::set<const qzcollision_object*> held;
        for (int32_t i = leaf->first; i < leaf->end; ++i)
        {
            // Found in two steps: the leaf's range selects item references, and each reference is
            // an index into the tree's object array.
            held.insert(tree.GetObjects()[tree.GetItemRefs()[static_cast<uint64_t>(i)]]);
        }
        for (const qzcollision_object* object : w.world.GetObjectList())
        {
            const qzvector3d& lo = object->GetWorldMin();
            const qzvector3d& hi = object->GetWorldMax();
            // Boxes that merely touch count as overlapping, so an object whose side lies on the
            // border between two leaves belongs to both.
            const bool overlaps = lo.x <= leaf->box_max.x && hi.x >= leaf->box_min.x && lo.y <= leaf->box_max.y &&
                                  hi.y >= leaf->box_min.y && lo.z <= leaf->box_max.z && hi.z >= leaf->box_min.z;
            ASSERT_EQ(held.count(object) == 1, overlaps);
        }
        // The object tree aims at one object per leaf. More may share a leaf only when no side is
        // longer than the minimum cell.
        if (held.size() > 1)
        {
            EXPECT_LE(leaf->box_max.x - leaf->box_min.x, minCell.x);
            EXPECT_LE(leaf->box_max.y - leaf->box_min.y, minCell.y);
            EXPECT_LE(leaf->box_max.z - leaf->box_min.z, minCell.z);
        }
    }
}

TEST(qzcollision, BrokenObjectBoxesLeaveTheTreeEmpty)
{
    qzcollision world;
    qzcollision_object* object = new qzcollision_object();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sets the box directly, without triangles, to get a NaN past the building of the object and
    // into that of the object tree.
    object->SetFrame({nan, 0, 0}, {nan, 1, 1});
    world.AddObject(object);
    const qzcollision_logcapture log;
    world.Update(kSceneryCell);
    EXPECT_EQ(log.Count("WARNING:  no objects in quadtree\n"), 1);
    EXPECT_EQ(world.GetObjectTree().GetObjects().count, 0u);
    EXPECT_EQ(world.GetHeight({0, 0.5, 10}, true).found, 0);
    // The world frees the object here; there is no test_world to do it.
    world.RemoveObject(object);
}

TEST(qzcollision, GetHeightMatchesTheTerrainTriangles)
{
    test_world w;
    AddTerrain(w);
    w.Update();
    std::mt19937 random(99);
    // Stays half a metre inside the outer border, where a point could fall beside the last
    // triangle. The next test covers the border itself.
    std::uniform_real_distribution<double> position(0.5, 999.5);
    for (int i = 0; i < 10000; ++i)
    {
        const double x = position(random);
        const double y = position(random);
        const qzcollision_heightresult result = w.world.GetHeight({x, y, 100.0}, false);
        SCOPED_TRACE(testing::Message() << x << " " << y);
        ASSERT_EQ(result.found, 1);
        ASSERT_NEAR(result.height, GridTriangleHeight(x, y), 1e-3);
    }
}

TEST(qzcollision, GetHeightFindsTheGroundOnSharedVerticesAndEdges)
{
    test_world w;
    AddTerrain(w);
    w.Update();
    for (int j = 0; j <= 200; ++j)
    {
        for (int i = 0; i <= 100; ++i)
        {
            // Every grid vertex, and the middles of the edges between them.
            const double x = i * 10.0 + ((j % 2) ? 5.0 : 0.0) * (i < 100 ? 1 : 0);
            // Even rows lie on grid vertices. Odd rows are shifted by 5 m in both directions, as
            // in (35, 5) for i = 3 and j = 1, which is the middle of a cell's diagonal. The last
            // column is not shifted, so it stays on the border at x = 1000.
            const double y = j * 5.0;
            SCOPED_TRACE(testing::Message() << x << " " << y);
            const qzcollision_heightresult above = w.world.GetHeight({x, y, 0}, true);
            const qzcollision_heightresult over = w.world.GetHeight({x, y, 30}, false);
            ASSERT_EQ(above.found, 1);
            ASSERT_EQ(over.found, 1);
            // Held just inside the border so that floor picks the last cell rather than one past
            // the terrain. The millimetre changes the height by less than 0.7 mm, within the
            // tolerance.
            ASSERT_NEAR(above.height, GridTriangleHeight(std::min(x, 999.999), std::min(y, 999.999)), 2e-3);
            ASSERT_NEAR(over.height, above.height, 2e-3);
        }
    }
}

TEST(qzcollision, GetHeightFindsTheGroundOnEverySeam)
{
    for (const qzcollision_seam& seam : MakeSeams())
    {
        SCOPED_TRACE(seam.name);
        test_world w;
        for (const std::vector<qzcollision_worldtriangle>& triangles : seam.objects)
        {
            w.Add(triangles);
        }
        w.Update();
        int wrong = 0;
        // From above the segment starts at 10 km, whose float32 crossing is good to about a millimetre.
        for (const qzcollision_seampoint& point : seam.points)
        {
            const qzvector3d& p = point.at;
            const qzcollision_heightresult above = w.world.GetHeight(p, true);
            // Starting one metre above the point keeps the segment's start close to the crossing,
            // hence the tighter tolerance of 1 mm.
            const qzcollision_heightresult over = w.world.GetHeight({p.x, p.y, p.z + 1.0}, false);
            // A seam without ground has to give no hit from either start; a height found there is
            // an error too.
            const bool right = seam.ground
                                   ? above.found == 1 && over.found == 1 && std::fabs(above.height - p.z) < 2e-3 &&
                                         std::fabs(over.height - p.z) < 1e-3
                                   : above.found == 0 && over.found == 0;
            // The right side runs for wrong points only, so the counter takes in each of them
            // while the first three per seam are printed.
            if (!right && ++wrong <= 3)
            {
                ADD_FAILURE() << std::setprecision(12) << "at " << p.x << " " << p.y << " " << p.z << ": from above "
                              << above.found << " " << above.height << ", from over " << over.found << " "
                              << over.height;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << seam.points.size() << " points";
    }
}

TEST(qzcollision, GetHeightFromAboveFindsTheRoof)
{
    test_world w;
    AddTerrain(w);
    w.Add(MakeSquare(200, 200, 300, 300, 50));
    w.Update();
    const double ground = GridTriangleHeight(250, 260);
    // The point lies under the roof at 50 m, but from above the search does not start at the point
    // and meets the roof first.
    EXPECT_NEAR(w.world.GetHeight({250, 260, 0}, true).height, 50.0, 1e-3);
    // Starting at 30 m, below the roof and above the terrain, finds the ground.
    EXPECT_NEAR(w.world.GetHeight({250, 260, 30}, false).height, ground, 1e-3);
    EXPECT_NEAR(w.world.GetHeight({250, 260, 60}, false).height, 50.0, 1e-3);
    EXPECT_NEAR(w.world.GetHeight({150, 260, 0}, true).height, GridTriangleHeight(150, 260), 1e-3);
}

TEST(qzcollision, GetHeightGivesTheSameAnswersOnTwoThreads)
{
    test_world w;
    AddTerrain(w);
    w.Update();
    std::vector<qzvector3d> points;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> position(0.0, 1000.0);
    for (int i = 0; i < 5000; ++i)
    {
        points.push_back({position(random), position(random), 50.0});
    }
    std::vector<double> expected;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Worked out on one thread before the others start, alternating between the two kinds of
        // height query.
        expected.push_back(w.world.GetHeight(points[i], i % 2 == 0).height);
    }
    // Sized beforehand, so each thread only assigns elements of its own vector and no storage
    // moves while they run.
    std::vector<double> first(points.size());
    std::vector<double> second(points.size());
    const auto run = [&](std::vector<double>& out)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            out[i] = w.world.GetHeight(points[i], i % 2 == 0).height;
        }
    };
    std::thread a(run, std::ref(first));
    std::thread b(run, std::ref(second));
    a.join();
    b.join();
    // Compared for exact equality: the threads do the same arithmetic on the same world, so a
    // difference of one bit means that they disturbed each other.
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

TEST(qzcollision, CollectObjectsFindsEveryTriangleNearTheEnds)
{
    test_world w;
    AddTerrain(w);
    w.Update();
    std::mt19937 random(17);
    std::uniform_real_distribution<double> position(0.0, 1000.0);
    // Starts between 2 m below and 4 m above the surface, so that centres behind the faces are
    // tried too.
    std::uniform_real_distribution<double> lift(-2.0, 4.0);
    std::uniform_real_distribution<double> speed(-40.0, 40.0);
    std::uniform_real_distribution<double> radius(0.3, 6.0);
    qzcollision_nearstatic near;
    int touched = 0;
    for (int i = 0; i < 300; ++i)
    {
        const double x = position(random);
        const double y = position(random);
        const qzvector3d start = {x, y, TerrainHeight(x, y) + lift(random)};
        // Moves the end by up to 2 m along each axis, 40 times 0.05.
        const qzvector3d end = {start.x + speed(random) * 0.05, start.y + speed(random) * 0.05,
                                start.z + speed(random) * 0.05};
        const double r = radius(random);
        w.world.CollectObjects(start, end, r, near);
        SCOPED_TRACE(i);
        ASSERT_LE(near.count, 4u);
        for (uint64_t e = 0; e < near.count; ++e)
        {
            const qzcollision_nearobject& entry = near.entries[e];
            ASSERT_GT(entry.triangle_count, 0u);
            // A full entry could have dropped triangles for lack of room, and the search for
            // missed ones below would then prove nothing.
            ASSERT_LT(entry.triangle_count, qzcollision_nearobject::kMaxTriangles);
            const std::set<const qzcollision_triangle*> unique(entry.triangles, entry.triangles + entry.triangle_count);
            ASSERT_EQ(unique.size(), entry.triangle_count) << "a triangle stored twice";
            for (uint64_t f = e + 1; f < near.count; ++f)
            {
                ASSERT_NE(near.entries[f].object, entry.object) << "an object stored twice";
            }
        }
        for (size_t o = 0; o < 4; ++o)
        {
            const qzcollision_object& object = *w.Slot(o);
            const qzcollision_nearobject* entry = nullptr;
            for (uint64_t e = 0; e < near.count; ++e)
            {
                // Stays null if the object was not collected, which is right as long as none of
                // its triangles is near.
                entry = near.entries[e].object == &object ? &near.entries[e] : entry;
            }
            for (const qzcollision_triangle& t : object.GetTriangles())
            {
                const distance_vec a = World(object, t.a);
                const distance_vec b = World(object, t.b);
                const distance_vec c = World(object, t.c);
                const double distance = std::min(PointTriangleDistance({start.x, start.y, start.z}, a, b, c),
                                                 PointTriangleDistance({end.x, end.y, end.z}, a, b, c));
                // One-sided on purpose: a triangle clearly within the radius of either end must be
                // collected, while extra ones are allowed. The millimetre leaves room for float32
                // rounding at the edge of the sphere.
                if (distance >= r - 1e-3)
                {
                    continue;
                }
                ++touched;
                ASSERT_NE(entry, nullptr) << "object " << o << " missed";
                // Compares addresses, as the entries point into the object's own triangle list
                // rather than at copies.
                ASSERT_NE(std::find(entry->triangles, entry->triangles + entry->triangle_count, &t),
                          entry->triangles + entry->triangle_count)
                    << "triangle at distance " << distance << " of radius " << r << " missed";
            }
        }
    }
    EXPECT_GT(touched, 300); // the sweeps must actually touch the ground
}

TEST(qzcollision, QueryEdgeCases)
{
    struct edge_case
    {
        const char* name;
        // Returns void because fatal assertions require it. A failing one leaves its own case, and
        // the loop goes on with the next.
        std::function<void()> run;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Shared by the cases, so a query that did not reset the count would carry over what an
    // earlier one had found.
    qzcollision_nearstatic near;
    // clang-format off
    const edge_case cases[] = {
        {"ground at 12 m, point at 20 m", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             const qzcollision_heightresult h = w.world.GetHeight({5, 5, 20}, false);
             EXPECT_EQ(h.found, 1);
             EXPECT_EQ(h.height, 12.0);
         }},
        {"point exactly on the ground", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             const qzcollision_heightresult h = w.world.GetHeight({5, 5, 12}, false);
             // The start itself does not count as a crossing, so a point on the ground finds
             // nothing below, and the height is 0 when nothing is found.
             EXPECT_EQ(h.found, 0);
             EXPECT_EQ(h.height, 0.0);
         }},
        {"point below the ground, from above", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             const qzcollision_heightresult h = w.world.GetHeight({5, 5, 5}, true);
             EXPECT_EQ(h.found, 1);
             EXPECT_EQ(h.height, 12.0);
         }},
        {"only a downward face", [&] {
             test_world w;
             // The last argument turns the faces downward; neither start of the height query may
             // accept them.
             w.Add(MakeSquare(0, 0, 10, 10, 12, false));
             w.Update();
             EXPECT_EQ(w.world.GetHeight({5, 5, 20}, false).found, 0);
             EXPECT_EQ(w.world.GetHeight({5, 5, 20}, true).found, 0);
         }},
        {"surface at -1000 m", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, -1000));
             w.Update();
             const qzcollision_heightresult h = w.world.GetHeight({5, 5, 20}, true);
             // A surface at -1000 m is out of reach of the search, even from above.
             EXPECT_EQ(h.found, 0);
             EXPECT_EQ(h.height, 0.0);
         }},
        {"empty world", [&] {
             // Update has not run either, so the queries meet a tree that was never built.
             qzcollision world;
             EXPECT_EQ(world.GetHeight({5, 5, 20}, true).found, 0);
             EXPECT_FALSE(world.TouchesSphere({5, 5, 20}, 1.0));
             world.CollectObjects({5, 5, 20}, {5, 5, 19}, 1.0, near);
             EXPECT_EQ(near.count, 0u);
         }},
        {"disabled object: height yes, contacts and proximity no", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12))->SetEnabled(false);
             w.Update();
             EXPECT_EQ(w.world.GetHeight({5, 5, 20}, false).height, 12.0);
             w.world.CollectObjects({5, 5, 12.5}, {5, 5, 12.4}, 1.0, near);
             EXPECT_EQ(near.count, 0u);
             EXPECT_FALSE(w.world.TouchesSphere({5, 5, 12.5}, 1.0));
         }},
        {"start equal to end", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             w.world.CollectObjects({5, 5, 12.5}, {5, 5, 12.5}, 1.0, near);
             ASSERT_EQ(near.count, 1u);
             // The point stands over the diagonal, so both triangles of the square are within the
             // radius.
             EXPECT_EQ(near.entries[0].triangle_count, 2u);
         }},
        {"NaN or infinite query points", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             // A leftover count shows that the query clears the result before it turns the bad
             // points away.
             near.count = 5;
             w.world.CollectObjects({nan, 5, 12.5}, {5, 5, 12.5}, 1.0, near);
             EXPECT_EQ(near.count, 0u);
             w.world.CollectObjects({5, 5, 12.5}, {5, inf, 12.5}, 1.0, near);
             EXPECT_EQ(near.count, 0u);
             EXPECT_EQ(w.world.GetHeight({nan, 5, 20}, false).found, 0);
             EXPECT_EQ(w.world.GetHeight({5, 5, inf}, true).found, 0);
             EXPECT_FALSE(w.world.TouchesSphere({5, 5, nan}, 1.0));
             EXPECT_FALSE(w.world.TouchesSphere({5, 5, 12.5}, nan));
         }},
        {"9, 8 and 7 touched objects", [&] {
             for (const int objects : {9, 8, 7})
             {
                 SCOPED_TRACE(objects);
                 test_world w;
                 for (int i = 0; i < objects; ++i)
                 {
                     w.Add(MakeSquare(0, 0, 1, 1, i + 0.25)); // a stack of floors that the sweep passes through
                 }
                 w.Update();
                 const qzcollision_logcapture log;
                 w.world.CollectObjects({0.5, 0.5, 10}, {0.5, 0.5, -1}, 0.1, near);
                 EXPECT_EQ(near.count, static_cast<uint64_t>(std::min(objects, 8)));
                 // The warning comes as soon as the list is full: with 8 objects none is lost and
                 // it is still written, with 7 it is not.
                 EXPECT_EQ(log.Count("WARNING:  too many static collision objects (8)\n"), objects >= 8 ? 1 : 0);
             }
         }},
        {"GetHeight examines the first 32 candidate objects only", [&] {
             test_world w;
             for (int i = 1; i <= 40; ++i)
             {
                 w.Add(MakeSquare(0, 0, 10, 10, i)); // one leaf of the object tree, in list order
             }
             w.Update();
             // The highest floor is at 40 m, but the floors at 33 to 40 m come after the first 32
             // candidates and are not looked at.
             EXPECT_EQ(w.world.GetHeight({5, 5, 0}, true).height, 32.0);
         }},
        {"128-triangle cap", [&] {
             test_world w;
             std::vector<qzcollision_worldtriangle> many;
             for (int i = 0; i < 200; ++i)
             {
                 const double x = (i % 20) * 0.1;
                 const double y = (i / 20) * 0.1;
                 many.push_back({{x, y, 0}, {x + 0.1, y, 0}, {x, y + 0.1, 0}, 32});
             }
             w.Add(many);
             w.Update();
             // The 200 triangles cover 2 x 1 m around this point and lie within 3 m of it, so only
             // the cap keeps 72 of them out.
             w.world.CollectObjects({1, 0.5, 0.5}, {1, 0.5, 0.4}, 3.0, near);
             ASSERT_EQ(near.count, 1u);
             EXPECT_EQ(near.entries[0].triangle_count, 128u);
         }},
        {"a triangle spanning leaves is stored once", [&] {
             test_world w;
             std::vector<qzcollision_worldtriangle> triangles = {{{0, 0, 0}, {40, 0, 0}, {0, 40, 0}, 32}};
             for (int i = 0; i < 100; ++i)
             {
                 const double x = 1 + (i % 10) * 2.0;
                 const double y = 1 + (i / 10) * 2.0;
                 triangles.push_back({{x, y, 0.01}, {x + 0.5, y, 0.01}, {x, y + 0.5, 0.01}, 32});
             }
             qzcollision_object* object = w.Add(triangles, 4);
             // Makes sure that the object's own tree is divided, since in a single leaf the large
             // triangle could not turn up twice.
             ASSERT_GT(object->GetNodes().count, 4u);
             w.Update();
             w.world.CollectObjects({10, 10, 1}, {10, 10, 0.9}, 30.0, near);
             ASSERT_EQ(near.count, 1u);
             const qzcollision_triangle* big = &object->GetTriangles()[0];
             EXPECT_EQ(std::count(near.entries[0].triangles, near.entries[0].triangles + near.entries[0].triangle_count, big), 1);
         }},
        {"TouchesSphere in front and behind", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             EXPECT_TRUE(w.world.TouchesSphere({5, 5, 12.5}, 1.0));
             EXPECT_FALSE(w.world.TouchesSphere({5, 5, 11.5}, 1.0));
             EXPECT_FALSE(w.world.TouchesSphere({5, 5, 13.5}, 1.0));
         }},
        {"a proximity query does not hide an object from a contact query", [&] {
             test_world w;
             w.Add(MakeSquare(0, 0, 10, 10, 12));
             w.Update();
             // The two query kinds advance their numbers at different rates, so that with one shared mark their
             // numbers would meet again and again.
             for (int i = 0; i < 1000; ++i)
             {
                 // Each round makes one, two or three proximity queries, counting the one at its
                 // end, for a single contact query.
                 for (int k = 0; k < i % 3; ++k)
                 {
                     ASSERT_TRUE(w.world.TouchesSphere({5, 5, 12.5}, 1.0));
                 }
                 w.world.CollectObjects({5, 5, 12.5}, {5, 5, 12.4}, 1.0, near);
                 ASSERT_EQ(near.count, 1u);
                 ASSERT_TRUE(w.world.TouchesSphere({5, 5, 12.5}, 1.0));
             }
         }},
    };
    // clang-format on
    for (const edge_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}
