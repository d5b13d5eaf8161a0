/*
 * Builds a tree of axis-aligned boxes over either triangles or objects and collects the objects
 * near a given box. Both builders put item indices into a BuildContext and hand it to Build, which
 * resets the node and reference lists and descends through BuildNode. Nodes name their children by
 * index in m_Nodes, and leaves name a range of m_ItemRefs whose entries index the triangles or
 * objects, so these links survive when the lists grow. An item that meets several leaves is listed
 * in each of them. The items must be in place before a builder runs.
 */
#include "physics/collision/qzcollision_quadtree.h"

#include "physics/collision/qzcollision_log.h"
#include "physics/collision/qzcollision_object.h"

#include <cmath>
#include <limits>

namespace
{
constexpr uint64_t kWorkingListEntries = 1024;

bool QuadtreeIsFinite(const qzvector3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool QuadtreeIsFinite(const qzvector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double Axis(const qzvector3d& v, int k)
{
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// The conditional picks the component itself, not a copy, so the assignment changes the vector; an
// index other than 0 or 1 means z.
void SetAxis(qzvector3d& v, int k, double value)
{
    (k == 0 ? v.x : (k == 1 ? v.y : v.z)) = value;
}

// Shrinks a list to its count so a built tree holds no slack; an empty list gives its block back.
template <typename T> void Trim(qzlist<T>& list)
{
    if (list.count == 0)
    {
        list.FreeAll();
    }
    else
    {
        list.Reserve(list.count);
    }
}
} // namespace

// Settings and scratch lists shared by the BuildNode calls of one build. One working list per
// depth is enough because the descent has a single open node at each depth.
struct qzcollision_quadtree::BuildContext
{
    uint64_t maxPerLeaf = 1;
    bool objects = false;
    double minCell[3] = {};
    bool halvable[3] = {}; // a minimum that is not a positive finite number forbids halving that axis
    qzlist<uint32_t> all;
    qzlist<qzlist<uint32_t>> levels; // one working list per depth, reused by every node of that depth
    bool overflow = false;           // leaf ranges would pass the int32 indices of the nodes
};

// Adds this node and its subtree to the totals. Leaf items count references, so an item listed in
// three leaves counts three times. The smallest leaf size is kept per axis, so its three values
// may come from different leaves.
void qzcollision_quadtree_node::CollectStats(qzcollision_quadtree_stats& stats, uint32_t depth) const
{
    ++stats.nodes;
    if (IsLeaf())
    {
        const uint64_t items = static_cast<uint64_t>(end - first);
        ++stats.leaves;
        stats.leaf_items += items;
        stats.depth = depth > stats.depth ? depth : stats.depth;
        stats.max_per_leaf = items > stats.max_per_leaf ? items : stats.max_per_leaf;
        stats.min_leaf_size.x = std::fmin(stats.min_leaf_size.x, box_max.x - box_min.x);
        stats.min_leaf_size.y = std::fmin(stats.min_leaf_size.y, box_max.y - box_min.y);
        stats.min_leaf_size.z = std::fmin(stats.min_leaf_size.z, box_max.z - box_min.z);
        return;
    }
    for (int i = 0; i < child_count; ++i)
    {
        tree->GetNodes()[static_cast<uint64_t>(children[i])].CollectStats(stats, depth + 1);
    }
}

bool qzcollision_quadtree::BuildFromTriangles(uint32_t maxPerLeaf, const qzvector3d& minCell, const qzvector3d& boxMin,
                                              const qzvector3d& boxMax, const qzmatrix4d& localToWorld,
                                              const qzmatrix4d& worldToLocal, bool logStats)
{
    m_LocalToWorld = localToWorld;
    m_WorldToLocal = worldToLocal;
    BuildContext context;
    context.maxPerLeaf = maxPerLeaf;
    context.objects = false;
    context.minCell[0] = minCell.x;
    context.minCell[1] = minCell.y;
    context.minCell[2] = minCell.z;
    context.all.Reserve(m_Triangles.count);
    for (uint64_t i = 0; i < m_Triangles.count; ++i)
    {
        const qzcollision_triangle& triangle = m_Triangles.data[i];
        // A non-finite corner would make every box test undefined; such a triangle can never be touched.
        if (QuadtreeIsFinite(triangle.a) && QuadtreeIsFinite(triangle.b) && QuadtreeIsFinite(triangle.c))
        {
            // The index refers to the full triangle list, so skipping a triangle does not renumber
            // those after it.
            context.all.PushBack(static_cast<uint32_t>(i));
        }
    }
    const bool built = Build(context, boxMin, boxMax);
    if (logStats)
    {
        // Logged even when the build failed, so an empty tree shows up in the statistics.
        LogStats(minCell, sizeof(qzcollision_triangle));
    }
    return built;
}

bool qzcollision_quadtree::BuildFromObjects(const qzvector3d& minCell, const qzvector3d& boxMin,
                                            const qzvector3d& boxMax, const qzmatrix4d& localToWorld,
                                            const qzmatrix4d& worldToLocal)
{
    m_LocalToWorld = localToWorld;
    m_WorldToLocal = worldToLocal;
    BuildContext context;
    // Splitting goes on until a leaf holds one object or the minimum cell or depth stops it.
    context.maxPerLeaf = 1;
    context.objects = true;
    context.minCell[0] = minCell.x;
    context.minCell[1] = minCell.y;
    context.minCell[2] = minCell.z;
    context.all.Reserve(m_Objects.count);
    for (uint64_t i = 0; i < m_Objects.count; ++i)
    {
        // Null entries are offered as well; Contains turns them away.
        context.all.PushBack(static_cast<uint32_t>(i));
    }
    const bool built = Build(context, boxMin, boxMax);
    LogStats(minCell, sizeof(qzcollision_object*));
    return built;
}

bool qzcollision_quadtree::Build(BuildContext& context, const qzvector3d& boxMin, const qzvector3d& boxMax)
{
    for (int k = 0; k < 3; ++k)
    {
        // If no axis may be halved, the root stays a single leaf holding all its items.
        context.halvable[k] = std::isfinite(context.minCell[k]) && context.minCell[k] > 0.0;
    }
    const uint64_t itemCount = context.objects ? m_Objects.count : m_Triangles.count;
    m_ItemRefs.Clear();
    m_ItemRefs.Reserve(itemCount * 2);
    m_Nodes.Clear();
    m_Nodes.Reserve(kReservedNodes);
    m_Root = qzcollision_quadtree_node();
    m_Root.tree = this;
    m_Root.box_min = boxMin;
    m_Root.box_max = boxMax;
    context.levels.Reserve(kPreparedDepths);
    for (int depth = 0; depth < kPreparedDepths; ++depth)
    {
        context.levels.EmplaceBack()->Reserve(kWorkingListEntries);
    }

    // With a non-finite box or no items the root keeps its empty range, and the build reports
    // false.
    if (QuadtreeIsFinite(boxMin) && QuadtreeIsFinite(boxMax) && context.all.count > 0)
    {
        BuildNode(context, m_Root, boxMin, boxMax, 0, context.all.data, context.all.count);
    }
    // A tree whose ranges do not fit is dropped as a whole: the root becomes an empty node with
    // the same box, and the result is false.
    if (context.overflow)
    {
        m_ItemRefs.Clear();
        m_Nodes.Clear();
        m_Root = qzcollision_quadtree_node();
        m_Root.tree = this;
        m_Root.box_min = boxMin;
        m_Root.box_max = boxMax;
    }
    Trim(m_Nodes);
    Trim(m_ItemRefs);
    return m_Root.child_count > 0 || m_Root.end > m_Root.first;
}

// Decides whether an item belongs in a cell. For triangles a class of -1 means outside. For
// objects the bounds are inclusive, so one that spans x 0 to 5 goes into both the cell 0 to 5 and
// the cell 5 to 10.
bool qzcollision_quadtree::Contains(const BuildContext& context, uint32_t item, const qzvector3d& boxMin,
                                    const qzvector3d& boxMax) const
{
    if (!context.objects)
    {
        return m_Triangles.data[item].ClassifyBox(boxMin, boxMax) != -1;
    }
    const qzcollision_object* object = m_Objects.data[item];
    if (object == nullptr)
    {
        return false;
    }
    const qzvector3d& lo = object->GetWorldMin();
    const qzvector3d& hi = object->GetWorldMax();
    return lo.x <= boxMax.x && hi.x >= boxMin.x && lo.y <= boxMax.y && hi.y >= boxMin.y && lo.z <= boxMax.z &&
           hi.z >= boxMin.z;
}

// Filters the parent's items down to this box, then either splits or writes a leaf. False means
// that nothing lies in the box, and the caller then drops the child. A child joins m_Nodes after
// its own subtree, so descendants come before their parent; the root stays apart in m_Root.
bool qzcollision_quadtree::BuildNode(BuildContext& context, qzcollision_quadtree_node& node, const qzvector3d& boxMin,
                                     const qzvector3d& boxMax, int depth, const uint32_t* parentItems,
                                     uint64_t parentCount)
{
    node.tree = this;
    node.box_min = boxMin;
    node.box_max = boxMax;
    node.first = 0;
    node.end = 0;
    node.child_count = 0;

    while (context.levels.count <= static_cast<uint64_t>(depth))
    {
        context.levels.EmplaceBack()->Reserve(kWorkingListEntries);
    }
    qzlist<uint32_t>& list = context.levels.data[depth];
    list.Clear();
    for (uint64_t i = 0; i < parentCount; ++i)
    {
        if (Contains(context, parentItems[i], boxMin, boxMax))
        {
            list.PushBack(parentItems[i]);
        }
    }
    if (list.count == 0)
    {
        return false;
    }
    // Deeper levels may move the list records (not their buffers), so keep the buffer, not the record.
    const uint32_t* items = list.data;
    const uint64_t count = list.count;

    bool exceeds = false;
    bool mayHalve[3] = {};
    for (int k = 0; k < 3; ++k)
    {
        const double size = Axis(boxMax, k) - Axis(boxMin, k);
        // One axis must be larger than its minimum to start a split, but an axis equal to its
        // minimum may take part. With a minimum of 10 on each axis, a 20 by 10 by 10 box is cut in
        // x and y. The minimum limits what may be halved, not the resulting size: 15 becomes 7.5.
        exceeds = exceeds || (context.halvable[k] && size > context.minCell[k]);
        mayHalve[k] = context.halvable[k] && size >= context.minCell[k];
    }

    // The item limit is a target: a leaf keeps more items when its size or depth forbids another
    // split.
    if (count > context.maxPerLeaf && exceeds && depth < kMaxDepth)
    {
        int axes[2] = {0, 0};
        int axisCount = 2;
        // At most two axes are halved at once, with x and y preferred. Height is cut only when x
        // or y can no longer be halved.
        if (mayHalve[0] && mayHalve[1])
        {
            axes[0] = 0;
            axes[1] = 1;
        }
        else if (mayHalve[0] && mayHalve[2])
        {
            axes[0] = 0;
            axes[1] = 2;
        }
        else if (mayHalve[1] && mayHalve[2])
        {
            axes[0] = 1;
            axes[1] = 2;
        }
        else
        {
            axisCount = 1;
            // Exactly one axis is left here. A size above the minimum also passes the inclusive
            // test, so z is halvable when x and y are not.
            axes[0] = mayHalve[0] ? 0 : (mayHalve[1] ? 1 : 2);
        }

        // Two axes give four children, one axis gives two.
        const int childCount = 1 << axisCount;
        for (int c = 0; c < childCount; ++c)
        {
            qzvector3d childMin = boxMin;
            qzvector3d childMax = boxMax;
            for (int j = 0; j < axisCount; ++j)
            {
                const int k = axes[j];
                const double middle = (Axis(boxMin, k) + Axis(boxMax, k)) / 2.0;
                // The first halved axis varies fastest: low-low, high-low, low-high, high-high.
                if (((c >> j) & 1) == 0)
                {
                    SetAxis(childMax, k, middle);
                }
                else
                {
                    SetAxis(childMin, k, middle);
                }
            }
            // The child is built in a local and appended afterwards, because the recursion appends
            // to m_Nodes and could move an element being filled there. Its index is the count just
            // before the append.
            qzcollision_quadtree_node child;
            if (BuildNode(context, child, childMin, childMax, depth + 1, items, count))
            {
                node.children[node.child_count++] = static_cast<int32_t>(m_Nodes.count);
                m_Nodes.PushBack(child);
            }
        }
        return true;
    }

    // Checked before anything is written, so the casts below stay in range. The flag makes Build
    // discard the tree, whatever this node returns.
    if (m_ItemRefs.count + count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    {
        context.overflow = true;
        return true;
    }
    // The range is half open: with 100 references present and 7 items, first is 100 and end is
    // 107.
    node.first = static_cast<int32_t>(m_ItemRefs.count);
    for (uint64_t i = 0; i < count; ++i)
    {
        m_ItemRefs.PushBack(items[i]);
    }
    node.end = static_cast<int32_t>(m_ItemRefs.count);
    return true;
}

// Only loads the objects. The tree stays empty until BuildFromObjects runs, so queries before that
// find nothing.
void qzcollision_quadtree::ResetWithObjects(qzcollision_object* const* objects, uint64_t count)
{
    Clear();
    m_Name = qzstring_u8("cw_static_obj");
    m_Objects.Reserve(count);
    for (uint64_t i = 0; i < count; ++i)
    {
        m_Objects.PushBack(objects[i]);
    }
}

void qzcollision_quadtree::Clear()
{
    m_Triangles.FreeAll();
    m_Objects.FreeAll();
    m_ItemRefs.FreeAll();
    m_Nodes.FreeAll();
    m_Root = qzcollision_quadtree_node();
    // A default node has to be tied to its tree again, since CollectStats reaches the children
    // through this pointer.
    m_Root.tree = this;
    m_LocalToWorld = qzmatrix4d();
    m_WorldToLocal = qzmatrix4d();
}

void qzcollision_quadtree::ForgetObject(const qzcollision_object* object)
{
    for (uint64_t i = 0; i < m_Objects.count; ++i)
    {
        if (m_Objects.data[i] == object)
        {
            // The slot is emptied, not removed: the leaves refer to objects by position, and
            // closing the gap would make them point at the wrong ones. CollectObjectsInBox skips
            // null slots.
            m_Objects.data[i] = nullptr;
        }
    }
}

qzcollision_quadtree_stats qzcollision_quadtree::GetStats() const
{
    qzcollision_quadtree_stats stats;
    const double huge = std::numeric_limits<double>::infinity();
    // Infinity lets the first leaf set each axis through fmin.
    stats.min_leaf_size = {huge, huge, huge};
    m_Root.CollectStats(stats, 0);
    return stats;
}

void qzcollision_quadtree::LogStats(const qzvector3d& minCell, uint64_t itemBytes) const
{
    const qzcollision_quadtree_stats stats = GetStats();
    const uint64_t itemCount = m_Objects.count > 0 ? m_Objects.count : m_Triangles.count;
    // Counts the item array alone, without nodes and references: 131072 items of 8 bytes show as
    // 1.00 MB.
    const double megabytes = static_cast<double>(itemCount * itemBytes) / 1048576.0;
    qzcollision_Log("  qt '%s':  omin=(%7.1f) bb=(%7.1f-%7.1f)  numin=%6u -> mem=%.2fMB  nodes=%3u  endnodes=%3u  "
                    "endobj=%5u  depth=%2u  maxpernode=%4u  min=(%7.1f)\n",
                    m_Name, minCell, m_Root.box_min, m_Root.box_max, itemCount, megabytes, stats.nodes, stats.leaves,
                    stats.leaf_items, stats.depth, stats.max_per_leaf, stats.min_leaf_size);
}

// Appends to the output without clearing it. An object listed in several matching leaves is added
// once for each, so the caller must expect duplicates.
void qzcollision_quadtree::CollectObjectsInBox(const qzvector3d& boxMin, const qzvector3d& boxMax,
                                               qzlist<qzcollision_object*, 8>& out) const
{
    const auto overlaps = [&](const qzcollision_quadtree_node& node)
    {
        return node.box_min.x <= boxMax.x && node.box_max.x >= boxMin.x && node.box_min.y <= boxMax.y &&
               node.box_max.y >= boxMin.y && node.box_min.z <= boxMax.z && node.box_max.z >= boxMin.z;
    };
    Walk<64>(overlaps,
             [&](const qzcollision_quadtree_node& leaf)
             {
                 // Testing the leaf here covers a root that is itself a leaf, without relying on
                 // the walk to have tested it.
                 if (overlaps(leaf))
                 {
                     for (int32_t i = leaf.first; i < leaf.end; ++i)
                     {
                         qzcollision_object* object = m_Objects.data[m_ItemRefs.data[i]];
                         if (object != nullptr)
                         {
                             out.PushBack(object);
                         }
                     }
                 }
                 return false;
             });
}

// The basis vectors lie in elements 0, 4 and 8 onwards and the translation in 12 to 14. Elements
// 3, 7, 11 and 15 are not read, so there is no perspective division. An identity basis with
// translation (10, 0, 0) takes (1, 2, 3) to (11, 2, 3).
qzvector3d qzcollision_quadtree::TransformPoint(const qzmatrix4d& m, const qzvector3d& p)
{
    const double* s = m.m;
    return {p.x * s[0] + p.y * s[4] + p.z * s[8] + s[12], p.x * s[1] + p.y * s[5] + p.z * s[9] + s[13],
            p.x * s[2] + p.y * s[6] + p.z * s[10] + s[14]};
}
