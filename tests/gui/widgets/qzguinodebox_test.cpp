/*
 * Drives the tree's expand box with simulated clicks and compares its state, its skin element and
 * the heights of the rows around it. One test reads a fresh box, one folds and unfolds a node that
 * has two children and a leaf below it, and one clicks a box that belongs to no node. The tree's
 * total height is read after a layout pass.
 */
#include "gui/base/qzguiskin.h"
#include "gui/qzgui_testtree.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qzguinodebox_gui = qzgui_testtree;

std::string SkinName(const qzguiitem& item)
{
    // The name is copied by pointer and length, so it does not rely on a terminator.
    const qzstring& name = item.GetSkin().type_name;
    return std::string(name.GetData(), name.GetData() + name.GetLength());
}
} // namespace

TEST_F(qzguinodebox_gui, StartsExpandedInItsOwnSkinAndTakesTheFocus)
{
    qzguinodebox box;
    EXPECT_EQ(box.GetTypeName(), "qzguinodebox");
    EXPECT_EQ(SkinName(box), "qzguinodebox");
    EXPECT_EQ(box.GetNode(), nullptr);
    EXPECT_EQ(box.GetBoxState(), qzguinodebox::kExpanded);
    EXPECT_EQ(box.GetSkinElement(), 0);
    EXPECT_EQ(box.GetFocusMode(), 1);
    EXPECT_EQ(box.GetSizing(0), 0);
    EXPECT_EQ(box.GetSizing(1), 0);
    EXPECT_EQ(box.GetPointerShape(), 7);
    EXPECT_EQ(box.GetWidth(), 11); // the look's size
    // Starting with 1 makes the first call leave the initial element 0, so changes both ways are
    // seen.
    for (int state : {1, 0, 1})
    {
        box.SetBoxState(state);
        EXPECT_EQ(box.GetSkinElement(), state);
    }

    qzguinodeline line;
    EXPECT_EQ(line.GetTypeName(), "qzguinodeline");
    EXPECT_EQ(SkinName(line), "qzguinodeline");
}

TEST_F(qzguinodebox_gui, AClickCollapsesTheNodeAndASecondClickExpandsItAgain)
{
    qzguitree* tree = qzgui_ShowTree();
    tree->AddNode(qzgui_TestBox(60, 10));
    qzguinode* node = tree->GetOpenNode();
    tree->AddItem(qzgui_TestBox(80, 20), {});
    tree->AddItem(qzgui_TestBox(80, 20), {});
    // Closing the node first puts the next box beside it rather than among its children, which
    // stay at 2 × 20 = 40 high.
    tree->CloseNode();
    tree->AddItem(qzgui_TestBox(80, 20), {}); // a leaf below the node, which moves up as the node shrinks
    qzgui_LayOut(*tree);
    qzguinodebox* box = node->GetNodeBox();
    ASSERT_EQ(box->GetNode(), node);
    const qzguiframe* children = node->GetRows()[1];
    const int firstRow = node->GetRows()[0]->GetHeight();
    ASSERT_EQ(children->GetHeight(), 40);
    ASSERT_EQ(node->GetHeight(), firstRow + 40);
    EXPECT_EQ(node->GetLine()->GetHeight(), 40); // the line runs along the children

    qztest_gui::Click(*box);
    EXPECT_EQ(box->GetBoxState(), qzguinodebox::kCollapsed);
    EXPECT_EQ(box->GetSkinElement(), 1);
    EXPECT_FALSE(node->GetChildList()->IsShown());
    EXPECT_EQ(children->GetHeight(), 0);
    EXPECT_EQ(node->GetHeight(), firstRow);
    qzgui_LayOut(*tree);
    // Folded, the tree holds the first row and the 20 high leaf; unfolded, 40 + 20 = 60 come below
    // that row.
    EXPECT_EQ(tree->GetHeight(), firstRow + 20);

    qztest_gui::Click(*box);
    EXPECT_EQ(box->GetBoxState(), qzguinodebox::kExpanded);
    EXPECT_EQ(box->GetSkinElement(), 0);
    EXPECT_TRUE(node->GetChildList()->IsShown());
    EXPECT_EQ(children->GetHeight(), 40);
    EXPECT_EQ(node->GetHeight(), firstRow + 40);
    qzgui_LayOut(*tree);
    EXPECT_EQ(tree->GetHeight(), firstRow + 60);
}

TEST_F(qzguinodebox_gui, ABoxWithoutANodeIgnoresClicks)
{
    auto* box = new qzguinodebox;
    qzguiframe& root = qztest_gui::Root();
    root.AddFreeChild(box, 0, {});
    box->SetClipRect(root.GetClipRect());
    box->Open();
    box->SetPosition(300, 300);
    root.Relayout();
    // Proves that the clicks will land on the box; otherwise an unchanged state could just mean
    // they missed.
    ASSERT_EQ(qzgui_Root->HitTest(qztest_gui::CentreX(*box), qztest_gui::CentreY(*box)), box);
    for (int click = 0; click < 2; ++click)
    {
        qztest_gui::Click(*box);
        box->SendEvent(5, nullptr);
        EXPECT_EQ(box->GetBoxState(), qzguinodebox::kExpanded);
        EXPECT_EQ(box->GetSkinElement(), 0);
    }
}
