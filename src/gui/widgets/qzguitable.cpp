/*
 * Keeps a grid of row and cell frames and sizes it by columns. The constructor, and AddChild when
 * the grid is full, append rows; AddChild puts each item into the cell at the fill index, which
 * then moves one on. Layout measures the rows first, then sets the column widths by mode and fits
 * rows and table around them. The row list, the row-major cell list, the row count and the fill
 * index have to change together, as in Clear and RemoveRow, because cells are found by index
 * arithmetic.
 */
#include "gui/widgets/qzguitable.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_log.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

#include <algorithm>
#include <string>

namespace
{
// Cells take children one after the other; their own clip rectangle is the row's.
constexpr int kClipFromParent = 2;

// The columns decide the size: the frame's own resize would fit rows and cells back to their content. The
// children are placed again in the new size.
void Resize(qzguiframe* frame, int width, int height)
{
    frame->qzguiitem::SetSize(width, height);
    frame->InvalidatePlacement();
}
} // namespace

qzguitable::qzguitable(int columns, int rows, int mode, int selection, int singleSelection)
{
    if (columns < 1)
    {
        qzgui_Log("table of %s columns made with one\n",
                  qzstring::ConstructFromChars(32, std::to_string(columns).c_str()));
        columns = 1;
    }
    m_Columns = columns;
    m_Mode = mode;
    m_Selection = selection;
    for (int c = 0; c < columns; ++c)
    {
        m_Measured.PushBack(0);
        m_Fixed.PushBack(0);
    }
    if (selection != 0)
    {
        // Made before the rows, because MakePart adds selector frames to this group as they are
        // created.
        m_Group = new qzguiselectablegroup(singleSelection == 1 ? 1 : 0, 0);
        AttachChild(m_Group);
        qzguiobject_ConnectWith(m_Group, 50, this, 50, m_Group);
    }
    SetSizing(4, 4);
    if (mode == 4)
    {
        AddHeaderRow();
        // The header counts as one of the rows asked for: 3 rows make a header and 2 data rows.
        --rows;
    }
    for (int r = 0; r < rows; ++r)
    {
        AddRow();
    }
    // In mode 4 this is the first header cell, so with 3 columns the first 3 children become the
    // header.
    m_FillIndex = 0;
}

qzguitable::~qzguitable() = default;

void qzguitable::AddHeaderRow()
{
    m_HeaderRow = new qzguiframe();
    m_HeaderRow->SetSizing(4, 4);
    // InsertLayoutChild is used because the table's own AddChild would put the row inside a cell.
    InsertLayoutChild(m_HeaderRow, 12, {}, 1);
    m_Rows.PushBack(m_HeaderRow);
    for (int64_t c = 0; c < m_Columns; ++c)
    {
        // Made here and not by MakePart, so header cells are not added to the selection group.
        auto* cell = new qzguiflat(0);
        cell->SetHitMode(3);
        cell->ApplySkin();
        cell->SetNaturalSize(0, 0);
        cell->SetSize(0, 0);
        cell->SetSizing(4, 4);
        m_Cells.PushBack(cell);
        m_HeaderRow->InsertLayoutChild(cell, 18, {}, 1);
    }
    ++m_RowCount;
}

// Callers ask for a selectable part only when m_Group exists, as it is used here directly.
qzguiframe* qzguitable::MakePart(bool selectable)
{
    if (!selectable)
    {
        return new qzguiframe();
    }
    auto* entry = new qzguiselectorframe(0);
    m_Group->AddMember(entry);
    entry->SetDragMode(m_RowDragMode);
    return entry;
}

void qzguitable::AddRow()
{
    qzguiframe* row = MakePart(m_Selection == 1 && m_Group != nullptr);
    m_Rows.PushBack(row);
    // The vertical sizing is the same in each mode; only the horizontal one depends on the mode,
    // here and for the cells below.
    row->SetSizing(m_Mode == 0 || m_Mode == 1 ? 0 : 4, 4);
    InsertLayoutChild(row, 12, {}, 1);
    for (int64_t c = 0; c < m_Columns; ++c)
    {
        qzguiframe* cell = MakePart(m_Selection == 2 && m_Group != nullptr);
        m_Cells.PushBack(cell);
        cell->SetNaturalSize(10000, 0);
        cell->SetSize(10000, 0);
        cell->SetClipMode(kClipFromParent);
        row->SetClipMode(kClipFromParent);
        cell->SetSizing(m_Mode == 0 || m_Mode == 3 ? 4 : 0, 4);
        row->InsertLayoutChild(cell, 18, {}, 1);
    }
    ++m_RowCount;
}

