/*
 * Reduces a blade's geometry to a centre and three half-axis vectors, carries them into the body
 * frame and compares the six face centres with a height.
 */
#include "physics/collision/qzcollision_bladebox.h"

#include "physics/bodies/qzbodymath.h"
#include "physics/bodies/rigidbody.h"
#include "physics/visual/qzxglgeometry_base.h"

bool qzcollision_bladebox::SetFromGeometry(qzxglgeometry_base& geometry)
{
    qzvector3d low;
    qzvector3d high;
    if (!geometry.GetBoundingBox(low, high))
    {
        return false;
    }
    centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    half[0] = {(high.x - low.x) / 2, 0.0, 0.0};
    half[1] = {0.0, (high.y - low.y) / 2, 0.0};
    half[2] = {0.0, 0.0, (high.z - low.z) / 2};
    return true;
}

qzcollision_bladebox qzcollision_bladebox::ToBodyFrame(const rigidbody& body) const
{
    qzcollision_bladebox moved;
    moved.centre = body.ModelToBody(centre);
    for (int i = 0; i < 3; ++i)
    {
        // The half axes are directions, so they take the vector conversion and not the one used
        // for the centre.
        moved.half[i] = body.ModelToBodyVector(half[i]);
    }
    return moved;
}

bool qzcollision_bladebox::DipsBelow(const qzvector3d& position, const qzmatrix3d& axes, double level) const
{
    for (const qzvector3d& h : half)
    {
        for (const double sign : {1.0, -1.0})
        {
            const qzvector3d p = qzbodymath_Add(centre, qzbodymath_Scale(h, sign));
            // Only the height matters. With identity axes, position z 1.0, centre z 0 and a half
            // axis of 0.5 along z, the lower face centre lies at 0.5, so level 0.6 gives true.
            if (position.z + qzbodymath_Multiply(axes, p).z < level)
            {
                return true;
            }
        }
    }
    return false;
}
