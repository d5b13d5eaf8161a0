#pragma once
#include "core/numerics/qzmatrix3d.h"

// Body axes turned 90 degrees about z: body x points along world y.
inline qzmatrix3d QuarterTurn()
{
    qzmatrix3d axes;
    axes.m[0] = 0.0;
    axes.m[1] = 1.0;
    axes.m[3] = -1.0;
    axes.m[4] = 0.0;
    return axes;
}
