#include "xgl/geometry/qzxgl_weldvertices.h"

#include "core/memory/qzhash.h"
#include "core/memory/qzmemory.h"
#include "core/sys/qzsysdebug.h"

#include <bit>
#include <limits>

namespace
{
constexpr uint32_t kInlineEntries = 4;

// Vertex and face keys hash 32-bit patterns.
uint64_t Fnv1a(uint32_t value)
{
    return qzhash_Fnv1a64(value, 4);
}

// 0, -0 and NaN share the pattern 0 so that coordinates that match also share a bucket.
uint32_t HashPattern(float value)
{
    return value == 0.0f || value != value ? 0u : std::bit_cast<uint32_t>(value);
}

uint64_t HashPosition(const qzvector3f& p)
{
    uint64_t seed = qzhash_Combine(0, Fnv1a(HashPattern(p.x)));
    seed = qzhash_Combine(seed, Fnv1a(HashPattern(p.y)));
    return qzhash_Combine(seed, Fnv1a(HashPattern(p.z)));
}

// Neither less nor greater: equal values match, and a NaN matches anything.
bool Matches(float a, float b)
{
    return !(a < b) && !(a > b);
}

struct face
{
    uint32_t a, b, c;

    uint64_t Hash() const { return qzhash_Combine(qzhash_Combine(qzhash_Combine(0, Fnv1a(a)), Fnv1a(b)), Fnv1a(c)); }

    bool Matches(const face& other) const { return a == other.a && b == other.b && c == other.c; }
};

struct position
{
    qzvector3f p;
    uint32_t index; // into the output position list

    uint64_t Hash() const { return HashPosition(p); }

    bool Matches(const position& other) const
    {
        return ::Matches(p.x, other.p.x) && ::Matches(p.y, other.p.y) && ::Matches(p.z, other.p.z);
    }
};

// Chained hash set over one zeroed block of buckets, each with a few entries inline and a heap tail that doubles.
// Allocation failures come back as false rather than aborting, so the caller can report them.
template <typename Entry> class hashtable
{
public:
    hashtable() = default;
    hashtable(const hashtable&) = delete;
    hashtable& operator=(const hashtable&) = delete;

    ~hashtable()
    {
        for (uint64_t i = 0; m_HasTails && i < m_BucketCount; ++i)
        {
            qzmemory_Free(m_Buckets[i].tail);
        }
        qzmemory_Free(m_Buckets);
    }

    // The smallest power of two at least the input size and at least 8. Keys go to hash mod (count - 1), so
    // the last bucket is never used; the modulus is odd and mixes all bits of the hash.
    bool Init(uint64_t inputCount)
    {
        m_BucketCount = 8;
        while (m_BucketCount < inputCount)
        {
            m_BucketCount *= 2;
        }
        m_Buckets =
            static_cast<bucket*>(qzmemory_Allocate(qzmemory_SaturatedSize(m_BucketCount, sizeof(bucket)), true));
        return m_Buckets != nullptr;
    }

    // The first entry that matches key, or null.
    const Entry* Find(const Entry& key, uint64_t hash) const
    {
        const bucket& b = m_Buckets[hash % (m_BucketCount - 1)];
        const uint32_t inlineCount = b.count < kInlineEntries ? b.count : kInlineEntries;
        for (uint32_t i = 0; i < inlineCount; ++i)
        {
            if (b.entries[i].Matches(key))
            {
                return &b.entries[i];
            }
        }
        for (uint32_t i = kInlineEntries; i < b.count; ++i)
        {
            if (b.tail[i - kInlineEntries].Matches(key))
            {
                return &b.tail[i - kInlineEntries];
            }
        }
        return nullptr;
    }

    bool Insert(const Entry& entry, uint64_t hash)
    {
        bucket& b = m_Buckets[hash % (m_BucketCount - 1)];
        if (b.count < kInlineEntries)
        {
            b.entries[b.count++] = entry;
            return true;
        }
        const uint32_t tailIndex = b.count - kInlineEntries;
        if (tailIndex == b.tailCapacity)
        {
            const uint32_t capacity = b.tailCapacity == 0 ? kInlineEntries : b.tailCapacity * 2;
            void* grown = qzmemory_Reallocate(b.tail, qzmemory_SaturatedSize(capacity, sizeof(Entry)));
            if (grown == nullptr)
            {
                return false;
            }
            b.tail = static_cast<Entry*>(grown);
            b.tailCapacity = capacity;
            m_HasTails = true;
        }
        b.tail[tailIndex] = entry;
        ++b.count;
        return true;
    }

private:
    // Zero bytes are a valid empty bucket.
    struct bucket
    {
        Entry entries[kInlineEntries];
        Entry* tail;
        uint32_t count;
        uint32_t tailCapacity;
    };

    bucket* m_Buckets = nullptr;
    uint64_t m_BucketCount = 0;
    bool m_HasTails = false;
};

// Reserve sets the capacity exactly: only ever raise it, so room the caller made stays.
template <typename T> void RaiseCapacity(qzlist<T>& list, uint64_t capacity)
{
    if (list.capacity < capacity)
    {
        list.Reserve(capacity);
    }
}

// The rotation that puts the smallest index first keeps the winding and names every rotation of one
// triangle alike. Indices are pairwise different here.
face Rotate(uint32_t i0, uint32_t i1, uint32_t i2)
{
    if (i0 < i1 && i0 < i2)
    {
        return {i0, i1, i2};
    }
    if (i1 < i2)
    {
        return {i1, i2, i0};
    }
    return {i2, i0, i1};
}
} // namespace

