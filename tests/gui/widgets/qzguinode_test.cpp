/*
 * Checks a tree node, a table of two by two cells that holds a box and an item above a line and a
 * list of children. Items and sub-nodes added to a node go down to its deepest open sub-node, and
 * CloseNode ends that level, so a tree is built by calls in reading order. The first tests build
 * nodes alone, some without a tree; the key tests use MakeTwoNodes, which shows a laid-out tree
 * whose first node is collapsed and whose box has the focus. Keys sent to that box climb to the
 * node, which answers 2 when it has dealt with them.
 */
#include "gui/qzgui_testtree.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using qzguinode_gui = qzgui_testtree;

constexpr int kNodeTestPlus = 43;
constexpr int kNodeTestMinus = 45;
constexpr int kNodeTestDown = 257;
constexpr int kNodeTestRight = 259;
constexpr int kNodeTestShift = 0x200;

// A shown tree of two top-level nodes, the first collapsed and with two leaves; the first node's box has the focus.
struct two_nodes
{
    qzguitree* tree = nullptr;
    qzguinode* first = nullptr;
    qzguinode* second = nullptr;
};

two_nodes MakeTwoNodes()
{
    two_nodes made;
    made.tree = qzgui_ShowTree();
    made.tree->AddNode(qzgui_TestBox(60, 10));
    // Read while the node is still open, because CloseNode ends it and the next AddNode then
    // starts a second top-level node.
    made.first = made.tree->GetOpenNode();
    made.tree->AddItem(qzgui_TestBox(80, 20), {});
    made.tree->AddItem(qzgui_TestBox(80, 20), {});
    made.tree->CloseNode();
    made.tree->AddNode(qzgui_TestBox(60, 10));
    made.second = made.tree->GetOpenNode();
    made.tree->AddItem(qzgui_TestBox(80, 20), {});
    made.tree->CloseNode();
    // The first layout gives the expanded nodes their sizes. Event 5 then collapses the first
    // node, and the second layout takes up the change, so that its height can serve as the
    // collapsed height.
    qzgui_LayOut(*made.tree);
    made.first->GetNodeBox()->SendEvent(5, nullptr);
    qzgui_LayOut(*made.tree);
    made.first->GetNodeBox()->SendEvent(57, nullptr);
    return made;
}
} // namespace

TEST_F(qzguinode_gui, IsATwoByTwoTableOfBoxAndItemAboveLineAndChildren)
{
    qzguitree tree(false);
    qzguiitem* item = qzgui_TestBox(40, 10);
    // Declared after the tree it points to, so it is destroyed before it.
    qzguinode node(item, &tree);
    EXPECT_EQ(node.GetTypeName(), "qzguinode");
    EXPECT_EQ(node.GetTree(), &tree);
    EXPECT_EQ(node.GetItem(), item);
    EXPECT_EQ(node.GetOpenSubNode(), nullptr);
    EXPECT_EQ(node.GetColumnCount(), 2);
    EXPECT_EQ(node.GetRowCount(), 2);
    EXPECT_EQ(node.GetFilledCount(), 4);
    EXPECT_EQ(node.GetMode(), 3);
    EXPECT_EQ(node.GetSizing(0), 4);
    EXPECT_EQ(node.GetSizing(1), 4);
    EXPECT_EQ(node.GetNodeBox()->GetNode(), &node);
    EXPECT_EQ(node.GetNodeBox()->GetBoxState(), qzguinodebox::kExpanded);
    EXPECT_EQ(node.GetChildList()->GetMode(), 0);
    EXPECT_TRUE(node.GetChildList()->IsShown());
    EXPECT_EQ(node.GetLine()->GetSizing(0), 0);
    EXPECT_EQ(node.GetLine()->GetSizing(1), 1);

    struct cell
    {
        int column, row;
        const qzguiitem* item;
        int code;
    };

    // Each row gives a cell's column and row, the item expected there and its placement code: 2
    // for the box and the line on the left, 12 for the contents on the right.
    const cell cells[] = {
        {0, 0, node.GetNodeBox(), 2},
        {1, 0, item, 12},
        {0, 1, node.GetLine(), 2},
        {1, 1, node.GetChildList(), 12},
    };
    for (const cell& c : cells)
    {
        SCOPED_TRACE(std::string(c.item->GetTypeName()));
        EXPECT_EQ(node.GetCellItem(c.column, c.row), c.item);
        EXPECT_EQ(c.item->GetPlacementCode(), c.code);
        EXPECT_EQ(c.item->GetWeight(), 1);
        // The node adds no margin of its own to the four cells; extra space comes in with the
        // leaves.
        EXPECT_EQ(c.item->GetLayoutMargin(), c.item->GetBaseMargin());
    }
}

