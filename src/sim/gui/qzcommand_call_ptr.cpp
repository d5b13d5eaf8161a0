/*
 * Holds a function and its pointer; a null argument is still passed on.
 */
#include "sim/gui/qzcommand_call_ptr.h"

qzcommand_call_ptr::qzcommand_call_ptr(Function function, void* argument)
    : m_Function(function)
    , m_Argument(argument)
{
}

void qzcommand_call_ptr::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Argument);
    }
}
