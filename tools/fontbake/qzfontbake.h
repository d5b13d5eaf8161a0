#pragma once
#include "core/qzlist.h"

#include <cstdint>
#include <string>

class qzrenderer_font;

// Renders the printable ASCII codes (32 to 126, "?" among them) of a TrueType font at one pixel size into a
// bitmap font: glyph cells of one advance by one line height in a grid of 16 columns on a one-channel atlas whose
// sides are powers of two, rows top first. Tool code; one thread.
class qzfontbake
{
public:
    static constexpr uint32_t kFirstCode = 32;
    static constexpr uint32_t kLastCode = 126;
    static constexpr uint32_t kColumns = 16;

    // The font object as a font file holds it. False (message on stderr) when FreeType cannot read the face or
    // render a glyph.
    static bool Bake(const std::string& ttfPath, uint32_t pixelSize, qzrenderer_font& font);
    // The binary property form of the baked font.
    static bool BakeToBytes(const std::string& ttfPath, uint32_t pixelSize, qzlist<uint8_t>& bytes);
    // Bakes and writes the file through a temporary file.
    static bool BakeToFile(const std::string& ttfPath, uint32_t pixelSize, const std::string& outPath);
};
