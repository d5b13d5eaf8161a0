/*
 * Moves, compares and welds hand-built geometry pieces. The merge test and the welder share one
 * loose float comparison, and the vertex hash is shaped to agree with it: floats that compare
 * equal as numbers must hash alike, or equal vertices would land in different buckets and never
 * meet. Welding first filters triangles by their indices, then looks each corner up by hash and
 * confirms a match float by float.
 */
#include "xgl/geometry/qzxgl_drawpatch.h"

#include "core/memory/qzhash.h"

#include <algorithm>
#include <bit>
#include <unordered_set>
#include <vector>

namespace
{
// Neither less nor greater.
bool Unordered(double a, double b)
{
    // With a NaN on either side both comparisons are false, so a NaN counts as equal to any value.
    return !(a < b) && !(a > b);
}

bool SameBytes(const qzstring_u8& a, const qzstring_u8& b)
{
    return a == b;
}

bool SameTextureEntry(const qz_qztexture_index_pair& a, const qz_qztexture_index_pair& b)
{
    // Textures are compared by pointer: two separately loaded copies of one image count as
    // different.
    return a.texture.Get() == b.texture.Get() && a.index == b.index && SameBytes(a.sampler_name, b.sampler_name) &&
           a.sampler_kind == b.sampler_kind && a.stages == b.stages && a.channel_hash == b.channel_hash &&
           a.texture_name == b.texture_name && a.repeat_s == b.repeat_s && a.repeat_t == b.repeat_t &&
           Unordered(a.uv_scaling, b.uv_scaling);
}

uint64_t PowerOfTwoBuckets(uint64_t n)
{
    // Gives 8 for 0 to 8 and 16 for 9. The floor of 8 also keeps the divisor count − 1 in
    // WeldVertices at 7 or more, never zero.
    return std::max<uint64_t>(8, std::bit_ceil(std::max<uint64_t>(n, 1)));
}

struct triangle
{
    uint32_t a, b, c;

    bool operator==(const triangle& other) const = default;
};

struct triangle_hash
{
    size_t operator()(const triangle& t) const
    {
        return size_t(qzhash_Combine(qzhash_Combine(qzhash_Combine(0, qzhash_Fnv1a64(t.a, 4)), qzhash_Fnv1a64(t.b, 4)),
                                     qzhash_Fnv1a64(t.c, 4)));
    }
};

// The triangle with its smallest index first, the cyclic order kept.
triangle Rotated(uint32_t a, uint32_t b, uint32_t c)
{
    // (5, 2, 9) and (9, 5, 2) both become (2, 9, 5), so rotations of one triangle compare equal.
    // The mirrored (5, 9, 2) becomes (2, 5, 9) and stays distinct, which keeps back faces.
    if (b < a && b <= c)
    {
        return {b, c, a};
    }
    if (c < a && c < b)
    {
        return {c, a, b};
    }
    return {a, b, c};
}
} // namespace

qzxgl_drawpatch& qzxgl_drawpatch::operator=(qzxgl_drawpatch&& other) noexcept
{
    // MoveFrom empties its source at the end, so moving a piece onto itself would lose its
    // contents.
    if (this != &other)
    {
        MoveFrom(other);
    }
    return *this;
}

void qzxgl_drawpatch::MoveFrom(qzxgl_drawpatch& source)
{
    name = std::move(source.name);
    vertex_format = source.vertex_format;
    weld = source.weld;
    vertices = std::move(source.vertices);
    indices = std::move(source.indices);
    material_name = std::move(source.material_name);
    shader_hint = std::move(source.shader_hint);
    texture_list = std::move(source.texture_list);
    uniform_list = std::move(source.uniform_list);
    // Resets the source explicitly, so that it ends empty whatever the member moves leave behind.
    // Its layout and weld flag stay.
    source.name = qzstring_u8();
    source.vertices.FreeAll();
    source.indices.FreeAll();
    source.material_name = qzstring_u8();
    source.shader_hint = qzstring_u8();
    source.texture_list.FreeAll();
    source.uniform_list.FreeAll();
}

bool qzxgl_drawpatch::CanMergeWith(const qzxgl_drawpatch& other) const
{
    // The texture counts must match before the loop below, which indexes both lists with one
    // counter.
    if (!SameBytes(shader_hint, other.shader_hint) || texture_list.count != other.texture_list.count ||
        !qzxgl_UniformsEqual(uniform_list, other.uniform_list) || !vertex_format.IsSameLayout(other.vertex_format))
    {
        return false;
    }
    for (uint64_t i = 0; i < texture_list.count; ++i)
    {
        if (!SameTextureEntry(texture_list[i], other.texture_list[i]))
        {
            return false;
        }
    }
    return true;
}