void qzguitable::AddChild(qzguiitem* item, int code, const qzguimargin& margin, int weight)
{
    const auto cells = static_cast<int64_t>(m_Cells.count);
    // With 3 columns and 2 full rows the fill index is 6; the new row makes the row count 3, and
    // the index becomes (3 - 1) * 3 = 6, its first cell.
    if (m_FillIndex >= cells || m_Filled >= m_Columns * m_RowCount)
    {
        AddRow();
        m_FillIndex = std::min((m_RowCount - 1) * m_Columns, static_cast<int64_t>(m_Cells.count));
    }
    if (m_FillIndex >= 0 && m_FillIndex < static_cast<int64_t>(m_Cells.count))
    {
        m_Cells[static_cast<std::uint64_t>(m_FillIndex)]->InsertLayoutChild(item, code, margin, weight);
        ++m_FillIndex;
        ++m_Filled;
    }
}

void qzguitable::AddCell(qzguiitem* item, int code, const qzguimargin& margin)
{
    AddChild(item, code, margin, 1);
}

void qzguitable::Clear()
{
    // The group's pointers go first, so that it never refers to a deleted row.
    if (m_Group != nullptr)
    {
        m_Group->ClearMembers();
    }
    if (m_HeaderRow != nullptr)
    {
        // Detached first, so that DeleteAllChildren spares the header, which is inserted again
        // below.
        RemoveChild(m_HeaderRow);
        DeleteAllChildren();
        // The header's cells are the first m_Columns entries, so trimming from the back leaves
        // just those.
        while (static_cast<int64_t>(m_Cells.count) > m_Columns)
        {
            m_Cells.RemoveAt(m_Cells.count - 1);
        }
        m_Rows.Clear();
        m_Rows.PushBack(m_HeaderRow);
        // The header counts as filled even if its cells are empty, so the next child opens a data
        // row.
        m_Filled = m_Columns;
        m_FillIndex = static_cast<int64_t>(m_Cells.count);
        m_RowCount = 1;
        InsertLayoutChild(m_HeaderRow, 12, {}, 1);
        InvalidateLayout();
        return;
    }
    DeleteAllChildren();
    m_Rows.Clear();
    m_Cells.Clear();
    m_Filled = 0;
    m_RowCount = 0;
    m_FillIndex = 0;
    InvalidateLayout();
}

void qzguitable::RemoveRow(int row)
{
    if (row < 0 || row >= static_cast<int64_t>(m_Rows.count) || m_Rows[static_cast<std::uint64_t>(row)] == m_HeaderRow)
    {
        qzgui_Log("table has no row %s to remove\n", qzstring::ConstructFromChars(32, std::to_string(row).c_str()));
        return;
    }
    qzguiframe* frame = m_Rows[static_cast<std::uint64_t>(row)];
    RemoveChild(frame);
    delete frame;
    m_Rows.RemoveAt(static_cast<std::uint64_t>(row));
    for (int64_t c = 0; c < m_Columns; ++c)
    {
        // Each removal moves the later cells down by one, so the same index is taken every time:
        // for row 2 of 3 columns, index 6 removes the cells that stood at 6, 7 and 8.
        m_Cells.RemoveAt(static_cast<std::uint64_t>(row * m_Columns));
    }
    --m_RowCount;
    if (m_Group != nullptr)
    {
        // The members are rebuilt from what is left, so that none refers to a deleted row; the selection goes.
        m_Group->ClearMembers();
        const qzlist<qzguiframe*>& parts = m_Selection == 1 ? m_Rows : m_Cells;
        for (qzguiframe* part : parts)
        {
            // Plain frames in the list, such as the header row, fail the cast and are passed over.
            if (auto* entry = dynamic_cast<qzguiselectorframe*>(part))
            {
                entry->SetSelected(false);
                m_Group->AddMember(entry);
            }
        }
    }
    // The next child goes just after the last cell holding one, so a partly filled row that was taken out
    // leaves no hole and no count of children that are gone.
    int64_t next = 0;
    for (std::uint64_t i = m_Cells.count; i > 0; --i)
    {
        if (!m_Cells[i - 1]->GetAllChildren().IsEmpty())
        {
            next = static_cast<int64_t>(i);
            break;
        }
    }
    if (m_HeaderRow != nullptr)
    {
        // Keeps the next child out of the header, even when no cell holds anything.
        next = std::max(next, m_Columns);
    }
    m_FillIndex = next;
    m_Filled = next;
    InvalidateLayout();
}

qzguiitem* qzguitable::GetCellItem(int column, int row)
{
    if (column < 0 || column >= m_Columns || row < 0 || row >= static_cast<int64_t>(m_Rows.count))
    {
        return nullptr;
    }
    // With 4 columns, column 2 of row 1 is cell 1 * 4 + 2 = 6. In mode 4 row 0 is the header.
    const auto index = static_cast<std::uint64_t>(row * m_Columns + column);
    if (index >= m_Cells.count || m_Cells[index]->GetAllChildren().IsEmpty())
    {
        return nullptr;
    }
    return m_Cells[index]->GetAllChildren()[0];
}

