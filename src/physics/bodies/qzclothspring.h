#pragma once
#include "core/numerics/qzvector3d.h"
#include "physics/bodies/qzbodymath.h"

// The spring-damper between two points of a ribbon or a cloth. Its constants already hold the rest length's
// inverse square, so the force is f d with f = (d·Δv) damping + s spring, the stretch s = (|d|² − ℓ²) / (2ℓ)
// and d = q − p. Both constants are negative: a stretched spring pulls its points together.
struct qzclothspring
{
    double squaredLength = 0.0; // m², ℓ²
    double halfInverse = 0.0;   // 1/m, 0.5 / ℓ
    double spring = 0.0;        // N/m², G / ℓ²
    double damping = 0.0;       // N s/m³

    // A slack spring keeps this share of its stiffness and damping.
    static constexpr double kSlackFactor = 0.01;

    // The constants of a rest length with the material's G (−1 / specific elongation, N) and S (√(−2 G m)).
    static qzclothspring Make(double length, double g, double s)
    {
        const double squared = length * length;
        return {squared, 0.5 / length, g / squared, -s / squared};
    }

    // Adds the force on q to forceQ and its opposite to forceP.
    void Apply(const qzvector3d& p, const qzvector3d& q, const qzvector3d& vp, const qzvector3d& vq, qzvector3d& forceP,
               qzvector3d& forceQ) const
    {
        const qzvector3d d = qzbodymath_Subtract(q, p);
        double stretch = (qzbodymath_Dot(d, d) - squaredLength) * halfInverse;
        double approach = qzbodymath_Dot(d, qzbodymath_Subtract(vq, vp));
        if (stretch < 0.0)
        {
            stretch *= kSlackFactor;
            approach *= kSlackFactor;
        }
        const qzvector3d force = qzbodymath_Scale(d, approach * damping + stretch * spring);
        forceQ = qzbodymath_Add(forceQ, force);
        forceP = qzbodymath_Subtract(forceP, force);
    }
};
