#pragma once
#include "renderer/qzrenderer_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// One vertex of the 2D painter as the "paint" shader reads it: position already transformed, atlas coverage,
// batch-texture and gradient coordinates, and a byte colour. It has the byte layout of the renderer's streamed
// layout 5, so the painter's buffer goes to the renderer as it stands.
struct qzpaint_vertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = -1.0f;      // the projection maps the plane z = -1 onto the viewport
    float atlas_u = 0.0f; // glyph atlas, in multiples of the atlas texel size
    float atlas_v = 0.0f;
    float texture_u = 0.0f; // batch texture: (x - style origin x) * style scale x before the transform
    float texture_v = 0.0f;
    float gradient_u = 0.0f; // the style's gradient column; 0 without a gradient
    float gradient_v = 0.0f; // the gradient parameter
    uint8_t color[4] = {255, 255, 255, 255};

    // A colour value of 0 to 255 as a byte, truncated; outside that range (and NaN) clamped instead of converted
    // out of range.
    static uint8_t ClampByte(float scaled) { return uint8_t(scaled >= 0.0f ? std::min(scaled, 255.0f) : 0.0f); }

    // A colour channel of 0 to 1 as a byte, likewise.
    static uint8_t ToByte(float value) { return ClampByte(value * 255.0f); }

    // The vertex at t from first (0) to second (1): every float (1 - t) first + t second, every colour byte that
    // value truncated. The clipper builds its crossing points with it.
    static qzpaint_vertex Lerp(const qzpaint_vertex& first, const qzpaint_vertex& second, float t)
    {
        const float s = 1.0f - t;
        qzpaint_vertex out;
        out.x = s * first.x + t * second.x;
        out.y = s * first.y + t * second.y;
        out.z = s * first.z + t * second.z;
        out.atlas_u = s * first.atlas_u + t * second.atlas_u;
        out.atlas_v = s * first.atlas_v + t * second.atlas_v;
        out.texture_u = s * first.texture_u + t * second.texture_u;
        out.texture_v = s * first.texture_v + t * second.texture_v;
        out.gradient_u = s * first.gradient_u + t * second.gradient_u;
        out.gradient_v = s * first.gradient_v + t * second.gradient_v;
        for (int c = 0; c < 4; ++c)
        {
            // Written from the first byte on, so a colour both ends share comes out unchanged.
            const float from = float(first.color[c]);
            out.color[c] = ClampByte(from + t * (float(second.color[c]) - from));
        }
        return out;
    }
};

static_assert(sizeof(qzpaint_vertex) == sizeof(qzrenderer_vertex5));
static_assert(offsetof(qzpaint_vertex, x) == offsetof(qzrenderer_vertex5, position));
static_assert(offsetof(qzpaint_vertex, atlas_u) == offsetof(qzrenderer_vertex5, attribute4));
static_assert(offsetof(qzpaint_vertex, gradient_u) == offsetof(qzrenderer_vertex5, attribute5));
static_assert(offsetof(qzpaint_vertex, color) == offsetof(qzrenderer_vertex5, attribute2));
