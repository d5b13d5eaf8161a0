/*
 * Builds quadtrees over hand-placed and random triangles and checks their shape: which axes a node
 * halves, the order of its children, what its leaves refer to and when splitting ends. Triangles
 * are appended to the tree's own list first, then Build makes nodes and item references from them.
 * The helpers walk down from the root through child indices. CheckSplits works out the expected
 * halving again from the box sizes and the minimum cell, and the leaf check compares references
 * with a test of the whole triangle list.
 */
#include "physics/collision/qzcollision_quadtree.h"
#include "physics/collision/qzcollision_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace
{
double Axis(const qzvector3d& v, int k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// Fills the tree's triangles with small upward triangles at the given points.
void AddTriangles(qzcollision_quadtree& tree, const std::vector<qzvector3f>& points, float size = 0.1f)
{
    // The point p is the corner with the smallest x and y, and the legs run along +x and +y, which
    // makes the winding counter-clockwise seen from above. Call this before Build, which works on
    // the list as it stands.
    for (const qzvector3f& p : points)
    {
        tree.GetTriangles().EmplaceBack()->Set(p, {p.x + size, p.y, p.z}, {p.x, p.y + size, p.z}, 32);
    }
}

// The margin keeps whole triangles inside the box in x and y, so it must be at least the leg
// length given to AddTriangles (0.15 against 0.1 here). Height needs no margin because these
// triangles are flat.
std::vector<qzvector3f> Scatter(int count, qzvector3d lo, qzvector3d hi, float margin, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<qzvector3f> points;
    for (int i = 0; i < count; ++i)
    {
        std::uniform_real_distribution<double> x(lo.x + margin, hi.x - margin);
        std::uniform_real_distribution<double> y(lo.y + margin, hi.y - margin);
        std::uniform_real_distribution<double> z(lo.z, hi.z);
        points.push_back({static_cast<float>(x(random)), static_cast<float>(y(random)), static_cast<float>(z(random))});
    }
    return points;
}

bool Build(qzcollision_quadtree& tree, uint32_t maxPerLeaf, qzvector3d minCell, qzvector3d lo, qzvector3d hi)
{
    // The last argument asks for the statistics line in the log, which StatisticsLineOfOneLeaf
    // turns on.
    return tree.BuildFromTriangles(maxPerLeaf, minCell, lo, hi, qzmatrix4d(), qzmatrix4d(), false);
}

const qzcollision_quadtree_node& Child(const qzcollision_quadtree& tree, const qzcollision_quadtree_node& node, int i)
{
    // Children are indices into the tree's node list, not pointers; i must be below child_count.
    // The reference is good only as long as that list is left alone.
    return tree.GetNodes()[static_cast<uint64_t>(node.children[i])];
}

struct leaf_info
{
    // Borrowed from the tree's node list, so the tree must outlive it without a rebuild.
    const qzcollision_quadtree_node* node;
    int depth;
};

// Appends the leaves below node in child order without clearing the list first. The root is passed
// in with depth 0.
void CollectLeaves(const qzcollision_quadtree& tree, const qzcollision_quadtree_node& node, int depth,
                   std::vector<leaf_info>& leaves)
{
    if (node.IsLeaf())
    {
        leaves.push_back({&node, depth});
        return;
    }
    for (int i = 0; i < node.child_count; ++i)
    {
        CollectLeaves(tree, Child(tree, node, i), depth + 1, leaves);
    }
}

// Checks the split rule and the child order of every split node below node.
void CheckSplits(const qzcollision_quadtree& tree, const qzcollision_quadtree_node& node, qzvector3d minCell)
{
    if (node.IsLeaf())
    {
        return;
    }
    bool mayHalve[3];
    for (int k = 0; k < 3; ++k)
    {
        // An axis exactly as long as the minimum may still be halved once the node splits at all:
        // a box of 10 x 4 x 1 m with a minimum of 4 x 4 x 40 halves both x and y. A box that
        // exceeds the minimum on no axis stays a leaf and does not get this far.
        mayHalve[k] = Axis(node.box_max, k) - Axis(node.box_min, k) >= Axis(minCell, k);
    }
    std::vector<int> expectedAxes;
    // At most two axes are halved, with x and y preferred over x and z, and those over y and z.
    // Where all three are long enough, z keeps its full length.
    if (mayHalve[0] && mayHalve[1])
    {
        expectedAxes = {0, 1};
    }
    else if (mayHalve[0] && mayHalve[2])
    {
        expectedAxes = {0, 2};
    }
    else if (mayHalve[1] && mayHalve[2])
    {
        expectedAxes = {1, 2};
    }
    else
    {
        // With one axis long enough the node has two children instead of four.
        expectedAxes = {mayHalve[0] ? 0 : (mayHalve[1] ? 1 : 2)};
    }
    // Starts below 0 so that the child in the lower half of each halved axis, code 0, passes the
    // first comparison.
    int previousCode = -1;
    for (int i = 0; i < node.child_count; ++i)
    {
        const qzcollision_quadtree_node& child = Child(tree, node, i);
        int code = 0;
        for (int k = 0; k < 3; ++k)
        {
            const double lo = Axis(node.box_min, k);
            const double hi = Axis(node.box_max, k);
            const double middle = (lo + hi) / 2;
            const auto at = std::find(expectedAxes.begin(), expectedAxes.end(), k);
            if (at == expectedAxes.end())
            {
                // An axis that is not halved must be handed down unchanged.
                ASSERT_EQ(Axis(child.box_min, k), lo);
                ASSERT_EQ(Axis(child.box_max, k), hi);
                continue;
            }
            // Compared exactly, without a tolerance, so the tree has to compute its middle to the
            // same double as the line above.
            const bool high = Axis(child.box_min, k) == middle;
            ASSERT_EQ(Axis(child.box_min, k), high ? middle : lo);
            ASSERT_EQ(Axis(child.box_max, k), high ? hi : middle);
            // The position in expectedAxes gives the bit, not the axis number. With x and z
            // halved, a child low in x and high in z has code 2.
            code |= (high ? 1 : 0) << (at - expectedAxes.begin());
        }
        // Strictly rising codes also rule out two children over the same quarter. A gap in the
        // codes is accepted.
        ASSERT_GT(code, previousCode) << "children must come lower half first, the first axis varying fastest";
        previousCode = code;
        // A fatal assertion leaves only the call it fails in, so the callers go on with their
        // remaining children.
        CheckSplits(tree, child, minCell);
    }
}
} // namespace

TEST(qzcollision_quadtree, SplitCases)
{
    struct split_case
    {
        const char* name;
        qzvector3d hi; // box from the origin
        uint32_t triangles;
        uint32_t maxPerLeaf;
        int children; // of the root
        qzvector3d firstChildMax;
    };

    // clang-format off
    const split_case cases[] = {
        {"10 x 4 m halves x and y", {10, 4, 1}, 200, 2, 4, {5, 2, 1}},
        {"equal to the minimum stays a leaf", {4, 4, 40}, 200, 2, 0, {}},
        {"exactly the maximum stays a leaf", {100, 100, 1}, 5, 5, 0, {}},
        {"one more than the maximum splits", {100, 100, 1}, 6, 5, 4, {50, 50, 1}},
        {"y too small halves x and z", {10, 2, 100}, 200, 2, 4, {5, 2, 50}},
        {"x too small halves y and z", {2, 10, 100}, 200, 2, 4, {2, 5, 50}},
        {"only y may be halved", {2, 10, 1}, 200, 2, 2, {2, 5, 1}},
    };
    // clang-format on
    const qzvector3d minCell = {4, 4, 40};
    // Traced for the box of 10 x 2 x 100 m: y is below its minimum of 4, x and z reach theirs of 4
    // and 40, so the root gets four children and the first one ends at (5, 2, 50).
    for (const split_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qzcollision_quadtree tree;
        AddTriangles(tree, Scatter(static_cast<int>(c.triangles), {0, 0, 0}, c.hi, 0.15f, 7), 0.1f);
        ASSERT_TRUE(Build(tree, c.maxPerLeaf, minCell, {0, 0, 0}, c.hi));
        const qzcollision_quadtree_node& root = tree.GetRoot();
        ASSERT_EQ(root.child_count, c.children);
        if (c.children == 0)
        {
            EXPECT_EQ(root.end - root.first, static_cast<int32_t>(c.triangles));
            continue;
        }
        const qzcollision_quadtree_node& first = Child(tree, root, 0);
        EXPECT_EQ(first.box_min.x, 0.0);
        EXPECT_EQ(first.box_max.x, c.firstChildMax.x);
        EXPECT_EQ(first.box_max.y, c.firstChildMax.y);
        EXPECT_EQ(first.box_max.z, c.firstChildMax.z);
        CheckSplits(tree, root, minCell);
    }
}

TEST(qzcollision_quadtree, RandomMeshInvariants)
{
    // The mesh is 20 m high, so the first cell, 40 m in z, allows halving in x and y only. With
    // the second, x and y drop from 12.5 to 6.25 m, below 8, after which a crowded node can still
    // be halved in z alone.
    const qzvector3d minCells[] = {{4, 4, 40}, {8, 8, 2}};
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        for (const qzvector3d& minCell : minCells)
        {
            SCOPED_TRACE(seed);
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> position(0.0f, 100.0f);
            std::uniform_real_distribution<float> height(0.0f, 20.0f);
            std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
            qzcollision_quadtree tree;
            for (int i = 0; i < 800; ++i)
            {
                // Mostly small triangles, some long ones that span many cells.
                const float reach = (i % 25 == 0) ? 12.0f : 1.0f;
                const qzvector3f a = {position(random), position(random), height(random)};
                // Clamping keeps the corners inside the root box, so that no triangle lies partly
                // outside the tree. The two calls below may run in either order, as C++ leaves the
                // order of arguments open; the checks hold for both.
                const auto near = [&]
                {
                    return qzvector3f{std::clamp(a.x + spread(random) * reach, 0.0f, 100.0f),
                                      std::clamp(a.y + spread(random) * reach, 0.0f, 100.0f),
                                      std::clamp(a.z + spread(random), 0.0f, 20.0f)};
                };
                tree.GetTriangles().EmplaceBack()->Set(a, near(), near(), 32);
            }
            const uint32_t maxPerLeaf = 10;
            ASSERT_TRUE(Build(tree, maxPerLeaf, minCell, {0, 0, 0}, {100, 100, 20}));

            std::vector<leaf_info> leaves;
            CollectLeaves(tree, tree.GetRoot(), 0, leaves);
            const qzlist<uint32_t>& refs = tree.GetItemRefs();
            const qzlist<qzcollision_triangle>& triangles = tree.GetTriangles();
            for (const leaf_info& leaf : leaves)
            {
                const qzcollision_quadtree_node& node = *leaf.node;
                std::set<uint32_t> held;
                for (int32_t i = node.first; i < node.end; ++i)
                {
                    ASSERT_TRUE(held.insert(refs[static_cast<uint64_t>(i)]).second) << "a triangle twice in one leaf";
                }
                for (uint32_t t = 0; t < triangles.count; ++t)
                {
                    // Checked in both directions: a leaf must refer to each triangle that
                    // ClassifyBox does not put outside its box (-1), and to no other.
                    const bool overlaps = triangles[t].ClassifyBox(node.box_min, node.box_max) != -1;
                    ASSERT_EQ(held.count(t) == 1, overlaps) << "triangle " << t;
                }
                // A leaf may exceed the limit only if none of its sides is longer than the minimum
                // cell.
                if (held.size() > maxPerLeaf)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        EXPECT_LE(Axis(node.box_max, k) - Axis(node.box_min, k), Axis(minCell, k));
                    }
                }
            }
            CheckSplits(tree, tree.GetRoot(), minCell);
        }
    }
}