TEST_F(qzguinode_gui, AddItemGoesToTheOpenSubNodeElseToTheChildListWithTwentyMorePixelsOnTheLeft)
{
    qzguinode node(qzgui_TestBox(40, 10), nullptr);
    qzguiitem* leaf = qzgui_TestBox(30, 10);
    node.AddItem(leaf, 5, {1, 2, 3, 4}); // the code is not used at this level
    EXPECT_EQ(leaf->GetParent(), node.GetChildList());
    EXPECT_EQ(leaf->GetPlacementCode(), 12);
    EXPECT_EQ(leaf->GetWeight(), 1);
    // The 20 pixels go on top of the margin passed in, on the left side only: 1 + 20 = 21, while
    // 2, 3 and 4 stay.
    EXPECT_EQ(leaf->GetLayoutMargin(), leaf->GetBaseMargin() + qzguimargin(21, 2, 3, 4));

    // Adding a cell to a node adds a leaf, too.
    qzguiitem* cellLeaf = qzgui_TestBox(30, 10);
    // The code 18 is dropped as well, and the row count of 2 shows that the table did not grow.
    node.AddCell(cellLeaf, 18, {});
    EXPECT_EQ(cellLeaf->GetParent(), node.GetChildList());
    EXPECT_EQ(node.GetRowCount(), 2);

    node.AddNode(qzgui_TestBox(40, 10));
    qzguinode* sub = node.GetOpenSubNode();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParent(), node.GetChildList());
    EXPECT_EQ(sub->GetPlacementCode(), 12);
    EXPECT_EQ(sub->GetLayoutMargin(), sub->GetBaseMargin());
    qzguiitem* deeper = qzgui_TestBox(30, 10);
    node.AddItem(deeper, 12, {9, 9, 9, 9}); // passed on unchanged
    EXPECT_EQ(deeper->GetParent(), sub->GetChildList());
    // The indent is added once, by the node that takes the leaf: 9 + 20 = 29. Had the outer node
    // added its own before passing the item on, it would be 49.
    EXPECT_EQ(deeper->GetLayoutMargin(), deeper->GetBaseMargin() + qzguimargin(29, 9, 9, 9));
    // The two leaves and the sub-node; the deeper leaf counts in the sub-node's list.
    EXPECT_EQ(node.GetChildList()->GetAllChildren().count, 3u);
}

TEST_F(qzguinode_gui, CloseNodeEndsTheDeepestOpenLevelAndAnswersTheNodeAboveIt)
{
    qzguinode top(qzgui_TestBox(40, 10), nullptr);
    for (int level = 0; level < 3; ++level)
    {
        // Each call goes to the deepest open node, so three calls on top build a chain of three
        // levels and not three siblings.
        top.AddNode(qzgui_TestBox(40, 10));
    }
    qzguinode* a = top.GetOpenSubNode();
    ASSERT_NE(a, nullptr);
    qzguinode* b = a->GetOpenSubNode();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetOpenSubNode(), nullptr);
    // The first call closes the third level and answers b, the node above it; the next two answer
    // a and then top.
    EXPECT_EQ(top.CloseNode(), b);
    EXPECT_EQ(b->GetOpenSubNode(), nullptr);
    EXPECT_EQ(top.CloseNode(), a);
    EXPECT_EQ(a->GetOpenSubNode(), nullptr);
    EXPECT_EQ(top.CloseNode(), &top);
    EXPECT_EQ(top.GetOpenSubNode(), nullptr);
    EXPECT_EQ(top.CloseNode(), &top); // nothing open: nothing changes
}

