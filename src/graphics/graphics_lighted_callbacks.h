#pragma once
#include "core/qzvector4d.h"

class graphics_lighted;
class qzxglshader;

// What the standard surface's per-draw callback keeps: copied whole with the shader object's callback.
struct graphics_lighted_standardcapture
{
    graphics_lighted* node = nullptr;
    qzvector4d uv_scales{1.0, 1.0, 1.0, 1.0}; // diffuse, normal, specular, luminance
    double interior_brighten = 0.0;           // 1.0 for interior surfaces
};

// The per-draw callbacks of the shaders that the lighted nodes choose: each writes the node's values into the
// shader's custom uniforms just before a draw and answers true. Drawing thread.
// Glass: centre and scaling into the first uniform.
bool graphics_lighted_GlassCallback(const graphics_lighted* node, qzxglshader& shader);
// Glass, then 1.0 into the second uniform (use_dimout).
bool graphics_lighted_DimoutCallback(const graphics_lighted* node, qzxglshader& shader);
// Glass, then 0.0 into use_dimout.
bool graphics_lighted_DarkenCallback(const graphics_lighted* node, qzxglshader& shader);
// The standard surface's five uniforms; the shader must be a lads_standard.
bool graphics_lighted_StandardCallback(const graphics_lighted_standardcapture& capture, qzxglshader& shader);
