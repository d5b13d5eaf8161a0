/*
 * Copies painter states into and out of a fixed array whose count doubles as the next free index.
 */
#include "menu/qzpaint_statestack.h"

void qzpaint_statestack::Push(const qzpaint_state& state)
{
    if (m_Count < kCapacity)
    {
        m_States[m_Count++] = state;
    }
}

bool qzpaint_statestack::Pop(qzpaint_state& state)
{
    if (m_Count == 0)
    {
        return false;
    }
    state = m_States[--m_Count];
    return true;
}
