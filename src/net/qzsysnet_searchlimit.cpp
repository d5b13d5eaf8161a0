/*
 * Counts searches in a fixed table: one pass looks for the address's own entry and notes the first
 * reusable one, which a new address then takes.
 */
#include "net/qzsysnet_searchlimit.h"

bool qzsysnet_searchlimit::WindowOver(const Source& source, double now)
{
    // A clock that went back ends the window too.
    return source.count == 0 || now - source.window_start >= 1.0 || now < source.window_start;
}

bool qzsysnet_searchlimit::Allow(uint32_t address, double now)
{
    Source* free = nullptr;
    for (Source& source : m_Sources)
    {
        if (source.count != 0 && source.address == address)
        {
            if (WindowOver(source, now))
            {
                source.window_start = now;
                source.count = 0;
            }
            if (source.count >= kPerSecond)
            {
                return false;
            }
            ++source.count;
            return true;
        }
        if (free == nullptr && WindowOver(source, now))
        {
            // Only noted, not taken yet: the address may have its own entry further on, and a
            // second one would start its count afresh.
            free = &source;
        }
    }
    if (free == nullptr)
    {
        return false;
    }
    free->address = address;
    free->window_start = now;
    free->count = 1;
    return true;
}
