/*
 * Checks a tree that is built in outline order. AddNode nests a new node in the deepest open one,
 * AddItem hangs a leaf there or on the tree itself when nothing is open, and CloseNode climbs one
 * level. Entries join the tree's selection group on their own, before they are placed, so Clear
 * has to empty both the outline and the group. The last tests compare a fill under a held layout
 * with one laid out step by step.
 */
#include "gui/qzgui_testtree.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"
#include "support/qztest_logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using qzguitree_gui = qzgui_testtree;

// A selector-frame entry holding a box, made a member of the tree's group as the pickers do.
qzguiselectorframe* MakeTreeEntry(qzguitree& tree)
{
    // The tree must have been made with a group, because GetGroup is used without a check. The
    // entry becomes a group member here but has no place in the tree until the caller passes it to
    // AddNode or AddItem.
    auto* entry = new qzguiselectorframe(0);
    entry->InsertLayoutChild(qzgui_TestBox(60, 12), 12, {}, 1);
    tree.GetGroup()->AddMember(entry);
    return entry;
}

// The folder outline the pickers build: top-level entries, each with a sub-level and leaves.
void FillTreeOutline(qzguitree& tree, std::vector<qzguinode*>& topLevel)
{
    // Each round makes five entries: a node, a leaf, a sub-node with its own leaf, and a closing
    // leaf. Three rounds give the 15 group members counted in the tests.
    for (int entry = 0; entry < 3; ++entry)
    {
        // Closes the top-level node of the round before; without it the next node would nest in
        // that one. In the first round of an unopened tree it has nothing to do.
        tree.CloseNode();
        tree.AddNode(MakeTreeEntry(tree));
        topLevel.push_back(tree.GetOpenNode());
        tree.AddItem(MakeTreeEntry(tree), {});
        tree.AddNode(MakeTreeEntry(tree));
        tree.AddItem(MakeTreeEntry(tree), {});
        // Closes the sub-node alone, so the next leaf goes to the top-level node, whose list then
        // holds leaf, sub-node and leaf.
        tree.CloseNode();
        tree.AddItem(MakeTreeEntry(tree), {});
    }
    tree.CloseNode();
}
} // namespace

TEST_F(qzguitree_gui, OwnsAnOptionalSingleSelectionGroupThatIsNoChild)
{
    for (bool withGroup : {false, true})
    {
        SCOPED_TRACE(withGroup);
        qzguitree tree(withGroup);
        EXPECT_EQ(tree.GetTypeName(), "qzguitree");
        EXPECT_EQ(tree.GetPointerShape(), 0);
        EXPECT_EQ(tree.GetSizing(0), 4);
        EXPECT_EQ(tree.GetSizing(1), 4);
        EXPECT_EQ(tree.GetOpenNode(), nullptr);
        EXPECT_EQ(tree.GetLastItem(), nullptr);
        EXPECT_TRUE(tree.GetChildren().IsEmpty());
        qzguiselectablegroup* group = tree.GetGroup();
        ASSERT_EQ(group != nullptr, withGroup);
        if (group != nullptr)
        {
            EXPECT_EQ(group->GetSelectionMode(), 1);
            EXPECT_EQ(group->GetNavigationStyle(), 0);
            // The group has no parent and is missing from the tree's children, so code that walks
            // or clears the children does not meet it.
            EXPECT_EQ(group->GetParent(), nullptr);
        }
    }
}

TEST_F(qzguitree_gui, LeavesWithoutANodeStackInAColumnWithTwentyMorePixelsOfLeftMargin)
{
    const qzguimargin margins[] = {{}, {5, 1, 2, 3}, {}};
    qzguitree* tree = qzgui_ShowTree();
    std::vector<qzguiitem*> leaves;
    for (const qzguimargin& margin : margins)
    {
        leaves.push_back(qzgui_TestBox(80, 20));
        tree->AddItem(leaves.back(), margin);
        EXPECT_EQ(tree->GetLastItem(), leaves.back());
    }
    // The tree laid itself out at each addition: its height already holds all three.
    EXPECT_EQ(tree->GetHeight(), 20 + 25 + 20);
    qzgui_LayOut(*tree);
    // Walks down from the tree's upper edge, as y grows upwards. The middle leaf takes 20 pixels
    // and 5 of vertical margin, so top goes from 65 to 45, 20 and finally 0.
    int top = tree->GetHeight();
    for (std::size_t i = 0; i < leaves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const qzguiitem* leaf = leaves[i];
        EXPECT_EQ(leaf->GetParent(), tree);
        EXPECT_EQ(leaf->GetPlacementCode(), 12);
        EXPECT_EQ(leaf->GetWeight(), 1);
        EXPECT_EQ(leaf->GetLayoutMargin(), leaf->GetBaseMargin() + margins[i] + qzguimargin(20, 0, 0, 0));
        // On the top level the caller's margin is added to the 20 pixels, so the middle leaf
        // stands at x = 25.
        EXPECT_EQ(leaf->GetRect().x, 20 + margins[i].left);
        top -= margins[i].top;
        EXPECT_EQ(leaf->GetRect().y + leaf->GetRect().height, top);
        top -= 20 + margins[i].bottom;
    }
    EXPECT_EQ(top, 0);
}