TEST(qzcollision_quadtree, StatisticsLineOfOneLeaf)
{
    qzcollision_quadtree tree;
    tree.SetName(qzstring_u8("scenestatic"));
    AddTriangles(tree, {{1, 1, 1}, {2, 2, 1}, {3, 1, 2}});
    const qzcollision_logcapture log;
    // Three triangles are below the limit of 20, so the root stays the only leaf. Its box, 10 x 5
    // x 3 m, is what the line reports as min.
    ASSERT_TRUE(tree.BuildFromTriangles(20, {4, 4, 40}, {-5, -2.5, 0}, {5, 2.5, 3}, qzmatrix4d(), qzmatrix4d(), true));
    const qzcollision_quadtree_stats stats = tree.GetStats();
    EXPECT_EQ(stats.nodes, 1u);
    EXPECT_EQ(stats.leaves, 1u);
    EXPECT_EQ(stats.depth, 0u);
    EXPECT_EQ(stats.leaf_items, 3u);
    EXPECT_EQ(stats.max_per_leaf, 3u);
    const std::string text = log.GetText();
    // Must be fatal, since substr throws when its start lies past the end of the text.
    ASSERT_GT(text.size(), 38u);
    EXPECT_EQ(text.substr(38), // behind the log's prefix of seconds and module
              "  qt 'scenestatic':  omin=((    4.0     4.0    40.0)) bb=((   -5.0    -2.5     0.0)-(    5.0     2.5"
              "     3.0))  numin=     3 -> mem=0.00MB  nodes=  1  endnodes=  1  endobj=    3  depth= 0  "
              "maxpernode=   3  min=((   10.0     5.0     3.0))\n");
}

