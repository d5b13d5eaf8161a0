/*
 * Packs glyph cells into rows on a canvas of fixed size, then crops it into a font's texture and
 * glyph table. Adding a cell moves the pen and makes that cell the target of later coverage
 * writes, so a caller draws each glyph before adding the next. Copies only add table records, and
 * finishing reads the collected state without changing it.
 */
#include "qzfontbake_sheet.h"

#include "xgl/textures/qzrenderer_font.h"

#include <algorithm>

namespace
{
int32_t PowerOfTwoAtLeast(int32_t value)
{
    int32_t result = 1;
    while (result < value)
    {
        result <<= 1;
    }
    return result;
}
} // namespace

qzfontbake_sheet::qzfontbake_sheet(int32_t lineHeight)
    : m_LineHeight(lineHeight)
{
}

bool qzfontbake_sheet::AddCell(uint32_t code, uint32_t advance)
{
    // Tested while unsigned, since a huge advance could turn negative in the cast below and pass
    // the later checks.
    if (advance > uint32_t(kMaxWidth))
    {
        return false;
    }
    const int32_t width = int32_t(advance);
    // Advances of 100 start at x = 2, 106, 210, 314 and 418; the fifth would need 418 + 100 + 2 =
    // 520 pixels, so it wraps.
    if (m_PenX + width + kPadding > kMaxWidth)
    {
        m_PenX = kPadding;
        m_PenY += m_LineHeight + 2 * kPadding;
    }
    // Width is tested again because an advance of 509 to 512 overflows even a fresh row.
    if (m_PenX + width + kPadding > kMaxWidth || m_PenY + m_LineHeight + kPadding > kMaxHeight)
    {
        return false;
    }
    m_Cells.push_back({code, advance, m_PenX, m_PenY});
    m_PenX += width + 2 * kPadding;
    m_UsedWidth = std::max(m_UsedWidth, m_PenX - kPadding);
    return true;
}

bool qzfontbake_sheet::AddCopy(uint32_t code, uint32_t shownCode)
{
    const auto shown =
        std::find_if(m_Cells.begin(), m_Cells.end(), [shownCode](const cell& c) { return c.code == shownCode; });
    if (shown == m_Cells.end())
    {
        return false;
    }
    cell copy = *shown;
    copy.code = code;
    // Kept apart from m_Cells, whose last element must stay the cell being drawn.
    m_Copies.push_back(copy);
    return true;
}

void qzfontbake_sheet::SetCoverage(int32_t x, int32_t y, uint8_t value)
{
    if (m_Cells.empty())
    {
        return;
    }
    const cell& open = m_Cells.back();
    if (x < 0 || x >= int32_t(open.advance) || y < 0 || y >= m_LineHeight)
    {
        return;
    }
    m_Pixels[size_t(open.y + y) * kMaxWidth + size_t(open.x + x)] = value;
}

void qzfontbake_sheet::Finish(int32_t origin, int32_t capsHeight, qzrenderer_font& font) const
{
    const int32_t width = PowerOfTwoAtLeast(std::max(m_UsedWidth, 1));
    // One row of line height 20 needs 2 + 20 + 2 = 24 pixels, giving 32.
    const int32_t height = PowerOfTwoAtLeast(m_PenY + m_LineHeight + kPadding);
    font.height = m_LineHeight;
    font.origin = origin;
    font.caps_height = capsHeight;
    font.texture_width = uint32_t(width);
    font.texture_height = uint32_t(height);
    font.texture_nummipmap = 1;
    font.texture_data.FreeAll();
    font.texture_data.Resize(uint64_t(width) * uint64_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
    {
        // The canvas stride is kMaxWidth, the texture's is width, so rows are copied singly.
        std::copy_n(m_Pixels.begin() + ptrdiff_t(y) * kMaxWidth, width,
                    font.texture_data.begin() + ptrdiff_t(y) * width);
    }
    // Records in code order, copies among them, read as a table by code.
    std::vector<cell> records = m_Cells;
    records.insert(records.end(), m_Copies.begin(), m_Copies.end());
    std::stable_sort(records.begin(), records.end(), [](const cell& a, const cell& b) { return a.code < b.code; });
    font.glyph_list.FreeAll();
    for (const cell& c : records)
    {
        qzxfont_glyph glyph;
        glyph.code = c.code;
        glyph.width = c.advance;
        // Rows are stored top first, so the top of a cell has the smaller v.
        glyph.tx1 = float(c.x) / float(width);
        glyph.ty1 = float(c.y) / float(height);
        glyph.tx2 = float(c.x + int32_t(c.advance)) / float(width);
        glyph.ty2 = float(c.y + m_LineHeight) / float(height);
        font.glyph_list.PushBack(glyph);
    }
}
