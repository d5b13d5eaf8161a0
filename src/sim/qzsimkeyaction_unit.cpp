/*
 * Turns a key press into a deferred call with the pilot as context and 1.0 as value; the queueing
 * is left to qzsim::PostCall.
 */
#include "sim/qzsimkeyaction_unit.h"

#include "core/memory/qzmemory.h"
#include "sim/qzsim_commands.h"

qzsimkeyaction_unit* qzsimkeyaction_unit::Create(qzsimcommand_call::Function function)
{
    return qzmemory_Create<qzsimkeyaction_unit>(function);
}

qzsimkeyaction_unit::qzsimkeyaction_unit(qzsimcommand_call::Function function)
    : m_Function(function)
{
}

void qzsimkeyaction_unit::Invoke(qzsimplayer* pilot) const
{
    qzsim::PostCall(m_Function, pilot, m_Value);
}
