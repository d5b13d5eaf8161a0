#pragma once

// A corner of a painter shape before the transform, with its glyph-atlas coordinates (multiples of the atlas
// texel size).
struct qzpaint_point
{
    float x = 0.0f;
    float y = 0.0f;
    float atlas_u = 0.0f;
    float atlas_v = 0.0f;
};
