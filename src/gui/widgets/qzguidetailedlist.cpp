/*
 * Shows a table under a row of header cells, with column widths taken from the header and copied
 * into the table. Both constructors end in BuildColumns, which must run before rows can be added.
 * Events from the header row renew the widths, while events from a header cell change the sort
 * column and direction. The list only records the wanted order and announces it with 36; it does
 * not move rows itself. Selection is read from the table's group, and an optional scroll bar
 * belongs to the body but is laid out by the list.
 */
#include "gui/widgets/qzguidetailedlist.h"

#include "core/strings/qzlocalizedtext.h"
#include "core/strings/qzstring.h"
#include "gui/base/qzguitext.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiscrollbary.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "gui/widgets/qzguitable.h"

#include <vector>

namespace
{
constexpr int kHeaderFontSize = 14;

qzguitext* HeaderText(const qzstring& text)
{
    return new qzguitext(text, 0, kHeaderFontSize, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
}
} // namespace

qzguidetailedlist::qzguidetailedlist(std::span<const qzlocalizedtext* const> titles, std::span<const int> widths)
{
    std::vector<qzstring> texts;
    texts.reserve(titles.size());
    for (const qzlocalizedtext* title : titles)
    {
        // A null title keeps its column and gets an empty header, so the widths still match by
        // index.
        texts.push_back(title != nullptr ? title->GetText() : qzstring());
    }
    BuildColumns(texts, widths, true);
}

qzguidetailedlist::qzguidetailedlist(std::span<const qzstring> titles, std::span<const int> widths, bool staticHeaders)
{
    BuildColumns(titles, widths, staticHeaders);
}

qzguidetailedlist::~qzguidetailedlist()
{
    // The bar is a child of the list but scrolls the body: it goes first, so that it never outlives its owner.
    if (m_BodyBar != nullptr)
    {
        qzguiscrollbary* bar = m_BodyBar;
        // Cleared before the removal, so that nothing running during RemoveChild finds a bar that
        // is about to be deleted.
        m_BodyBar = nullptr;
        RemoveChild(bar);
        delete bar;
    }
}

void qzguidetailedlist::BuildColumns(std::span<const qzstring> titles, std::span<const int> widths, bool staticHeaders)
{
    // An existing table marks the list as built; a second call would otherwise add a second header
    // and body.
    if (m_Table != nullptr)
    {
        return;
    }
    SetFocusMode(2);
    m_SortColumn = -1;
    m_SortDirection = 1;
    m_SortRequested = 0;
    SetSizing(2, 4);

    m_HeaderRow = new qzguiframe();
    m_HeaderRow->SetSizing(4, 4);
    for (std::size_t c = 0; c < titles.size(); ++c)
    {
        auto* cell = new qzguiflat(staticHeaders ? 0 : 1);
        if (staticHeaders)
        {
            cell->SetHitMode(3);
            cell->ApplySkin();
            cell->SetSizing(0, 0);
        }
        else
        {
            // Passes the cell along with the click, since OnChildEvent finds the column by
            // comparing that pointer.
            qzguiobject_ConnectWith(cell, 5, this, 36, cell);
        }
        // Columns without a width get -1: with three titles and the widths 80 and 120, the third
        // column takes -1.
        const int width = c < widths.size() ? widths[c] : -1;
        cell->SetNaturalSize(width, 0);
        cell->SetSizing(3, 4);
        cell->AddChild(HeaderText(titles[c]), 4, {}, 1);
        cell->SetPointerShape(0);
        m_HeaderCells.PushBack(cell);
        m_HeaderRow->AddChild(cell, 4, {}, 1);
    }
    // The filler is not put into m_HeaderCells, so it takes no part in sorting or in the copying
    // of widths.
    auto* filler = new qzguiflat(0);
    filler->AddChild(HeaderText(qzstring()), 4, {}, 1);
    filler->SetNaturalSize(0, 0);
    filler->SetSizing(1, 4);
    filler->SetPointerShape(0);
    m_HeaderRow->AddChild(filler, 23, {}, 1);

    AddChild(m_HeaderRow, 12, {}, 1);
    m_Body = new qzguiframe();
    m_Body->SetSizing(4, 3);
    AddChild(m_Body, 12, {}, 1);
    m_Body->AddChild(m_HeaderRow, 36, {}, 1);

    m_Table = new qzguitable(static_cast<int>(titles.size()), 1, 1, 1, 1);
    m_Body->AddChild(m_Table, 12, {}, 1);
    SyncColumnWidths();
    // The table is passed as sender; it matches neither the header row nor a cell, so OnChildEvent
    // starts no sort for it.
    qzguiobject_ConnectWith(m_Table, 50, this, 36, m_Table);
}

void qzguidetailedlist::SyncColumnWidths()
{
    if (m_Table == nullptr)
    {
        return;
    }
    // The header is laid out first, so that the sizes copied below are current.
    m_HeaderRow->LayoutAxis(0);
    m_Table->SetMode(1);
    qzlist<int32_t>& fixed = m_Table->GetFixedWidths();
    // Stops at the shorter of the two lists, so a difference in column count cannot index past
    // either.
    for (std::uint64_t c = 0; c < m_HeaderCells.count && c < fixed.count; ++c)
    {
        fixed[c] = m_HeaderCells[c]->GetOuterSize(0);
    }
    // Rows may have been laid out with the old widths, so each is marked again along with the
    // table.
    for (qzguiframe* row : m_Table->GetRows())
    {
        row->InvalidateLayout();
    }
    m_Table->InvalidateLayout();
}

void qzguidetailedlist::AddRow(std::span<const qzstring> texts, const qzvector4f& colour)
{
    if (m_Table == nullptr)
    {
        return;
    }
    const int64_t columns = m_Table->GetColumnCount();
    // Fills every column of the table: with three columns and two texts the third cell is empty,
    // and texts beyond the last column are ignored.
    for (int64_t c = 0; c < columns; ++c)
    {
        const auto index = static_cast<std::size_t>(c);
        auto* text = new qzguitext(index < texts.size() ? texts[index] : qzstring(), 0, kHeaderFontSize, colour.x,
                                   colour.y, colour.z, colour.w, 0.0f, 0);
        text->SetLayoutMode(1);
        text->SetSizing(1, 4);
        text->InvalidateLayout();
        m_Table->AddChild(text, c == 0 ? 4 : 5, qzguimargin(6, 2, 2, 2), 1);
    }
}

qzguiselectorframe* qzguidetailedlist::GetLastRow() const
{
    // An empty group must be caught here, because count - 1 below would not be a valid index.
    if (m_Table == nullptr || m_Table->GetGroup() == nullptr || m_Table->GetGroup()->GetMembers().IsEmpty())
    {
        return nullptr;
    }
    const auto& members = m_Table->GetGroup()->GetMembers();
    return members[members.count - 1];
}

int qzguidetailedlist::GetSelectedIndex() const
{
    if (m_Table == nullptr || m_Table->GetGroup() == nullptr)
    {
        return -1;
    }
    // The group's anchor stands for the selection; without one the result is -1, whatever index
    // the group holds.
    return m_Table->GetGroup()->GetAnchor() != nullptr ? m_Table->GetGroup()->GetAnchorIndex() : -1;
}

void qzguidetailedlist::SortByColumn(int column)
{
    if (column == m_SortColumn)
    {
        // Choosing column 2 three times in a row gives 1, -1 and 1; another column starts at 1
        // again.
        m_SortDirection = m_SortDirection == 1 ? -1 : 1;
    }
    else
    {
        m_SortDirection = 1;
        m_SortColumn = column;
    }
    m_SortRequested = 1;
    // Every cell is reset first, so that at most the sorted one ends with an open arrow and skin
    // element 1.
    for (qzguiflat* cell : m_HeaderCells)
    {
        if (cell->GetArrow() != nullptr)
        {
            cell->GetArrow()->Close();
        }
        cell->SetSkinElement(0);
    }
    // A column outside the header, such as -1, is still recorded and announced, but no cell is
    // marked for it.
    if (column >= 0 && static_cast<std::uint64_t>(column) < m_HeaderCells.count)
    {
        qzguiflat* cell = m_HeaderCells[static_cast<std::uint64_t>(column)];
        if (qzguiarrow* arrow = cell->GetArrow(); arrow != nullptr && m_SortDirection != 0)
        {
            // Direction 1 shows the up arrow (2), direction -1 the down arrow (3).
            arrow->SetDirection(m_SortDirection == 1 ? 2 : 3);
            arrow->Open();
            cell->SetSkinElement(1);
        }
    }
    SendEvent(36, nullptr);
}

void qzguidetailedlist::OnChildEvent(qzguiobject* sender)
{
    if (sender == nullptr)
    {
        return;
    }
    // The header row may have changed its size, so the table's columns have to follow it.
    if (sender == m_HeaderRow)
    {
        m_HeaderRow->InvalidateLayout();
        SyncColumnWidths();
    }
    for (std::uint64_t c = 0; c < m_HeaderCells.count; ++c)
    {
        if (sender == m_HeaderCells[c])
        {
            SortByColumn(static_cast<int>(c));
            return;
        }
    }
}

void qzguidetailedlist::OnSelectNone()
{
    if (m_Table != nullptr && m_Table->GetGroup() != nullptr)
    {
        m_Table->GetGroup()->ClearSelection();
    }
}

void qzguidetailedlist::EnableScrollBarY()
{
    if (m_Body == nullptr || m_BodyBar != nullptr)
    {
        return;
    }
    // The body has to make its bar first; the list then fetches it to place it in its own layout.
    m_Body->EnableScrollBarY();
    auto* bar = dynamic_cast<qzguiscrollbary*>(m_Body->GetScrollBar(1));
    SetSizing(2, 1);
    m_Body->SetSizing(4, 1);
    // The sizing has changed by now, but m_BodyBar stays null, so a later call runs through these
    // steps again.
    if (bar == nullptr)
    {
        return;
    }
    m_BodyBar = bar;
    // The left margin is minus the bar's own width, -16 for a bar 16 wide, to offset the room it
    // would take beside the body.
    InsertLayoutChild(bar, 23, qzguimargin(-bar->GetOuterSize(0), 0, 0, 0), 1);
}

void qzguidetailedlist::ResetScrollBars()
{
    // The body scrolls separately from the list, so both are reset.
    if (m_Body != nullptr)
    {
        m_Body->ResetScrollBars();
    }
    qzguiwhitebox::ResetScrollBars();
}