void qzxgl_drawpatch::WeldVertices(const qzlist<float>& vertices, uint64_t vertexCount, uint32_t f,
                                   const qzlist<uint32_t>& indices, qzlist<float>& outVertices,
                                   qzlist<uint32_t>& outIndices)
{
    // Without a layout there is no vertex size to divide by; the outputs stay untouched.
    if (f == 0)
    {
        return;
    }
    // Trusts the data over the stated count: 100 floats at 8 per vertex allow 12 vertices at most,
    // so no accepted corner reads past the list.
    vertexCount = std::min<uint64_t>(vertexCount, vertices.count / f);
    std::unordered_set<triangle, triangle_hash> seen;
    seen.reserve(PowerOfTwoBuckets(indices.count / 3));
    // Buckets by hash mod (count − 1), each listing the output indices of the vertices in it.
    const uint64_t bucketCount = PowerOfTwoBuckets(vertexCount);
    std::vector<std::vector<uint32_t>> buckets(bucketCount);
    outVertices.Reserve(outVertices.count + vertices.count);
    outIndices.Reserve(outIndices.count + indices.count);
    // New vertices are numbered from 0 at this point, not from the start of outVertices. A caller
    // that passes a list already holding vertices gets indices relative to the appended part.
    const uint64_t firstOut = outVertices.count;
    uint32_t made = 0;
    const auto weldCorner = [&](uint32_t corner) -> uint32_t
    {
        const float* floats = vertices.data + uint64_t(corner) * f;
        // The hash just narrows the search; different vertices can share a bucket, so the float
        // comparison below decides.
        std::vector<uint32_t>& bucket = buckets[qzxgl_HashVertex(floats, f) % (bucketCount - 1)];
        for (uint32_t candidate : bucket)
        {
            const float* kept = outVertices.data + firstOut + uint64_t(candidate) * f;
            bool same = true;
            for (uint32_t k = 0; k < f && same; ++k)
            {
                same = Unordered(floats[k], kept[k]);
            }
            if (same)
            {
                return candidate;
            }
        }
        for (uint32_t k = 0; k < f; ++k)
        {
            outVertices.PushBack(floats[k]);
        }
        bucket.push_back(made);
        return made++;
    };
    for (uint64_t t = 0; t + 2 < indices.count; t += 3)
    {
        const uint32_t a = indices[t];
        const uint32_t b = indices[t + 1];
        const uint32_t c = indices[t + 2];
        // The range test has to come before weldCorner, which reads the vertex without checking.
        if (a == b || b == c || a == c || a >= vertexCount || b >= vertexCount || c >= vertexCount)
        {
            continue;
        }
        if (!seen.insert(Rotated(a, b, c)).second)
        {
            continue;
        }
        const uint32_t na = weldCorner(a);
        const uint32_t nb = weldCorner(b);
        const uint32_t nc = weldCorner(c);
        // Tested again after welding, because distinct input indices can hold the same vertex:
        // corners 4 and 7 with equal floats both map to one output index and leave no area.
        if (na != nb && nb != nc && na != nc)
        {
            outIndices.PushBack(na);
            outIndices.PushBack(nb);
            outIndices.PushBack(nc);
        }
    }
}

uint64_t qzxgl_HashVertex(const float* floats, uint32_t f)
{
    uint64_t seed = 0;
    for (uint32_t i = 0; i < f; ++i)
    {
        const float value = floats[i];
        // −0 has its sign bit set and would hash apart from +0 if its bits were used as they are.
        const uint32_t bytes = value == 0.0f || value != value ? 0u : std::bit_cast<uint32_t>(value);
        seed = qzhash_Combine(seed, qzhash_Fnv1a64(bytes, 4));
    }
    return seed;
}

bool qzxgl_UniformsEqual(const qzlist<qz_shader_fixed_uniform>& a, const qzlist<qz_shader_fixed_uniform>& b)
{
    if (a.count != b.count)
    {
        return false;
    }
    for (uint64_t i = 0; i < a.count; ++i)
    {
        const qz_shader_fixed_uniform& u = a[i];
        const qz_shader_fixed_uniform& v = b[i];
        if (!SameBytes(u.uniform_name, v.uniform_name) || u.value_list.count != v.value_list.count)
        {
            return false;
        }
        for (uint64_t k = 0; k < u.value_list.count; ++k)
        {
            if (!Unordered(u.value_list[k], v.value_list[k]))
            {
                return false;
            }
        }
    }
    return true;
}
