/*
 * Turns fuselage or wing stations, or a wheel's centre and radius, into a closed triangle mesh.
 * Each recipe empties the mesh, appends the vertices, then appends index triples that depend on
 * the vertex order, and ends in Finish. After a failed append ok stays false and the && chains
 * skip the remaining work, so only the end of a recipe has to deal with it. Weld passes a mesh to
 * the installed welder or copies it.
 */
#include "physics/model/qzmodel_hullmesh.h"

#include "physics/model/qzmodel_composites.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace
{
std::atomic<qzmodel_hullmesh::Welder> g_Welder{nullptr};
} // namespace

// Passing null takes the welder out again, and Weld goes back to plain copies.
void qzmodel_hullmesh::SetWelder(Welder welder)
{
    g_Welder.store(welder, std::memory_order_release);
}

qzmodel_hullmesh::Welder qzmodel_hullmesh::GetWelder()
{
    return g_Welder.load(std::memory_order_acquire);
}

// out must be another object than this one, because it is emptied before the source is read.
bool qzmodel_hullmesh::Weld(qzmodel_hullmesh& out) const
{
    out.Clear();
    // Read once, so the whole call sticks to either the welder or the copy loops, which run only
    // when this is null.
    const Welder welder = GetWelder();
    bool ok = true;
    if (welder != nullptr)
    {
        ok = welder(m_Vertices, m_Triangles, out.m_Vertices, out.m_Triangles);
    }
    for (uint64_t i = 0; welder == nullptr && ok && i < m_Vertices.count; ++i)
    {
        ok = out.m_Vertices.PushBack(m_Vertices.data[i]) != nullptr;
    }
    for (uint64_t i = 0; welder == nullptr && ok && i < m_Triangles.count; ++i)
    {
        ok = out.m_Triangles.PushBack(m_Triangles.data[i]) != nullptr;
    }
    if (!ok)
    {
        out.Clear();
    }
    return ok;
}

bool qzmodel_hullmesh::BuildFuselage(const qzmodel_fuselagestations& stations)
{
    Clear();
    const int32_t n = stations.count;
    if (n < 2 || stations.x == nullptr || stations.y == nullptr || stations.z == nullptr || stations.width == nullptr ||
        stations.height == nullptr)
    {
        return false;
    }
    const float c = kFuselageRing;
    bool ok = true;
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = float(stations.x[i]);
        const float y = float(stations.y[i]);
        const float z = float(stations.z[i]);
        const float w = float(stations.width[i]);
        const float h = float(stations.height[i]);
        // Eight points of an ellipse, from +y through +z, -y and -z, at indices 8i to 8i + 7. With
        // w = 2 and h = 1 the second point lies at y + 0.7071, z + 0.35355.
        ok = ok && AddVertex(x, y + 0.5f * w, z) && AddVertex(x, y + c * w, z + c * h) &&
             AddVertex(x, y, z + 0.5f * h) && AddVertex(x, y - c * w, z + c * h) && AddVertex(x, y - 0.5f * w, z) &&
             AddVertex(x, y - c * w, z - c * h) && AddVertex(x, y, z - 0.5f * h) && AddVertex(x, y + c * w, z - c * h);
    }
    ok = ok && AddVertex(float(stations.x[0]), float(stations.y[0]), float(stations.z[0]));
    ok = ok && AddVertex(float(stations.x[n - 1]), float(stations.y[n - 1]), float(stations.z[n - 1]));
    // The two end centres follow all rings: with n = 3 the rings fill 0 to 23 and the centres are
    // 24 and 25.
    const int32_t first = 8 * n;
    const int32_t last = 8 * n + 1;
    for (int32_t j = 0; j < 7; ++j)
    {
        ok = ok && AddTriangle(first, j, j + 1);
    }
    // Closes the fan from the ring's last point back to its first.
    ok = ok && AddTriangle(first, 7, 0);
    const int32_t a = 8 * (n - 1);
    for (int32_t j = 0; j < 7; ++j)
    {
        // The ring indices run the other way round than at the first station, because this cap
        // faces the opposite way. With n = 3 the first triangle is (25, 17, 16).
        ok = ok && AddTriangle(last, a + j + 1, a + j);
    }
    ok = ok && AddTriangle(last, a, a + 7);
    ok = ok && AddRingSides(n, 8);
    return Finish(ok);
}

