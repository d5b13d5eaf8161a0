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
    // The kinds hold for the whole run: the unlinked states, which come in runs (a body's velocities, a wing's lags),
    // and the few linked ones are listed once, so each sub-step moves them in plain loops. A layout too scattered for
    // the lists takes the per-state test instead.
    constexpr int32_t kListed = 64;
    int32_t runStart[kListed];
    int32_t runEnd[kListed];
    int32_t linked[kListed];
    int32_t runCount = 0;
    int32_t linkedCount = 0;
    bool listed = kinds != nullptr;
    for (int32_t i = 0; listed && i < n; ++i)
    {
        if ((kinds[i] & mask) > 0)
        {
            listed = linkedCount < kListed;
            if (listed)
            {
                linked[linkedCount++] = i;
            }
        }
        else if (runCount > 0 && runEnd[runCount - 1] == i)
        {
            runEnd[runCount - 1] = i + 1;
        }
        else
        {
            listed = runCount < kListed;
            if (listed)
            {
                runStart[runCount] = i;
                runEnd[runCount++] = i + 1;
            }
        }
    }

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
        else if (listed)
        {
            // Velocities first, then the positions they drive with the new velocity: this order is what makes
            // the rule semi-implicit and keeps oscillators from gaining energy.
            for (int32_t r = 0; r < runCount; ++r)
            {
                for (int32_t i = runStart[r]; i < runEnd[r]; ++i)
                {
                    y[i] += h * work[i];
                }
            }
            for (int32_t j = 0; j < linkedCount; ++j)
            {
                const int32_t i = linked[j];
                y[i] += h * y[i + (kinds[i] & mask)];
            }
        }
        else
        {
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
