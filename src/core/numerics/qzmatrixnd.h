#pragma once

// Small dense float64 systems (n <= kMaxOrder): LU decomposition with scaled partial pivoting (Crout), the
// matching substitution and the inverse. Matrices are flat row-major arrays, row r column c at r * n + c.
// No heap memory: scratch lives on the stack. Any thread; nothing shared.

inline constexpr int qzmatrixnd_kMaxOrder = 8;

// Replaces a by its LU decomposition (unit lower factor below the diagonal, upper on and above it, rows
// permuted); index[j] is the row swapped into place j, parity the sign of the permutation. A zero pivot becomes
// 1e-20. False when a row is all zero or NaN, or n exceeds qzmatrixnd_kMaxOrder; n < 1 is true, nothing done.
bool qzmatrixnd_DecomposeLU(double* a, int n, int* index, double* parity);

// Solves A x = b in place from the output of qzmatrixnd_DecomposeLU.
void qzmatrixnd_SolveLU(const double* lu, int n, const int* index, double* b);

// out = m^-1; false with out untouched when the decomposition fails. m is not changed.
bool qzmatrixnd_Inverse(const double* m, double* out, int n);
