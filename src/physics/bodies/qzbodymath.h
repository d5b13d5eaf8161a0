#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzquaterniond.h"
#include "core/numerics/qzvector3d.h"

#include <cmath>
#include <cstdint>

// The small float64 vector, matrix and quaternion algebra of bodies and their force producers, inline so that
// the per-sub-step body interface costs no calls. Matrices as in qzmatrix3d: applied to column vectors from
// the left. Quaternions {w, x, y, z}; the product is Hamilton's. Pure functions; any thread.

inline qzvector3d qzbodymath_Add(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline qzvector3d qzbodymath_Subtract(const qzvector3d& a, const qzvector3d& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline qzvector3d qzbodymath_Scale(const qzvector3d& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline double qzbodymath_Dot(const qzvector3d& a, const qzvector3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline qzvector3d qzbodymath_Cross(const qzvector3d& a, const qzvector3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector to and from three plain doubles (scratch arrays that need no initialisation).
inline void qzbodymath_Store(const qzvector3d& v, double* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

inline qzvector3d qzbodymath_Load(const double* in)
{
    return {in[0], in[1], in[2]};
}

// Column i of m; for an orientation matrix, body axis i in world coordinates.
inline qzvector3d qzbodymath_Column(const qzmatrix3d& m, int i)
{
    return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]};
}

// m v
inline qzvector3d qzbodymath_Multiply(const qzmatrix3d& m, const qzvector3d& v)
{
    return {m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
            m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
}

// mᵀ v: the dot products of v with the columns of m.
inline qzvector3d qzbodymath_MultiplyTransposed(const qzmatrix3d& m, const qzvector3d& v)
{
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
            m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

// a b
inline qzmatrix3d qzbodymath_Multiply(const qzmatrix3d& a, const qzmatrix3d& b)
{
    qzmatrix3d r;
    for (int column = 0; column < 3; ++column)
    {
        const qzvector3d c = qzbodymath_Multiply(a, qzbodymath_Column(b, column));
        r.m[3 * column] = c.x;
        r.m[3 * column + 1] = c.y;
        r.m[3 * column + 2] = c.z;
    }
    return r;
}

// The Hamilton product p ⊗ q: w = pw qw − pv·qv, v = pw qv + qw pv + pv × qv.
inline qzquaterniond qzbodymath_Multiply(const qzquaterniond& p, const qzquaterniond& q)
{
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + q.w * p.x + p.y * q.z - p.z * q.y,
            p.w * q.y + q.w * p.y + p.z * q.x - p.x * q.z, p.w * q.z + q.w * p.z + p.x * q.y - p.y * q.x};
}

inline qzquaterniond qzbodymath_Conjugate(const qzquaterniond& q)
{
    return {q.w, -q.x, -q.y, -q.z};
}

// The conjugate over the squared norm; a zero quaternion has no inverse and stays zero.
inline qzquaterniond qzbodymath_Inverse(const qzquaterniond& q)
{
    const double normSquared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(normSquared > 0.0))
    {
        return {0.0, 0.0, 0.0, 0.0};
    }
    const double s = 1.0 / normSquared;
    return {q.w * s, -q.x * s, -q.y * s, -q.z * s};
}

// State-vector layout shared by every free body: position (3), velocity (3), orientation quaternion (4) and its
// rate (4). Each word is kind << 16 | link, the link being the distance to the driving state; the integrator
// normalises the position triple and the quaternion as groups by these kinds.
inline void qzbodymath_DescribeBodyStates(int32_t* kinds)
{
    constexpr int32_t kKindPosition = 3;
    constexpr int32_t kKindVelocity = 4;
    constexpr int32_t kKindQuaternion = 9;
    for (int i = 0; i < 3; ++i)
    {
        kinds[i] = kKindPosition << 16 | 3;
        kinds[3 + i] = kKindVelocity << 16;
    }
    for (int i = 0; i < 4; ++i)
    {
        kinds[6 + i] = kKindQuaternion << 16 | 4;
        kinds[10 + i] = kKindQuaternion << 16;
    }
}

inline void qzbodymath_WriteVector(double* y, const qzvector3d& v)
{
    y[0] = v.x;
    y[1] = v.y;
    y[2] = v.z;
}

inline void qzbodymath_WriteQuaternion(double* y, const qzquaterniond& q)
{
    y[0] = q.w;
    y[1] = q.x;
    y[2] = q.y;
    y[3] = q.z;
}

// Clamped to [low, high]; a value that is not a number takes the lower bound, so a broken input cannot pass on.
inline double qzbodymath_Clamp(double x, double low, double high)
{
    if (!(x >= low))
    {
        return low;
    }
    return x > high ? high : x;
}

// Rate of a shaft's rotation speed (rad/s²) from its summed torque (N·m) and inertia (kg·m²). A shaft with nothing
// coupled, or only massless parts, keeps its speed rather than dividing by zero.
inline double qzbodymath_SpeedRate(double torqueSum, double inertiaSum)
{
    constexpr double kMinimumInertia = 1e-12; // kg·m²
    if (!(inertiaSum > kMinimumInertia))
    {
        return 0.0;
    }
    return torqueSum / inertiaSum;
}
