#pragma once
#include "core/numerics/qzmatrix3f.h"

#include <cstdint>

// One edge of a clip polygon: its start point and outward normal, in transformed coordinates. A point P lies
// outside when (P - point) . normal > 0.
struct qzpaint_clipedge
{
    float x = 0.0f;
    float y = 0.0f;
    float normal_x = 0.0f;
    float normal_y = 0.0f;
};

// What every drawing operation of the painter runs under: a 2D transform, a convex clip region and an alpha.
// Clip flag and edge count together: 0 and 0 draw everywhere, 1 and above 0 clip to the polygon, 1 and 0 is the
// empty region, where nothing is drawn.
struct qzpaint_state
{
    static constexpr uint64_t kMaxEdges = 8;

    // Column-major; a point (x, y) maps to (m0 x + m3 y + m6, m1 x + m4 y + m7).
    qzmatrix3f matrix;
    float scale = 1.0f; // the painter never reads it; callers that scale the matrix scale it too
    float alpha = 1.0f; // multiplies the alpha of everything drawn
    uint8_t clip = 0;
    uint64_t edge_count = 0;
    qzpaint_clipedge edges[kMaxEdges]; // a convex polygon; edge j runs from its point to the next one's

    bool IsClipEmpty() const { return clip != 0 && edge_count == 0; }
};
