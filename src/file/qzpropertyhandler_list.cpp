/*
 * Takes elements from AppendNew, not by index; without an element type nothing is appended.
 */
#include "file/qzpropertyhandler_list.h"

#include "core/types/qzmemberbase.h"

void* qzpropertyhandler_list::NextElement(const qztype* type)
{
    return type != nullptr ? m_Member.AppendNew(m_Object) : nullptr;
}
