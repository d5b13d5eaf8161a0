/*
 * Reads and inverts a 6x6 matrix held as four 3x3 blocks. The inverse flattens the blocks to the
 * row-major array the LU solver expects, then spreads the solution back over them.
 */
#include "core/numerics/qzmatrix6d.h"

#include "core/numerics/qzmatrixnd.h"

namespace
{
const qzmatrix3d& GetBlock(const qzmatrix6d& m, int row, int column)
{
    if (row < 3)
    {
        return column < 3 ? m.tl : m.tr;
    }
    return column < 3 ? m.bl : m.br;
}

qzmatrix3d& GetBlock(qzmatrix6d& m, int row, int column)
{
    return const_cast<qzmatrix3d&>(GetBlock(static_cast<const qzmatrix6d&>(m), row, column));
}
} // namespace

double qzmatrix6d::Get(int row, int column) const
{
    return GetBlock(*this, row, column).Get(row % 3, column % 3);
}

qzmatrix6d qzmatrix6d::GetInverse(const qzmatrix6d& src)
{
    double flat[36];
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            flat[r * 6 + c] = src.Get(r, c);
        }
    }
    double inverse[36];
    qzmatrix6d result;
    if (!qzmatrixnd_Inverse(flat, inverse, 6))
    {
        return result;
    }
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 6; ++c)
        {
            // Row 4, column 2 lands in bl at element 2 * 3 + 1 = 7. The loops overwrite all 36
            // elements, so nothing of the initial identity blocks remains.
            GetBlock(result, r, c).m[(c % 3) * 3 + r % 3] = inverse[r * 6 + c];
        }
    }
    return result;
}
