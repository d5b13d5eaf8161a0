/*
 * Grows groups of linked bodies one joint at a time, finding both ends by linear search and then
 * starting, extending or merging groups.
 */
#include "physics/model/qzmodel_bodygroups.h"

bool qzmodel_bodygroups::Join(qzuniverse* b0, qzuniverse* b1, int32_t& group)
{
    const int32_t g0 = Find(b0);
    const int32_t g1 = Find(b1);
    if (b0 == b1)
    {
        // A body joined to itself would sit twice in one group; it joins nothing.
        group = g0;
        return true;
    }
    if (g0 < 0 && g1 < 0)
    {
        // Group numbers are also array indices, so a table that starts at 1 leaves slot 0 unused
        // and has room for 31 groups.
        group = m_End;
        if (m_End >= kMaxGroups)
        {
            return false;
        }
        m_Bodies[m_End][0] = b0;
        m_Bodies[m_End][1] = b1;
        m_Counts[m_End] = 2;
        ++m_End;
        return true;
    }
    // Two ends without a group were handled above, so equal numbers here mean a real shared group.
    if (g0 == g1)
    {
        group = g0;
        return true;
    }
    if (g0 < 0 || g1 < 0)
    {
        group = g0 < 0 ? g1 : g0;
        if (m_Counts[group] >= kMaxBodies)
        {
            return false;
        }
        m_Bodies[group][m_Counts[group]++] = g0 < 0 ? b0 : b1;
        return true;
    }
    group = g0;
    // Tested before anything moves: 20 and 12 bodies merge into 32, while 20 and 13 are refused
    // with both groups intact.
    if (m_Counts[g0] + m_Counts[g1] > kMaxBodies)
    {
        return false;
    }
    for (int32_t i = 0; i < m_Counts[g1]; ++i)
    {
        m_Bodies[g0][m_Counts[g0]++] = m_Bodies[g1][i];
        m_Bodies[g1][i] = nullptr;
    }
    m_Counts[g1] = 0;
    return true;
}

int32_t qzmodel_bodygroups::Find(const qzuniverse* body) const
{
    for (int32_t g = m_First; g < m_End; ++g)
    {
        for (int32_t i = 0; i < m_Counts[g]; ++i)
        {
            if (m_Bodies[g][i] == body)
            {
                return g;
            }
        }
    }
    return -1;
}
