#include "sim/qzsimkeyaction_function.h"

#include "core/memory/qzmemory.h"
#include "core/threads/qzcommandqueue.h"
#include "sim/qzsim_commands.h"

qzsimkeyaction_function* qzsimkeyaction_function::Create(const qzfunction<void()>& function)
{
    return qzmemory_Create<qzsimkeyaction_function>(function);
}

qzsimkeyaction_function::qzsimkeyaction_function(const qzfunction<void()>& function)
    : m_Function(function)
{
}

void qzsimkeyaction_function::Invoke(qzsimplayer* /*pilot*/) const
{
    // The copy is made only in storage the queue granted, so a full queue leaves nothing behind.
    qzsim::GetCommandQueue().Post<qzsimcommand_callable>(m_Function);
}

qzsimcommand_callable::qzsimcommand_callable(const qzfunction<void()>& function)
    : m_Function(function)
{
}

void qzsimcommand_callable::Execute()
{
    if (!m_Function.IsEmpty())
    {
        m_Function();
    }
}
