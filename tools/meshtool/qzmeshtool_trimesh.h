#pragma once
#include "core/numerics/qzvector2d.h"
#include "core/numerics/qzvector3d.h"

#include <cstdint>
#include <vector>

class qzxglpatch;

// A triangle mesh as the mesh tool builds it: vertices with position, normal and texture coordinates, and
// counter-clockwise triangles seen from outside. Turned into a drawable patch at the end. One thread.
class qzmeshtool_trimesh
{
public:
    struct vertex
    {
        qzvector3d position;
        qzvector3d normal;
        qzvector2d uv;
    };

    uint32_t AddVertex(const qzvector3d& position, const qzvector3d& normal, const qzvector2d& uv);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Corners counter-clockwise from outside: a bottom left, b bottom right, c top right, d top left. The two
    // triangles (d, a, c) and (c, a, b) chain into strips when quads follow each other along a row.
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Appends other's vertices and triangles.
    void Append(const qzmeshtool_trimesh& other);

    // Positions and normals by a rotation (and translation for positions): the tool's primitives are built along
    // z and turned where they point elsewhere.
    void Rotate(const double rotation[9], const qzvector3d& translation);
    // Texture coordinates of vertices first to first + count − 1 (those that exist) taken from 0 to 1 onto the
    // rectangle u0 v0 u1 v1: u' = u0 + u (u1 − u0), v' likewise.
    void MapUvs(const double rect[4], uint32_t first, uint32_t count);
    // Each triangle gets its own three vertices with the triangle's normal.
    void MakeFlat();
    // Normals from the area-weighted normals of the triangles around each position, so that texture seams do not
    // show as creases. Degenerate surroundings keep (0, 0, 1).
    void MakeSmooth();

    // Positions, normals and, with uv, texture coordinates (kinds 0, 1 and 4); the triangles as a list or, with
    // strip, as one strip whose runs are joined where triangles follow each other and restarted elsewhere. With
    // weights (1 to 4 components) the skin weights follow the normals (kind 3): 1 − t and t, t running from 0 at
    // the mesh's lowest x to 1 at its highest, the other components 0.
    void ToPatch(qzxglpatch& patch, bool uv, bool strip, int32_t weights = 0) const;

    const std::vector<vertex>& GetVertices() const { return m_Vertices; }

    const std::vector<uint32_t>& GetTriangles() const { return m_Triangles; }

private:
    std::vector<vertex> m_Vertices;
    std::vector<uint32_t> m_Triangles; // three per triangle
};