TEST_F(qzguitree_gui, AddNodeNestsUntilCloseNodeClimbsOneLevelAtATime)
{
    qzguitree* tree = qzgui_ShowTree();
    qzguiitem* items[5];
    for (qzguiitem*& item : items)
    {
        item = qzgui_TestBox(40, 10);
    }
    tree->AddNode(items[0]);
    qzguinode* first = tree->GetOpenNode();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItem(), items[0]);
    EXPECT_EQ(first->GetParent(), tree);
    EXPECT_EQ(first->GetTree(), tree);

    tree->AddNode(items[1]); // nested in the first
    // GetOpenNode stays on the top-level node while others open below it; the deeper ones are
    // reached through GetOpenSubNode.
    qzguinode* second = first->GetOpenSubNode();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(tree->GetOpenNode(), first);
    EXPECT_EQ(second->GetItem(), items[1]);
    // A nested node sits in the child list of the node above it, yet GetTree still leads to the
    // tree itself.
    EXPECT_EQ(second->GetParent(), first->GetChildList());
    EXPECT_EQ(second->GetTree(), tree);

    tree->CloseNode();
    EXPECT_EQ(first->GetOpenSubNode(), nullptr);
    tree->AddNode(items[2]); // a sibling of the second
    qzguinode* third = first->GetOpenSubNode();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetItem(), items[2]);
    EXPECT_EQ(third->GetParent(), first->GetChildList());
    EXPECT_EQ(first->GetChildList()->GetLayoutChildren().IndexOf(third), 1u);

    // Two calls are needed, one for the third node and one for the first.
    tree->CloseNode();
    tree->CloseNode();
    EXPECT_EQ(tree->GetOpenNode(), nullptr);
    tree->AddNode(items[3]); // a top-level sibling of the first
    qzguinode* fourth = tree->GetOpenNode();
    ASSERT_NE(fourth, nullptr);
    EXPECT_NE(fourth, first);
    EXPECT_EQ(fourth->GetItem(), items[3]);
    EXPECT_EQ(fourth->GetParent(), tree);
    EXPECT_EQ(tree->GetLayoutChildren().IndexOf(fourth), 1u);

    // Top-level nodes stand in the tree's column with no margin of their own.
    qzgui_LayOut(*tree);
    EXPECT_EQ(first->GetRect().x, 0);
    EXPECT_EQ(fourth->GetRect().x, 0);
    EXPECT_EQ(fourth->GetRect().y + fourth->GetRect().height, first->GetRect().y);
    EXPECT_EQ(first->GetLayoutMargin(), first->GetBaseMargin());
    tree->AddItem(items[4], {});
    EXPECT_EQ(qzgui_NodeOf(*items[4]), fourth);
}

TEST_F(qzguitree_gui, ALeafOfAnOpenNodeGetsExactlyTwentyPixelsOfLeftMarginWhateverTheCallerPassed)
{
    // The margins include a negative one and large ones. Inside a node they must all be dropped,
    // unlike on the top level, where they add to the 20 pixels.
    const qzguimargin margins[] = {{}, {7, 7, 7, 7}, {-5, 0, 0, 0}, {0, 30, 0, 40}};
    qzguitree* tree = qzgui_ShowTree();
    tree->AddNode(qzgui_TestBox(40, 10));
    tree->AddNode(qzgui_TestBox(40, 10));
    // Leaves go to the deepest open node, so it is looked up here to compare with each leaf's
    // node.
    qzguinode* deepest = tree->GetOpenNode()->GetOpenSubNode();
    ASSERT_NE(deepest, nullptr);
    for (const qzguimargin& margin : margins)
    {
        SCOPED_TRACE(margin.left);
        qzguiitem* leaf = qzgui_TestBox(30, 10);
        tree->AddItem(leaf, margin);
        EXPECT_EQ(tree->GetLastItem(), leaf);
        EXPECT_EQ(qzgui_NodeOf(*leaf), deepest);
        EXPECT_EQ(leaf->GetPlacementCode(), 12);
        EXPECT_EQ(leaf->GetLayoutMargin(), leaf->GetBaseMargin() + qzguimargin(20, 0, 0, 0));
        qzgui_LayOut(*tree);
        EXPECT_EQ(leaf->GetRect().x, 20);
    }
}

