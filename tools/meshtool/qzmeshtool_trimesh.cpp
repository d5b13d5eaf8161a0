/*
 * Holds a triangle mesh while it is put together and converts it to a patch for drawing. Triangles
 * refer to vertices by the index that AddVertex returned, three consecutive entries each, and
 * callers must keep those indices below the vertex count. MapUvs, Rotate, MakeFlat and MakeSmooth
 * rework the mesh in place. ToPatch leaves it unchanged and narrows its doubles to floats.
 */
#include "meshtool/qzmeshtool_trimesh.h"

#include "xgl/geometry/qzxglpatch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace
{
qzvector3d Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

qzvector3d Sub(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

qzvector3d Normalised(const qzvector3d& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated comparison also catches a NaN length. A zero vector gives +z instead of a
    // division by zero.
    if (!(length > 1e-300))
    {
        return {0.0, 0.0, 1.0};
    }
    return {v.x / length, v.y / length, v.z / length};
}

// The matrix is stored row by row: {0, -1, 0, 1, 0, 0, 0, 0, 1}, a quarter turn about z, takes (1,
// 0, 0) to (0, 1, 0).
qzvector3d Turn(const double r[9], const qzvector3d& v)
{
    return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
            r[6] * v.x + r[7] * v.y + r[8] * v.z};
}

// Triangle (a, b, c) continues a strip ending in x, y when some rotation of it reads (x, y, next) for an even
// triangle of the run, or (y, x, next) for an odd one, as strips are drawn.
bool Continues(const uint32_t* t, uint32_t x, uint32_t y, bool odd, uint32_t& next)
{
    // Only rotations are tried, since they keep the winding; a reversed triangle must not match.
    // With a strip ending in 5, 6 after one triangle, both (6, 5, 7) and (7, 6, 5) give next = 7.
    for (int r = 0; r < 3; ++r)
    {
        const uint32_t a = t[r];
        const uint32_t b = t[(r + 1) % 3];
        const uint32_t c = t[(r + 2) % 3];
        if ((!odd && a == x && b == y) || (odd && a == y && b == x))
        {
            next = c;
            return true;
        }
    }
    return false;
}
} // namespace

uint32_t qzmeshtool_trimesh::AddVertex(const qzvector3d& position, const qzvector3d& normal, const qzvector2d& uv)
{
    m_Vertices.push_back({position, normal, uv});
    return uint32_t(m_Vertices.size() - 1);
}

void qzmeshtool_trimesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    m_Triangles.insert(m_Triangles.end(), {a, b, c});
}

void qzmeshtool_trimesh::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Corners 0, 1, 2, 3 give (3, 0, 2) and (2, 0, 1), which ToPatch stores as the strip 3 0 2 1.
    // A quad to the right that shares vertices 1 and 2 starts with (2, 1, its top right) and so
    // continues that strip.
    AddTriangle(d, a, c);
    AddTriangle(c, a, b);
}

void qzmeshtool_trimesh::MapUvs(const double rect[4], uint32_t first, uint32_t count)
{
    const size_t end = std::min(m_Vertices.size(), size_t(first) + size_t(count));
    for (size_t i = first; i < end; ++i)
    {
        // The current value is the input, so a second call maps the result again. A u of 0.25
        // becomes 0.625 on the region 0.5 to 1, and 0.75 on the mirrored region 1 to 0.
        qzvector2d& uv = m_Vertices[i].uv;
        uv = {rect[0] + uv.x * (rect[2] - rect[0]), rect[1] + uv.y * (rect[3] - rect[1])};
    }
}

void qzmeshtool_trimesh::Append(const qzmeshtool_trimesh& other)
{
    const uint32_t base = uint32_t(m_Vertices.size());
    m_Vertices.insert(m_Vertices.end(), other.m_Vertices.begin(), other.m_Vertices.end());
    for (uint32_t index : other.m_Triangles)
    {
        m_Triangles.push_back(index + base);
    }
}

void qzmeshtool_trimesh::Rotate(const double rotation[9], const qzvector3d& translation)
{
    for (vertex& v : m_Vertices)
    {
        const qzvector3d p = Turn(rotation, v.position);
        v.position = {p.x + translation.x, p.y + translation.y, p.z + translation.z};
        v.normal = Turn(rotation, v.normal);
    }
}

void qzmeshtool_trimesh::MakeFlat()
{
    std::vector<vertex> flat;
    flat.reserve(m_Triangles.size());
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const vertex& a = m_Vertices[m_Triangles[t]];
        const vertex& b = m_Vertices[m_Triangles[t + 1]];
        const vertex& c = m_Vertices[m_Triangles[t + 2]];
        const qzvector3d normal = Normalised(Cross(Sub(b.position, a.position), Sub(c.position, a.position)));
        for (const vertex* v : {&a, &b, &c})
        {
            flat.push_back({v->position, normal, v->uv});
        }
    }
    m_Vertices.swap(flat);
    // The new vertices lie in triangle order, so each index equals its own position. Shared
    // vertices are now repeated and unused ones are gone, so indices kept from AddVertex no longer
    // hold.
    for (size_t i = 0; i < m_Triangles.size(); ++i)
    {
        m_Triangles[i] = uint32_t(i);
    }
}

