#pragma once
#include <cstdint>

class qzimage;

// The next level of a mip chain by a 2 × 2 box filter: each side halves (odd sides round down, 1 stays 1) and
// each texel is the rounded mean of the up to four texels it covers. RGBA images only. Any thread.
class qztextool_mipchain
{
public:
    static void Halve(const qzimage& from, qzimage& to);
};
