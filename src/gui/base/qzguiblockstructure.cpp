#include "gui/base/qzguiblockstructure.h"

#include "gui/base/qzgui_log.h"
#include "gui/base/qzgui_vertexbatch.h"
#include "gui/base/qzguitexturematrix.h"

namespace
{
constexpr int32_t kDisabledState = 1;

// a × b / c truncated toward zero; 0 where c is 0 (a squeezed cap whose border equals its width).
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    return c != 0 ? static_cast<int32_t>(static_cast<int64_t>(a) * b / c) : 0;
}

// Fits the widths (or heights) of one axis; lead and trail are the transparent borders before and after the
// opaque part, total the sprite's size. Returns whether the axis had to be squeezed.
bool FitAxis(qzlist<int32_t>& sizes, const int32_t* regionSizes, bool regionValid, int32_t extent, int32_t lead,
             int32_t trail, int32_t total, int32_t& offset, bool allowFourColumns)
{
    const int32_t grown = extent + lead + trail;
    const auto regionSize = [&](int index) { return regionValid ? regionSizes[index] : 0; };
    switch (sizes.count)
    {
    case 1:
        if (extent > 0)
        {
            // The transparent border scales with the cell, so the opaque part covers the item exactly.
            const int32_t a = MulDiv(lead, extent, total - lead - trail);
            const int32_t b = MulDiv(trail, extent, total - lead - trail);
            offset = lead - a;
            sizes[0] = a + b + extent;
        }
        else
        {
            sizes[0] = 0;
        }
        return false;
    case 3:
    {
        sizes[0] = regionSize(0);
        sizes[2] = regionSize(2);
        sizes[1] = grown - sizes[0] - sizes[2];
        if (sizes[1] >= 0)
        {
            return false;
        }
        // Narrower than its caps: the middle goes and the caps shrink in proportion to about the asked size.
        offset = MulDiv(sizes[0], sizes[1], 4 * (lead - sizes[0]));
        const int32_t s = lead - MulDiv(sizes[2], sizes[1], 4 * (trail - sizes[2])) - offset + extent + trail;
        sizes[0] = MulDiv(sizes[0], s, sizes[0] + sizes[2]);
        sizes[2] = s - sizes[0];
        sizes[1] = 0;
        return true;
    }
    case 4:
        if (!allowFourColumns)
        {
            return false;
        }
        sizes[0] = regionSize(0);
        sizes[3] = regionSize(3);
        sizes[2] = grown - sizes[0] - sizes[1] - sizes[3];
        if (sizes[2] >= 16)
        {
            return false;
        }
        // A tab keeps 16 pixels of middle and gives up label width instead.
        sizes[1] += sizes[2] - 16;
        sizes[2] = 16;
        return true;
    default:
        return false;
    }
}

// A quad with the screen x range gapLow..gapHigh cut out; u follows x linearly, so stretched and tiled cells
// keep their texture where they are still drawn.
void EmitOutsideGap(float u0, float vLow, int32_t x0, int32_t y0, float u1, float vHigh, int32_t x1, int32_t y1,
                    const qzvector4f& colour, bool disabled, int32_t gapLow, int32_t gapHigh)
{
    if (gapHigh <= gapLow || gapHigh <= x0 || gapLow >= x1)
    {
        qzgui_EmitQuad(u0, vLow, x0, y0, u1, vHigh, x1, y1, colour, disabled);
        return;
    }
    const auto uAt = [&](int32_t x)
    { return u0 + (u1 - u0) * static_cast<float>(x - x0) / static_cast<float>(x1 - x0); };
    if (gapLow > x0)
    {
        qzgui_EmitQuad(u0, vLow, x0, y0, uAt(gapLow), vHigh, gapLow, y1, colour, disabled);
    }
    if (gapHigh < x1)
    {
        qzgui_EmitQuad(uAt(gapHigh), vLow, gapHigh, y0, u1, vHigh, x1, y1, colour, disabled);
    }
}
} // namespace

