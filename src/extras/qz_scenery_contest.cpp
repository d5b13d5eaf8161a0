/*
 * Base bookkeeping for contest results, where larger is better: with best at 100.0, TrySetBest
 * refuses 100.0000005 and takes 100.00001, while SetBest overwrites without comparing and so can
 * also lower the best.
 */
#include "extras/qz_scenery_contest.h"

#include "extras/qz_scenery_extras.h"

qz_scenery_contest::qz_scenery_contest()
{
    qz_scenery_extras::show_helpers = false;
}

double qz_scenery_contest::GetBest() const
{
    return best;
}

void qz_scenery_contest::SetBest(const double* value)
{
    best = *value;
}

bool qz_scenery_contest::TrySetBest(double value)
{
    if (value > best + kBestMargin)
    {
        best = value;
        return true;
    }
    return false;
}

void qz_scenery_contest::ClearScores()
{
    for (int32_t racer = 0; racer < kRacerCount; ++racer)
    {
        total[racer] = 0.0;
        last[racer] = 0.0;
    }
    extra = 0.0;
}
