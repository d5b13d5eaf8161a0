/*
 * Checks how a table spreads added children over its cells, sizes its columns and rows, and ties
 * selectable parts to a group. Cells lie row after row in one flat list, so a cell's index is its
 * row times the column count plus its column, and the fill index counts through the same list.
 * Sizes are read after a Relayout, because adding a child does not promise final measures. The
 * first tests work on bare tables; the fixture further down shows a table on the GUI root, and its
 * tests fill it, lay it out again and then send clicks to members of the group.
 */
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguiflat.h"
#include "gui/widgets/qzguitable.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A fixed-size child.
qzguiitem* CellBox(int width, int height)
{
    // Sizing 0 in both directions, with the natural and the current size set alike, keeps the
    // numbers in the tests equal to what the table measures. The tests hand the result on to
    // AddCell and do not delete it themselves.
    auto* item = new qzguiitem;
    item->SetSizing(0, 0);
    item->SetNaturalSize(width, height);
    item->SetSize(width, height);
    return item;
}

std::vector<int> CellWidths(const qzguitable& table, int row)
{
    // Reads the widths from the flat cell list: row 1 of a three-column table is cells 3, 4 and 5.
    // The row must exist, since the index is not checked here.
    std::vector<int> widths;
    for (int64_t c = 0; c < table.GetColumnCount(); ++c)
    {
        widths.push_back(table.GetCells()[static_cast<std::uint64_t>(row * table.GetColumnCount() + c)]->GetWidth());
    }
    return widths;
}
} // namespace

