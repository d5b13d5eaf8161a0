/*
 * Checks where a list widget puts its children in each layout mode. Mode 0 stacks them in a column
 * and 1 sets them in a line; 2 and 4 wrap columns and lines, and 3 and 5 wrap them in uniform
 * cells. Fill adds boxes of known size, Relayout or Layout places them, and Corners returns the
 * top-left corners to compare. Where a test needs a given size, it calls SetSize by its qguiitem
 * name, which bypasses any override in the list, and then runs Layout.
 */
#include "gui/widgets/qzguilist.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// The minimum size, read by resizing to nothing.
std::pair<int, int> MinSize(qzguiitem& item)
{
    // A copy, so the resize to nothing does not change it and the old size can be put back. The
    // resize stops at the minimum: a column whose widest child is 30 answers {30, 0}.
    const qzguiarea rect = item.GetRect();
    item.qzguiitem::SetSize(0, 0);
    const std::pair<int, int> min{item.GetWidth(), item.GetHeight()};
    item.qzguiitem::SetSize(rect.width, rect.height);
    return min;
}

qzguiitem* ListItemBox(int width, int height)
{
    // Natural and current size are the same, so expected corners can be worked out from the
    // numbers passed in.
    auto* item = new qzguiitem;
    item->SetSizing(0, 0);
    item->SetNaturalSize(width, height);
    item->SetSize(width, height);
    return item;
}

// Top-left corners: x and the top edge (y grows upwards).
std::vector<std::pair<int, int>> Corners(const std::vector<qzguiitem*>& items)
{
    std::vector<std::pair<int, int>> corners;
    for (const qzguiitem* item : items)
    {
        // A rectangle's y is its bottom edge: a box 5 high at the top of a list 15 high has y 10
        // and gives 10 + 5 = 15.
        corners.emplace_back(item->GetRect().x, item->GetRect().y + item->GetRect().height);
    }
    return corners;
}

// The default of -1 matches no index, so each child then gets weight 1.
std::vector<qzguiitem*> Fill(qzguilist& list, const std::vector<std::pair<int, int>>& sizes, int zeroWeightAt = -1)
{
    std::vector<qzguiitem*> items;
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        items.push_back(ListItemBox(sizes[i].first, sizes[i].second));
        list.AddChild(items.back(), 12, {}, static_cast<int>(i) == zeroWeightAt ? 0 : 1);
    }
    return items;
}
} // namespace

TEST(qzguilist, ColumnAndLineFitTheirChildren)
{
    qzguilist column(0);
    std::vector<qzguiitem*> a = Fill(column, {{10, 5}, {30, 7}, {20, 3}});
    column.Relayout();
    // The column is as wide as its widest child, 30, and as high as their sum, 5 + 7 + 3 = 15,
    // which puts the tops at 15, 10 and 3. The minimum binds the width alone.
    EXPECT_EQ(column.GetWidth(), 30);
    EXPECT_EQ(column.GetHeight(), 15);
    EXPECT_EQ(MinSize(column), (std::pair{30, 0}));
    const int top = column.GetHeight();
    EXPECT_EQ(Corners(a), (std::vector<std::pair<int, int>>{{0, top}, {0, top - 5}, {0, top - 12}}));

    qzguilist line(1);
    std::vector<qzguiitem*> b = Fill(line, {{10, 5}, {30, 7}, {20, 3}});
    line.Relayout();
    // The same children in a line swap the roles: width 10 + 30 + 20 = 60, height 7 from the
    // tallest, left edges at 0, 10 and 40.
    EXPECT_EQ(line.GetWidth(), 60);
    EXPECT_EQ(line.GetHeight(), 7);
    EXPECT_EQ(MinSize(line), (std::pair{0, 7}));
    EXPECT_EQ(Corners(b), (std::vector<std::pair<int, int>>{{0, 7}, {10, 7}, {40, 7}}));
}

TEST(qzguilist, WrappingColumnStartsANewColumnWhenExactlyFull)
{
    struct Case
    {
        int secondHeight;
        int secondX;
    };

    // Inner height 100: after the first child of 50, exactly 50 are left.
    for (const Case& c : {Case{50, 20}, Case{49, 0}})
    {
        SCOPED_TRACE(c.secondHeight);
        qzguilist list(2);
        list.SetSize(100, 100);
        std::vector<qzguiitem*> items = Fill(list, {{20, 50}, {10, c.secondHeight}});
        // Sets the size again after the children went in, so the layout starts from 100 by 100
        // whatever adding them did.
        list.qzguiitem::SetSize(100, 100);
        list.Layout();
        // 20 is the width of the first child, so a new column starts right beside it; the child of
        // 49 stays below the first at 0.
        EXPECT_EQ(items[1]->GetRect().x, c.secondX);
    }
}

