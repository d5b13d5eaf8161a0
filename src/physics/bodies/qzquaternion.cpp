#include "physics/bodies/qzquaternion.h"

#include <cmath>

double* qzquaternion_Slerp(double* out, const double* q1, const double* q0, double a)
{
    double d = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    double s = a;
    if (d < 0.0)
    {
        // q and −q are one rotation; blending towards −q1 takes the shorter way round.
        d = -d;
        s = -a;
    }
    double w0 = 1.0 - a;
    double w1 = s;
    // Nearly parallel: sin θ vanishes, and the straight blend is as good as the arc.
    if (d <= 0.9999)
    {
        const double theta = std::acos(d);
        const double k = 1.0 / std::sqrt(1.0 - d * d);
        w0 = std::sin((1.0 - a) * theta) * k;
        w1 = std::sin(s * theta) * k;
    }
    const double r[4] = {w0 * q0[0] + w1 * q1[0], w0 * q0[1] + w1 * q1[1], w0 * q0[2] + w1 * q1[2],
                         w0 * q0[3] + w1 * q1[3]};
    for (int i = 0; i < 4; ++i)
    {
        out[i] = r[i];
    }
    return out;
}

bool qzquaternion_IsInvalid(const double* q)
{
    return !std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]) || !std::isfinite(q[3]);
}