TEST(qzguitable, FillsPreparedRowsFirstAndMakesNewRowsWhenFull)
{
    // The expected row count is the larger of the prepared rows and the children divided by the
    // columns, rounded up. Seven children in three columns need 3 rows although 2 were prepared,
    // while two children in one column leave the 4 prepared rows as they are.
    struct Case
    {
        int columns;
        int rows;
        int children;
        int64_t rowsAfter;
    };

    const Case cases[] = {{2, 0, 1, 1}, {2, 0, 5, 3}, {3, 2, 6, 2}, {3, 2, 7, 3}, {1, 4, 2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.rows << " rows, " << c.children);
        qzguitable table(c.columns, c.rows, 3, 0, 0);
        EXPECT_EQ(table.GetRowCount(), c.rows);
        std::vector<qzguiitem*> items;
        for (int i = 0; i < c.children; ++i)
        {
            items.push_back(CellBox(5, 5));
            table.AddCell(items.back(), 18, {});
        }
        EXPECT_EQ(table.GetRowCount(), c.rowsAfter);
        // A new row brings its full set of cells at once: seven children in three columns give 9
        // cells, two of them empty.
        EXPECT_EQ(static_cast<int64_t>(table.GetCells().count), c.rowsAfter * c.columns);
        for (int i = 0; i < c.children; ++i)
        {
            // Children fill a row from left to right before the next one starts: child 6 of three
            // columns is at column 0, row 2.
            EXPECT_EQ(table.GetCellItem(i % c.columns, i / c.columns), items[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(qzguitable, FiveChildrenInTwoColumnsLeaveTheLastCellEmpty)
{
    qzguitable table(2, 0, 3, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        table.AddCell(CellBox(5, 5), 18, {});
    }
    EXPECT_EQ(table.GetRows().count, 3u);
    EXPECT_NE(table.GetCellItem(0, 2), nullptr);
    // The cell itself exists, as the third row has two; null here means that it holds no child.
    EXPECT_EQ(table.GetCellItem(1, 2), nullptr);
    // The loop covers six cells, so the empty one must have the same clip mode as the filled ones.
    for (const qzguiframe* cell : table.GetCells())
    {
        EXPECT_EQ(cell->GetClipMode(), 2);
    }
    EXPECT_EQ(table.GetRows()[0]->GetClipMode(), 2);
}

TEST(qzguitable, MeasuresColumnsAndSizesRowsByMode)
{
    // Two rows: (10x4, 30x6) and (20x8, 5x2).
    for (int mode : {0, 1, 3})
    {
        SCOPED_TRACE(mode);
        qzguitable table(2, 0, mode, 0, 0);
        // The fixed widths are set in each mode but must count in mode 1 alone. 7 and 9 are
        // smaller than the children, so a mix-up with the measured 20 and 30 would show.
        table.GetFixedWidths()[0] = 7;
        table.GetFixedWidths()[1] = 9;
        table.AddCell(CellBox(10, 4), 18, {});
        table.AddCell(CellBox(30, 6), 18, {});
        table.AddCell(CellBox(20, 8), 18, {});
        table.AddCell(CellBox(5, 2), 18, {});
        table.Relayout();
        if (mode != 1)
        {
            EXPECT_EQ(table.GetMeasuredWidths()[0], 20);
            EXPECT_EQ(table.GetMeasuredWidths()[1], 30);
        }
        const std::vector<int> widths = mode == 1 ? std::vector<int>{7, 9} : std::vector<int>{20, 30};
        EXPECT_EQ(CellWidths(table, 0), widths);
        EXPECT_EQ(CellWidths(table, 1), widths);
        // A row is as high as its tallest child: max(4, 6) = 6 and max(8, 2) = 8, which add up to
        // the table's 14.
        EXPECT_EQ(table.GetRows()[0]->GetHeight(), 6);
        EXPECT_EQ(table.GetRows()[1]->GetHeight(), 8);
        // The table is as wide as its columns together: 7 + 9 = 16 in mode 1, 20 + 30 = 50 in the
        // other two.
        EXPECT_EQ(table.GetWidth(), widths[0] + widths[1]);
        EXPECT_EQ(table.GetHeight(), 14);
        if (mode == 3)
        {
            // Cells take their row's height.
            EXPECT_EQ(table.GetCells()[0]->GetHeight(), 6);
            // The child in this cell is 2 high, but the cell is stretched to the 8 of its
            // neighbour.
            EXPECT_EQ(table.GetCells()[3]->GetHeight(), 8);
        }
    }
}

TEST(qzguitable, HiddenCellGetsNoWidthAndShiftsTheColumnsAfterIt)
{
    qzguitable table(3, 0, 0, 0, 0);
    for (int w : {10, 20, 30, 11, 21, 31})
    {
        table.AddCell(CellBox(w, 5), 18, {});
    }
    // Index 4 is 1 * 3 + 1, the middle cell of the second row with the child of width 21.
    table.GetCells()[4]->Hide();
    table.Relayout();
    // The third cell of the second row counts as the second shown one: it widens column 1, not column 2.
    EXPECT_EQ(CellWidths(table, 0), (std::vector<int>{11, 31, 30}));
    // Column 0 is max(10, 11) = 11 and column 1 is max(20, 31) = 31, while column 2 has the 30 of
    // the first row alone. The last cell is then 31 wide, the width of column 1.
    EXPECT_EQ(CellWidths(table, 1), (std::vector<int>{11, 0, 31}));
}

TEST(qzguitable, ModeTwoResizesNothingAndAnEmptyTableIsZero)
{
    qzguitable free(2, 0, 2, 0, 0);
    free.AddCell(CellBox(10, 4), 18, {});
    free.AddCell(CellBox(30, 6), 18, {});
    // The qualified call runs the base class's SetSize directly, past any override in the table,
    // so 123 by 45 is a plain starting size that Relayout has to leave alone.
    free.qzguiitem::SetSize(123, 45);
    free.Relayout();
    // Cells of fixed sizing keep their natural width, and the table keeps its size.
    EXPECT_EQ(free.GetMeasuredWidths()[1], 10000);
    // Both cells are 10000 wide although their children measure 10 and 30, so in this mode a
    // cell's width says nothing about its content.
    EXPECT_EQ(CellWidths(free, 0), (std::vector<int>{10000, 10000}));
    EXPECT_EQ(free.GetWidth(), 123);
    EXPECT_EQ(free.GetHeight(), 45);

    qzguitable hidden(2, 2, 0, 0, 0);
    hidden.AddCell(CellBox(10, 4), 18, {});
    // A size other than zero is set first, so the zeros below must come from Relayout and not from
    // a table that was never sized.
    hidden.SetSize(50, 50);
    hidden.GetRows()[0]->Hide();
    hidden.GetRows()[1]->Hide();
    hidden.Relayout();
    EXPECT_EQ(hidden.GetWidth(), 0);
    EXPECT_EQ(hidden.GetHeight(), 0);
}

TEST(qzguitable, ClearThenRefillLeavesNothingStale)
{
    // One prepared row and five children make three rows. The children are 40 by 40, far larger
    // than those of the refill, so a width or height kept from before would show in the final
    // size.
    qzguitable table(2, 1, 3, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        table.AddCell(CellBox(40, 40), 18, {});
    }
    table.Relayout();
    table.Clear();
    // The prepared row goes as well; a table without a header row is left with no rows at all.
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetRows().count, 0u);
    EXPECT_EQ(table.GetCells().count, 0u);
    EXPECT_EQ(table.GetFilledCount(), 0);
    EXPECT_EQ(table.GetFillIndex(), 0);
    EXPECT_TRUE(table.GetAllChildren().IsEmpty());
    qzguiitem* first = CellBox(3, 2);
    table.AddCell(first, 18, {});
    table.AddCell(CellBox(4, 2), 18, {});
    table.AddCell(CellBox(5, 2), 18, {});
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetCellItem(0, 0), first);
    table.Relayout();
    // Column 0 is max(3, 5) = 5 and column 1 is 4, together 9. Two rows of height 2 make the
    // height of 4.
    EXPECT_EQ(table.GetWidth(), 9);
    EXPECT_EQ(table.GetHeight(), 4);
}

TEST(qzguitable, RemoveRowKeepsTheFillPositionOnTheFirstFreeCell)
{
    qzguitable table(2, 0, 3, 0, 0);
    std::vector<qzguiitem*> items;
    for (int i = 0; i < 5; ++i)
    {
        items.push_back(CellBox(5, 5));
        table.AddCell(items.back(), 18, {});
    }
    // Five children put the fill index at 5. Row 0 takes two of them along, so the index must fall
    // to 3, which is column 1 of the new row 1.
    table.RemoveRow(0);
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetCellItem(0, 0), items[2]);
    EXPECT_EQ(table.GetFillIndex(), 3);
    qzguiitem* next = CellBox(5, 5);
    table.AddCell(next, 18, {});
    // The free cell is used before a row is made, so the row count stays at 2.
    EXPECT_EQ(table.GetCellItem(1, 1), next);
    EXPECT_EQ(table.GetRowCount(), 2);

    // Taking out the partly filled last row puts the next child at the start of a new row.
    table.AddCell(CellBox(5, 5), 18, {});
    // Row 2 holds one child, and the fill index is 5. Without that row it goes back to 4, the
    // first cell of a row still to be made.
    table.RemoveRow(2);
    EXPECT_EQ(table.GetFillIndex(), 4);
    qzguiitem* after = CellBox(5, 5);
    table.AddCell(after, 18, {});
    EXPECT_EQ(table.GetCellItem(0, 2), after);
}

TEST(qzguitable, IndicesOutsideTheTableAreRefused)
{
    qztest_logcapture log;
    qzguitable table(2, 0, 0, 0, 0);
    table.AddCell(CellBox(5, 5), 18, {});
    // The first four pairs lie outside the one row of two columns. The last, column 1 of row 0, is
    // inside but empty, and gives the same null.
    for (auto [column, row] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 1}, {1, 0}})
    {
        EXPECT_EQ(table.GetCellItem(column, row), nullptr) << column << "," << row;
    }
    // Row 1 is just past the end and -1 before the start. Both calls must leave the table as it is
    // and write one log line each.
    table.RemoveRow(1);
    table.RemoveRow(-1);
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(log.Count("to remove"), 2);
}

