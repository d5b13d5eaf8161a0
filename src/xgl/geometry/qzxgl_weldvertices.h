#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

// Vertex welding: turns a triangle list over possibly repeated positions into distinct positions and an index
// list, dropping triangles with a repeated corner index, repeats of an earlier triangle (in any rotation) and
// triangles whose corners weld together. Positions match when no coordinate compares less or greater than the
// other, so 0 and -0 weld and a NaN coordinate matches anything in its hash bucket. Outputs are appended to.
// Triangles with an index past the position list are left out with one logged error a call. Any thread; the
// hash tables are local to the call.

// False, with the outputs unchanged, when the hash tables could not be allocated.
bool qzxgl_WeldVertices(const qzlist<qzvector3f>& positions, const qzlist<uint32_t>& indices,
                        qzlist<qzvector3f>& outPositions, qzlist<uint32_t>& outIndices);

// The welder of the automatic hull meshes (qzmodel_hullmesh::Welder): x, y, z float triples and int32 index
// triples in, the welded mesh appended out. Negative indices count as missing vertices. False, with the outputs
// unchanged, when memory ran out or the vertices cannot be indexed by int32.
bool qzxgl_WeldHullMesh(const qzlist<float>& vertices, const qzlist<int32_t>& triangles, qzlist<float>& outVertices,
                        qzlist<int32_t>& outTriangles);
