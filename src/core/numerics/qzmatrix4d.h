#pragma once
#include "core/numerics/qzvector3d.h"

#include <cstddef>
#include <cstdint>

struct qzmatrix3d;

// 4x4 float64 transform, identity by default. Stored column by column (element k is row k % 4, column k / 4),
// applied to column vectors (p' = M p); elements 12, 13 and 14 hold the translation and element 15 is 1.
struct qzmatrix4d
{
    double m[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

    static constexpr int kBinarySize = 128; // bytes of the stored image: sixteen float64 in storage order

    // Rotation by angle (rad) about the unit axis, zero translation.
    static qzmatrix4d FromAxisAngle(double angle, const qzvector3d& axis);
    // out = a x b (b applies first); out must not alias a or b.
    static void Multiply(const qzmatrix4d& a, const qzmatrix4d& b, qzmatrix4d& out);
    // False as soon as one of the sixteen element pairs differs by more than the tolerance; a difference that is
    // not a number does not count as more.
    static bool IsEqual(const qzmatrix4d& a, const qzmatrix4d& b, double tolerance);
    // a = a x b.
    static void MultiplyInPlace(qzmatrix4d& a, const qzmatrix4d& b);
    // out = R x src, R being r extended by 1 at element 15: each column keeps its fourth component.
    static void MultiplyMatrix3d(const qzmatrix3d& r, const qzmatrix4d& src, qzmatrix4d& out);
    // Copies the 128 bytes at buffer + position into matrix and returns 128; returns 0 and leaves matrix alone
    // when fewer than 128 bytes lie between position and size.
    static int ReadBinary(qzmatrix4d& matrix, size_t position, const uint8_t* buffer, size_t size);

    // Every diagonal element within 1e-7 of 1 and every other within 1e-7 of 0 (transforms not worth applying).
    bool IsIdentity() const;

    double Get(int row, int column) const { return m[column * 4 + row]; }
};
