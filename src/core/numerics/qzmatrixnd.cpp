/*
 * Solves small dense linear systems by factoring the matrix once and substituting for each
 * right-hand side. The decomposition records its row swaps in index, and the substitution must
 * replay them in the same order, so both arrays belong together. The inverse factors a copy and
 * solves for one unit vector per column.
 */
#include "core/numerics/qzmatrixnd.h"

#include <cmath>

bool qzmatrixnd_DecomposeLU(double* a, int n, int* index, double* parity)
{
    *parity = 1.0;
    if (n < 1)
    {
        return true;
    }
    // The scale factors sit in a fixed stack array; a larger matrix would overrun it.
    if (n > qzmatrixnd_kMaxOrder)
    {
        return false;
    }
    double scale[qzmatrixnd_kMaxOrder];
    for (int i = 0; i < n; ++i)
    {
        double big = 0.0;
        bool isNan = false;
        for (int j = 0; j < n; ++j)
        {
            const double v = std::fabs(a[i * n + j]);
            // A NaN fails every comparison, so the search for the largest element would pass over
            // it; it is tracked separately.
            isNan = isNan || std::isnan(v);
            if (v > big)
            {
                big = v;
            }
        }
        if (big == 0.0 || isNan)
        {
            return false;
        }
        // Pivots are judged relative to their row's largest element. For rows (10, 1000) and (1,
        // 1) the first-column figures are 0.01 and 1, so the second row becomes the pivot although
        // 10 is larger.
        scale[i] = 1.0 / big;
    }
    // Column j needs the finished columns to its left: first the entries above the diagonal, then
    // those on and below it, which are also the pivot candidates.
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < j; ++i)
        {
            double sum = a[i * n + j];
            for (int k = 0; k < i; ++k)
            {
                sum -= a[i * n + k] * a[k * n + j];
            }
            a[i * n + j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i)
        {
            double sum = a[i * n + j];
            for (int k = 0; k < j; ++k)
            {
                sum -= a[i * n + k] * a[k * n + j];
            }
            a[i * n + j] = sum;
            // A later row wins ties.
            const double figure = scale[i] * std::fabs(sum);
            if (figure >= big)
            {
                big = figure;
                imax = i;
            }
        }
        if (imax != j)
        {
            // Whole rows are swapped, including the factors already stored on the left, so that
            // they stay with their row.
            for (int k = 0; k < n; ++k)
            {
                const double t = a[imax * n + k];
                a[imax * n + k] = a[j * n + k];
                a[j * n + k] = t;
            }
            *parity = -*parity;
            // scale[j] need not be kept, since later columns consider only rows below j.
            scale[imax] = scale[j];
        }
        index[j] = imax;
        // A singular matrix still decomposes; its solutions then carry huge values instead of dividing by zero.
        if (a[j * n + j] == 0.0 || std::isnan(a[j * n + j]))
        {
            a[j * n + j] = 1e-20;
        }
        const double inverse = 1.0 / a[j * n + j];
        for (int i = j + 1; i < n; ++i)
        {
            a[i * n + j] *= inverse;
        }
    }
    return true;
}

void qzmatrixnd_SolveLU(const double* lu, int n, const int* index, double* b)
{
    int first = -1; // first row with a non-zero right-hand side; the rows above it contribute nothing
    for (int i = 0; i < n; ++i)
    {
        const int p = index[i];
        // Each recorded swap is applied just before its row is solved. With index {1, 1} and b =
        // {1, 0}, row 0 takes the 0 and the 1 moves down to row 1.
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0)
        {
            for (int k = first; k < i; ++k)
            {
                sum -= lu[i * n + k] * b[k];
            }
        }
        else if (sum != 0.0)
        {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution runs upwards because each row needs the unknowns after it.
    for (int i = n - 1; i >= 0; --i)
    {
        double sum = b[i];
        for (int k = i + 1; k < n; ++k)
        {
            sum -= lu[i * n + k] * b[k];
        }
        b[i] = sum / lu[i * n + i];
    }
}

// The input is copied before anything is written, so out may be the same array as m.
bool qzmatrixnd_Inverse(const double* m, double* out, int n)
{
    if (n > qzmatrixnd_kMaxOrder)
    {
        return false;
    }
    if (n < 1)
    {
        return true;
    }
    double lu[qzmatrixnd_kMaxOrder * qzmatrixnd_kMaxOrder];
    for (int i = 0; i < n * n; ++i)
    {
        lu[i] = m[i];
    }
    int index[qzmatrixnd_kMaxOrder];
    double parity = 1.0;
    if (!qzmatrixnd_DecomposeLU(lu, n, index, &parity))
    {
        return false;
    }
    for (int c = 0; c < n; ++c)
    {
        double x[qzmatrixnd_kMaxOrder] = {};
        x[c] = 1.0;
        qzmatrixnd_SolveLU(lu, n, index, x);
        for (int r = 0; r < n; ++r)
        {
            out[r * n + c] = x[r];
        }
    }
    return true;
}
