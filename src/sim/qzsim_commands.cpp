/*
 * Owns the single command queue as a function-local static, built on first use; C++ makes that
 * construction safe when several threads arrive together.
 */
#include "sim/qzsim_commands.h"

#include "core/threads/qzcommandqueue.h"

namespace qzsim
{
qzcommandqueue& GetCommandQueue()
{
    static qzcommandqueue queue;
    return queue;
}

qzsimcommand_call* PostCall(qzsimcommand_call::Function function, void* context, double value)
{
    return GetCommandQueue().Post<qzsimcommand_call>(function, context, value);
}
} // namespace qzsim
