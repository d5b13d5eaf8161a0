#pragma once
#include <cstdint>

// Fills dy[0..n-1] with the derivatives of the states y at time t.
using qzuniverse_DerivativeFunction = void (*)(double t, int32_t n, const double* y, double* dy, void* user1,
                                               void* user2);
// Hands the states after a sub-step ending at time t back to their owners; a negative result stops the run.
using qzuniverse_StepAcceptedFunction = int32_t (*)(double t, int32_t n, double* y, void* user1, void* user2);

// Advances the n states y through steps sub-steps of length h from time t0 with semi-implicit Euler.
// Without kinds every state moves by h times its own derivative. With kinds, a state whose link
// (kinds[i] & mask) is l > 0 is driven by state i + l: first every unlinked state takes its explicit step, then
// the linked states move, in increasing index, by h times their driver's current value. The derivatives land in
// work[0..n-1]; the two per-state arrays and intWork belong to the solver workspace and are not read.
// Returns 0, or the first negative result of stepAccepted at once (that sub-step stays applied).
// Compute thread; allocates nothing, takes no lock.
int32_t qzuniverse_IntegrateEuler(qzuniverse_DerivativeFunction derivatives,
                                  qzuniverse_StepAcceptedFunction stepAccepted, double t0, double h, int32_t steps,
                                  int32_t n, double* y, double* tolerance1, double* tolerance2, void* user1,
                                  void* user2, double* work, int32_t* intWork, const int32_t* kinds, int32_t mask);