TEST(qzguitable, ZeroColumnsFallBackToOneWithALogLine)
{
    // The capture has to stand before the table, because the line about the column count may be
    // written while the table is being constructed.
    qztest_logcapture log;
    qzguitable none(0, 0, 0, 0, 0);
    EXPECT_EQ(none.GetColumnCount(), 1);
    // With selection 0 there is no group, and mode 0 has no header row, so callers must be ready
    // for null from both.
    EXPECT_EQ(none.GetGroup(), nullptr);
    EXPECT_EQ(none.GetHeaderRow(), nullptr);
    none.AddCell(CellBox(5, 5), 18, {});
    EXPECT_EQ(none.GetRowCount(), 1);
    EXPECT_EQ(log.Count("columns made with one"), 1);
}

TEST(qzguitable, LaysOutInsideAFrameAndPlacesCellContentByColumn)
{
    auto* window = new qzguiframe;
    window->SetSizing(4, 4);
    auto* table = new qzguitable(2, 0, 3, 0, 0);
    window->AddChild(table, 12, {}, 1);
    // The same four sizes as in the test of the modes, so the table must again come to 50 by 14,
    // this time laid out through its parent.
    qzguiitem* a = CellBox(10, 4);
    qzguiitem* b = CellBox(30, 6);
    qzguiitem* c = CellBox(20, 8);
    qzguiitem* d = CellBox(5, 2);
    for (qzguiitem* item : {a, b, c, d})
    {
        table->AddCell(item, 18, {});
    }
    // The table gets no Relayout call of its own; the window's pass has to reach it.
    window->Relayout();
    EXPECT_EQ(table->GetWidth(), 50);
    EXPECT_EQ(table->GetHeight(), 14);
    // The second column's cells start where the first column ends.
    EXPECT_EQ(table->GetCells()[1]->GetRect().x, 20);
    EXPECT_EQ(table->GetCells()[3]->GetRect().x, 20);
    // The rows stack downwards: the first row on top.
    EXPECT_GT(table->GetRows()[0]->GetRect().y, table->GetRows()[1]->GetRect().y);
    // The one delete in this test: the table and its children are left to the window they were
    // added to.
    delete window;
}