qzguiblockstructure::qzguiblockstructure(qzguitexturematrix* matrix)
{
    if (matrix == nullptr)
    {
        return;
    }
    m_ColumnCount = matrix->GetColumnCount();
    m_RowCount = matrix->GetRowCount();
    if (m_ColumnCount * m_RowCount == 0)
    {
        const qzlist<qzstring>& names = matrix->GetElementNames();
        if (matrix->TakeEmptyReport())
        {
            qzgui_Log("WARNING:  tried to create Blockstructure of extent 0 in '%s'.\n",
                      names.count > 0 ? names[0] : qzstring());
        }
        m_ColumnCount = 0;
        m_RowCount = 0;
        return;
    }
    m_Matrix = matrix;
    const qzguiregion& first = matrix->GetRegion(0, 0);
    m_ColumnWidths.Resize(static_cast<uint64_t>(m_ColumnCount));
    m_RowHeights.Resize(static_cast<uint64_t>(m_RowCount));
    for (int32_t c = 0; c < m_ColumnCount; ++c)
    {
        m_ColumnWidths[c] = first.valid != 0 ? first.width[c] : 0;
    }
    for (int32_t r = 0; r < m_RowCount; ++r)
    {
        m_RowHeights[r] = first.valid != 0 ? first.height[r] : 0;
    }
}

int32_t qzguiblockstructure::SetSize(int32_t width, int32_t height)
{
    m_OffsetX = 0;
    m_OffsetY = 0;
    if (m_Matrix == nullptr)
    {
        return 0;
    }
    const qzguiregion& first = m_Matrix->GetRegion(0, 0);
    int32_t flags = 0;
    if (FitAxis(m_ColumnWidths, first.width, first.valid != 0, width, m_Matrix->GetBorderLeft(),
                m_Matrix->GetBorderRight(), m_Matrix->GetTotalWidth(), m_OffsetX, true))
    {
        flags |= 1;
    }
    // Rows count from the lower edge, so the bottom border leads; region rows 0 and 2 are taken as they stand.
    if (FitAxis(m_RowHeights, first.height, first.valid != 0, height, m_Matrix->GetBorderBottom(),
                m_Matrix->GetBorderTop(), m_Matrix->GetTotalHeight(), m_OffsetY, false))
    {
        flags |= 2;
    }
    return flags;
}

uint8_t qzguiblockstructure::AlphaAt(int32_t x, int32_t y, int32_t state, int32_t element) const
{
    if (m_Matrix == nullptr || element < 0 || element >= qzguitexturematrix::kMaxElements || state < 0 ||
        state >= qzguitexturematrix::kStates)
    {
        return 0;
    }
    int32_t e = x + m_Matrix->GetBorderLeft() - m_OffsetX;
    int32_t f = y + m_Matrix->GetBorderBottom() - m_OffsetY;
    int32_t i = 0;
    while (i < m_ColumnCount && e >= m_ColumnWidths[i])
    {
        e -= m_ColumnWidths[i];
        ++i;
    }
    int32_t j = 0;
    while (j < m_RowCount && f >= m_RowHeights[j])
    {
        f -= m_RowHeights[j];
        ++j;
    }
    if (i >= m_ColumnCount || j >= m_RowCount || m_ColumnWidths[i] <= 0 || m_RowHeights[j] <= 0)
    {
        return 0;
    }
    if (j == m_RowCount - 1 && m_GapWidth > 0 && x >= m_GapStart && int64_t{x} - m_GapStart < m_GapWidth)
    {
        return 0;
    }
    const qzguiregion& region = m_Matrix->GetRegion(element, state);
    if (region.valid == 0)
    {
        return 0;
    }
    const int64_t px = region.x[i] + static_cast<int64_t>(e) * region.width[i] / m_ColumnWidths[i];
    const int64_t py = region.y[m_RowCount - 1 - j] + region.height[j] -
                       static_cast<int64_t>(f) * region.height[j] / m_RowHeights[j] - 1;
    return m_Matrix->PixelAlpha(px, py);
}

