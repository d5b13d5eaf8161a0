/*
 * Shows or hides a tree node's child list on a click and keeps the box's look in step with its
 * state.
 */
#include "gui/widgets/qzguinodebox.h"

#include "gui/base/qzguiskin.h"
#include "gui/widgets/qzguilist.h"
#include "gui/widgets/qzguinode.h"

qzguinodebox::qzguinodebox(qzguinode* node)
    : m_Node(node)
{
    SetSizing(0, 0);
    SetBoxState(kExpanded);
    SetFocusMode(1);
    ApplySkin();
}

qzguinodebox::~qzguinodebox() = default;

const qzguiskin& qzguinodebox::GetSkin() const
{
    return qzguiskin_NodeBox();
}

void qzguinodebox::OnClick()
{
    if (m_Node == nullptr)
    {
        return;
    }
    qzguilist* children = m_Node->GetChildList();
    if (m_BoxState == kCollapsed)
    {
        children->Open();
        SetBoxState(kExpanded);
    }
    else
    {
        children->Close();
        SetBoxState(kCollapsed);
    }
    // Comes last, so that the node is laid out with the child list already opened or closed and
    // the new skin variant set.
    m_Node->RelayoutNode();
}

void qzguinodebox::SetBoxState(int32_t state)
{
    m_BoxState = state;
    SetSkinElement(state);
}
