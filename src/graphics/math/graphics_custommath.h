#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

// Single-precision vector arithmetic and vertex writing shared by the procedural node types (rope, drogue, ribbon,
// cloth): their points are small offsets from the node's origin, kept as float32 like the vertices they become.

// A ring or element frame: three rows (for a rope ring: tangent, side, up).
struct graphics_customframe
{
    qzvector3f row[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

inline qzvector3f graphics_custommath_Add(const qzvector3f& a, const qzvector3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline qzvector3f graphics_custommath_Subtract(const qzvector3f& a, const qzvector3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline qzvector3f graphics_custommath_Scale(const qzvector3f& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline qzvector3f graphics_custommath_Cross(const qzvector3f& a, const qzvector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a.x r0 + a.y r1 + a.z r2: a taken in the frame's rows.
inline qzvector3f graphics_custommath_InFrame(const qzvector3f& a, const graphics_customframe& frame)
{
    return {a.x * frame.row[0].x + a.y * frame.row[1].x + a.z * frame.row[2].x,
            a.x * frame.row[0].y + a.y * frame.row[1].y + a.z * frame.row[2].y,
            a.x * frame.row[0].z + a.y * frame.row[1].z + a.z * frame.row[2].z};
}

// Unit length; a zero or non-finite vector (coincident points, a collapsed frame) becomes fallback, so no
// normal is ever NaN or zero.
qzvector3f graphics_custommath_Normalise(const qzvector3f& a, const qzvector3f& fallback = {0.0f, 0.0f, 1.0f});

// p − origin in single precision; p is three float64 of a message payload (not necessarily aligned).
qzvector3f graphics_custommath_Relative(const uint8_t* p, const qzvector3d& origin);

// Three float64 of a message payload (not necessarily aligned).
qzvector3d graphics_custommath_ReadPoint(const uint8_t* p);

// The uniform Catmull–Rom spline through p1 (t = 0) and p2 (t = 1).
qzvector3f graphics_custommath_CatmullRom(const qzvector3f& p0, const qzvector3f& p1, const qzvector3f& p2,
                                          const qzvector3f& p3, float t);

// The unit circle across x of count points, the last at 2π again so the texture seam has its own vertices: point
// j = (0, −sin θ, cos θ) and its tangent (0, −cos θ, −sin θ) with θ = j · 2π / (count − 1). count ≥ 2.
void graphics_custommath_Profile(int32_t count, qzlist<qzvector3f>& points, qzlist<qzvector3f>& tangents);

// One vertex of the procedural meshes' layout: position, normal, texture coordinate.
void graphics_custommath_WriteVertex(float* vertex, const qzvector3f& position, const qzvector3f& normal, float u,
                                     float v);

// Vertices frontCount to 2 frontCount − 1 become copies of the first frontCount with their normals negated: the
// back faces of a two-sided mesh, lit from their own side.
void graphics_custommath_WriteBack(float* vertices, uint64_t frontCount);

// The same spline in double precision, for points far from any origin (smoke particles in world coordinates).
qzvector3d graphics_custommath_CatmullRomDouble(const qzvector3d& p0, const qzvector3d& p1, const qzvector3d& p2,
                                                const qzvector3d& p3, double t);
