/*
 * Keeps two lists from the modes the system reports: Add puts each record into the raw list, then
 * copies it to the offered list if no near-duplicate is there and its depth and size pass. Sort
 * orders only the offered list; the raw one stays in the order of arrival.
 */
#include "shell/qzsyswin_displaymodes.h"

#include "core/sys/qzsysdebug.h"

#include <cstdlib>

void qzsyswin_displaymodes::Clear()
{
    m_Raw.Clear();
    m_Modes.Clear();
}

bool qzsyswin_displaymodes::Add(const qzplatform_displaymode& mode, int32_t minWidth, int32_t minHeight)
{
    m_Raw.PushBack(mode);
    // Only accepted modes are compared, so the first of a near pair stays: after 60 Hz, 64 Hz is
    // dropped and 65 Hz kept.
    for (uint64_t i = 0; i < m_Modes.count; ++i)
    {
        const qzsyswin_displaymode& listed = m_Modes[i];
        // 59 and 60 Hz are one mode to the user; the list would otherwise show every size twice.
        if (listed.width == mode.width && listed.height == mode.height &&
            std::abs(int64_t(listed.frequency) - int64_t(mode.frequency)) <= 4)
        {
            return false;
        }
    }
    const bool depthOk = mode.bits_per_pixel > 16 && mode.bits_per_pixel <= 32;
    const bool sizeOk = mode.width >= 16 && mode.width <= 16384 && mode.height >= 16 && mode.height <= 16384;
    if (!depthOk || !sizeOk || mode.width < minWidth || mode.height < minHeight)
    {
        return false;
    }
    qzsyswin_displaymode accepted;
    accepted.width = mode.width;
    accepted.height = mode.height;
    accepted.bits_per_pixel = mode.bits_per_pixel;
    accepted.frequency = mode.frequency;
    m_Modes.PushBack(accepted);
    qzsysdebug::Debug(false, "qzsyswin", "(%dx%dx%ux%u) ", mode.width, mode.height, uint32_t(mode.bits_per_pixel),
                      uint32_t(mode.frequency));
    return true;
}

void qzsyswin_displaymodes::Sort()
{
    m_Modes.Sort(&Compare);
}

int qzsyswin_displaymodes::Compare(const qzsyswin_displaymode& a, const qzsyswin_displaymode& b)
{
    if (a.width != b.width)
    {
        return a.width > b.width ? -1 : 1;
    }
    if (a.height != b.height)
    {
        return a.height > b.height ? -1 : 1;
    }
    // Frequency does not count, so modes of one size at 60 and 144 Hz tie.
    return 0;
}
