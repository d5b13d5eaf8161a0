#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

// The point of triangle (a, b, c) nearest to p, by the Voronoi regions of the vertices, then the edges, then the
// face, without tolerance. A degenerate triangle gives the nearest point of its edges. Pure; any thread.
qzvector3d qzClosestPointOnTriangle(const qzvector3d& p, const qzvector3d& a, const qzvector3d& b, const qzvector3d& c);

// The same in single precision, for the triangles of the static collision objects.
qzvector3f qzClosestPointOnTriangleF(const qzvector3f& p, const qzvector3f& a, const qzvector3f& b,
                                     const qzvector3f& c);