TEST(qzcollision_quadtree, BadMinimumCellsNeverHalveAnAxis)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct cell_case
    {
        qzvector3d minCell;
        int children;
    };

    const cell_case cases[] = {
        {{0, 0, 0}, 0}, {{-1, -1, -1}, 0}, {{nan, nan, nan}, 0}, {{inf, inf, inf}, 0}, {{0, 4, 0}, 2}, {{nan, 4, 4}, 4},
    };
    // A minimum that is zero, negative, NaN or infinite bars its own axis and leaves the others
    // free: {0, 4, 0} halves y alone for two children, {nan, 4, 4} halves y and z for four.
    for (const cell_case& c : cases)
    {
        SCOPED_TRACE(c.minCell.x);
        qzcollision_quadtree tree;
        AddTriangles(tree, Scatter(100, {0, 0, 0}, {20, 20, 20}, 0.15f, 3));
        // The build still succeeds where no axis may be halved; the root then keeps its 100
        // triangles despite the limit of 2.
        ASSERT_TRUE(Build(tree, 2, c.minCell, {0, 0, 0}, {20, 20, 20}));
        EXPECT_EQ(tree.GetRoot().child_count, c.children);
    }
}

TEST(qzcollision_quadtree, DepthEndsAt32)
{
    qzcollision_quadtree tree;
    const qzvector3f p = {0.3141f, 0.2718f, 0.1618f};
    for (int i = 0; i < 50; ++i)
    {
        tree.GetTriangles().EmplaceBack()->Set(p, p, p, 32); // identical points never spread over cells
    }
    // After 32 halvings a side is about 2.3e-10 m, still far above the minimum of 1e-30, and the
    // copies stay together in whatever cell they reach. Neither the cell size nor the count can
    // end the splitting, which leaves the depth limit.
    ASSERT_TRUE(Build(tree, 1, {1e-30, 1e-30, 1e-30}, {0, 0, 0}, {1, 1, 1}));
    const qzcollision_quadtree_stats stats = tree.GetStats();
    EXPECT_EQ(stats.depth, 32u);
    EXPECT_EQ(stats.max_per_leaf, 50u);
}

