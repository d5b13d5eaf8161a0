#pragma once
#include <cstdint>

// zlib for the network layer of both programs. Any thread: each thread keeps one deflate and one inflate state,
// made at its first use and reset for every call after that, so that a message costs no allocation (a fresh
// deflate state is about 270 KB to set up and free).
class qzzlib
{
public:
    // Compresses source into destination at level 1, as one zlib stream (the same bytes as zlib's compress2).
    // destinationLength holds the room on entry (its low 32 bits are used) and the result length afterwards,
    // whatever the outcome. False (logged) when memory or room ran out or zlib refused the call.
    static bool Compress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source,
                         uint32_t sourceLength);

    // Inflates one whole zlib stream from source into destination, as zlib's uncompress: zlib's status (Z_OK,
    // Z_MEM_ERROR, Z_BUF_ERROR when the room ran out, Z_DATA_ERROR for a damaged or incomplete stream).
    // destinationLength holds the room on entry and the inflated length afterwards. Logs nothing.
    static int32_t Decompress(uint8_t* destination, uint64_t& destinationLength, const uint8_t* source,
                              uint32_t sourceLength);

    static void ReportError(const char* message); // an error line under "qzzlib", no arguments
};
