#pragma once
#include "core/numerics/qzmatrix3d.h"

// 6x6 float64 matrix as four 3x3 blocks (spatial inertia of the multibody chain). Row r, column c lies in block
// (r / 3, c / 3) at row r % 3, column c % 3; each block is stored column by column like any qzmatrix3d.
struct qzmatrix6d
{
    // Every block starts as the identity, the off-diagonal blocks included.
    qzmatrix3d tl;
    qzmatrix3d tr;
    qzmatrix3d bl;
    qzmatrix3d br;

    // Inverse of src; four identity blocks when src has an all-zero (or NaN) row.
    static qzmatrix6d GetInverse(const qzmatrix6d& src);

    double Get(int row, int column) const;
};
