#pragma once
#include "menu/qzpaint_gradient.h"
#include "xgl/textures/qztexture_ref.h"

#include <cstdint>

// How a painter operation fills: texture with its mapping, colour, font and draw mode. Passed to every drawing
// call; owned by the caller, which keeps its texture alive until the frame's commands have played.
struct qzpaint_style
{
    qztexture_ref texture;                      // empty: the painter's default texture
    float texture_origin[2] = {0.0f, 0.0f};     // painter units
    float texture_scale[2] = {0.0f, 0.0f};      // texture units per painter unit
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // RGBA, 0 to 1
    float color2[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // for the controls' own use; the painter does not read it
    qzpaint_gradient gradient;
    uint32_t font_index = 0;
    uint32_t draw_mode = 0; // only compared: a change between operations closes the batch
};
