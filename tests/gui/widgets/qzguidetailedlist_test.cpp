/*
 * Checks a list made of a header row, a table below it and an optional scroll bar. A header click
 * sets the sort column, the direction and a request flag and raises event 36; the list moves no
 * rows itself, so ordering them is left to the owner. AddRow fills the table a row at a time, and
 * the column widths follow the header cells. A click on a row selects it and reaches the owner as
 * event 36 with the table as parameter. The fixture's helpers lay the list out before the pointer
 * is used on it.
 */
#include "gui/qzgui_testselect.h"
#include "gui/qzgui_testwidgets.h"
#include "gui/widgets/qzguiarrow.h"
#include "gui/widgets/qzguidetailedlist.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguiscrollbary.h"
#include "gui/widgets/qzguitable.h"

#include <vector>

namespace
{
class qzguidetailedlist_widget : public qzgui_testwidgets
{
protected:
    qzguidetailedlist_widget()
    {
        // The modifier keys are global state, and a Shift or Control left held by another test
        // could change what a click on a row selects.
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    static std::vector<qzstring> Texts(std::initializer_list<const char*> texts)
    {
        std::vector<qzstring> out;
        for (const char* text : texts)
        {
            out.push_back(Text(text));
        }
        return out;
    }

    // Laid out and with every look sized to its item, as after a frame step, so that the pointer hits by shape.
    static void Settle(qzguiitem* item)
    {
        Relayout(item);
        item->Update();
    }

    static qzguidetailedlist* Sortable()
    {
        const std::vector<qzstring> titles = Texts({"Name", "Size", "Date"});
        const int widths[] = {120, 60, 80};
        auto* list = Show(new qzguidetailedlist(titles, widths, false));
        Settle(list);
        return list;
    }

    static qzguitext* CellText(qzguidetailedlist& list, int column, int row)
    {
        // The cast gives null for an item that is not a text and also when there is no item, so
        // check the result where a cell may be empty.
        return dynamic_cast<qzguitext*>(list.GetTable()->GetCellItem(column, row));
    }
};

constexpr qzvector4f kBlack{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

TEST_F(qzguidetailedlist_widget, BuildsHeaderCellsBodyAndASingleSelectionTable)
{
    qzguidetailedlist* list = Sortable();
    EXPECT_EQ(list->GetTypeName(), "qzguidetailedlist");
    ASSERT_EQ(list->GetHeaderCells().count, 3u);
    // Three header cells and the filler, in a row that the body frame holds above its content.
    EXPECT_EQ(list->GetHeaderRow()->GetAllChildren().count, 4u);
    EXPECT_EQ(list->GetHeaderRow()->GetParent(), list->GetBody());
    EXPECT_EQ(list->GetHeaderRow()->GetPlacementCode(), 36);
    qzguitable* table = list->GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetParent(), list->GetBody());
    EXPECT_EQ(table->GetColumnCount(), 3);
    EXPECT_EQ(table->GetMode(), 1);
    EXPECT_EQ(table->GetSelectionKind(), 1);
    ASSERT_NE(table->GetGroup(), nullptr);
    EXPECT_TRUE(table->GetGroup()->IsSingleSelection());
    for (qzguiflat* cell : list->GetHeaderCells())
    {
        ASSERT_NE(cell->GetArrow(), nullptr);
        EXPECT_FALSE(cell->GetArrow()->IsShown());
    }
    // -1 means that no column has been chosen yet. The direction already stands at 1, the one a
    // first click gives.
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(list->GetSortDirection(), 1);
    EXPECT_FALSE(list->IsSortRequested());
    // The table starts with one empty row, which the first entry fills; a cleared table has none.
    EXPECT_EQ(list->GetLastRow(), table->GetGroup()->GetMembers()[0]);
    table->Clear();
    EXPECT_EQ(list->GetLastRow(), nullptr);
}

TEST_F(qzguidetailedlist_widget, ClickingHeadersSortsUpThenDownAndAnotherStartsUp)
{
    qzguidetailedlist* list = Sortable();
    auto seen = qzgui_RecordEvent(list, 36);
    const auto& cells = list->GetHeaderCells();

    struct Step
    {
        int column;
        int direction;
        int arrowElement;
    };

    // The first two clicks hit the same column and flip 1 to -1. Column 2 then starts at 1, and so
    // does column 0 on its return: its earlier -1 is not remembered.
    const Step steps[] = {{0, 1, 2}, {0, -1, 3}, {2, 1, 2}, {0, 1, 2}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "column " << step.column << ", direction " << step.direction);
        // Record and flag are reset so that the checks below can only be met by this step's click.
        seen->clear();
        list->ClearSortRequested();
        qztest_gui::Click(*cells[static_cast<std::uint64_t>(step.column)]);
        Settle(list);
        EXPECT_EQ(list->GetSortColumn(), step.column);
        EXPECT_EQ(list->GetSortDirection(), step.direction);
        EXPECT_TRUE(list->IsSortRequested());
        // The owner hears the sort (parameter 0) and the click itself (the cell).
        EXPECT_EQ(*seen, (std::vector<void*>{nullptr, cells[static_cast<std::uint64_t>(step.column)]}));
        for (std::uint64_t c = 0; c < cells.count; ++c)
        {
            const bool chosen = static_cast<int>(c) == step.column;
            EXPECT_EQ(cells[c]->GetArrow()->IsShown(), chosen) << c;
            EXPECT_EQ(cells[c]->GetSkinElement(), chosen ? 1 : 0) << c;
            if (chosen)
            {
                EXPECT_EQ(cells[c]->GetArrow()->GetSkinElement(), step.arrowElement);
            }
        }
    }
}

TEST_F(qzguidetailedlist_widget, SortingNeverReordersTheRows)
{
    qzguidetailedlist* list = Sortable();
    for (const char* name : {"b", "a", "c"})
    {
        list->AddRow(Texts({name, "1", "2"}), kBlack);
    }
    // Sorted upwards the names would read a, b, c; they must still read b, a, c, the order in
    // which they were added.
    list->SortByColumn(0);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(CellText(*list, 0, row)->GetText(),
                  Text(std::string("bac").substr(static_cast<std::size_t>(row), 1)));
    }
}

