#pragma once
#include "core/types/qztype.h"

#include <cstdint>

// One glyph record of a font file and of a loaded font's glyph table: the character's code, its advance and quad
// width in atlas pixels (0: not drawn) and its rectangle in the atlas. Plain data, copied freely.
class qzxfont_glyph
{
public:
    QZ_DECLARE_TYPE(qzxfont_glyph, void, "qzxfont_glyph");

    uint32_t code = 0;  // UTF-16 code unit
    uint32_t width = 0; // atlas pixels
    float tx1 = 0.0f;   // u at the pen-side edge
    float ty1 = 0.0f;   // v at the line-height edge
    float tx2 = 0.0f;   // u at the far edge
    float ty2 = 0.0f;   // v at the base edge
};