TEST_F(qzguinode_gui, PlusMinusAndRightExpandACollapsedNodeAndNoKeyCollapsesIt)
{
    for (int key : {kNodeTestPlus, kNodeTestMinus, kNodeTestRight})
    {
        SCOPED_TRACE(key);
        // Each key needs a fresh tree, because none of them can collapse the node again.
        two_nodes made = MakeTwoNodes();
        qzguinodebox* box = made.first->GetNodeBox();
        ASSERT_EQ(qzgui_Focus, box);
        ASSERT_EQ(box->GetBoxState(), qzguinodebox::kCollapsed);
        const int collapsed = made.first->GetHeight();
        // The box has the focus; the key climbs through the cells to the node.
        EXPECT_EQ(box->OnKeyDown(key, 0, 0), 2);
        EXPECT_EQ(box->GetBoxState(), qzguinodebox::kExpanded);
        EXPECT_EQ(box->GetSkinElement(), 0);
        EXPECT_TRUE(made.first->GetChildList()->IsShown());
        // The two leaves are 20 high each, which gives the 40. No layout call stands between the
        // key and this check, so expanding lays the node out by itself.
        EXPECT_EQ(made.first->GetHeight(), collapsed + 40);
        EXPECT_EQ(box->OnKeyDown(key, 0, 0), 2); // expanded stays expanded
        EXPECT_EQ(box->GetBoxState(), qzguinodebox::kExpanded);
        EXPECT_TRUE(made.first->GetChildList()->IsShown());
        EXPECT_EQ(qzgui_Focus, box);
        made.tree->Close();
        qztest_gui::Root().RemoveChild(made.tree);
        delete made.tree;
    }
}

TEST_F(qzguinode_gui, WithAModifierAndForOtherKeysTheFramesHandlingApplies)
{
    two_nodes made = MakeTwoNodes();
    qzguinodebox* box = made.first->GetNodeBox();
    for (int key : {kNodeTestPlus, kNodeTestMinus, kNodeTestRight})
    {
        SCOPED_TRACE(key);
        // The exact answer is left open, as it comes from the frame; it just must not be the 2 of
        // a key the node has dealt with.
        EXPECT_NE(made.first->OnKeyDown(key, kNodeTestShift, 0), 2);
        EXPECT_EQ(box->GetBoxState(), qzguinodebox::kCollapsed);
    }
    EXPECT_NE(made.first->OnKeyDown('A', 0, 0), 2);
    EXPECT_EQ(box->GetBoxState(), qzguinodebox::kCollapsed);
    EXPECT_FALSE(made.first->GetChildList()->IsShown());
    EXPECT_EQ(qzgui_Focus, box);
}

TEST_F(qzguinode_gui, DownMovesTheFocusToTheNextFocusableItemAfterTheNode)
{
    two_nodes made = MakeTwoNodes();
    // The first node is collapsed, so the focus passes over its hidden leaves to the box of the
    // second node.
    EXPECT_EQ(made.first->GetNodeBox()->OnKeyDown(kNodeTestDown, 0, 0), 2);
    EXPECT_EQ(qzgui_Focus, made.second->GetNodeBox());
}

TEST_F(qzguinode_gui, ANodeWithoutAnItemShowsAnEmptyOneAndAddingNoItemDoesNothing)
{
    // Set up before the node, because its constructor already logs when it is given no item.
    qztest_logcapture log;
    qzguinode node(nullptr, nullptr);
    ASSERT_NE(node.GetItem(), nullptr);
    // The empty item takes the cell a real one would have, so the child list keeps its place at
    // column 1, row 1.
    EXPECT_EQ(node.GetCellItem(1, 0), node.GetItem());
    EXPECT_EQ(node.GetCellItem(1, 1), node.GetChildList());
    node.AddItem(nullptr, 12, {});
    EXPECT_TRUE(node.GetChildList()->GetAllChildren().IsEmpty());
    const std::string text = log.GetText();
    // Two lines in all, one for the missing item of the node and one for the missing leaf; the log
    // text is printed if the count differs.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}
