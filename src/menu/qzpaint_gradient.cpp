/*
 * Turns a gradient's colour stops into a lookup key and a strip of RGBA pixels. AddColorStop
 * recomputes the key on each call, whereas code that edits the stops directly has to call
 * ComputeKey itself. BuildBand reads only the stops, so the axis has no effect on the pixels.
 */
#include "menu/qzpaint_gradient.h"

#include "core/memory/qzhash.h"
#include "menu/qzpaint_vertex.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
uint64_t HashFloat(float value)
{
    // Zero of either sign and every NaN count as one value, so equal-looking stops share a band.
    const uint32_t bits = value == 0.0f || std::isnan(value) ? 0u : std::bit_cast<uint32_t>(value);
    return qzhash_Fnv1a64(bits, 4);
}
} // namespace

void qzpaint_gradient::AddColorStop(float position, const float color[4])
{
    // A fifth stop is ignored, which leaves the key as it was.
    if (stop_count < kMaxStops)
    {
        qzpaint_colorstop& stop = stops[stop_count++];
        std::copy(color, color + 4, stop.color);
        stop.position = position;
    }
    enabled = 1;
    key = ComputeKey();
}

uint64_t qzpaint_gradient::ComputeKey() const
{
    uint64_t result = 0;
    // The second bound keeps the loop inside the array even if the public count was set too high.
    // No stops give key 0.
    for (uint64_t i = 0; i < stop_count && i < kMaxStops; ++i)
    {
        const qzpaint_colorstop& stop = stops[i];
        for (float value : {stop.color[0], stop.color[1], stop.color[2], stop.color[3], stop.position})
        {
            result = qzhash_Combine(result, HashFloat(value));
        }
    }
    return result;
}

void qzpaint_gradient::BuildBand(uint8_t out[kBandBytes]) const
{
    // An empty gradient counts as one stop, so the index of the last stop can't wrap below zero
    // and the band takes the colour of stops[0].
    const uint64_t count = std::clamp<uint64_t>(stop_count, 1, kMaxStops);
    const qzpaint_colorstop& first = stops[0];
    const qzpaint_colorstop& last = stops[count - 1];
    float color[4] = {first.color[0], first.color[1], first.color[2], first.color[3]};
    for (int32_t j = 0; j < kBandHeight; ++j)
    {
        const float h = float(j) / 255.0f;
        // With stops at 0.25 and 0.75, row 51 (h = 0.2) takes the first colour, row 204 (h = 0.8)
        // the last, and row 102 (h = 0.4) gets t = 0.3, a mix of 70% first and 30% last.
        if (h <= first.position)
        {
            std::copy(first.color, first.color + 4, color);
        }
        else if (h >= last.position)
        {
            std::copy(last.color, last.color + 4, color);
        }
        else
        {
            // A row no interval covers (unsorted stops) keeps the previous row's colour.
            for (uint64_t k = 1; k < count; ++k)
            {
                const qzpaint_colorstop& from = stops[k - 1];
                const qzpaint_colorstop& to = stops[k];
                // The interval excludes its end, so two stops at one position never match and
                // can't cause a division by zero; they form a hard edge.
                if (from.position <= h && h < to.position)
                {
                    const float t = (h - from.position) / (to.position - from.position);
                    for (int c = 0; c < 4; ++c)
                    {
                        color[c] = (1.0f - t) * from.color[c] + t * to.color[c];
                    }
                    break;
                }
            }
        }
        const uint8_t texel[4] = {qzpaint_vertex::ToByte(color[0]), qzpaint_vertex::ToByte(color[1]),
                                  qzpaint_vertex::ToByte(color[2]), qzpaint_vertex::ToByte(color[3])};
        uint8_t* row = out + uint64_t(j) * kBandWidth * 4;
        for (int32_t x = 0; x < kBandWidth; ++x)
        {
            std::copy(texel, texel + 4, row + x * 4);
        }
    }
}