void qzguitable::LayoutAxis(int axis)
{
    if (GetSizeCount(axis) <= 0)
    {
        return;
    }
    Layout();
    // One pass serves both axes.
    for (int a = 0; a < 2; ++a)
    {
        // Works off the requests pending on both axes, so a following call for the other axis
        // finds a count of zero and returns early.
        while (GetSizeCount(a) > 0)
        {
            qzguiitem::LayoutAxis(a);
        }
    }
}

void qzguitable::PlaceAxis(int axis)
{
    if (m_Mode != 0 && m_Mode != 1 && m_Mode != 3 && m_Mode != 4)
    {
        qzguiframe::PlaceAxis(axis);
        return;
    }
    StretchOverlayChildren(axis != 0 ? 1 : 0);
}

void qzguitable::Layout()
{
    const auto columns = static_cast<std::uint64_t>(m_Columns);
    for (std::uint64_t c = 0; c < columns; ++c)
    {
        m_Measured[c] = 0;
    }
    for (std::uint64_t r = 0; r < m_Rows.count; ++r)
    {
        qzguiframe* row = m_Rows[r];
        // Reset before measuring, since the height is only raised below and a row could otherwise
        // never shrink.
        row->SetNaturalSize(0, 0);
        row->SetSize(0, 0);
        row->LayoutAxis(0);
        row->LayoutAxis(1);
        std::uint64_t k = 0;
        for (std::uint64_t c = 0; c < columns; ++c)
        {
            qzguiframe* cell = m_Cells[r * columns + c];
            if (!cell->IsShown())
            {
                continue;
            }
            // Slot k counts shown cells only: with column 1 of 3 hidden, column 2 uses slot 1. The
            // sizing pass below counts the same way, so a column must be hidden in every row for
            // the widths to line up.
            m_Measured[k] = std::max(m_Measured[k], cell->GetOuterSize(0));
            const int height = cell->GetOuterSize(1);
            if (height > row->GetHeight())
            {
                row->SetNaturalSize(row->GetWidth(), height);
                row->SetSize(row->GetWidth(), height);
            }
            ++k;
        }
    }
    if (m_Mode == 4)
    {
        // Mode 4 takes its widths from the header cells, not from m_Measured.
        LayoutUnderHeader();
        return;
    }
    if (m_Mode != 0 && m_Mode != 1 && m_Mode != 3)
    {
        return;
    }
    int width = 0;
    int height = 0;
    for (std::uint64_t r = 0; r < m_Rows.count; ++r)
    {
        qzguiframe* row = m_Rows[r];
        if (!row->IsShown())
        {
            continue;
        }
        int running = 0;
        std::uint64_t k = 0;
        for (std::uint64_t c = 0; c < columns; ++c)
        {
            qzguiframe* cell = m_Cells[r * columns + c];
            if (!cell->IsShown())
            {
                if (m_Mode != 1)
                {
                    Resize(cell, 0, cell->GetHeight());
                }
                continue;
            }
            // Mode 1 uses the widths its owner wrote through GetFixedWidths, which start at 0;
            // modes 0 and 3 use the widest cell, so cells of 40, 65 and 50 all become 65.
            const int w = m_Mode == 1 ? m_Fixed[k] : m_Measured[k];
            // Mode 3 also stretches the cell to the row's height; the other modes keep its own.
            Resize(cell, w, m_Mode == 3 ? row->GetHeight() : cell->GetHeight());
            running += w;
            ++k;
        }
        Resize(row, running, row->GetHeight());
        width = running;
        height += row->GetHeight();
    }
    Resize(this, width, height);
}

void qzguitable::LayoutUnderHeader()
{
    if (m_HeaderRow == nullptr)
    {
        return;
    }
    // The header is laid out first because the data cells copy its finished widths.
    m_HeaderRow->LayoutAxis(0);
    m_HeaderRow->LayoutAxis(1);
    const int headerWidth = m_HeaderRow->GetWidth();
    // A hidden header adds no height, but its widths still apply.
    int height = m_HeaderRow->IsShown() ? m_HeaderRow->GetHeight() : 0;
    const auto columns = static_cast<std::uint64_t>(m_Columns);
    // Row 0 is the header, so data rows start at 1 and m_Cells[c] is the header cell of column c.
    for (std::uint64_t r = 1; r < m_Rows.count; ++r)
    {
        qzguiframe* row = m_Rows[r];
        if (!row->IsShown())
        {
            continue;
        }
        for (std::uint64_t c = 0; c < columns; ++c)
        {
            Resize(m_Cells[r * columns + c], m_Cells[c]->GetWidth(), row->GetHeight());
        }
        Resize(row, headerWidth, row->GetHeight());
        height += row->GetHeight();
    }
    Resize(this, headerWidth, height);
}
