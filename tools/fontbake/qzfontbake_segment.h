#pragma once
#include <cstdint>

class qzrenderer_font;

// The segment-display font, drawn without a font file: the digits, '-' and '?' as seven-segment figures, ' ' as
// wide as a digit so that blank-padded readouts keep their columns, and a narrow '.' and ':'. Every other printable
// ASCII and Latin-1 code shows the '?' cell, so the glyph table covers the codes of the text fonts. Edges are
// anti-aliased by counting samples inside the segments. Tool code; one thread.
class qzfontbake_segment
{
public:
    static constexpr uint32_t kMinHeight = 10; // pixels; below it the segments merge

    // The font at a line height in pixels; false (message on stderr) when the height is below kMinHeight or the
    // cells do not fit one font image.
    static bool Bake(uint32_t lineHeight, qzrenderer_font& font);
};
