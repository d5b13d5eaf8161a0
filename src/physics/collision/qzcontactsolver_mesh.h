#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"
#include "physics/collision/qzcontactsolver.h"

#include <cstdint>
#include <string_view>

// One triangle of a mesh record, body frame.
struct qzcontacttriangle
{
    qzvector3d a;
    qzvector3d b;
    qzvector3d c;
    qzvector3d normal; // unit (b - a) x (c - a); (0, 0, 1) for a degenerate triangle
    int32_t value = 0;
};

// The collision mesh a mesh record is built from, as a geometry holds it: float32 points and index triples. The
// record copies what it needs; the mesh may go afterwards.
struct qzcontactsolver_meshsource
{
    const qzvector3f* point_list = nullptr;
    uint64_t point_count = 0;
    const uint32_t* face_indices_list = nullptr;
    uint64_t index_count = 0; // triples; a remainder is ignored
    std::string_view name;    // for log lines
};

// Mesh contact record: the vertices and triangles of a collision hull in the body frame. Against the static
// scenery only candidate vertices, chosen once per interval, are tested. Owned by its hull or blade component;
// compute thread only.
class qzcontactsolver_mesh : public qzcontactsolver
{
public:
    // transform carries the mesh points into the body frame (row-vector convention: the inverse of the body's
    // placement). Index triples that reach beyond the points are skipped with one error line naming the mesh.
    qzcontactsolver_mesh(const qzcontactsolver_meshsource& mesh, const qzmatrix4d& transform);

    // The same with the transform as 16 float64 in qzmatrix4d's order (row i of the row-vector form at 4 i).
    qzcontactsolver_mesh(const qzcontactsolver_meshsource& mesh, const double* transform);

    int32_t GetKind() const override { return kKindMesh; }

    // From the owner's Advance: gathers around the bounding sphere's path over the interval (s) and picks the
    // vertices (at most 81) whose path comes near a gathered triangle.
    void GatherStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes, const qzvector3d& velocity,
                      double interval);

    // From the owner's ComputeForces: every candidate vertex lying from 0 to tolerance (m) below a near triangle
    // and inside its edges gives a contact. True when the static list holds contacts.
    bool CollideStatic(const qzvector3d& bodyPosition, const qzmatrix3d& axes, double tolerance);

    // The body's reference point moved by -offset: vertices, triangles and bounding centre follow.
    void ShiftVertices(const qzvector3d& offset);

    const qzlist<qzvector3d, 4>& GetVertices() const { return m_Vertices; }

    const qzlist<qzcontacttriangle, 4>& GetTriangles() const { return m_Triangles; }

private:
    qzlist<qzvector3d, 4> m_Vertices;         // m, body frame; grows to capacity * 3 / 2 + 4
    qzlist<qzcontacttriangle, 4> m_Triangles; // body frame, the frame of the vertices
};
