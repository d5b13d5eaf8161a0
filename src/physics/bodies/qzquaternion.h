#pragma once

// Operations on quaternions held as four float64 in stored order, as message records carry them.
// Plain functions; any thread.

// Spherical blend from q0 (a = 0) to q1 (a = 1) along the shorter arc; not normalised. out may be q1 or q0.
double* qzquaternion_Slerp(double* out, const double* q1, const double* q0, double a);

// True when any component is NaN or infinite: such an orientation is rejected, not drawn.
bool qzquaternion_IsInvalid(const double* q);
