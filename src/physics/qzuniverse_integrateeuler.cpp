#include "physics/qzuniverse_integrateeuler.h"

#include <bit>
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
    // The linked states are few and fixed for the whole run: listed once, the sub-steps visit only them.
    constexpr int32_t kListedLinks = 128;
    int32_t linked[kListedLinks];
    int32_t linkedCount = 0;
    bool listed = kinds != nullptr;
    for (int32_t i = 0; listed && i < n; ++i)
    {
        if ((kinds[i] & mask) > 0)
        {
            if (linkedCount == kListedLinks)
            {
                listed = false;
                break;
            }
            linked[linkedCount++] = i;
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
        else
        {
            // Velocities first, then the positions they drive with the new velocity: this order is what makes
            // the rule semi-implicit and keeps oscillators from gaining energy. The first loop keeps a linked
            // state by a bit mask rather than a branch, so it runs as vector code.
            for (int32_t i = 0; i < n; ++i)
            {
                const uint64_t keep = uint64_t(0) - uint64_t((kinds[i] & mask) != 0);
                const uint64_t moved = std::bit_cast<uint64_t>(y[i] + h * work[i]);
                y[i] = std::bit_cast<double>((moved & ~keep) | (std::bit_cast<uint64_t>(y[i]) & keep));
            }
            if (listed)
            {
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
                    const int32_t link = kinds[i] & mask;
                    if (link > 0)
                    {
                        y[i] += h * y[i + link];
                    }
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
