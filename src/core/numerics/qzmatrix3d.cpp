/*
 * Builds, multiplies and inverts 3x3 matrices in column-major storage. The axis-angle rotation
 * comes from the shared template and the inverse from the general LU solver, which reads its input
 * as row-major.
 */
#include "core/numerics/qzmatrix3d.h"

#include "core/numerics/qzmatrix_axisangle.h"
#include "core/numerics/qzmatrixnd.h"
#include "core/numerics/qzquaterniond.h"

#include <cmath>

// The diagonal terms 1 - 2(...) rely on a unit quaternion. A quarter turn about z has w = z =
// sqrt(0.5), so the first column becomes (0, 1, 0) and x turns into y.
qzmatrix3d qzmatrix3d::FromQuaternion(const qzquaterniond& q)
{
    const double w = q.w;
    const double x = q.x;
    const double y = q.y;
    const double z = q.z;
    qzmatrix3d r;
    r.m[0] = 1.0 - 2.0 * (y * y + z * z);
    r.m[1] = 2.0 * (x * y + w * z);
    r.m[2] = 2.0 * (x * z - w * y);
    r.m[3] = 2.0 * (x * y - w * z);
    r.m[4] = 1.0 - 2.0 * (x * x + z * z);
    r.m[5] = 2.0 * (y * z + w * x);
    r.m[6] = 2.0 * (x * z + w * y);
    r.m[7] = 2.0 * (y * z - w * x);
    r.m[8] = 1.0 - 2.0 * (x * x + y * y);
    return r;
}

qzmatrix3d qzmatrix3d::FromAxisAngle(double angle, const qzvector3d& axis)
{
    return qzmatrix_FromAxisAngle<qzmatrix3d>(angle, axis);
}

void qzmatrix3d::Multiply(const qzmatrix3d& a, qzmatrix3d& out, const qzmatrix3d& b)
{
    // The result is collected in a local because out may be one of the operands still being read.
    qzmatrix3d product;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            product.m[column * 3 + row] =
                a.m[row] * b.m[column * 3] + a.m[3 + row] * b.m[column * 3 + 1] + a.m[6 + row] * b.m[column * 3 + 2];
        }
    }
    out = product;
}

qzmatrix3d qzmatrix3d::GetInverse(const qzmatrix3d& src)
{
    qzmatrix3d result;
    // The flat row-major copy of column-major storage is src transposed; solving it for the unit vectors and
    // storing solution k at k, 3 + k, 6 + k transposes once more, which leaves exactly src^-1 in our order.
    double lu[9];
    for (int i = 0; i < 9; ++i)
    {
        lu[i] = src.m[i];
    }
    int index[3] = {};
    double parity = 1.0;
    // The rows tested by the solver are the columns of src here, so a column that is all zero or
    // holds a NaN returns the untouched identity. Other singular input passes and yields huge
    // elements.
    if (!qzmatrixnd_DecomposeLU(lu, 3, index, &parity))
    {
        return result;
    }
    for (int k = 0; k < 3; ++k)
    {
        double b[3] = {0.0, 0.0, 0.0};
        b[k] = 1.0;
        qzmatrixnd_SolveLU(lu, 3, index, b);
        result.m[k] = b[0];
        result.m[3 + k] = b[1];
        result.m[6 + k] = b[2];
    }
    return result;
}
