#pragma once
#include <cstdint>
#include <vector>

class qzrenderer_font;

// The image of a proportional or seven-segment font: glyph cells of one line height, each as wide as its advance,
// laid left to right in rows, with kPadding empty pixels around every cell because the painter also samples the
// image halved (its mip levels) and neighbours would bleed in. At most kMaxWidth x kMaxHeight pixels, the slot the
// painter keeps for one font. Tool code; one thread.
class qzfontbake_sheet
{
public:
    static constexpr int32_t kMaxWidth = 512;
    static constexpr int32_t kMaxHeight = 256;
    static constexpr int32_t kPadding = 2;

    explicit qzfontbake_sheet(int32_t lineHeight);

    // Opens the cell of code after the last one; false when the sheet is full.
    bool AddCell(uint32_t code, uint32_t advance);
    // A record for code showing the cell of an earlier code, whose pixels it shares; false when there is none.
    bool AddCopy(uint32_t code, uint32_t shownCode);
    // Coverage in the open cell, x and y from its top-left pixel; outside the cell is dropped.
    void SetCoverage(int32_t x, int32_t y, uint8_t value);

    // The image, cut to the smallest power-of-two sides that hold every cell and its padding, and the records in
    // code order. origin and capsHeight are the file values of the same names.
    void Finish(int32_t origin, int32_t capsHeight, qzrenderer_font& font) const;

private:
    struct cell
    {
        uint32_t code = 0;
        uint32_t advance = 0; // pixels
        int32_t x = 0;        // top-left pixel
        int32_t y = 0;
    };

    int32_t m_LineHeight = 0;  // pixels
    int32_t m_PenX = kPadding; // left edge of the next cell
    int32_t m_PenY = kPadding; // top of the current row
    int32_t m_UsedWidth = 0;   // pixels, padding included
    std::vector<cell> m_Cells; // in the order added; the last one is open
    std::vector<cell> m_Copies;
    // Rows of kMaxWidth, top first.
    std::vector<uint8_t> m_Pixels = std::vector<uint8_t>(kMaxWidth * kMaxHeight, 0);
};
