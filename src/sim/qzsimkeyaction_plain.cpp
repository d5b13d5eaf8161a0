/*
 * Turns a key press into a queued call on a pilot: Invoke posts the stored function together with
 * the pilot of the press, and the command calls it later.
 */
#include "sim/qzsimkeyaction_plain.h"

#include "core/memory/qzmemory.h"
#include "core/threads/qzcommandqueue.h"
#include "sim/qzsim_commands.h"

qzsimkeyaction_plain* qzsimkeyaction_plain::Create(Function function)
{
    return qzmemory_Create<qzsimkeyaction_plain>(function);
}

qzsimkeyaction_plain::qzsimkeyaction_plain(Function function)
    : m_Function(function)
{
}

void qzsimkeyaction_plain::Invoke(qzsimplayer* pilot) const
{
    // The pilot travels as a bare untyped pointer, which the function has to cast back to
    // qzsimplayer and which must stay valid until the command runs.
    qzsim::GetCommandQueue().Post<qzsimcommand_plain>(m_Function, static_cast<void*>(pilot));
}

qzsimcommand_plain::qzsimcommand_plain(qzsimkeyaction_plain::Function function, void* value)
    : m_Function(function)
    , m_Value(value)
{
}

void qzsimcommand_plain::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Value);
    }
}
