#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzuniverse;

// The integrator's two callbacks for one group of components (qzuniverse_IntegrateEuler's function
// types: pass the group's qzlist<qzuniverse*> as user1; user2 is not read). Every component reads its
// states at y + its state offset, so the offsets must have been assigned for this list and y must hold
// n >= the sum of the state counts. Compute thread; they allocate nothing.

// All SetStates(t, y + offset), then all Compute(t), then all GetDerivatives(t, y + offset, dy + offset):
// forces are computed only once every component holds the states of the same instant. Right after StepAccepted
// for the same list, y and t (the integrator's next sub-step) the components already hold them and SetStates is
// skipped; qzuniverse_GetStates ends that, so a physics step fills y through it before each run.
void qzuniverse_ComputeDerivatives(double t, int32_t n, const double* y, double* dy, void* components, void* user2);
void qzuniverse_ComputeDerivatives(double t, int32_t n, const double* y, double* dy,
                                   const qzlist<qzuniverse*>& components);

// All SetStates(t, y + offset), then all StepAccepted(y + offset); always 0 (never stops the integrator).
// StepAccepted must not change what SetStates sets: the next evaluation relies on the states set here.
int32_t qzuniverse_StepAccepted(double t, int32_t n, double* y, void* components, void* user2);
int32_t qzuniverse_StepAccepted(double t, int32_t n, double* y, const qzlist<qzuniverse*>& components);

// Gives every component of the list its state offset, the running sum of the continuous state counts in
// list order, and returns the total (the physics step's own bookkeeping before it fills y).
int32_t qzuniverse_AssignStateOffsets(const qzlist<qzuniverse*>& components);

// Fills kinds[offset ...] with every component's DescribeStates words (the integrator's link array).
void qzuniverse_DescribeStates(const qzlist<qzuniverse*>& components, int32_t* kinds);

// Fills y[offset ...] with every component's GetStates.
void qzuniverse_GetStates(const qzlist<qzuniverse*>& components, double* y);