TEST(qzguilist, UniformCellsWrapByTheLargestChild)
{
    qzguilist columns(3);
    std::vector<qzguiitem*> a = Fill(columns, {{10, 10}, {20, 30}, {5, 5}, {5, 5}});
    columns.Relayout();
    columns.qzguiitem::SetSize(0, 61);
    columns.Layout();
    // Cells of 20x30: two per column of 61 (in 60 the second would find exactly 30 left and wrap).
    EXPECT_EQ(Corners(a), (std::vector<std::pair<int, int>>{{0, 61}, {0, 31}, {20, 61}, {20, 31}}));
    // Two columns of 20 give the minimum width of 40, while one cell of 30 is enough for the
    // height.
    EXPECT_EQ(MinSize(columns), (std::pair{40, 30}));

    qzguilist lines(5);
    std::vector<qzguiitem*> b = Fill(lines, {{10, 10}, {20, 30}, {5, 5}, {5, 5}});
    lines.Relayout();
    lines.qzguiitem::SetSize(50, 0);
    lines.Layout();
    // The first pass grows the height; the placement pass then places in it.
    lines.Layout();
    // Two cells of 20 per line of 50, lines of 30 downwards.
    EXPECT_EQ(lines.GetHeight(), 60);
    const int top = lines.GetHeight();
    EXPECT_EQ(Corners(b), (std::vector<std::pair<int, int>>{{0, top}, {20, top}, {0, top - 30}, {20, top - 30}}));
}

TEST(qzguilist, WrappingLinesTakeTheTallestChild)
{
    qzguilist list(4);
    std::vector<qzguiitem*> items = Fill(list, {{30, 10}, {30, 20}, {40, 5}});
    // In a width of 70 the two children of 30 leave 10, so the one of 40 wraps. The first line
    // takes 20 from its taller child and the second 5, together 25, and the third child's top is
    // at 25 - 20 = 5. The second Layout is needed because the height starts at 0 and the first
    // pass grows it.
    list.Relayout();
    list.qzguiitem::SetSize(70, 0);
    list.Layout();
    list.Layout();
    EXPECT_EQ(list.GetHeight(), 25);
    const int top = list.GetHeight();
    EXPECT_EQ(Corners(items), (std::vector<std::pair<int, int>>{{0, top}, {30, top}, {0, top - 20}}));
}

TEST(qzguilist, ZeroWeightChildOverlapsTheNext)
{
    for (int mode : {0, 1, 2, 4})
    {
        SCOPED_TRACE(mode);
        qzguilist list(mode);
        std::vector<qzguiitem*> items = Fill(list, {{10, 10}, {10, 10}}, 0);
        list.Relayout();
        list.qzguiitem::SetSize(100, 100);
        list.Layout();
        // Weight 0 takes up no room, so the next child starts at the same corner; with weight 1 it
        // would start 10 further on.
        EXPECT_EQ(Corners({items[0]}), Corners({items[1]}));
    }
}

TEST(qzguilist, InsertAtPutsTheItemBeforeTheIndexInEveryList)
{
    qzguilist list(0);
    std::vector<qzguiitem*> items = Fill(list, {{10, 10}, {10, 10}});
    qzguiitem* first = ListItemBox(5, 5);
    list.InsertAt(0, first, 12, {}, 1);
    // Starts as four null pointers, so entries that GetOrderLists does not fill are skipped by the
    // null test in the loop.
    qzguiitemlist* lists[4] = {};
    ASSERT_GE(list.GetOrderLists(lists), 1);
    for (qzguiitemlist* l : lists)
    {
        if (l != nullptr && !l->IsEmpty())
        {
            EXPECT_EQ((*l)[0], first);
        }
    }
    EXPECT_EQ(list.GetAllChildren().count, 3u);
    EXPECT_EQ(list.GetLayoutChildren()[0], first);

    // At or past the end the item is appended.
    for (int index : {4, 100})
    {
        // The list holds three items on the first turn and four on the second, so both indices lie
        // past the end.
        qzguiitem* last = ListItemBox(5, 5);
        list.InsertAt(index, last, 12, {}, 1);
        EXPECT_EQ(list.GetAllChildren().Back(), last);
        EXPECT_EQ(list.GetLayoutChildren().Back(), last);
    }
    list.Clear();
    EXPECT_TRUE(list.GetAllChildren().IsEmpty());
}

TEST(qzguilist, UnknownModeLaysNothingOut)
{
    qzguilist list(9);
    std::vector<qzguiitem*> items = Fill(list, {{10, 10}, {10, 10}});
    // Two boxes of 10 by 10 would not add up to 33 by 44, so finding that size again shows that
    // Relayout fitted nothing.
    list.qzguiitem::SetSize(33, 44);
    list.Relayout();
    EXPECT_EQ(list.GetWidth(), 33);
    EXPECT_EQ(list.GetHeight(), 44);
    EXPECT_EQ(list.GetMode(), 9);
}

TEST(qzguilist, LaysOutInsideAFrame)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto* window = new qzguiframe;
        window->SetSizing(4, 4);
        auto* list = new qzguilist(mode);
        window->AddChild(list, 12, {}, 1);
        std::vector<qzguiitem*> items = Fill(*list, {{10, 5}, {30, 7}});
        // Relayout is called on the frame alone; the list gets its size through its parent, 30 by
        // 5 + 7 = 12 as a column and 10 + 30 = 40 by 7 as a line.
        window->Relayout();
        EXPECT_EQ(list->GetWidth(), mode == 0 ? 30 : 40);
        EXPECT_EQ(list->GetHeight(), mode == 0 ? 12 : 7);
        const int top = list->GetHeight();
        const std::vector<std::pair<int, int>> corners = mode == 0
                                                             ? std::vector<std::pair<int, int>>{{0, top}, {0, top - 5}}
                                                             : std::vector<std::pair<int, int>>{{0, top}, {10, top}};
        EXPECT_EQ(Corners(items), corners);
        delete window;
    }
}
