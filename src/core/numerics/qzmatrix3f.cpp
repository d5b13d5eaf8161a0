/*
 * Float32 rotation and product, using the same axis-angle template and index scheme as the float64
 * matrix.
 */
#include "core/numerics/qzmatrix3f.h"

#include "core/numerics/qzmatrix_axisangle.h"

#include <cmath>

qzmatrix3f qzmatrix3f::FromAxisAngle(float angle, const qzvector3f& axis)
{
    return qzmatrix_FromAxisAngle<qzmatrix3f>(angle, axis);
}

// The product is returned by value, so a caller may assign it to one of the operands.
qzmatrix3f qzmatrix3f::Multiply(const qzmatrix3f& left, const qzmatrix3f& right)
{
    qzmatrix3f product;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            product.m[column * 3 + row] = left.m[row] * right.m[column * 3] +
                                          left.m[3 + row] * right.m[column * 3 + 1] +
                                          left.m[6 + row] * right.m[column * 3 + 2];
        }
    }
    return product;
}
