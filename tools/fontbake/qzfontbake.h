#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <string>

class qzrenderer_font;

// Bakes the bitmap font files (.tff) under data/texture, in one of three layouts:
// - mono: the printable ASCII codes (32 to 126, "?" among them) and the Latin-1 and Latin Extended-A codes (160 to
//   383) that a TrueType font has, at one pixel size, in glyph cells of one advance by one line height in a grid of
//   16 columns on an atlas whose sides are powers of two, rows top first, in code order;
// - proportional: the printable ASCII and Latin-1 codes (160 to 255) that the font has, each cell as wide as
//   FreeType's advance at the pixel size and as high as the tallest glyph needs, on one painter font image
//   (qzfontbake_sheet);
// - segment: seven-segment readout characters drawn without a font file (qzfontbake_segment).
// The font reader shows "?" for every code a file leaves out. Tool code; one thread.
class qzfontbake
{
public:
    enum class layout
    {
        mono,
        proportional,
        segment
    };

    static constexpr uint32_t kFirstCode = 32;
    static constexpr uint32_t kLastCode = 126;
    static constexpr uint32_t kColumns = 16;
    static constexpr uint32_t kFirstLatin1 = 160;
    static constexpr uint32_t kLastLatin1 = 255;
    static constexpr uint32_t kLastLatinExtendedA = 383;

    // The font object as a font file holds it. For segment, ttfPath is not read and pixelSize is the line height.
    // False (message on stderr) when FreeType cannot read the face or render a glyph, when the face has no "?", or
    // when a proportional or segment font does not fit its image.
    static bool Bake(layout kind, const std::string& ttfPath, uint32_t pixelSize, qzrenderer_font& font);
    // The binary property form of the baked font.
    static bool BakeToBytes(layout kind, const std::string& ttfPath, uint32_t pixelSize, qzlist<uint8_t>& bytes);
    // Bakes and writes the file through a temporary file.
    static bool BakeToFile(layout kind, const std::string& ttfPath, uint32_t pixelSize, const std::string& outPath);
};
