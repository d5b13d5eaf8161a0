#pragma once
#include <cstdint>

// How many session searches a server answers for one source address: a 32-byte search draws hundreds of bytes
// (thousands on the central server), so an answer must not become a free amplifier towards a forged source.
// Each address may have kPerSecond searches answered in a window of one second; the excess is dropped. At most
// kSources addresses are counted at a time: while every entry is in its window a search from a further address
// is dropped too, so a flood from many forged addresses cannot wipe out the count of the address it aims at.
// Network thread only.
class qzsysnet_searchlimit
{
public:
    static constexpr int32_t kPerSecond = 4;
    static constexpr uint32_t kSources = 256;

    // True when a search from the address at now (s) may be answered; it is then counted.
    bool Allow(uint32_t address, double now);

private:
    struct Source
    {
        uint32_t address = 0;
        double window_start = 0.0; // s
        int32_t count = 0;         // searches answered in the window; 0 = entry free
    };

    static bool WindowOver(const Source& source, double now);

    Source m_Sources[kSources];
};
