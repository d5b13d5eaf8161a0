/*
 * Exercises a table that files its children into cells from left to right and top to bottom, then
 * sizes columns, rows and itself in Relayout. AddCell takes the next free cell and appends a row
 * when none is left; Clear and RemoveRow must keep that fill position in step with the cells that
 * remain. The tests also cover column widths in modes 0 to 3, hidden cells and rows, indices
 * outside the table and the fallback for constructor arguments that are not supported.
 */
#include "gui/qzguitable.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A fixed-size child.
qzguiitem* Box(int width, int height)
{
    auto* item = new qzguiitem;
    // Sizing 0 on both axes keeps the item at the given pixels, so expected column widths and row
    // heights can be worked out by hand. No test here deletes a box; it goes to AddCell.
    item->SetSizing(0, 0);
    item->SetNaturalSize(width, height);
    item->SetSize(width, height);
    return item;
}

std::vector<int> CellWidths(const qzguitable& table, int row)
{
    std::vector<int> widths;
    for (int64_t c = 0; c < table.GetColumnCount(); ++c)
    {
        // Cells lie row after row in one array: row 1, column 0 of a two-column table is index 2.
        widths.push_back(table.GetCells()[static_cast<std::uint64_t>(row * table.GetColumnCount() + c)]->GetWidth());
    }
    return widths;
}
} // namespace