void qzguiblockstructure::Draw(int32_t x, int32_t y, int32_t state, int32_t element, const qzvector4f& colour) const
{
    if (m_Matrix == nullptr || !m_Matrix->GetTexture() || element < 0 || element >= qzguitexturematrix::kMaxElements ||
        state < 0 || state >= qzguitexturematrix::kStates)
    {
        return;
    }
    const qzguiregion& region = m_Matrix->GetRegion(element, state);
    if (region.valid == 0)
    {
        return;
    }
    qzgui_BeginBatch(m_Matrix->GetTexture().Get());
    const bool disabled = state == kDisabledState;
    int32_t yRow = y + m_OffsetY - m_Matrix->GetBorderBottom();
    const int32_t gapLow = x + m_GapStart;
    const int32_t gapHigh = m_GapWidth > 0 ? gapLow + m_GapWidth : gapLow;
    for (int32_t i = 0; i < m_RowCount; ++i)
    {
        int32_t xCell = x - m_Matrix->GetBorderLeft() + m_OffsetX;
        const bool top = i == m_RowCount - 1;
        for (int32_t c = 0; c < m_ColumnCount; ++c)
        {
            DrawCell(c, i, xCell, yRow, region, colour, disabled, gapLow, top ? gapHigh : gapLow);
            xCell += m_ColumnWidths[c];
        }
        yRow += m_RowHeights[i];
    }
    qzgui_SubmitBatch();
}

void qzguiblockstructure::DrawCell(int32_t column, int32_t row, int32_t xCell, int32_t yRow, const qzguiregion& region,
                                   const qzvector4f& colour, bool disabled, int32_t gapLow, int32_t gapHigh) const
{
    // Row i from the bottom shows image row rows - 1 - i; atlas rows run from the top, so its lower edge takes
    // the larger v.
    const int32_t w = m_ColumnWidths[column];
    const int32_t h = m_RowHeights[row];
    const float u0 = region.u[column];
    const float u1 = region.u[column + 1];
    const float vLow = region.v[m_RowCount - row];
    const float vHigh = region.v[m_RowCount - 1 - row];
    const int32_t columnValue = m_Matrix->GetColumnValue(column);
    const int32_t rowValue = m_Matrix->GetRowValue(row);
    if (columnValue == 0 && rowValue == 0)
    {
        EmitOutsideGap(u0, vLow, xCell, yRow, u1, vHigh, xCell + w, yRow + h, colour, disabled, gapLow, gapHigh);
        return;
    }
    const int32_t tileWidth = columnValue != 0 ? region.width[column] : w;
    const int32_t tileHeight = rowValue != 0 ? region.height[row] : h;
    // A tile without extent would never fill the cell.
    if (tileWidth <= 0 || tileHeight <= 0)
    {
        return;
    }
    const auto strip = [&](int32_t y0, int32_t y1, float stripVLow)
    {
        int32_t k = tileWidth;
        for (; k < w; k += tileWidth)
        {
            EmitOutsideGap(u0, stripVLow, xCell + k - tileWidth, y0, u1, vHigh, xCell + k, y1, colour, disabled, gapLow,
                           gapHigh);
        }
        const int32_t start = k - tileWidth;
        const float uEnd = u0 + static_cast<float>(w - start) / static_cast<float>(tileWidth) * (u1 - u0);
        EmitOutsideGap(u0, stripVLow, xCell + start, y0, uEnd, vHigh, xCell + w, y1, colour, disabled, gapLow, gapHigh);
    };
    // Full tiles from the top of the cell down; the bottom strip keeps the upper part of its tile.
    int32_t rem = h - tileHeight;
    for (; rem > 0; rem -= tileHeight)
    {
        strip(yRow + rem, yRow + rem + tileHeight, vLow);
    }
    const float cut = static_cast<float>(-rem) / static_cast<float>(tileHeight);
    strip(yRow, yRow + tileHeight + rem, vLow + cut * (vHigh - vLow));
}
