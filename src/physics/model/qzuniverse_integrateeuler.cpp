#include "physics/model/qzuniverse_integrateeuler.h"

#include <emmintrin.h>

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
    // The kinds hold for the whole run: the few linked states are listed once with their drivers, so each sub-step
    // moves every state by its derivative in one plain pass and then puts the linked ones right. A layout with too
    // many linked states takes the per-state test instead.
    constexpr int32_t kListed = 64;
    int32_t linked[kListed];
    int32_t drivers[kListed];
    double held[kListed];
    int32_t linkedCount = 0;
    bool listed = kinds != nullptr;
    for (int32_t i = 0; listed && i < n; ++i)
    {
        const int32_t link = kinds[i] & mask;
        if (link > 0)
        {
            listed = linkedCount < kListed;
            if (listed)
            {
                linked[linkedCount] = i;
                drivers[linkedCount++] = i + link;
            }
        }
    }

    double t = t0;
    for (int32_t k = 0; k < steps; ++k)
    {
        derivatives(t, n, y, work, user1, user2);
        if (kinds == nullptr || listed)
        {
            for (int32_t j = 0; j < linkedCount; ++j)
            {
                held[j] = y[linked[j]];
            }
            // Two states per operation; each lane rounds as y[i] += h * work[i] does.
            const __m128d hh = _mm_set1_pd(h);
            const int32_t blocks = n - n % 4;
            int32_t i = 0;
            for (; i < blocks; i += 4)
            {
                _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), _mm_mul_pd(hh, _mm_loadu_pd(work + i))));
                _mm_storeu_pd(y + i + 2,
                              _mm_add_pd(_mm_loadu_pd(y + i + 2), _mm_mul_pd(hh, _mm_loadu_pd(work + i + 2))));
            }
            for (; i < n; ++i)
            {
                y[i] += h * work[i];
            }
            // Velocities first, then the positions they drive with the new velocity: this order is what makes
            // the rule semi-implicit and keeps oscillators from gaining energy. A linked state may drive a later
            // one, so all of them are back at their old values before the first moves.
            for (int32_t j = 0; j < linkedCount; ++j)
            {
                y[linked[j]] = held[j];
            }
            for (int32_t j = 0; j < linkedCount; ++j)
            {
                y[linked[j]] += h * y[drivers[j]];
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
