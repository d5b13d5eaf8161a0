#pragma once
#include "core/numerics/qzmatrix3d.h"
#include "core/numerics/qzvector3d.h"

#include <emmintrin.h>

#include <cstdint>

// The body algebra of qzbodymath for two vectors at once, one a lane: the wings' and propellers' stations are taken
// two per SSE2 operation. Each function does qzbodymath's operations in qzbodymath's order in each lane, and packed
// arithmetic rounds like scalar arithmetic, so a pair gives the bits of two one-at-a-time calls. x86-64 always has
// SSE2. Pure functions; any thread.

struct qzbodymath_pair
{
    __m128d x;
    __m128d y;
    __m128d z;
};

// A matrix's entries, each in both lanes.
struct qzbodymath_matrixpair
{
    __m128d m[9];
};

inline qzbodymath_pair qzbodymath_Broadcast(const qzvector3d& v)
{
    return {_mm_set1_pd(v.x), _mm_set1_pd(v.y), _mm_set1_pd(v.z)};
}

inline qzbodymath_matrixpair qzbodymath_Broadcast(const qzmatrix3d& a)
{
    qzbodymath_matrixpair r;
    for (int32_t k = 0; k < 9; ++k)
    {
        r.m[k] = _mm_set1_pd(a.m[k]);
    }
    return r;
}

// Entries i and i + 1 of three 16-byte aligned arrays, one a component.
inline qzbodymath_pair qzbodymath_LoadPair(const double* x, const double* y, const double* z, int32_t i)
{
    return {_mm_load_pd(x + i), _mm_load_pd(y + i), _mm_load_pd(z + i)};
}

inline void qzbodymath_StorePair(const qzbodymath_pair& v, double* x, double* y, double* z, int32_t i)
{
    _mm_store_pd(x + i, v.x);
    _mm_store_pd(y + i, v.y);
    _mm_store_pd(z + i, v.z);
}

// Entries i and i + 1 that scalar code has just stored one at a time: two loads of their own size take them from
// the store queue, where one wide load would wait for both stores to reach the cache.
inline __m128d qzbodymath_LoadStoredSingly(const double* values)
{
    return _mm_loadh_pd(_mm_load_sd(values), values + 1);
}

inline qzbodymath_pair qzbodymath_Add(const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    return {_mm_add_pd(a.x, b.x), _mm_add_pd(a.y, b.y), _mm_add_pd(a.z, b.z)};
}

inline qzbodymath_pair qzbodymath_Subtract(const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    return {_mm_sub_pd(a.x, b.x), _mm_sub_pd(a.y, b.y), _mm_sub_pd(a.z, b.z)};
}

inline qzbodymath_pair qzbodymath_Scale(const qzbodymath_pair& a, __m128d s)
{
    return {_mm_mul_pd(a.x, s), _mm_mul_pd(a.y, s), _mm_mul_pd(a.z, s)};
}

inline __m128d qzbodymath_Dot(const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.x, b.x), _mm_mul_pd(a.y, b.y)), _mm_mul_pd(a.z, b.z));
}

inline qzbodymath_pair qzbodymath_Cross(const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    return {_mm_sub_pd(_mm_mul_pd(a.y, b.z), _mm_mul_pd(a.z, b.y)),
            _mm_sub_pd(_mm_mul_pd(a.z, b.x), _mm_mul_pd(a.x, b.z)),
            _mm_sub_pd(_mm_mul_pd(a.x, b.y), _mm_mul_pd(a.y, b.x))};
}

// mask ? a : b, lane by lane; the mask's lanes are all ones or all zeros (a comparison's result).
inline __m128d qzbodymath_Select(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

inline qzbodymath_pair qzbodymath_Select(__m128d mask, const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    return {qzbodymath_Select(mask, a.x, b.x), qzbodymath_Select(mask, a.y, b.y), qzbodymath_Select(mask, a.z, b.z)};
}

inline __m128d qzbodymath_Abs(__m128d a)
{
    return _mm_andnot_pd(_mm_set1_pd(-0.0), a);
}

// m v and mᵀ v, as qzbodymath_Multiply and qzbodymath_MultiplyTransposed.
inline qzbodymath_pair qzbodymath_Multiply(const qzbodymath_matrixpair& a, const qzbodymath_pair& v)
{
    return {_mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[0], v.x), _mm_mul_pd(a.m[3], v.y)), _mm_mul_pd(a.m[6], v.z)),
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[1], v.x), _mm_mul_pd(a.m[4], v.y)), _mm_mul_pd(a.m[7], v.z)),
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[2], v.x), _mm_mul_pd(a.m[5], v.y)), _mm_mul_pd(a.m[8], v.z))};
}

inline qzbodymath_pair qzbodymath_MultiplyTransposed(const qzbodymath_matrixpair& a, const qzbodymath_pair& v)
{
    return {_mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[0], v.x), _mm_mul_pd(a.m[1], v.y)), _mm_mul_pd(a.m[2], v.z)),
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[3], v.x), _mm_mul_pd(a.m[4], v.y)), _mm_mul_pd(a.m[5], v.z)),
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.m[6], v.x), _mm_mul_pd(a.m[7], v.y)), _mm_mul_pd(a.m[8], v.z))};
}

// The low and the high lane.
inline double qzbodymath_Low(__m128d v)
{
    return _mm_cvtsd_f64(v);
}

inline double qzbodymath_High(__m128d v)
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// Two running vector sums, a and b, that take two stations' values one lane (one station) at a time, so each
// component adds its stations in their order as a one-at-a-time loop does: a.x a.y | a.z b.x | b.y b.z.
struct qzbodymath_pairsums
{
    __m128d a_xy = _mm_setzero_pd();
    __m128d a_z_b_x = _mm_setzero_pd();
    __m128d b_yz = _mm_setzero_pd();
};

// Adds the low lane's a and b (the first station of the pair).
inline void qzbodymath_AddLow(qzbodymath_pairsums& sums, const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    sums.a_xy = _mm_add_pd(sums.a_xy, _mm_unpacklo_pd(a.x, a.y));
    sums.a_z_b_x = _mm_add_pd(sums.a_z_b_x, _mm_unpacklo_pd(a.z, b.x));
    sums.b_yz = _mm_add_pd(sums.b_yz, _mm_unpacklo_pd(b.y, b.z));
}

// Adds the high lane's a and b (the second station of the pair).
inline void qzbodymath_AddHigh(qzbodymath_pairsums& sums, const qzbodymath_pair& a, const qzbodymath_pair& b)
{
    sums.a_xy = _mm_add_pd(sums.a_xy, _mm_unpackhi_pd(a.x, a.y));
    sums.a_z_b_x = _mm_add_pd(sums.a_z_b_x, _mm_unpackhi_pd(a.z, b.x));
    sums.b_yz = _mm_add_pd(sums.b_yz, _mm_unpackhi_pd(b.y, b.z));
}

inline qzvector3d qzbodymath_SumA(const qzbodymath_pairsums& sums)
{
    return {qzbodymath_Low(sums.a_xy), qzbodymath_High(sums.a_xy), qzbodymath_Low(sums.a_z_b_x)};
}

inline qzvector3d qzbodymath_SumB(const qzbodymath_pairsums& sums)
{
    return {qzbodymath_High(sums.a_z_b_x), qzbodymath_Low(sums.b_yz), qzbodymath_High(sums.b_yz)};
}