bool qzmodel_hullmesh::BuildWing(const qzmodel_wingstations& stations)
{
    Clear();
    const int32_t n = stations.count;
    if (n < 2 || stations.y == nullptr || stations.le == nullptr || stations.te == nullptr || stations.z == nullptr)
    {
        return false;
    }
    bool ok = true;
    for (int32_t i = 0; i < n; ++i)
    {
        // The span direction comes from the stations on both sides; the two end stations use
        // themselves and their one neighbour.
        const int32_t before = i == 0 ? 0 : i - 1;
        const int32_t after = i == n - 1 ? n - 1 : i + 1;
        const float dy = float(stations.y[after]) - float(stations.y[before]);
        const float dz = float(stations.z[after]) - float(stations.z[before]);
        const float le = float(stations.le[i]);
        const float te = float(stations.te[i]);
        // Half the thickness at the leading edge: a chord of 1.5 gives 0.15, so the section is 0.3
        // thick there and 0.15 at the trailing edge.
        const float t = 0.1f * std::fabs(le - te);
        // The offset is the span direction turned a quarter turn and scaled to t: dy = 4, dz = 3
        // and t = 0.1 give a length of 5 and an offset of (-0.06, 0.08).
        const float length = std::sqrt(dy * dy + dz * dz);
        // Coinciding neighbours leave no span direction: the section collapses to a line rather than
        // dividing by zero.
        const float oy = length > 0.0f ? -dz * t / length : 0.0f;
        const float oz = length > 0.0f ? dy * t / length : 0.0f;
        const float y = float(stations.y[i]);
        const float z = float(stations.z[i]);
        ok = ok && AddVertex(le, y - oy, z - oz) && AddVertex(le, y + oy, z + oz) &&
             AddVertex(te, y + 0.5f * oy, z + 0.5f * oz) && AddVertex(te, y - 0.5f * oy, z - 0.5f * oz);
    }
    // Each end is closed by two triangles, the far one wound the opposite way. With n = 3, a is 8
    // and its triangles are (8, 10, 9) and (10, 8, 11).
    const int32_t a = 4 * (n - 1);
    ok = ok && AddTriangle(0, 1, 2) && AddTriangle(2, 3, 0) && AddTriangle(a, a + 2, a + 1) &&
         AddTriangle(a + 2, a, a + 3);
    ok = ok && AddRingSides(n, 4);
    return Finish(ok);
}

bool qzmodel_hullmesh::BuildWheel(const qzmodel_wheelshape& shape)
{
    Clear();
    const float x = float(shape.r0.x);
    const float y = float(shape.r0.y);
    const float z = float(shape.r0.z);
    // A radius of 0.5 gives f = 0.35355 and g = 0.176775, so the box measures 0.7071 along x and z
    // and 0.35355 along y.
    const float f = kWheelBox * float(shape.radius);
    const float g = 0.5f * f;
    // clang-format off
    const int32_t triangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                      {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    // clang-format on
    bool ok = AddVertex(x + f, y + g, z - f) && AddVertex(x - f, y + g, z - f) && AddVertex(x - f, y - g, z - f) &&
              AddVertex(x + f, y - g, z - f) && AddVertex(x + f, y + g, z + f) && AddVertex(x - f, y + g, z + f) &&
              AddVertex(x - f, y - g, z + f) && AddVertex(x + f, y - g, z + f);
    for (const auto& t : triangles)
    {
        ok = ok && AddTriangle(t[0], t[1], t[2]);
    }
    return Finish(ok);
}

// Splits each four-sided patch between neighbouring rings into two triangles, 2 × ringSize ×
// (count - 1) in all. With ringSize 4 the first patch gives (0, 4, 1) and (4, 5, 1).
bool qzmodel_hullmesh::AddRingSides(int32_t count, int32_t ringSize)
{
    bool ok = true;
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        const int32_t b = ringSize * i;
        const int32_t next = b + ringSize;
        for (int32_t j = 0; j + 1 < ringSize; ++j)
        {
            ok = ok && AddTriangle(b + j, next + j, b + j + 1) && AddTriangle(next + j, next + j + 1, b + j + 1);
        }
        // The last patch wraps round to each ring's first point: (3, 7, 0) and (7, 4, 0) for
        // ringSize 4.
        ok = ok && AddTriangle(b + ringSize - 1, next + ringSize - 1, b) && AddTriangle(next + ringSize - 1, next, b);
    }
    return ok;
}

bool qzmodel_hullmesh::Finish(bool ok)
{
    if (!ok)
    {
        Clear();
        return false;
    }
    WindOutward();
    return true;
}

// The sign holds wherever the origin lies, because the surface is closed and the parts outside it
// cancel out.
void qzmodel_hullmesh::WindOutward()
{
    // Six times the signed volume: the sum of the tetrahedra from the origin to each triangle.
    double volume = 0.0;
    const float* v = m_Vertices.data;
    for (uint64_t t = 0; t + 2 < m_Triangles.count; t += 3)
    {
        const float* a = v + 3 * uint64_t(m_Triangles.data[t]);
        const float* b = v + 3 * uint64_t(m_Triangles.data[t + 1]);
        const float* c = v + 3 * uint64_t(m_Triangles.data[t + 2]);
        volume += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) +
                  double(a[1]) * (double(b[2]) * c[0] - double(b[0]) * c[2]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    if (volume < 0.0)
    {
        for (uint64_t t = 0; t + 2 < m_Triangles.count; t += 3)
        {
            // Swapping two indices reverses a triangle's winding without moving a vertex.
            std::swap(m_Triangles.data[t + 1], m_Triangles.data[t + 2]);
        }
    }
}

void qzmodel_hullmesh::Clear()
{
    m_Vertices.Clear();
    m_Triangles.Clear();
}

// A failure on y or z leaves part of a triple behind, which Finish then clears.
bool qzmodel_hullmesh::AddVertex(float x, float y, float z)
{
    return m_Vertices.PushBack(x) != nullptr && m_Vertices.PushBack(y) != nullptr && m_Vertices.PushBack(z) != nullptr;
}

// Indices are not checked here; the recipes add all their vertices before the first triangle.
bool qzmodel_hullmesh::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    return m_Triangles.PushBack(a) != nullptr && m_Triangles.PushBack(b) != nullptr &&
           m_Triangles.PushBack(c) != nullptr;
}