namespace
{
// A started GUI with a table shown on the root, lower-left corner at (100, 100), laid out again after every fill.
class qzguitable_gui : public ::testing::Test
{
protected:
    // The modifier state is global, so a Shift or Ctrl left held by an earlier test would change
    // what a click selects. The gui member is constructed before this body runs.
    qzguitable_gui()
    {
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    // Takes a table made with new and returns the same pointer, so that construction and showing
    // fit in one expression. A table filled afterwards needs another Relayout before it is clicked
    // or measured.
    qzguitable* Show(qzguitable* table)
    {
        qzguiframe& root = qztest_gui::Root();
        root.AddFreeChild(table, 0, {});
        table->Open();
        table->SetPosition(100, 100);
        Relayout(table);
        return table;
    }

    static void Relayout(qzguitable* table)
    {
        qztest_gui::Root().Relayout();
        // The root's pass may already have dealt with the table, so its layout is marked as out of
        // date to make the next call measure again.
        table->InvalidateLayout();
        table->Relayout();
    }

    // Works for tables made with a selection; otherwise GetGroup gives null. The index is not
    // checked and follows the order in which the rows or cells joined.
    static qzguiselectorframe* Member(const qzguitable& table, int index)
    {
        return table.GetGroup()->GetMembers()[static_cast<std::uint64_t>(index)];
    }

    qztest_gui gui;
};
} // namespace

TEST_F(qzguitable_gui, SelectableRowsOrCellsJoinTheTablesGroup)
{
    struct Case
    {
        int selection;
        int single;
        std::size_t members; // for two columns and three rows
    };

    const Case cases[] = {{1, 1, 3}, {1, 0, 3}, {2, 1, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "selection " << c.selection << ", single " << c.single);
        // One row is prepared and two more come from AddCell, so both ways of making a row must
        // add members to the group.
        qzguitable table(2, 1, 1, c.selection, c.single);
        for (int i = 0; i < 5; ++i)
        {
            table.AddCell(CellBox(5, 5), 18, {});
        }
        qzguiselectablegroup* group = table.GetGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetParent(), &table);
        EXPECT_EQ(group->IsSingleSelection(), c.single == 1);
        // Selection 1 counts rows and selection 2 counts cells. Five children fill three rows of
        // two, and the sixth cell is a member although it is empty.
        ASSERT_EQ(group->GetMembers().count, c.members);
        const qzlist<qzguiframe*>& parts = c.selection == 1 ? table.GetRows() : table.GetCells();
        for (std::size_t i = 0; i < c.members; ++i)
        {
            qzguiselectorframe* member = group->GetMembers()[i];
            EXPECT_EQ(static_cast<qzguiframe*>(member), parts[i]);
            EXPECT_EQ(member->GetGroup(), group);
            EXPECT_EQ(member->GetEntryMode(), 0);
            EXPECT_EQ(member->GetDragMode(), table.GetRowDragMode());
        }
        // The other kind of part stays a plain frame.
        const qzlist<qzguiframe*>& plain = c.selection == 1 ? table.GetCells() : table.GetRows();
        EXPECT_EQ(dynamic_cast<qzguiselectorframe*>(plain[0]), nullptr);
    }
}

