/*
 * Finds the smallest enclosing ball by growing it from a few support points. Each round scans the
 * whole input for the point farthest outside, then rebuilds the ball from that pivot and the
 * previous support points. The ball state is a small stack filled by Push, while a linked list
 * keeps the support points at its front. The input pointer is set by Compute and cleared when Run
 * ends, so only the centre and squared radius remain to be read.
 */
#include "core/numerics/qzminiball.h"

#include "core/memory/qzmemory.h"

#include <cmath>

namespace
{
// Each round that grows the ball replaces the support set, so real inputs end after a few dozen rounds; the cap
// only keeps a hostile point set from holding the caller.
constexpr uint64_t kMaxPivotRounds = 1u << 20;

qzvector3d MiniballSub(const qzvector3d& u, const qzvector3d& v)
{
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

double MiniballDot(const qzvector3d& u, const qzvector3d& v)
{
    return u.x * v.x + u.y * v.y + u.z * v.z;
}
} // namespace

qzminiball::~qzminiball()
{
    if (m_Nodes != m_InlineNodes)
    {
        qzmemory_Free(m_Nodes);
    }
}

void qzminiball::Compute(const qzvector3d* points, uint64_t count)
{
    m_DoublePoints = points;
    Run(count);
}

void qzminiball::Compute(const qzvector3f* points, uint64_t count)
{
    m_FloatPoints = points;
    Run(count);
}

void qzminiball::Compute(const float* floats, uint64_t count, uint64_t stride, uint64_t offset)
{
    m_StridedFloats = floats;
    m_Stride = stride;
    m_Offset = offset;
    Run(count);
}

double qzminiball::GetRadius() const
{
    // The squared radius -1 of an empty set must not reach the square root.
    return m_SquaredRadius > 0.0 ? std::sqrt(m_SquaredRadius) : 0.0;
}

qzvector3d qzminiball::GetPoint(uint64_t index) const
{
    if (m_DoublePoints != nullptr)
    {
        return m_DoublePoints[index];
    }
    if (m_FloatPoints != nullptr)
    {
        const qzvector3f& p = m_FloatPoints[index];
        return {p.x, p.y, p.z};
    }
    const float* p = m_StridedFloats + index * m_Stride + m_Offset;
    return {p[0], p[1], p[2]};
}

bool qzminiball::IsFinitePoint(uint64_t index) const
{
    const qzvector3d p = GetPoint(index);
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Squared distance beyond the surface, positive outside. The empty ball has centre 0 and squared
// radius -1, so even a point at the origin has excess 1 and can start the ball.
double qzminiball::GetExcess(const qzvector3d& p) const
{
    const qzvector3d d = MiniballSub(p, m_Centre);
    return MiniballDot(d, d) - m_SquaredRadius;
}

// Adds p to the support and sets the ball through all support points; on false nothing has
// changed. The centre moves along v, the part of p - q0 at right angles to the earlier directions,
// so it stays equally far from the earlier points. From (0, 0, 0), pushing (2, 0, 0) gives z = 8,
// e = 4, f = 0.5, hence centre (1, 0, 0) and squared radius 1.
bool qzminiball::Push(const qzvector3d& p)
{
    const int k = m_SupportSize;
    if (k == 0)
    {
        m_Q0 = p;
        m_C[0] = p;
        m_R2[0] = 0.0;
    }
    else
    {
        // Orthogonalise p - q0 against the earlier support directions; z is twice the squared length left.
        qzvector3d v = MiniballSub(p, m_Q0);
        for (int i = 1; i < k; ++i)
        {
            const double a = MiniballDot(m_V[i], v) * 2.0 / m_Z[i];
            v = {v.x - a * m_V[i].x, v.y - a * m_V[i].y, v.z - a * m_V[i].z};
        }
        const double z = 2.0 * MiniballDot(v, v);
        // An (almost) affinely dependent point would divide by nearly zero below.
        if (z < kPushTolerance * m_SquaredRadius)
        {
            return false;
        }
        const qzvector3d d = MiniballSub(p, m_C[k - 1]);
        const double e = MiniballDot(d, d) - m_R2[k - 1];
        const double f = e / z;
        m_V[k] = v;
        m_Z[k] = z;
        m_C[k] = {m_C[k - 1].x + f * v.x, m_C[k - 1].y + f * v.y, m_C[k - 1].z + f * v.z};
        m_R2[k] = m_R2[k - 1] + e * f / 2.0;
    }
    m_Centre = m_C[k];
    m_SquaredRadius = m_R2[k];
    ++m_SupportSize;
    return true;
}

void qzminiball::Unlink(uint32_t index)
{
    node& n = m_Nodes[index];
    m_Nodes[n.prev].next = n.next;
    m_Nodes[n.next].prev = n.prev;
}

void qzminiball::LinkFront(uint32_t index)
{
    const uint32_t first = m_Nodes[0].next;
    m_Nodes[index].prev = 0;
    m_Nodes[index].next = first;
    m_Nodes[first].prev = index;
    m_Nodes[0].next = index;
}

void qzminiball::MoveToFront(uint32_t index)
{
    if (m_SupportEnd == index)
    {
        // The marker steps to the next node first; otherwise it would travel to the front with
        // this one and leave the support part empty.
        m_SupportEnd = m_Nodes[index].next;
    }
    Unlink(index);
    LinkFront(index);
}

uint32_t qzminiball::NewNode(uint64_t point)
{
    if (m_NodeCount == m_NodeCapacity)
    {
        // The first growth goes from 512 to 772 nodes. Links are indices, so they survive the move
        // to another buffer.
        const uint32_t capacity = m_NodeCapacity * 3 / 2 + 4;
        const uint64_t bytes = qzmemory_SaturatedSize(capacity, sizeof(node));
        if (m_Nodes == m_InlineNodes)
        {
            // The inline array is part of the object and cannot be reallocated, so its nodes are
            // copied to the heap once.
            node* heap = static_cast<node*>(qzmemory_AllocateBuffer(bytes));
            for (uint32_t i = 0; i < m_NodeCount; ++i)
            {
                heap[i] = m_InlineNodes[i];
            }
            m_Nodes = heap;
        }
        else
        {
            m_Nodes = static_cast<node*>(qzmemory_ReallocateBuffer(m_Nodes, bytes));
        }
        m_NodeCapacity = capacity;
    }
    const uint32_t index = m_NodeCount++;
    m_Nodes[index] = {0, 0, point};
    return index;
}

// Walks the list up to end and enlarges the ball for each point outside it. Such a point is pushed
// as a fixed support point, and the nodes before it are checked again under that condition.
void qzminiball::MoveToFrontPass(uint32_t end)
{
    m_SupportEnd = m_Nodes[0].next;
    // Four points fix a sphere in space, and the level arrays hold no fifth.
    if (m_SupportSize == kMaxSupport)
    {
        return;
    }
    for (uint32_t i = m_Nodes[0].next; i != end;)
    {
        const uint32_t j = i;
        // The next node is fetched before j moves, as the walk would otherwise continue from the
        // front of the list.
        i = m_Nodes[i].next;
        const qzvector3d p = GetPoint(m_Nodes[j].point);
        if (GetExcess(p) > 0.0 && Push(p))
        {
            MoveToFrontPass(j);
            // Only the level is released; the centre and radius found with p stay current. The
            // next Push at this level starts again from the stored ball one level below.
            --m_SupportSize;
            MoveToFront(j);
        }
    }
}

void qzminiball::Run(uint64_t count)
{
    m_SupportSize = 0;
    m_Centre = {};
    m_SquaredRadius = -1.0;
    m_NodeCount = 0;
    // Node 0 links to itself, so an empty list is a ring and linking needs no null checks. A heap
    // buffer from an earlier run is kept for reuse.
    const uint32_t end = NewNode(0);
    m_Nodes[end].prev = end;
    m_Nodes[end].next = end;
    m_SupportEnd = end;

    int roundsWithoutGrowth = 0;
    // Two rounds in a row without a larger radius end the search. For (0, 0, 0) and (2, 0, 0) the
    // squared radius goes -1, 0, 1, and two more rounds confirm it.
    for (uint64_t round = 0; roundsWithoutGrowth < 2 && round < kMaxPivotRounds; ++round)
    {
        const double before = m_SquaredRadius;
        double maxExcess = 0.0;
        uint64_t pivot = count;
        for (uint64_t i = 0; i < count; ++i)
        {
            const double e = GetExcess(GetPoint(i));
            // An infinite coordinate gives an infinite excess and would win the scan; a NaN excess
            // already fails the comparison.
            if (e > maxExcess && IsFinitePoint(i))
            {
                maxExcess = e;
                pivot = i;
            }
        }
        if (pivot < count && (m_SquaredRadius < 0.0 || maxExcess > kPivotTolerance * m_SquaredRadius))
        {
            bool inSupport = false;
            for (uint32_t n = m_Nodes[0].next; n != m_SupportEnd && !inSupport; n = m_Nodes[n].next)
            {
                inSupport = m_Nodes[n].point == pivot;
            }
            const qzvector3d p = GetPoint(pivot);
            // The support size is 0 between rounds, so this restarts the ball at the pivot with
            // radius 0.
            if (!inSupport && Push(p))
            {
                // Only the previous support part is walked, not the whole list, which keeps a
                // round's rebuild small.
                MoveToFrontPass(m_SupportEnd);
                --m_SupportSize;
                LinkFront(NewNode(pivot));
                int supportNodes = 0;
                for (uint32_t n = m_Nodes[0].next; n != m_SupportEnd && supportNodes <= kMaxSupport;
                     n = m_Nodes[n].next)
                {
                    ++supportNodes;
                }
                if (supportNodes == kMaxSupport + 1)
                {
                    // At most four old support points plus the pivot can stand here; with five,
                    // the last one drops out of the support part but stays in the list.
                    m_SupportEnd = m_Nodes[m_SupportEnd].prev;
                }
            }
        }
        roundsWithoutGrowth = before < m_SquaredRadius ? 0 : roundsWithoutGrowth + 1;
    }
    m_DoublePoints = nullptr;
    m_FloatPoints = nullptr;
    m_StridedFloats = nullptr;
}
