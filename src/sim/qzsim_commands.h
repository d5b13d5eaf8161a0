#pragma once
#include "sim/qzsimcommand_call.h"

class qzcommandqueue;

// The simulator's command queue: posted from any thread, run once a frame by the simulation step on the render
// thread, in posting order.
namespace qzsim
{
qzcommandqueue& GetCommandQueue();

// Posts function(context, value) for the next run; null when the queue is full (the call is dropped).
qzsimcommand_call* PostCall(qzsimcommand_call::Function function, void* context, double value);
} // namespace qzsim