TEST_F(qzguitable_gui, APressSelectsARowAndTheTableRaises50WithTheGroup)
{
    qzguitable* table = Show(new qzguitable(2, 0, 3, 1, 1));
    for (int i = 0; i < 6; ++i)
    {
        table->AddCell(qzgui_TestBox(40, 20), 18, {});
    }
    Relayout(table);
    auto seen = qzgui_RecordEvent(table, 50);
    qzgui_ClickWith(*Member(*table, 1), 0);
    // An assertion rather than an expectation, since back() on an empty vector would be undefined.
    ASSERT_FALSE(seen->empty());
    EXPECT_EQ(seen->back(), table->GetGroup());
    EXPECT_EQ(qzgui_SelectionIndexes(*table->GetGroup()), (std::vector<int>{1}));
    // Single selection: Ctrl does not add.
    qzgui_ClickWith(*Member(*table, 2), 0x400);
    EXPECT_EQ(qzgui_SelectionIndexes(*table->GetGroup()), (std::vector<int>{2}));
}

TEST_F(qzguitable_gui, MultipleSelectionTakesCtrlAndShift)
{
    // With one column each child has a row to itself, so member numbers and child numbers agree.
    qzguitable* table = Show(new qzguitable(1, 0, 3, 1, 0));
    for (int i = 0; i < 5; ++i)
    {
        table->AddCell(qzgui_TestBox(60, 20), 18, {});
    }
    Relayout(table);
    qzguiselectablegroup* group = table->GetGroup();
    qzgui_ClickWith(*Member(*table, 0), 0);
    qzgui_ClickWith(*Member(*table, 2), 0x400);
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{true, false, true, false, false}));
    // Shift runs from the anchor, the last row pressed.
    qzgui_ClickWith(*Member(*table, 4), 0x200);
    // The range from anchor 2 to row 4 replaces the earlier selection, so row 0 drops out.
    EXPECT_EQ(qzgui_SelectedFlags(*group), (std::vector<bool>{false, false, true, true, true}));
}

TEST_F(qzguitable_gui, ClearLeavesNoSelectedRowAndNewRowsJoinAgain)
{
    qzguitable* table = Show(new qzguitable(1, 0, 3, 1, 1));
    for (int i = 0; i < 3; ++i)
    {
        table->AddCell(qzgui_TestBox(60, 20), 18, {});
    }
    Relayout(table);
    qzguiselectablegroup* group = table->GetGroup();
    qzgui_ClickWith(*Member(*table, 1), 0);
    // Makes sure that Clear meets a selected row and an anchor; otherwise the checks after it
    // would prove nothing.
    ASSERT_EQ(group->GetAnchorIndex(), 1);

    table->Clear();
    EXPECT_EQ(table->GetGroup(), group);
    EXPECT_TRUE(group->GetMembers().IsEmpty());
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetAnchor(), nullptr);

    // Recording starts after Clear, so the single event counted below belongs to the click on the
    // new row.
    auto seen = qzgui_RecordEvent(table, 50);
    for (int i = 0; i < 2; ++i)
    {
        table->AddCell(qzgui_TestBox(60, 20), 18, {});
    }
    Relayout(table);
    ASSERT_EQ(group->GetMembers().count, 2u);
    qzgui_ClickWith(*Member(*table, 1), 0);
    EXPECT_EQ(qzgui_SelectionIndexes(*group), (std::vector<int>{1}));
    EXPECT_EQ(seen->size(), 1u);

    // A removed row leaves the group too.
    table->RemoveRow(1);
    EXPECT_EQ(group->GetMembers().count, 1u);
    // Row 1 was the selected one, so removing it has to empty the selection as well as shorten the
    // member list.
    EXPECT_TRUE(group->GetSelection().IsEmpty());
}