TEST_F(qzguitree_gui, ClearEmptiesTheGroupDeletesEverythingAndTheTreeFillsAgainAsNew)
{
    qzguitree* tree = qzgui_ShowTree(true);
    qzguiselectablegroup* group = tree->GetGroup();
    std::vector<qzguinode*> topLevel;
    FillTreeOutline(*tree, topLevel);
    qzgui_LayOut(*tree);
    ASSERT_EQ(group->GetMembers().count, 15u);
    // Gives the group a selection and an anchor, so that Clear has something to reset.
    group->Select(group->GetMembers()[4]);
    ASSERT_EQ(group->GetAnchorIndex(), 4);
    // Moves the focus to a node box that Clear is about to delete; the assertion makes sure it got
    // there.
    topLevel[1]->GetNodeBox()->SendEvent(57, nullptr);
    ASSERT_EQ(qzgui_Focus, topLevel[1]->GetNodeBox());

    tree->Clear();
    EXPECT_EQ(qzgui_Focus, qzgui_Root); // the focus left with the deleted box
    EXPECT_EQ(tree->GetGroup(), group);
    EXPECT_TRUE(group->GetMembers().IsEmpty());
    EXPECT_TRUE(group->GetSelection().IsEmpty());
    EXPECT_EQ(group->GetAnchor(), nullptr);
    EXPECT_EQ(group->GetAnchorIndex(), -1);
    EXPECT_EQ(tree->GetOpenNode(), nullptr);
    EXPECT_EQ(tree->GetLastItem(), nullptr);
    EXPECT_TRUE(tree->GetChildren().IsEmpty());
    EXPECT_TRUE(tree->GetAllChildren().IsEmpty());
    EXPECT_TRUE(tree->GetLayoutChildren().IsEmpty());

    // A pointer left to a deleted node or entry would trip the sanitizer here.
    topLevel.clear();
    FillTreeOutline(*tree, topLevel);
    qzgui_LayOut(*tree);
    EXPECT_EQ(group->GetMembers().count, 15u);
    EXPECT_EQ(tree->GetLayoutChildren().count, 3u);
    for (qzguinode* node : topLevel)
    {
        EXPECT_EQ(node->GetParent(), tree);
        EXPECT_EQ(node->GetChildList()->GetLayoutChildren().count, 3u);
    }
    // The refilled group has to work and not just count right: from member 1, SelectNext must
    // reach member 2.
    group->Select(group->GetMembers()[1]);
    group->SelectNext();
    EXPECT_EQ(group->GetAnchorIndex(), 2);
    tree->Clear();
    // The second call meets a tree that is already empty and must do no harm.
    tree->Clear();
    EXPECT_TRUE(tree->GetAllChildren().IsEmpty());
}

