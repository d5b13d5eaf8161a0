#pragma once
#include "core/memory/qzlist.h"
#include "core/numerics/qzvector4f.h"
#include "gui/widgets/qzguiwhitebox.h"

#include <cstdint>
#include <span>

class qzguiflat;
class qzguiscrollbary;
class qzguiselectorframe;
class qzguitable;
class qzlocalizedtext;
class qzstring;

// A list with column headers: a header row of flat cells above a table of text rows, one row selectable at a time.
// Sortable headers only remember the column and direction asked for and show an arrow; the owner hears 36 with
// parameter 0, checks and clears the sort-requested flag and fills the rows again in its own order. Event 36
// also reaches the owner with the table (a row was selected) or a header cell (clicked) as parameter; 56 clears the
// selection. Owned by its parent; render thread.
class qzguidetailedlist : public qzguiwhitebox
{
public:
    // Plain headers with the current texts of the entries. Widths beyond the given ones come from the skin.
    qzguidetailedlist(std::span<const qzlocalizedtext* const> titles, std::span<const int> widths);
    // Headers from strings; sortable when staticHeaders is false.
    qzguidetailedlist(std::span<const qzstring> titles, std::span<const int> widths, bool staticHeaders);
    ~qzguidetailedlist() override;

    std::string_view GetTypeName() const override { return "qzguidetailedlist"; }

    // The change handler: the header row asks for the widths again, a header cell sorts.
    void OnChildEvent(qzguiobject* sender) override;
    // Event 56: no row selected.
    void OnSelectNone() override;
    void ResetScrollBars() override;
    // The bar scrolls the rows and stands beside the header row, over the list's right edge.
    void EnableScrollBarY() override;

    // Builds the header row, the body frame and the table; called once, by the constructors.
    void BuildColumns(std::span<const qzstring> titles, std::span<const int> widths, bool staticHeaders);
    // One row with a text per column: column 0 left-aligned, the others right-aligned. Missing texts give empty
    // cells, extra ones are left out.
    void AddRow(std::span<const qzstring> texts, const qzvector4f& colour);
    // The last row made, or none.
    qzguiselectorframe* GetLastRow() const;
    // The same column flips the direction, another starts ascending; the arrow shows it and the owner hears 36
    // with parameter 0. The rows are not reordered.
    void SortByColumn(int column);
    // The table's columns take the header cells' outer widths.
    void SyncColumnWidths();

    // The selected row's position among the rows, or −1.
    int GetSelectedIndex() const;

    int32_t GetSortColumn() const { return m_SortColumn; }

    int32_t GetSortDirection() const { return m_SortDirection; }

    bool IsSortRequested() const { return m_SortRequested != 0; }

    // The owner clears the flag once it has filled the rows in the new order.
    void ClearSortRequested() { m_SortRequested = 0; }

    qzguiframe* GetHeaderRow() const { return m_HeaderRow; }

    const qzlist<qzguiflat*>& GetHeaderCells() const { return m_HeaderCells; }

    qzguiframe* GetBody() const { return m_Body; }

    qzguitable* GetTable() const { return m_Table; }

    qzguiscrollbary* GetBodyScrollBar() const { return m_BodyBar; }

private:
    qzguiframe* m_HeaderRow = nullptr; // a child of the body frame
    qzlist<qzguiflat*> m_HeaderCells;  // children of the header row; the filler is not listed
    int32_t m_SortColumn = -1;
    int32_t m_SortDirection = 1;
    int32_t m_SortRequested = 0;
    qzguiframe* m_Body = nullptr;         // a child
    qzguitable* m_Table = nullptr;        // a child of the body frame
    qzguiscrollbary* m_BodyBar = nullptr; // a child of this list, scrolling the body frame
};
