#pragma once
#include "core/memory/qzlist.h"

// A glyph of a painter font: its advance in the font's pixels and its cell in the glyph atlas (texture
// coordinates; top is the line-height edge, bottom the base edge).
struct qzpaint_glyph
{
    float advance = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// One font of a painter: its nominal height in pixels and its glyphs by character code. A font whose file failed
// to load has no glyphs, so its texts draw nothing and take no room.
struct qzpaint_font
{
    float size = 0.0f;
    qzlist<qzpaint_glyph> glyphs;

    // Text size over font size; 0 for a font without a height.
    float ScaleFor(float textSize) const { return size > 0.0f ? textSize / size : 0.0f; }
};