TEST(qzcollision_quadtree, NonFiniteTrianglesAreLeftOut)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    qzcollision_quadtree tree;
    AddTriangles(tree, {{1, 1, 1}, {nan, 1, 1}, {2, inf, 1}});
    ASSERT_TRUE(Build(tree, 20, {4, 4, 40}, {0, 0, 0}, {10, 10, 10}));
    // Leaving out two of the three triangles does not fail the build. The root is a leaf here, so
    // its range counts the one that is left.
    EXPECT_EQ(tree.GetRoot().end - tree.GetRoot().first, 1);

    qzcollision_quadtree broken;
    AddTriangles(broken, {{nan, 1, 1}, {1, nan, 1}});
    EXPECT_FALSE(Build(broken, 20, {4, 4, 40}, {0, 0, 0}, {10, 10, 10}));
    qzcollision_quadtree brokenBox;
    AddTriangles(brokenBox, {{1, 1, 1}});
    // A NaN in the root box fails the build even though the triangle itself is finite.
    EXPECT_FALSE(Build(brokenBox, 20, {4, 4, 40}, {0, 0, 0}, {10, nan, 10}));
}

TEST(qzcollision_quadtree, EmptyTreeIsNotBuilt)
{
    qzcollision_quadtree tree;
    EXPECT_FALSE(Build(tree, 20, {4, 4, 40}, {0, 0, 0}, {10, 10, 10}));
    EXPECT_TRUE(tree.GetItemRefs().IsEmpty());
    // Not even a root node is stored after a failed build of an empty list.
    EXPECT_TRUE(tree.GetNodes().IsEmpty());
}
