/*
 * Sizes the integrator's arrays once, at construction; the work array follows GetWorkCount, so 10
 * states get 11 * 10 + 736 = 846 entries.
 */
#include "scene/models/qzscene_integratorstate.h"

qzscene_integratorstate::qzscene_integratorstate(uint32_t stateCount, uint32_t auxCount)
    : capacity(stateCount)
    , aux_capacity(auxCount)
{
    x.Resize(stateCount, 0.0);
    tolerance_a.Resize(stateCount, kTolerance);
    tolerance_b.Resize(stateCount, kTolerance);
    work.Resize(GetWorkCount(stateCount), 0.0);
    iwork.Resize(kIntWorkCount, 0);
    flags.Resize(stateCount, 0);
    aux.Resize(auxCount, 0.0);
}