void qzmeshtool_trimesh::MakeSmooth()
{
    using key = std::tuple<double, double, double>;
    // Keyed by exact position: vertices split at a texture seam add to one sum, while positions
    // that differ in the last bit stay apart.
    std::map<key, qzvector3d> sums;
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const qzvector3d& a = m_Vertices[m_Triangles[t]].position;
        const qzvector3d& b = m_Vertices[m_Triangles[t + 1]].position;
        const qzvector3d& c = m_Vertices[m_Triangles[t + 2]].position;
        const qzvector3d area = Cross(Sub(b, a), Sub(c, a)); // twice the area, along the normal
        for (const qzvector3d* p : {&a, &b, &c})
        {
            qzvector3d& sum = sums[key(p->x, p->y, p->z)];
            sum = {sum.x + area.x, sum.y + area.y, sum.z + area.z};
        }
    }
    for (vertex& v : m_Vertices)
    {
        const auto found = sums.find(key(v.position.x, v.position.y, v.position.z));
        v.normal = found != sums.end() ? Normalised(found->second) : qzvector3d{0.0, 0.0, 1.0};
    }
}

void qzmeshtool_trimesh::ToPatch(qzxglpatch& patch, bool uv, bool strip, int32_t weights) const
{
    // A count outside 1 to 4 means no weights. With uv and 2 weights a vertex takes 10 floats:
    // position at 0, normal at 3, weights at 6 and texture coordinates at 8.
    const int32_t w = weights > 0 && weights <= 4 ? weights : 0;
    patch.vf_size = (uv ? 8 : 6) + w;
    patch.vertex_attrib_offset[0] = 0;
    patch.vertex_attrib_size[0] = 3;
    patch.vertex_attrib_offset[1] = 3;
    patch.vertex_attrib_size[1] = 3;
    if (w > 0)
    {
        patch.vertex_attrib_offset[3] = 6;
        patch.vertex_attrib_size[3] = w;
    }
    if (uv)
    {
        patch.vertex_attrib_offset[4] = 6 + w;
        patch.vertex_attrib_size[4] = 2;
    }
    double lowX = 0.0;
    double highX = 0.0;
    for (size_t i = 0; i < m_Vertices.size(); ++i)
    {
        lowX = i == 0 ? m_Vertices[i].position.x : std::min(lowX, m_Vertices[i].position.x);
        highX = i == 0 ? m_Vertices[i].position.x : std::max(highX, m_Vertices[i].position.x);
    }
    patch.vertices.Reserve(m_Vertices.size() * uint64_t(patch.vf_size));
    for (const vertex& v : m_Vertices)
    {
        // Adding zero turns -0 into 0: welding compares positions bit for bit.
        for (double f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})
        {
            patch.vertices.PushBack(float(f) + 0.0f);
        }
        // A flat mesh along x has no extent to run over: every vertex then follows the first transform.
        const double t = highX > lowX ? (v.position.x - lowX) / (highX - lowX) : 0.0;
        for (int32_t k = 0; k < w; ++k)
        {
            // In a mesh from x = -1 to 3, a vertex at x = 0 has t = 0.25 and the four weights
            // 0.75, 0.25, 0, 0.
            patch.vertices.PushBack(k == 0 ? float(1.0 - t) : k == 1 ? float(t) : 0.0f);
        }
        if (uv)
        {
            patch.vertices.PushBack(float(v.uv.x));
            patch.vertices.PushBack(float(v.uv.y));
        }
    }
    if (!strip)
    {
        patch.index_list.Reserve(m_Triangles.size());
        for (uint32_t index : m_Triangles)
        {
            patch.index_list.PushBack(index);
        }
        patch.num_faces = uint32_t(m_Triangles.size() / 3);
        return;
    }
    qzlist<uint32_t>& s = patch.strip_index_list;
    uint64_t run = 0; // triangles in the current run
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        uint32_t next = 0;
        // A run begins with three indices, so the last two exist whenever run > 0. Strips flip the
        // winding at every other triangle, and that parity is counted from the start of the run,
        // not of the whole strip.
        if (run > 0 && Continues(&m_Triangles[t], s[s.count - 2], s[s.count - 1], run % 2 == 1, next))
        {
            s.PushBack(next);
            ++run;
            continue;
        }
        // The restart index only separates runs, so none stands before the first or after the
        // last.
        if (s.count != 0)
        {
            s.PushBack(qzxglpatch::kStripRestart);
        }
        s.PushBack(m_Triangles[t]);
        s.PushBack(m_Triangles[t + 1]);
        s.PushBack(m_Triangles[t + 2]);
        run = 1;
    }
    patch.num_faces = 0; // strips keep no triangle list
}
