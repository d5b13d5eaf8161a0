/*
 * Turns a key press into a queued step of the time of day. Create binds the action to
 * qzsim::StepTimeOfDay with its minutes; Invoke posts a command holding both, and that command
 * makes the call when the queue runs it.
 */
#include "sim/qzsimkeyaction_double.h"

#include "core/memory/qzmemory.h"
#include "core/threads/qzcommandqueue.h"
#include "sim/qzsim_commands.h"
#include "sim/settings/qzsim_settings.h"

qzsimkeyaction_double* qzsimkeyaction_double::Create(double minutes)
{
    return qzmemory_Create<qzsimkeyaction_double>(&qzsim::StepTimeOfDay, minutes);
}

qzsimkeyaction_double::qzsimkeyaction_double(Function function, double value)
    : m_Function(function)
    , m_Value(value)
{
}

void qzsimkeyaction_double::Invoke(qzsimplayer* /*pilot*/) const
{
    // Function and value go into the command, which therefore does not refer back to the action.
    qzsim::GetCommandQueue().Post<qzsimcommand_function>(m_Function, m_Value);
}

qzsimcommand_function::qzsimcommand_function(qzsimkeyaction_double::Function function, double value)
    : m_Function(function)
    , m_Value(value)
{
}

void qzsimcommand_function::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Value);
    }
}
