#pragma once
#include "core/numerics/qzmatrix4d.h"
#include "core/numerics/qzvector3d.h"

// Small frame arithmetic shared by the linkage nodes (push rods, struts, torsion-link arms). Matrices are
// column-major, as qzmatrix4d keeps them.

// The point through the matrix, without the homogeneous divide.
qzvector3d graphics_linkmath_Apply(const qzmatrix4d& m, const qzvector3d& p);

// The point's homogeneous fourth component, 1 for the affine world matrices.
double graphics_linkmath_W(const qzmatrix4d& m, const qzvector3d& p);

// The direction through the matrix's rotation part.
qzvector3d graphics_linkmath_Turn(const qzmatrix4d& m, const qzvector3d& d);

// Scales v to unit length; false, v unchanged, when it has no finite length.
bool graphics_linkmath_Normalise(qzvector3d& v);

// Writes v as a direction column (fourth component 0).
void graphics_linkmath_SetColumn(qzmatrix4d& m, int column, const qzvector3d& v);

// The inverse of a frame; false when it is singular or the inverse is not finite.
bool graphics_linkmath_InvertFrame(const qzmatrix4d& frame, qzmatrix4d& inverse);
