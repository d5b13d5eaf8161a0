#pragma once
#include "gui/qzgui_testselect.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguinodebox.h"
#include "gui/widgets/qzguinodeline.h"
#include "gui/widgets/qzguitree.h"
#include "support/qztest_gui.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// What the suites of the tree, the node and the node box share: a tree shown on the test root and laid out, and
// the relations between nodes and leaves that the tests compare. Tests only.

// A shown tree on the root, lower-left corner at (100, 100).
inline qzguitree* qzgui_ShowTree(bool withGroup = false)
{
    auto* tree = new qzguitree(withGroup);
    qzguiframe& root = qztest_gui::Root();
    root.AddFreeChild(tree, 0, {});
    tree->SetClipRect(root.GetClipRect());
    tree->Open();
    tree->SetPosition(100, 100);
    return tree;
}

// Lays the root and the tree out as the frame step would.
inline void qzgui_LayOut(qzguitree& tree)
{
    qztest_gui::Root().Relayout();
    tree.Relayout();
}

// The node whose child list holds the item, or none for an item of the tree itself.
inline qzguinode* qzgui_NodeOf(const qzguiitem& item)
{
    auto* list = dynamic_cast<qzguilist*>(item.GetParent());
    if (list == nullptr)
    {
        return nullptr;
    }
    for (qzguiobject* up = list->GetParent(); up != nullptr; up = up->GetParent())
    {
        if (auto* node = dynamic_cast<qzguinode*>(up))
        {
            return node;
        }
    }
    return nullptr;
}

// A started GUI with opaque looks for the node box (11 × 11) and the node line (12 × 12), so that the pointer hits
// the boxes.
class qzgui_testtree : public ::testing::Test
{
protected:
    qzgui_testtree()
        : atlas(64, 16,
                [](int32_t, int32_t) {
                    return std::array<uint8_t, 4>{200, 200, 200, 255};
                })
    {
        std::vector<qzguitextureinfo> rows;
        atlas.AddGrid(rows, "knotbox_open", 1, 1, 0, 0, 11, 11);
        atlas.AddGrid(rows, "knotbox", 1, 1, 11, 0, 11, 11);
        atlas.AddGrid(rows, "knotbox_empty", 1, 1, 22, 0, 11, 11);
        atlas.AddGrid(rows, "knotline", 1, 1, 33, 0, 12, 12);
        EXPECT_TRUE(atlas.Load(rows));
        qzgui_ShiftHeld = 0;
        qzgui_ControlHeld = 0;
    }

    qztest_gui gui;
    qzgui_testatlas atlas;
};
