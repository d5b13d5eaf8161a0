/*
 * Holds a plain function until Execute runs it; null does nothing.
 */
#include "sim/gui/qzcommand_call.h"

qzcommand_call::qzcommand_call(Function function)
    : m_Function(function)
{
}

void qzcommand_call::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function();
    }
}
