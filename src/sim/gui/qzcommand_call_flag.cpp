/*
 * Keeps a function with its flag until Execute; a null function is skipped.
 */
#include "sim/gui/qzcommand_call_flag.h"

qzcommand_call_flag::qzcommand_call_flag(Function function, bool flag)
    : m_Function(function)
    , m_Flag(flag)
{
}

void qzcommand_call_flag::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Flag);
    }
}
