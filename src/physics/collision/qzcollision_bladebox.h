#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

class qzxglgeometry_base;
class rigidbody;

// The box of a blade's geometry, by which the hull and blade components tell that a blade dips into water:
// a centre and three half-axis vectors. Filled in the geometry's frame (model coordinates), then carried into
// the body frame. A plain value of its component; compute thread after loading.
struct qzcollision_bladebox
{
    // From the geometry's bounding box, axis-aligned; false (the box left as it was) when the geometry has none.
    bool SetFromGeometry(qzxglgeometry_base& geometry);
    // The same box in the body's frame, from model coordinates.
    qzcollision_bladebox ToBodyFrame(const rigidbody& body) const;
    // Whether one of the six face centres c ± h lies below the world height level, the box in body frame.
    bool DipsBelow(const qzvector3d& position, const qzmatrix3d& axes, double level) const;

    qzvector3d centre;  // m
    qzvector3d half[3]; // m, half-axis vectors
};
