#pragma once
#include "core/numerics/qzvector3d.h"

// Cached bounding volumes of a mesh, patch or geometry, each with its own not-computed state: a sphere radius of 0
// or less, a box whose maximum is below its minimum on some axis. Owned by what it bounds; its owner's thread.
struct qzxglbounds
{
    static constexpr double kLargest = 1.7976931348623157e308;

    void Reset() { *this = qzxglbounds(); }

    void ResetBox()
    {
        box_min = qzvector3d{kLargest, kLargest, kLargest};
        box_max = qzvector3d{-kLargest, -kLargest, -kLargest};
    }

    bool IsSphereComputed() const { return sphere_radius > 0.0; }

    bool IsBoxComputed() const { return box_max.x >= box_min.x && box_max.y >= box_min.y && box_max.z >= box_min.z; }

    void ExtendBox(double x, double y, double z);

    qzvector3d sphere_centre;
    double sphere_radius = -1.0; // m
    qzvector3d box_min{kLargest, kLargest, kLargest};
    qzvector3d box_max{-kLargest, -kLargest, -kLargest};
};