TEST_F(qzguidetailedlist_widget, StaticHeadersTakeNoClicksAndHaveNoArrow)
{
    const std::vector<qzstring> titles = Texts({"Name", "Size"});
    const int widths[] = {100, 50};
    // With true as the last argument the header cells are plain titles: they have no arrow at all,
    // rather than a hidden one.
    auto* list = Show(new qzguidetailedlist(titles, widths, true));
    Settle(list);
    auto seen = qzgui_RecordEvent(list, 36);
    qztest_gui::Click(*list->GetHeaderCells()[0]);
    EXPECT_TRUE(seen->empty());
    EXPECT_EQ(list->GetHeaderCells()[0]->GetArrow(), nullptr);
    EXPECT_EQ(list->GetSortColumn(), -1);
}

TEST_F(qzguidetailedlist_widget, AddRowAlignsColumnsAndTheTableTakesTheHeaderWidths)
{
    qzguidetailedlist* list = Sortable();
    list->AddRow(Texts({"alpha", "12", "today"}), kBlack);
    list->AddRow(Texts({"beta", "7", "yesterday"}), kBlack);
    // The widths have to be in place before the layout, because a mode 1 table gives its cells the
    // fixed widths and does not measure their texts.
    list->SyncColumnWidths();
    Relayout(list);
    qzguitable* table = list->GetTable();
    // Two calls give two rows, not three: the first one fills the empty row the table starts with.
    EXPECT_EQ(table->GetRowCount(), 2);
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(c);
        const auto column = static_cast<std::uint64_t>(c);
        EXPECT_EQ(table->GetFixedWidths()[column], list->GetHeaderCells()[column]->GetOuterSize(0));
        EXPECT_EQ(table->GetCells()[column]->GetWidth(), table->GetFixedWidths()[column]);
        qzguitext* text = CellText(*list, c, 1);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetPlacementCode(), c == 0 ? 4 : 5);
        EXPECT_EQ(text->GetLayoutMargin().left, 6);
        EXPECT_EQ(text->GetLayoutMargin().right, 2);
    }
    EXPECT_EQ(list->GetLastRow(), table->GetGroup()->GetMembers()[1]);
}

