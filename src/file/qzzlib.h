#pragma once
#include <cstdint>

// zlib's one-call compression for the network layer of both programs. Any thread.
class qzzlib
{
public:
    // Compresses source into destination at level 1. destinationLength holds the room on entry (its low
    // 32 bits are used) and zlib's result length afterwards, whatever the outcome. False (logged) when
    // memory or room ran out or zlib refused the call.
    static bool Compress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source,
                         uint32_t sourceLength);

    static void ReportError(const char* message); // an error line under "qzzlib", no arguments
};
