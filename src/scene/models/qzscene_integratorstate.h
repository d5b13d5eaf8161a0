#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

// The integrator's arrays for one physics group of the scene: sized for a number of continuous states and kept
// from frame to frame, replaced only when a group outgrows it. The fixed-step integration reads x, work (its
// first S entries hold the derivatives) and flags; the tolerances, iwork and aux are the solver workspace another
// integrator would use. Owned by the scene's model stepping; compute thread.
struct qzscene_integratorstate
{
    static constexpr double kTolerance = 0.001;
    static constexpr uint32_t kIntWorkCount = 64;

    // All arrays sized for stateCount continuous states and auxCount further values; zero except the tolerances.
    qzscene_integratorstate(uint32_t stateCount, uint32_t auxCount);

    static uint64_t GetWorkCount(uint32_t stateCount) { return 11 * uint64_t(stateCount) + 736; }

    uint32_t capacity = 0; // continuous states
    qzlist<double> x;
    qzlist<double> tolerance_a;
    qzlist<double> tolerance_b;
    qzlist<double> work;
    qzlist<int32_t> iwork;
    qzlist<int32_t> flags; // one state word per state
    uint32_t aux_capacity = 0;
    qzlist<double> aux;
};
