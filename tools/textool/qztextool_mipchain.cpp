/*
 * Computes one mip level from the one above it by averaging 2 × 2 texel squares channel by
 * channel, so a caller builds a chain by feeding each result back in.
 */
#include "textool/qztextool_mipchain.h"

#include "file/qzimage.h"

#include <algorithm>
#include <cassert>

// The two images must be distinct, since the target is cleared before the source is read.
void qztextool_mipchain::Halve(const qzimage& from, qzimage& to)
{
    assert(from.components == 4 && from.bits_per_component == 8);
    to.Clear();
    to.width = std::max(from.width / 2, 1);
    to.height = std::max(from.height / 2, 1);
    to.components = 4;
    to.bits_per_component = 8;
    to.data.Resize(uint64_t(to.width) * uint64_t(to.height) * 4);
    const uint64_t stride = uint64_t(from.width) * 4;
    for (int32_t y = 0; y < to.height; ++y)
    {
        // A side of 1 stays 1: both taps fall on its one texel.
        const uint64_t y0 = uint64_t(std::min(2 * y, from.height - 1));
        // An odd side above 1 loses its last row: height 5 gives two rows, from 0 and 1 and from 2
        // and 3.
        const uint64_t y1 = uint64_t(std::min(2 * y + 1, from.height - 1));
        for (int32_t x = 0; x < to.width; ++x)
        {
            const uint64_t x0 = uint64_t(std::min(2 * x, from.width - 1)) * 4;
            const uint64_t x1 = uint64_t(std::min(2 * x + 1, from.width - 1)) * 4;
            uint8_t* out = to.data.data + (uint64_t(y) * uint64_t(to.width) + uint64_t(x)) * 4;
            for (uint64_t c = 0; c < 4; ++c)
            {
                const uint32_t sum = uint32_t(from.data[y0 * stride + x0 + c]) + from.data[y0 * stride + x1 + c] +
                                     from.data[y1 * stride + x0 + c] + from.data[y1 * stride + x1 + c];
                // Adding 2 rounds to nearest: a sum of 6 gives 2, and 1020 stays 255.
                out[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
}
