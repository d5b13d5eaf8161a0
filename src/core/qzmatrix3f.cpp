/*
 * Builds the float32 rotation matrix through the shared axis-angle template.
 */
#include "core/qzmatrix3f.h"

#include "core/qzmatrix_axisangle.h"

#include <cmath>

qzmatrix3f qzmatrix3f::FromAxisAngle(float angle, const qzvector3f& axis)
{
    return qzmatrix_FromAxisAngle<qzmatrix3f>(angle, axis);
}
