#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>

class qzstring;

// A bitmap in memory, rows tightly packed, and its reader and writer for uncompressed BMP files (24 and
// 32 bits). The texture loader reads through it; screenshots are saved through it. Any thread, one image
// per caller.
class qzimage
{
public:
    // Reads a 24- or 32-bit uncompressed (or bit-field) BMP into RGB or RGBA, 8 bits per component, rows in
    // the asked order. 1 on success; -2 cannot open, -3 not a BMP, an OS/2 BMP or impossible dimensions,
    // -4 other bit counts, -5 compressed, -6 a row could not be read. The image is emptied first and stays
    // empty on failure; every failure is logged.
    static int32_t LoadBmp(qzimage& image, const qzstring& path, bool topRowFirst);

    // Writes the image as a 24- or 32-bit BMP, its first row at the bottom of the picture (16-bit components
    // as their high byte). 1 on success, -1 unsupported image, -2 the file could not be written.
    static int32_t SaveBmp(const qzimage& image, const qzstring& path);

    void Clear(); // all four numbers 0, no data

    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;         // 3: R, G, B; 4: R, G, B, A
    int32_t bits_per_component = 0; // 8 after loading; 8 or 16 for writing
    qzlist<uint8_t> data;           // row after row; 16-bit components little-endian
};
