#pragma once
#include "core/numerics/qzvector3d.h"
#include "core/numerics/qzvector3f.h"

#include <cstdint>

// One triangle of a static collision object, in float32 relative to the object's centre. The front face is the
// one from which a, b, c run counter-clockwise. The tests are pure functions; any thread.
struct qzcollision_triangle
{
    static constexpr float kEpsilon = 1.1920929e-7f; // float32 machine epsilon

    // Stores the vertices and the unit normal (b - a) x (c - a); a degenerate triangle gets (0, 0, 1).
    void Set(const qzvector3f& va, const qzvector3f& vb, const qzvector3f& vc, int32_t surfaceKind);

    // In float64: -1 when the triangle misses the box, 2 when all vertices lie strictly inside, else 1
    // (touching the box's faces counts as overlap).
    int ClassifyBox(const qzvector3d& boxMin, const qzvector3d& boxMax) const;

    // Rounding allowance for float32 coordinates up to scale metres: a few rounding steps.
    static float RoundingSlack(float scale) { return 8.0f * kEpsilon * scale; }

    // True when x, the crossing of the plane by the segment p -> q, lies inside the edges or outside them by no
    // more than float32 rounding can explain (RoundingSlack of the largest coordinate plus the segment's extent
    // across the edge), so that a segment through an edge or vertex shared by neighbouring triangles finds at
    // least one of them.
    bool ContainsCrossing(const qzvector3f& p, const qzvector3f& q, const qzvector3f& x) const;

    // True when the segment p -> q runs from strictly in front of the plane to strictly behind it and crosses
    // inside the edges (ContainsCrossing); crossing receives the point.
    bool IntersectFrontFace(const qzvector3f& p, const qzvector3f& q, qzvector3f& crossing) const;

    // Swept sphere of radius r from p to q: either end sphere or the plane crossing lies in the prism over the
    // triangle widened by r.
    bool TouchesCapsule(const qzvector3f& p, const qzvector3f& q, float r) const;

    // Plane distance d of p within [low, high] and p inside the edges widened by high (edge vectors not
    // normalised); normalOut and distanceOut are written only on success.
    bool TestPoint(const qzvector3f& p, float low, float high, qzvector3f& normalOut, float& distanceOut) const;

    qzvector3f a;
    qzvector3f b;
    qzvector3f c;
    qzvector3f n; // unit normal
    int32_t surface_kind = 32;
};

static_assert(sizeof(qzcollision_triangle) == 52, "the statistics line counts 52 bytes a triangle");
