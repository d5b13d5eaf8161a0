/*
 * Execute passes the address of the member, so a change lasts into later Execute calls.
 */
#include "sim/gui/qzcommand_call_ptrref.h"

qzcommand_call_ptrref::qzcommand_call_ptrref(Function function, void* argument)
    : m_Function(function)
    , m_Argument(argument)
{
}

void qzcommand_call_ptrref::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(&m_Argument);
    }
}
