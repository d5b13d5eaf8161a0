#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/strings/qzstring_u8.h"
#include "physics/collision/qzcollision_triangle.h"

#include <cstdint>

class qzcollision_object;
class qzcollision_quadtree;

// Figures of one built tree, gathered for the statistics line.
struct qzcollision_quadtree_stats
{
    uint32_t nodes = 0; // root included
    uint32_t leaves = 0;
    uint64_t leaf_items = 0; // sum over the leaves, an item counted once per leaf it lies in
    uint32_t depth = 0;      // deepest leaf; the root has depth 0
    uint64_t max_per_leaf = 0;
    qzvector3d min_leaf_size; // per axis, the smallest leaf extent (m)
};

// One cell of a quadtree. A leaf (no children) owns the range [first, end) of its tree's item references;
// a split node owns none. Children are indices into the tree's node list.
struct qzcollision_quadtree_node
{
    bool IsLeaf() const { return child_count == 0; }

    void CollectStats(qzcollision_quadtree_stats& stats, uint32_t depth) const;

    int32_t first = 0;
    int32_t end = 0;
    const qzcollision_quadtree* tree = nullptr;
    int32_t child_count = 0;
    int32_t children[4] = {};
    qzvector3d box_min; // local frame of the tree (m)
    qzvector3d box_max;
};

// Adaptive quadtree over either triangles (a static collision object, which owns them) or object references
// (the world's object tree, which does not own them). An item that overlaps several leaves is referenced by each.
// Built while no query runs; afterwards read-only, so any number of threads may walk it.
class qzcollision_quadtree
{
public:
    static constexpr int kMaxDepth = 32;       // deeper nodes become leaves, whatever the cell size says
    static constexpr int kPreparedDepths = 24; // working lists made before building; more are added on demand
    static constexpr uint64_t kReservedNodes = 4096;

    qzcollision_quadtree() = default;
    qzcollision_quadtree(const qzcollision_quadtree&) = delete;
    qzcollision_quadtree& operator=(const qzcollision_quadtree&) = delete;
    virtual ~qzcollision_quadtree() = default;

    // Builds over the triangles of the item array. A node splits while it holds more than maxPerLeaf triangles
    // and exceeds minCell on some axis; an axis whose minimum is not a positive finite number is never halved.
    // Triangles with a non-finite coordinate are left out. True when the tree is not empty.
    bool BuildFromTriangles(uint32_t maxPerLeaf, const qzvector3d& minCell, const qzvector3d& boxMin,
                            const qzvector3d& boxMax, const qzmatrix4d& localToWorld, const qzmatrix4d& worldToLocal,
                            bool logStats);

    // As above over the object references by their world boxes, one object per leaf; always logs its line.
    bool BuildFromObjects(const qzvector3d& minCell, const qzvector3d& boxMin, const qzvector3d& boxMax,
                          const qzmatrix4d& localToWorld, const qzmatrix4d& worldToLocal);

    // Empties the tree (identity matrices), names it "cw_static_obj" and copies the references in order.
    void ResetWithObjects(qzcollision_object* const* objects, uint64_t count);

    // No items, references or nodes; root reset; identity matrices. The name stays.
    void Clear();

    qzcollision_quadtree_stats GetStats() const;

    // Depth-first walk with a fixed stack of N nodes. The root is pushed untested; a split node pushes, in
    // child order, each child that passes childTest while the stack has room (a child that finds it full is
    // not visited). leafVisit(leaf) returns true to end the walk.
    template <int N, typename ChildTest, typename LeafVisit>
    void Walk(ChildTest&& childTest, LeafVisit&& leafVisit) const
    {
        const qzcollision_quadtree_node* stack[N];
        int top = 0;
        stack[top++] = &m_Root;
        while (top > 0)
        {
            const qzcollision_quadtree_node* node = stack[--top];
            if (node->IsLeaf())
            {
                if (leafVisit(*node))
                {
                    return;
                }
                continue;
            }
            for (int i = 0; i < node->child_count && top < N; ++i)
            {
                const qzcollision_quadtree_node* child = &m_Nodes.data[node->children[i]];
                if (childTest(*child))
                {
                    stack[top++] = child;
                }
            }
        }
    }

    // Object tree: appends every object of each leaf whose box overlaps [boxMin, boxMax] (faces touching
    // included) to out; an object in several such leaves is appended once per leaf. Fixed stack of 64.
    void CollectObjectsInBox(const qzvector3d& boxMin, const qzvector3d& boxMax,
                             qzlist<qzcollision_object*, 8>& out) const;

    const qzcollision_quadtree_node& GetRoot() const { return m_Root; }

    const qzlist<qzcollision_quadtree_node>& GetNodes() const { return m_Nodes; }

    // Item references hold indices into the item array (triangles or objects).
    const qzlist<uint32_t>& GetItemRefs() const { return m_ItemRefs; }

    qzlist<qzcollision_triangle>& GetTriangles() { return m_Triangles; }

    const qzlist<qzcollision_triangle>& GetTriangles() const { return m_Triangles; }

    const qzlist<qzcollision_object*>& GetObjects() const { return m_Objects; }

    // The world's object tree empties the slot of a deleted object at once, so no walk can reach it.
    void ForgetObject(const qzcollision_object* object);

    const qzmatrix4d& GetLocalToWorld() const { return m_LocalToWorld; }

    const qzmatrix4d& GetWorldToLocal() const { return m_WorldToLocal; }

    const qzstring_u8& GetName() const { return m_Name; }

    void SetName(const qzstring_u8& name) { m_Name = name; }

    // p * M in the row-vector reading of the stored matrix (translation in elements 12 to 14).
    static qzvector3d TransformPoint(const qzmatrix4d& m, const qzvector3d& p);

private:
    struct BuildContext;

    bool Build(BuildContext& context, const qzvector3d& boxMin, const qzvector3d& boxMax);
    bool BuildNode(BuildContext& context, qzcollision_quadtree_node& node, const qzvector3d& boxMin,
                   const qzvector3d& boxMax, int depth, const uint32_t* parentItems, uint64_t parentCount);
    bool Contains(const BuildContext& context, uint32_t item, const qzvector3d& boxMin, const qzvector3d& boxMax) const;
    void LogStats(const qzvector3d& minCell, uint64_t itemBytes) const;

    qzlist<qzcollision_triangle> m_Triangles; // items of a triangle tree, owned
    qzlist<qzcollision_object*> m_Objects;    // items of the object tree, not owned; null once forgotten
    qzlist<uint32_t> m_ItemRefs;              // leaf ranges, indices into the item array
    qzcollision_quadtree_node m_Root;
    qzlist<qzcollision_quadtree_node> m_Nodes; // every node but the root, children before their parent
    qzmatrix4d m_LocalToWorld;
    qzmatrix4d m_WorldToLocal;
    qzstring_u8 m_Name;
};
