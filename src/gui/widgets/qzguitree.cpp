/*
 * Fills a tree from the top down. While a top-level node is open, additions are handed to it and
 * it places them in its own open level; otherwise they become children of the tree itself. Each
 * successful addition ends in RelayoutTree, which marks the layout stale and redoes it at once
 * unless a hold is active.
 */
#include "gui/widgets/qzguitree.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzgui_log.h"
#include "gui/widgets/qzguinode.h"
#include "gui/widgets/qzguiselectablegroup.h"

namespace
{
// The indentation of a top-level leaf, on top of what its skin and caller ask for.
constexpr int kTreeLeafIndent = 20;
} // namespace

qzguitree::qzguitree(bool withGroup)
{
    if (withGroup)
    {
        m_Group = std::make_unique<qzguiselectablegroup>(1, 0);
    }
    SetPointerShape(0);
    SetSizing(4, 4);
}

qzguitree::~qzguitree()
{
    // The entries go while their group still stands, so none is ever left pointing at a deleted one.
    if (m_Group != nullptr)
    {
        m_Group->ClearMembers();
    }
    DeleteAllChildren();
}

void qzguitree::Clear()
{
    if (m_Group != nullptr)
    {
        m_Group->ClearMembers();
    }
    // Both pointers refer to descendants that DeleteAllChildren is about to destroy, so they are
    // dropped first.
    m_OpenNode = nullptr;
    m_LastItem = nullptr;
    DeleteAllChildren();
}

void qzguitree::AddItem(qzguiitem* item, const qzguimargin& margin)
{
    if (item == nullptr)
    {
        qzgui_Log("%s: AddItem without an item\n", qzstring("qzguitree"));
        return;
    }
    if (m_OpenNode != nullptr)
    {
        m_OpenNode->AddItem(item, 12, {});
    }
    else
    {
        AddChild(item, 12, margin + qzguimargin(kTreeLeafIndent, 0, 0, 0), 1);
    }
    m_LastItem = item;
    RelayoutTree();
}

void qzguitree::AddNode(qzguiitem* item)
{
    if (m_OpenNode != nullptr)
    {
        m_OpenNode->AddNode(item);
    }
    else
    {
        auto* node = new qzguinode(item, this);
        AddChild(node, 12, {}, 1);
        m_OpenNode = node;
    }
    RelayoutTree();
}

void qzguitree::CloseNode()
{
    if (m_OpenNode == nullptr)
    {
        return;
    }
    // Levels close from the inside out: with B open inside A, the first call closes B and the
    // second forgets A, which stays in the tree as a child.
    if (m_OpenNode->GetOpenSubNode() != nullptr)
    {
        m_OpenNode->CloseNode();
    }
    else
    {
        m_OpenNode = nullptr;
    }
}

void qzguitree::RelayoutTree()
{
    InvalidateLayout();
    if (m_LayoutHolds == 0)
    {
        Relayout();
    }
}

void qzguitree::ReleaseLayout()
{
    // Holds nest: after two HoldLayout calls only the second release lays out. A release without a
    // hold changes nothing, so the count cannot go below 0.
    if (m_LayoutHolds > 0 && --m_LayoutHolds == 0)
    {
        RelayoutTree();
    }
}
