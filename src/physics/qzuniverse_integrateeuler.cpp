#include "physics/qzuniverse_integrateeuler.h"

#include <cassert>

int32_t qzuniverse_IntegrateEuler(qzuniverse_DerivativeFunction derivatives,
                                  qzuniverse_StepAcceptedFunction stepAccepted, double t0, double h, int32_t steps,
                                  int32_t n, double* y, double* /*tolerance1*/, double* /*tolerance2*/, void* user1,
                                  void* user2, double* work, int32_t* /*intWork*/, const int32_t* kinds, int32_t mask)
{
#if QZ_DEBUG
    if (kinds != nullptr)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            const int32_t link = kinds[i] & mask;
            assert(link >= 0 && i + link < n && "a linked state must point inside the state vector");
        }
    }
#endif
    double t = t0;
    for (int32_t k = 0; k < steps; ++k)
    {
        derivatives(t, n, y, work, user1, user2);
        if (kinds == nullptr)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                y[i] += h * work[i];
            }
        }
        else
        {
            // Velocities first, then the positions they drive with the new velocity: this order is what makes
            // the rule semi-implicit and keeps oscillators from gaining energy.
            for (int32_t i = 0; i < n; ++i)
            {
                if ((kinds[i] & mask) == 0)
                {
                    y[i] += h * work[i];
                }
            }
            for (int32_t i = 0; i < n; ++i)
            {
                const int32_t link = kinds[i] & mask;
                if (link > 0)
                {
                    y[i] += h * y[i + link];
                }
            }
        }
        // Accumulated rather than t0 + k h, so the callbacks see the same times as the recorded run.
        t += h;
        if (stepAccepted != nullptr)
        {
            const int32_t result = stepAccepted(t, n, y, user1, user2);
            if (result < 0)
            {
                return result;
            }
        }
    }
    return 0;
}
