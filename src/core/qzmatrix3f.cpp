#include "core/qzmatrix3f.h"

#include <cmath>

qzmatrix3f qzmatrix3f::FromAxisAngle(float angle, const qzvector3f& axis)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    qzmatrix3f r;
    r.m[0] = t * x * x + c;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[3] = t * x * y - s * z;
    r.m[4] = t * y * y + c;
    r.m[5] = t * y * z + s * x;
    r.m[6] = t * x * z + s * y;
    r.m[7] = t * y * z - s * x;
    r.m[8] = t * z * z + c;
    return r;
}
