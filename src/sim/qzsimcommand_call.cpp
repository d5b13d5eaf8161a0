/*
 * Carries a function with its context and value until Execute runs it; the context is not owned
 * and has to stay valid until then.
 */
#include "sim/qzsimcommand_call.h"

qzsimcommand_call::qzsimcommand_call(Function function, void* context, double value)
    : m_Function(function)
    , m_Context(context)
    , m_Value(value)
{
}

void qzsimcommand_call::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Context, m_Value);
    }
}
