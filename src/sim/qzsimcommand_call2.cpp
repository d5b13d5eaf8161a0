/*
 * Runs a stored function with a pilot and two texts; the pilot is a bare pointer and has to be
 * valid when Execute comes.
 */
#include "sim/qzsimcommand_call2.h"

qzsimcommand_call2::qzsimcommand_call2(Function function, qzsimplayer* pilot, const qzstring& first,
                                       const qzstring& second)
    : m_Function(function)
    , m_Pilot(pilot)
    , m_First(first)
    , m_Second(second)
{
}

void qzsimcommand_call2::Execute()
{
    if (m_Function != nullptr)
    {
        m_Function(m_Pilot, m_First, m_Second);
    }
}