TEST(qzguitable, FillsPreparedRowsFirstAndMakesNewRowsWhenFull)
{
    struct Case
    {
        int columns;
        int rows;
        int children;
        int64_t rowsAfter;
    };

    // With 2 columns and no prepared rows, 5 children need 3 rows. With 3 columns and 2 rows, 6
    // children just fit and a seventh adds a row. The last case shows that unused prepared rows
    // stay: 2 children, still 4 rows.
    const Case cases[] = {{2, 0, 1, 1}, {2, 0, 5, 3}, {3, 2, 6, 2}, {3, 2, 7, 3}, {1, 4, 2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.rows << " rows, " << c.children);
        qzguitable table(c.columns, c.rows, 3, 0, 0);
        EXPECT_EQ(table.GetRowCount(), c.rows);
        std::vector<qzguiitem*> items;
        for (int i = 0; i < c.children; ++i)
        {
            items.push_back(Box(5, 5));
            table.AddCell(items.back(), 18, {});
        }
        EXPECT_EQ(table.GetRowCount(), c.rowsAfter);
        EXPECT_EQ(static_cast<int64_t>(table.GetCells().count), c.rowsAfter * c.columns);
        for (int i = 0; i < c.children; ++i)
        {
            EXPECT_EQ(table.GetCellItem(i % c.columns, i / c.columns), items[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(qzguitable, FiveChildrenInTwoColumnsLeaveTheLastCellEmpty)
{
    qzguitable table(2, 0, 3, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        table.AddCell(Box(5, 5), 18, {});
    }
    EXPECT_EQ(table.GetRows().count, 3u);
    EXPECT_NE(table.GetCellItem(0, 2), nullptr);
    // The cell exists, as rows are made whole; what is null is the item in it.
    EXPECT_EQ(table.GetCellItem(1, 2), nullptr);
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
        // The fixed widths are set in all three modes, but only mode 1 uses them. Modes 0 and 3
        // take the widest child of a column: max(10, 20) = 20 and max(30, 5) = 30.
        table.GetFixedWidths()[0] = 7;
        table.GetFixedWidths()[1] = 9;
        table.AddCell(Box(10, 4), 18, {});
        table.AddCell(Box(30, 6), 18, {});
        table.AddCell(Box(20, 8), 18, {});
        table.AddCell(Box(5, 2), 18, {});
        table.Relayout();
        if (mode != 1)
        {
            EXPECT_EQ(table.GetMeasuredWidths()[0], 20);
            EXPECT_EQ(table.GetMeasuredWidths()[1], 30);
        }
        const std::vector<int> widths = mode == 1 ? std::vector<int>{7, 9} : std::vector<int>{20, 30};
        EXPECT_EQ(CellWidths(table, 0), widths);
        EXPECT_EQ(CellWidths(table, 1), widths);
        // In all three modes a row is as tall as its tallest child, max(4, 6) and max(8, 2), and
        // the table is their sum.
        EXPECT_EQ(table.GetRows()[0]->GetHeight(), 6);
        EXPECT_EQ(table.GetRows()[1]->GetHeight(), 8);
        EXPECT_EQ(table.GetWidth(), widths[0] + widths[1]);
        EXPECT_EQ(table.GetHeight(), 14);
        if (mode == 3)
        {
            // Cells take their row's height.
            EXPECT_EQ(table.GetCells()[0]->GetHeight(), 6);
            EXPECT_EQ(table.GetCells()[3]->GetHeight(), 8);
        }
    }
}

TEST(qzguitable, HiddenCellGetsNoWidthAndShiftsTheColumnsAfterIt)
{
    qzguitable table(3, 0, 0, 0, 0);
    for (int w : {10, 20, 30, 11, 21, 31})
    {
        table.AddCell(Box(w, 5), 18, {});
    }
    // Index 4 is the middle cell of the second row. With it hidden, column 0 is max(10, 11) = 11,
    // column 1 is max(20, 31) = 31 and column 2 keeps 30.
    table.GetCells()[4]->Hide();
    table.Relayout();
    // The third cell of the second row counts as the second shown one: it widens column 1, not column 2.
    EXPECT_EQ(CellWidths(table, 0), (std::vector<int>{11, 31, 30}));
    EXPECT_EQ(CellWidths(table, 1), (std::vector<int>{11, 0, 31}));
}

TEST(qzguitable, ModeTwoResizesNothingAndAnEmptyTableIsZero)
{
    qzguitable free(2, 0, 2, 0, 0);
    free.AddCell(Box(10, 4), 18, {});
    free.AddCell(Box(30, 6), 18, {});
    // The qualified name calls the base version directly, past any override in the table. Relayout
    // must then leave this size alone.
    free.qzguiitem::SetSize(123, 45);
    free.Relayout();
    // Cells of fixed sizing keep their natural width, and the table keeps its size.
    EXPECT_EQ(free.GetMeasuredWidths()[1], 10000);
    EXPECT_EQ(CellWidths(free, 0), (std::vector<int>{10000, 10000}));
    EXPECT_EQ(free.GetWidth(), 123);
    EXPECT_EQ(free.GetHeight(), 45);

    qzguitable hidden(2, 2, 0, 0, 0);
    hidden.AddCell(Box(10, 4), 18, {});
    hidden.SetSize(50, 50);
    // A child and an explicit size are in place, yet with no row shown the table must shrink to
    // nothing.
    hidden.GetRows()[0]->Hide();
    hidden.GetRows()[1]->Hide();
    hidden.Relayout();
    EXPECT_EQ(hidden.GetWidth(), 0);
    EXPECT_EQ(hidden.GetHeight(), 0);
}

TEST(qzguitable, ClearThenRefillLeavesNothingStale)
{
    qzguitable table(2, 1, 3, 0, 0);
    for (int i = 0; i < 5; ++i)
    {
        table.AddCell(Box(40, 40), 18, {});
    }
    table.Relayout();
    table.Clear();
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(table.GetRows().count, 0u);
    EXPECT_EQ(table.GetCells().count, 0u);
    EXPECT_EQ(table.GetFilledCount(), 0);
    EXPECT_EQ(table.GetFillIndex(), 0);
    EXPECT_TRUE(table.GetAllChildren().IsEmpty());
    qzguiitem* first = Box(3, 2);
    table.AddCell(first, 18, {});
    table.AddCell(Box(4, 2), 18, {});
    table.AddCell(Box(5, 2), 18, {});
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetCellItem(0, 0), first);
    table.Relayout();
    // The column widths are max(3, 5) = 5 and 4, and two rows of height 2 give 4. A leftover 40
    // from before Clear would show up here.
    EXPECT_EQ(table.GetWidth(), 9);
    EXPECT_EQ(table.GetHeight(), 4);
}

TEST(qzguitable, RemoveRowKeepsTheFillPositionOnTheFirstFreeCell)
{
    qzguitable table(2, 0, 3, 0, 0);
    std::vector<qzguiitem*> items;
    for (int i = 0; i < 5; ++i)
    {
        items.push_back(Box(5, 5));
        table.AddCell(items.back(), 18, {});
    }
    table.RemoveRow(0);
    EXPECT_EQ(table.GetRowCount(), 2);
    EXPECT_EQ(table.GetCellItem(0, 0), items[2]);
    // Five filled cells less the two of the removed row leave the fill position at 3, which is
    // column 1 of row 1.
    EXPECT_EQ(table.GetFillIndex(), 3);
    qzguiitem* next = Box(5, 5);
    table.AddCell(next, 18, {});
    EXPECT_EQ(table.GetCellItem(1, 1), next);
    EXPECT_EQ(table.GetRowCount(), 2);

    // Taking out the partly filled last row puts the next child at the start of a new row.
    table.AddCell(Box(5, 5), 18, {});
    table.RemoveRow(2);
    // The position was 5 and the removed row held one child, so it falls back to 4, the count of
    // cells left, and not by a whole row to 3.
    EXPECT_EQ(table.GetFillIndex(), 4);
    qzguiitem* after = Box(5, 5);
    table.AddCell(after, 18, {});
    EXPECT_EQ(table.GetCellItem(0, 2), after);
}

TEST(qzguitable, IndicesOutsideTheTableAreRefused)
{
    qztest_logcapture log;
    qzguitable table(2, 0, 0, 0, 0);
    table.AddCell(Box(5, 5), 18, {});
    // The last pair lies inside the table: its cell exists but holds no item, which also reads as
    // null.
    for (auto [column, row] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 1}, {1, 0}})
    {
        EXPECT_EQ(table.GetCellItem(column, row), nullptr) << column << "," << row;
    }
    table.RemoveRow(1);
    table.RemoveRow(-1);
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(log.Count("to remove"), 2);
}

TEST(qzguitable, UnbuiltKindsAndZeroColumnsFallBackWithALogLine)
{
    // The capture is set up before the tables because their constructors write the log lines
    // counted below.
    qztest_logcapture log;
    qzguitable selectable(3, 1, 1, 1, 1);
    EXPECT_EQ(selectable.GetMode(), 3);
    qzguitable header(3, 1, 4, 0, 0);
    EXPECT_EQ(header.GetMode(), 3);
    EXPECT_EQ(log.Count("table selection and header not built yet"), 2);
    qzguitable none(0, 0, 0, 0, 0);
    EXPECT_EQ(none.GetColumnCount(), 1);
    none.AddCell(Box(5, 5), 18, {});
    EXPECT_EQ(none.GetRowCount(), 1);
}

TEST(qzguitable, LaysOutInsideAFrameAndPlacesCellContentByColumn)
{
    auto* window = new qzguiframe;
    window->SetSizing(4, 4);
    auto* table = new qzguitable(2, 0, 3, 0, 0);
    window->AddChild(table, 12, {}, 1);
    qzguiitem* a = Box(10, 4);
    qzguiitem* b = Box(30, 6);
    qzguiitem* c = Box(20, 8);
    qzguiitem* d = Box(5, 2);
    for (qzguiitem* item : {a, b, c, d})
    {
        table->AddCell(item, 18, {});
    }
    // The relayout starts at the window, so the table is sized as a child of a frame: 20 + 30 wide
    // and 6 + 8 high.
    window->Relayout();
    EXPECT_EQ(table->GetWidth(), 50);
    EXPECT_EQ(table->GetHeight(), 14);
    // The second column's cells start where the first column ends.
    EXPECT_EQ(table->GetCells()[1]->GetRect().x, 20);
    EXPECT_EQ(table->GetCells()[3]->GetRect().x, 20);
    // The rows stack downwards: the first row on top.
    EXPECT_GT(table->GetRows()[0]->GetRect().y, table->GetRows()[1]->GetRect().y);
    delete window;
}