bool qzxgl_WeldVertices(const qzlist<qzvector3f>& positions, const qzlist<uint32_t>& indices,
                        qzlist<qzvector3f>& outPositions, qzlist<uint32_t>& outIndices)
{
    const uint64_t positionsBefore = outPositions.count;
    const uint64_t indicesBefore = outIndices.count;
    // Every new position gets a 32-bit index behind what the list already holds.
    if (positionsBefore + positions.count > uint64_t(std::numeric_limits<uint32_t>::max()) + 1)
    {
        qzsysdebug::Debug(true, "qzxgl", "(cannot weld %u positions behind %u: indices exceed 32 bits)\n",
                          positions.count, positionsBefore);
        return false;
    }
    hashtable<face> faces;
    hashtable<position> map;
    if (!faces.Init(positions.count) || !map.Init(positions.count))
    {
        qzsysdebug::Debug(true, "qzxgl", "(out of memory welding %u positions)\n", positions.count);
        return false;
    }
    RaiseCapacity(outPositions, positionsBefore + positions.count);
    RaiseCapacity(outIndices, indicesBefore + indices.count);

    uint64_t missing = 0;
    bool ok = true;
    const uint64_t triangleCount = indices.count / 3;
    for (uint64_t t = 0; ok && t < triangleCount; ++t)
    {
        const uint32_t i0 = indices.data[3 * t];
        const uint32_t i1 = indices.data[3 * t + 1];
        const uint32_t i2 = indices.data[3 * t + 2];
        if (i0 == i1 || i1 == i2 || i0 == i2)
        {
            continue;
        }
        if (i0 >= positions.count || i1 >= positions.count || i2 >= positions.count)
        {
            ++missing;
            continue;
        }
        const face key = Rotate(i0, i1, i2);
        const uint64_t faceHash = key.Hash();
        if (faces.Find(key, faceHash) != nullptr)
        {
            continue;
        }
        ok = faces.Insert(key, faceHash);
        const uint32_t corners[3] = {key.a, key.b, key.c};
        uint32_t welded[3] = {};
        for (int k = 0; ok && k < 3; ++k)
        {
            const position entry = {positions.data[corners[k]], uint32_t(outPositions.count)};
            const uint64_t hash = entry.Hash();
            const position* hit = map.Find(entry, hash);
            if (hit != nullptr)
            {
                welded[k] = hit->index;
                continue;
            }
            welded[k] = entry.index;
            outPositions.PushBack(entry.p);
            ok = map.Insert(entry, hash);
        }
        if (ok && welded[0] != welded[1] && welded[1] != welded[2] && welded[0] != welded[2])
        {
            outIndices.PushBack(welded[0]);
            outIndices.PushBack(welded[1]);
            outIndices.PushBack(welded[2]);
        }
    }
    if (!ok)
    {
        qzsysdebug::Debug(true, "qzxgl", "(out of memory welding %u positions)\n", positions.count);
        outPositions.Resize(positionsBefore);
        outIndices.Resize(indicesBefore);
        return false;
    }
    if (missing > 0)
    {
        qzsysdebug::Debug(true, "qzxgl", "(%u triangles refer to positions past the %u given; left out)\n", missing,
                          positions.count);
    }
    if (indices.count % 3 != 0)
    {
        qzsysdebug::Debug(true, "qzxgl", "(index count %u is not a multiple of 3; the last %u left out)\n",
                          indices.count, indices.count % 3);
    }
    return true;
}

bool qzxgl_WeldHullMesh(const qzlist<float>& vertices, const qzlist<int32_t>& triangles, qzlist<float>& outVertices,
                        qzlist<int32_t>& outTriangles)
{
    const uint64_t vertexCount = vertices.count / 3;
    if (outVertices.count / 3 + vertexCount > uint64_t(std::numeric_limits<int32_t>::max()))
    {
        qzsysdebug::Debug(true, "qzxgl", "(hull mesh of %u vertices cannot be indexed by int32)\n",
                          outVertices.count / 3 + vertexCount);
        return false;
    }
    qzlist<qzvector3f> positions;
    positions.Reserve(vertexCount);
    for (uint64_t i = 0; i < vertexCount; ++i)
    {
        positions.PushBack({vertices.data[3 * i], vertices.data[3 * i + 1], vertices.data[3 * i + 2]});
    }
    // A negative index becomes an index past every position and is left out as missing.
    qzlist<uint32_t> indices;
    indices.Reserve(triangles.count);
    for (const int32_t index : triangles)
    {
        indices.PushBack(uint32_t(index));
    }
    qzlist<qzvector3f> weldedPositions;
    qzlist<uint32_t> weldedIndices;
    if (!qzxgl_WeldVertices(positions, indices, weldedPositions, weldedIndices))
    {
        return false;
    }
    // Welded indices count from 0; the outputs may already hold vertices.
    const int32_t base = int32_t(outVertices.count / 3);
    RaiseCapacity(outVertices, outVertices.count + 3 * weldedPositions.count);
    for (const qzvector3f& p : weldedPositions)
    {
        outVertices.PushBack(p.x);
        outVertices.PushBack(p.y);
        outVertices.PushBack(p.z);
    }
    RaiseCapacity(outTriangles, outTriangles.count + weldedIndices.count);
    for (const uint32_t index : weldedIndices)
    {
        outTriangles.PushBack(base + int32_t(index));
    }
    return true;
}