TEST_F(qzguitree_gui, CloseNodeWithNothingOpenAndAddItemWithoutAnItemDoNothingWrong)
{
    qzguitree* tree = qzgui_ShowTree();
    tree->CloseNode();
    tree->CloseNode();
    EXPECT_EQ(tree->GetOpenNode(), nullptr);
    qzguiitem* leaf = qzgui_TestBox(30, 10);
    tree->AddItem(leaf, {});
    tree->AddNode(qzgui_TestBox(30, 10));
    tree->CloseNode();
    tree->CloseNode(); // one more than was open
    EXPECT_EQ(tree->GetOpenNode(), nullptr);
    {
        // The capture lives in its own block, so the single line counted below comes from the call
        // without an item.
        qztest_logcapture log;
        tree->AddItem(nullptr, {2, 2, 2, 2});
        const std::string text = log.GetText();
        EXPECT_NE(text.find("qzguitree"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    EXPECT_EQ(tree->GetLastItem(), leaf);
    // The leaf and the closed node; the refused call has added nothing and has left the last item
    // as it was.
    EXPECT_EQ(tree->GetAllChildren().count, 2u);
}

TEST_F(qzguitree_gui, ADeepChainOfNodesWithoutCloseNodeNestsEachInTheLastAndClearsWhole)
{
    constexpr int kDepth = 64;
    qzguitree* tree = qzgui_ShowTree(true);
    for (int level = 0; level < kDepth; ++level)
    {
        tree->AddNode(MakeTreeEntry(*tree));
    }
    qzguiitem* leaf = qzgui_TestBox(30, 10);
    tree->AddItem(leaf, {});
    qzgui_LayOut(*tree);
    int depth = 0;
    // Follows the open nodes from the top level down. The last in the chain has no open sub-node,
    // and the leaf must belong to it.
    for (qzguinode* node = tree->GetOpenNode(); node != nullptr; node = node->GetOpenSubNode())
    {
        ++depth;
        if (node->GetOpenSubNode() == nullptr)
        {
            EXPECT_EQ(qzgui_NodeOf(*leaf), node);
        }
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(tree->GetLayoutChildren().count, 1u);
    // Each level adds the leaf's line of the outline: the tree holds them all in its height.
    EXPECT_GE(tree->GetHeight(), kDepth * 12 + 10);
    // Three more calls than there are open nodes, so the surplus ones must pass without effect.
    for (int level = 0; level < kDepth + 3; ++level)
    {
        tree->CloseNode();
    }
    EXPECT_EQ(tree->GetOpenNode(), nullptr);
    tree->Clear();
    EXPECT_TRUE(tree->GetAllChildren().IsEmpty());
}

namespace
{
// Every item of the subtree with its size and place on screen, depth first.
void CollectRects(const qzguiobject& object, std::vector<std::array<int, 4>>& rects)
{
    // Objects that are not items add no entry, but their children are still visited. The order is
    // that of the child lists, so two trees built alike can be compared entry by entry.
    for (const qzguiobject* child : object.GetChildren())
    {
        if (const auto* item = dynamic_cast<const qzguiitem*>(child))
        {
            const qzguiarea& r = item->GetAbsoluteRect();
            rects.push_back({r.x, r.y, r.width, r.height});
        }
        CollectRects(*child, rects);
    }
}

// The outline with a collapsed node in the middle, as the function list of the advanced set-up builds it.
std::vector<std::array<int, 4>> FillAndMeasure(bool held)
{
    // Runs the same fill with or without a held layout. The caller compares the two results, so
    // nothing but the hold may differ between them.
    qzguitree* tree = qzgui_ShowTree(true);
    if (held)
    {
        tree->HoldLayout();
    }
    std::vector<qzguinode*> topLevel;
    FillTreeOutline(*tree, topLevel);
    tree->AddNode(MakeTreeEntry(*tree));
    qzguinode* collapsed = tree->GetOpenNode();
    // Collapsing takes three steps: close the child list, set the box to match, and lay out the
    // node again. The leaf added next goes into a list that is already closed.
    collapsed->GetChildList()->Close();
    collapsed->GetNodeBox()->SetBoxState(qzguinodebox::kCollapsed);
    collapsed->RelayoutNode();
    tree->AddItem(MakeTreeEntry(*tree), {});
    tree->CloseNode();
    tree->AddItem(qzgui_TestBox(70, 15), {3, 2, 1, 4});
    if (held)
    {
        EXPECT_TRUE(tree->IsLayoutHeld());
        // The rectangles are read after the release, when the postponed layout must have been made
        // up for.
        tree->ReleaseLayout();
        EXPECT_FALSE(tree->IsLayoutHeld());
    }
    std::vector<std::array<int, 4>> rects;
    // The first entry is the tree's own size, with zeros in the unused places.
    rects.push_back({tree->GetWidth(), tree->GetHeight(), 0, 0});
    CollectRects(*tree, rects);
    tree->Close();
    // The tree is taken off the root before it is deleted, so the root keeps no pointer to it and
    // the next run starts from the same state.
    qztest_gui::Root().RemoveChild(tree);
    delete tree;
    return rects;
}
} // namespace

TEST_F(qzguitree_gui, AFillWithTheLayoutHeldEndsLaidOutAsOneByOne)
{
    const std::vector<std::array<int, 4>> oneByOne = FillAndMeasure(false);
    const std::vector<std::array<int, 4>> held = FillAndMeasure(true);
    // Guards against two short lists that are equal because little was collected.
    ASSERT_GT(oneByOne.size(), 30u);
    EXPECT_EQ(held, oneByOne);
    // A release without a hold does nothing, and holds nest.
    qzguitree* tree = qzgui_ShowTree();
    tree->ReleaseLayout();
    EXPECT_FALSE(tree->IsLayoutHeld());
    // The stray release above must not count below zero. If it did, two holds would bring the
    // count to 1, and the first release would already end the hold.
    tree->HoldLayout();
    tree->HoldLayout();
    tree->ReleaseLayout();
    EXPECT_TRUE(tree->IsLayoutHeld());
    tree->ReleaseLayout();
    EXPECT_FALSE(tree->IsLayoutHeld());
}