TEST_F(qzguidetailedlist_widget, MissingTextsGiveEmptyCellsAndExtraOnesAreLeftOut)
{
    qzguidetailedlist* list = Sortable();
    list->AddRow(Texts({"only"}), kBlack);
    list->AddRow({}, kBlack);
    list->AddRow(Texts({"a", "b", "c", "d"}), kBlack);
    qzguitable* table = list->GetTable();
    // Three calls, three rows: a missing text still takes up its cell, and the fourth text of the
    // last call is dropped. Otherwise the entries would slip across the columns, and a tenth cell
    // would open another row.
    EXPECT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(CellText(*list, 0, 0)->GetText(), qzstring("only"));
    EXPECT_TRUE(CellText(*list, 2, 0)->GetText().IsEmpty());
    EXPECT_TRUE(CellText(*list, 0, 1)->GetText().IsEmpty());
    EXPECT_EQ(CellText(*list, 2, 2)->GetText(), qzstring("c"));
}

TEST_F(qzguidetailedlist_widget, SelectingARowReachesTheOwnerWithTheTableAnd56ClearsIt)
{
    qzguidetailedlist* list = Sortable();
    for (const char* name : {"a", "b", "c"})
    {
        list->AddRow(Texts({name, "1", "2"}), kBlack);
    }
    Settle(list);
    auto seen = qzgui_RecordEvent(list, 36);
    qzguiselectorframe* row = list->GetTable()->GetGroup()->GetMembers()[1];
    qztest_gui::Click(*row);
    ASSERT_FALSE(seen->empty());
    // The last event is the one that carries the table; others may come before it, so their number
    // is left open.
    EXPECT_EQ(seen->back(), list->GetTable());
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_TRUE(row->IsSelected());
    list->SendEvent(56, nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_FALSE(row->IsSelected());
}

TEST_F(qzguidetailedlist_widget, TheScrollBarScrollsTheBodyBesideTheHeader)
{
    qzguidetailedlist* list = Sortable();
    list->EnableScrollBarY();
    qzguiscrollbary* bar = list->GetBodyScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), list);
    // The bar is a child of the list, which lets it stand beside the header too, yet the body
    // knows it as its own bar for axis 1 and is what it scrolls.
    EXPECT_EQ(list->GetBody()->GetScrollBar(1), bar);
    EXPECT_EQ(bar->GetPlacementCode(), 23);
    EXPECT_EQ(list->GetSizing(0), 2);
    EXPECT_EQ(list->GetSizing(1), 1);
    EXPECT_EQ(list->GetBody()->GetSizing(0), 4);
    EXPECT_EQ(list->GetBody()->GetSizing(1), 1);
    list->SetSize(300, 100);
    // Thirty rows need more than the list's height of 100, which gives the body something to
    // scroll.
    for (int i = 0; i < 30; ++i)
    {
        list->AddRow(Texts({"row", "1", "2"}), kBlack);
    }
    Relayout(list);
    const qzguiarea& outer = list->GetAbsoluteRect();
    const qzguiarea& barRect = bar->GetAbsoluteRect();
    const qzguiarea& header = list->GetHeaderRow()->GetAbsoluteRect();
    EXPECT_TRUE(bar->IsInUse());
    EXPECT_GT(list->GetBody()->GetScrollRange(1), 0);
    // Inside the list's right edge and reaching up beside the header row.
    EXPECT_LE(barRect.x + barRect.width, outer.x + outer.width);
    EXPECT_GE(barRect.x, header.x + header.width);
    EXPECT_GE(barRect.y + barRect.height, header.y + header.height);
    bar->SetScroll(100);
    // A layout pass lies between a scroll change and reading the body's extent, here and after the
    // reset.
    Relayout(list);
    EXPECT_EQ(list->GetBody()->GetScrollExtent().top, 100);
    list->ResetScrollBars();
    Relayout(list);
    EXPECT_EQ(list->GetBody()->GetScrollExtent().top, 0); // back at the first row
    // Deleting the list with its bar leaves nothing behind (the sanitizer checks).
    qztest_gui::Root().RemoveChild(list);
    delete list;
}
