/*
 * Builds, multiplies, compares and loads 4x4 transforms in column-major storage. Rotations are
 * made as 3x3 matrices and copied into the upper left corner, and the identity test is a
 * comparison with a default-constructed matrix.
 */
#include "core/numerics/qzmatrix4d.h"

#include "core/numerics/qzmatrix3d.h"

#include <bit>
#include <cmath>
#include <cstring>

// The stored image is the in-memory image on little-endian machines only.
static_assert(std::endian::native == std::endian::little);
// ReadBinary copies straight into the elements, so the struct may hold nothing but the sixteen
// doubles.
static_assert(sizeof(qzmatrix4d) == qzmatrix4d::kBinarySize);

qzmatrix4d qzmatrix4d::FromAxisAngle(double angle, const qzvector3d& axis)
{
    const qzmatrix3d r = qzmatrix3d::FromAxisAngle(angle, axis);
    qzmatrix4d result;
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            // The column stride changes from 3 to 4: row 2, column 1 moves from element 5 to
            // element 6. The fourth row and column keep their identity values.
            result.m[column * 4 + row] = r.m[column * 3 + row];
        }
    }
    return result;
}

void qzmatrix4d::Multiply(const qzmatrix4d& a, const qzmatrix4d& b, qzmatrix4d& out)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            }
            out.m[column * 4 + row] = sum;
        }
    }
}

bool qzmatrix4d::IsEqual(const qzmatrix4d& a, const qzmatrix4d& b, double tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// Multiply writes its output while still reading both operands, so the product needs its own
// storage before it replaces a.
void qzmatrix4d::MultiplyInPlace(qzmatrix4d& a, const qzmatrix4d& b)
{
    qzmatrix4d product;
    Multiply(a, b, product);
    a = product;
}

void qzmatrix4d::MultiplyMatrix3d(const qzmatrix3d& r, const qzmatrix4d& src, qzmatrix4d& out)
{
    for (int column = 0; column < 4; ++column)
    {
        // Copying the column before writing it lets out be the same matrix as src. The translation
        // column is rotated like the others.
        const double in[4] = {src.m[column * 4], src.m[column * 4 + 1], src.m[column * 4 + 2], src.m[column * 4 + 3]};
        for (int row = 0; row < 3; ++row)
        {
            out.m[column * 4 + row] = r.m[row] * in[0] + r.m[3 + row] * in[1] + r.m[6 + row] * in[2];
        }
        out.m[column * 4 + 3] = in[3];
    }
}

int qzmatrix4d::ReadBinary(qzmatrix4d& matrix, size_t position, const uint8_t* buffer, size_t size)
{
    // Testing position > size first keeps the unsigned subtraction from wrapping. With size 200,
    // position 72 leaves exactly 128 bytes and passes, while 73 fails.
    if (buffer == nullptr || position > size || size - position < kBinarySize)
    {
        return 0;
    }
    std::memcpy(matrix.m, buffer + position, kBinarySize);
    return kBinarySize;
}

bool qzmatrix4d::IsIdentity() const
{
    return IsEqual(*this, qzmatrix4d(), 1e-7);
}
