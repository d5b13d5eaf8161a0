#pragma once
#include "renderer/qzrenderer_records.h"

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
};

static_assert(sizeof(qzpaint_vertex) == sizeof(qzrenderer_vertex5));
static_assert(offsetof(qzpaint_vertex, x) == offsetof(qzrenderer_vertex5, position));
static_assert(offsetof(qzpaint_vertex, atlas_u) == offsetof(qzrenderer_vertex5, attribute4));
static_assert(offsetof(qzpaint_vertex, gradient_u) == offsetof(qzrenderer_vertex5, attribute5));
static_assert(offsetof(qzpaint_vertex, color) == offsetof(qzrenderer_vertex5, attribute2));