TEST_F(qzguitable_gui, ModeFourFillsTheHeaderCellsFirstAndKeepsThemOnClear)
{
    qzguitable* table = Show(new qzguitable(2, 1, 4, 0, 0));
    qzguiframe* header = table->GetHeaderRow();
    ASSERT_NE(header, nullptr);
    // The one prepared row is the header. It counts in GetRowCount and is row 0, so the first data
    // row is row 1.
    EXPECT_EQ(table->GetRows()[0], header);
    EXPECT_EQ(table->GetRowCount(), 1);
    for (int c = 0; c < 2; ++c)
    {
        auto* cell = dynamic_cast<qzguiflat*>(table->GetCells()[static_cast<std::uint64_t>(c)]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetArrow(), nullptr);
        EXPECT_EQ(cell->GetHitMode(), 3);
        EXPECT_EQ(cell->GetParent(), header);
    }
    qzguiitem* title0 = CellBox(30, 10);
    qzguiitem* title1 = CellBox(50, 12);
    table->AddCell(title0, 18, {});
    table->AddCell(title1, 18, {});
    EXPECT_EQ(table->GetCellItem(0, 0), title0);
    EXPECT_EQ(table->GetCellItem(1, 0), title1);
    for (int i = 0; i < 4; ++i)
    {
        table->AddCell(CellBox(5 + i, 6), 18, {});
    }
    // Two titles and four more children fill six cells in two columns: the header and two data
    // rows.
    EXPECT_EQ(table->GetRowCount(), 3);

    table->Clear();
    EXPECT_EQ(table->GetRowCount(), 1);
    EXPECT_EQ(table->GetRows().count, 1u);
    EXPECT_EQ(table->GetCells().count, 2u);
    EXPECT_EQ(table->GetCellItem(0, 0), title0);
    EXPECT_EQ(table->GetCellItem(1, 0), title1);
    EXPECT_EQ(header->GetParent(), table);
    EXPECT_TRUE(header->IsShown());
    qzguiitem* next = CellBox(7, 6);
    table->AddCell(next, 18, {});
    EXPECT_EQ(table->GetRowCount(), 2);
    // Clear sets the fill position to just behind the header's cells, index 2, so the titles are
    // not replaced and the next child opens row 1.
    EXPECT_EQ(table->GetCellItem(0, 1), next);
}

TEST_F(qzguitable_gui, ModeFourRowsTakeTheHeaderWidthsAndHiddenRowsAreSkipped)
{
    qzguitable* table = Show(new qzguitable(2, 1, 4, 0, 0));
    table->AddCell(CellBox(30, 10), 18, {});
    table->AddCell(CellBox(50, 12), 18, {});
    for (int i = 0; i < 6; ++i)
    {
        table->AddCell(CellBox(5, 6 + i), 18, {}); // rows of height 7, 9, 11
    }
    table->GetRows()[2]->Close();
    Relayout(table);
    const qzlist<qzguiframe*>& cells = table->GetCells();
    const int w0 = cells[0]->GetWidth();
    const int w1 = cells[1]->GetWidth();
    EXPECT_GE(w0, 30);
    EXPECT_GE(w1, 50);
    // Row 2 is closed and left out. The children in these rows are 5 wide, so their cells reach w0
    // and w1 only by taking over the header's widths.
    for (std::uint64_t r : {1u, 3u})
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(cells[r * 2]->GetWidth(), w0);
        EXPECT_EQ(cells[r * 2 + 1]->GetWidth(), w1);
        EXPECT_EQ(table->GetRows()[r]->GetWidth(), table->GetHeaderRow()->GetWidth());
        EXPECT_EQ(cells[r * 2]->GetHeight(), table->GetRows()[r]->GetHeight());
    }
    EXPECT_EQ(table->GetWidth(), table->GetHeaderRow()->GetWidth());
    // The closed row adds nothing, although it keeps its place in the row list and its cells their
    // indexes.
    EXPECT_EQ(table->GetHeight(),
              table->GetHeaderRow()->GetHeight() + table->GetRows()[1]->GetHeight() + table->GetRows()[3]->GetHeight());
}
