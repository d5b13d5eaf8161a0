#pragma once
#include "core/memory/qzlist.h"
#include "gui/base/qzguiframe.h"

class qzguiselectablegroup;

// A grid: a vertical stack of row frames, each with one cell frame per column. Children fill the cells row by row,
// left to right, and the layout gives every row the same column widths. Rows and cells are children of the frame
// lists; the row and cell lists only refer to them. Selection kind 1 makes the rows, 2 the cells select-on-press
// selector frames of one group, which the table owns as a child object and whose event 50 the table raises with
// the group as parameter. Mode 4 has a header row of flat cells whose widths the data rows take.
class qzguitable : public qzguiframe
{
public:
    // Modes 0-4; selection 0 nothing, 1 rows, 2 cells selectable; single selection 1 one at a time, 0 several with
    // Ctrl and Shift. A column count below 1 counts as 1.
    qzguitable(int columns, int rows, int mode, int selection, int singleSelection);
    ~qzguitable() override;

    std::string_view GetTypeName() const override { return "qzguitable"; }

    void LayoutAxis(int axis) override;
    // In the sizing modes the column pass sizes rows and cells; the frame's flow would fit them back to their
    // content whenever the parent resizes the table.
    void PlaceAxis(int axis) override;
    void AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight) override;

    virtual void AddCell(qzguiitem* item, int code, const qzguimargin& margin);
    virtual void Clear();
    // Indices outside the table do nothing (one log line).
    virtual void RemoveRow(int row);
    // None for indices outside the table or an empty cell.
    virtual qzguiitem* GetCellItem(int column, int row);

    void AddRow();
    void Layout();

    int64_t GetColumnCount() const { return m_Columns; }

    int64_t GetRowCount() const { return m_RowCount; }

    int64_t GetFilledCount() const { return m_Filled; }

    int64_t GetFillIndex() const { return m_FillIndex; }

    int32_t GetMode() const { return m_Mode; }

    // The detailed list switches its table to the fixed widths it copies in.
    void SetMode(int mode) { m_Mode = mode; }

    int32_t GetSelectionKind() const { return m_Selection; }

    // None when nothing is selectable.
    qzguiselectablegroup* GetGroup() const { return m_Group; }

    // None unless mode 4.
    qzguiframe* GetHeaderRow() const { return m_HeaderRow; }

    int32_t GetRowDragMode() const { return m_RowDragMode; }

    const qzlist<qzguiframe*>& GetRows() const { return m_Rows; }

    const qzlist<qzguiframe*>& GetCells() const { return m_Cells; }

    const qzlist<int32_t>& GetMeasuredWidths() const { return m_Measured; }

    qzlist<int32_t>& GetFixedWidths() { return m_Fixed; }

private:
    void AddHeaderRow();
    // Mode 4: the data rows take the header cells' widths.
    void LayoutUnderHeader();
    // A selector frame joined to the group, or a plain frame.
    qzguiframe* MakePart(bool selectable);

    qzlist<qzguiframe*> m_Rows;
    qzlist<qzguiframe*> m_Cells; // row-major: row r, column c at r * columns + c
    int32_t m_RowDragMode = 0;
    int64_t m_Columns = 1;
    int64_t m_RowCount = 0;
    int64_t m_Filled = 0;
    qzlist<int32_t> m_Measured;
    qzlist<int32_t> m_Fixed;
    int64_t m_FillIndex = 0;
    int32_t m_Mode = 0;
    qzguiframe* m_HeaderRow = nullptr; // a child; none unless mode 4
    int32_t m_Selection = 0;
    qzguiselectablegroup* m_Group = nullptr; // a child object; none without selection
};
