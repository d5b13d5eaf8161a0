#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

struct qzmodel_fuselagestations;
struct qzmodel_wingstations;
struct qzmodel_wheelshape;

// The unwelded mesh of an automatic hull: float32 vertex triples and int32 index triples, computed in
// float32 from the sources' float64 values. Each recipe gives a closed surface wound counter-clockwise seen from
// outside, the side the swimmer takes for its face normals. Loading thread only.
class qzmodel_hullmesh
{
public:
    // False, with the mesh empty, for fewer than two stations or missing station lists. 8n + 2 vertices and
    // 16n triangles: a ring of eight points per station, a centre at each end.
    bool BuildFuselage(const qzmodel_fuselagestations& stations);
    // False, with the mesh empty, for fewer than two stations or missing station lists. 4n vertices and
    // 8n - 4 triangles: a wedge section per station, twice as thick at the leading edge.
    bool BuildWing(const qzmodel_wingstations& stations);
    // A box of 8 vertices and 12 triangles, 1.4142 radius long along x and z, half that along y.
    bool BuildWheel(const qzmodel_wheelshape& shape);

    void Clear();

    // Merges equal vertices and drops collapsed or repeated triangles. The mesh library installs its welder at
    // start-up, so this layer does not depend on it; outputs are appended to; false when memory ran out.
    using Welder = bool (*)(const qzlist<float>& vertices, const qzlist<int32_t>& triangles, qzlist<float>& outVertices,
                            qzlist<int32_t>& outTriangles);
    static void SetWelder(Welder welder);
    static Welder GetWelder();

    // out becomes this mesh welded; without an installed welder, an unwelded copy. False when memory ran out.
    bool Weld(qzmodel_hullmesh& out) const;

    // x, y, z per vertex.
    const qzlist<float>& GetVertices() const { return m_Vertices; }

    // Three vertex indices per triangle.
    const qzlist<int32_t>& GetTriangles() const { return m_Triangles; }

    uint64_t GetVertexCount() const { return m_Vertices.count / 3; }

    uint64_t GetTriangleCount() const { return m_Triangles.count / 3; }

    static constexpr float kFuselageRing = 0.35355f; // half of 1/√2: the ring's diagonal points
    static constexpr float kWheelBox = 0.7071f;      // 1/√2: the box's half size per metre of radius

private:
    bool AddVertex(float x, float y, float z);
    bool AddTriangle(int32_t a, int32_t b, int32_t c);
    // The side wall between count rings of ringSize vertices each, stored ring after ring.
    bool AddRingSides(int32_t count, int32_t ringSize);
    // A recipe's last step: a failed mesh is emptied, a whole one turned to wind outward.
    bool Finish(bool ok);
    // The recipes wind outward only for one direction of the stations (a fuselage listed nose first, a wing
    // with its leading edge ahead, a positive radius); the others would come out inside out, and the water
    // would pull the hull down. Turns every triangle over when the enclosed volume is negative.
    void WindOutward();

    qzlist<float> m_Vertices;
    qzlist<int32_t> m_Triangles;
};
