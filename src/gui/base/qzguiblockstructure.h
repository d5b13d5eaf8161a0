#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector4f.h"
#include "gui/base/qzgui.h"

#include <cstdint>

class qzguitexturematrix;
struct qzguiregion;

// Lays a skin sprite out at any size: outer columns and rows keep their size, the middle ones stretch or tile
// (the nine-part frame), with squeezing rules below the fixed parts. Made by an item after its matrix is
// resolved; render thread.
class qzguiblockstructure : public qzgui
{
public:
    // Copies the matrix's counts and its first region's cell sizes; a matrix without cells is logged and kept out.
    explicit qzguiblockstructure(qzguitexturematrix* matrix);

    std::string_view GetTypeName() const override { return "qzguiblockstructure"; }

    // Fits the cells to an item of w × h pixels; bit 0 when the width had to be squeezed, bit 1 the height.
    int32_t SetSize(int32_t width, int32_t height);

    // Alpha of the skin at (x, y) from the item's lower-left corner as drawn at the current size.
    uint8_t AlphaAt(int32_t x, int32_t y, int32_t state, int32_t element) const;

    // Draws one element in one state with the item's lower-left corner at (x, y), in one submission.
    void Draw(int32_t x, int32_t y, int32_t state, int32_t element, const qzvector4f& colour) const;

    qzguitexturematrix* GetMatrix() const { return m_Matrix; }

    int32_t GetColumnWidth(int32_t column) const { return m_ColumnWidths[column]; }

    int32_t GetRowHeight(int32_t row) const { return m_RowHeights[row]; }

    // A four-column tab's label column is its owner's to size.
    void SetColumnWidth(int32_t column, int32_t width) { m_ColumnWidths[column] = width; }

    // Leaves the top row undrawn from start to start + width, in pixels from the item's left edge (a frame box's
    // title sits there); a width of 0 or less draws the whole row. Hit tests see the gap as transparent.
    void SetTopGap(int32_t start, int32_t width) { m_GapStart = start, m_GapWidth = width; }

    int32_t GetTopGapStart() const { return m_GapStart; }

    int32_t GetTopGapWidth() const { return m_GapWidth; }

    int32_t GetOffsetX() const { return m_OffsetX; }

    int32_t GetOffsetY() const { return m_OffsetY; }

    int32_t GetColumnCount() const { return m_ColumnCount; }

    int32_t GetRowCount() const { return m_RowCount; }

private:
    // gapLow..gapHigh: screen x range left undrawn in this cell's row (empty when gapHigh <= gapLow).
    void DrawCell(int32_t column, int32_t row, int32_t xCell, int32_t yRow, const qzguiregion& region,
                  const qzvector4f& colour, bool disabled, int32_t gapLow, int32_t gapHigh) const;

    qzguitexturematrix* m_Matrix = nullptr; // not owned; null when it had no cells
    qzlist<int32_t> m_ColumnWidths;         // pixels
    qzlist<int32_t> m_RowHeights;           // pixels, entry i the i-th row from the lower edge
    int32_t m_OffsetX = 0;                  // pixels the drawing origin moves, set by SetSize
    int32_t m_OffsetY = 0;
    int32_t m_ColumnCount = 0;
    int32_t m_RowCount = 0;
    int32_t m_GapStart = 0; // pixels from the item's left edge
    int32_t m_GapWidth = 0; // pixels; 0 no gap
};
