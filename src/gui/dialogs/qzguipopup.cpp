/*
 * Places a context menu at the pointer, then records it as the open menu of its parent pull-down
 * and its bar, where it has them. Positions are in screen coordinates: UpdateOrigin takes the
 * root's place as origin, so Open calls it before placing and testing the menu. Closing forgets
 * the remembered hover item and ends in the CloseChain shared with pull-downs.
 */
#include "gui/dialogs/qzguipopup.h"

#include "gui/base/qzgui_state.h"
#include "gui/dialogs/qzguimenubar.h"
#include "gui/widgets/qzguiselectablegroup.h"
#include "gui/widgets/qzguiselectorframe.h"

qzguipopup::qzguipopup(int kind)
    : qzguipulldown(kind)
{
    SetClipMode(4);
}

void qzguipopup::UpdateOrigin()
{
    const auto* root = dynamic_cast<const qzguiitem*>(qzgui_Root);
    if (root != nullptr && root != static_cast<const qzguiitem*>(this))
    {
        SetOrigin(root->GetOriginX() + root->GetRect().x, root->GetOriginY() + root->GetRect().y);
    }
    else
    {
        SetOrigin(0, 0);
    }
    UpdateAbsoluteRect();
}

void qzguipopup::Open()
{
    m_HoverAtOpening = dynamic_cast<qzguiitem*>(qzgui_Hover);
    UpdateOrigin();
    // y grows upwards: the top edge at the pointer puts the lower-left corner a height below it.
    const int mouseX = qzgui_MouseX;
    const int mouseY = qzgui_MouseY;
    SetPosition(mouseX, mouseY - GetHeight() + 1);
    KeepOnScreen();
    InvalidatePosition();
    // With origin 0, mouseY 300 and height 100, the corner goes to 201 and the top to 301, which
    // passes. If KeepOnScreen lifts the corner to 0 for mouseY 50, the top is 100, more than 51,
    // and the menu moves above.
    if (GetOriginY() + GetRect().y + GetHeight() > mouseY + 1)
    {
        // No room below: above the pointer, bottom edge on it.
        SetPosition(mouseX, mouseY);
        KeepOnScreen();
        InvalidatePosition();
    }
    // Opening a pop-up that is already shown only refreshes its hover item and position.
    if (IsInPopupList())
    {
        return;
    }
    GetGroup()->SendEvent(56, nullptr);
    qzguiframe::Open();
    InvalidatePosition();
    if (qzguipulldown* parent = GetParentPullDown())
    {
        qzguipulldown* sibling = parent->GetOpenSubmenu();
        if (sibling != nullptr && sibling != this)
        {
            sibling->Close();
        }
        parent->SetOpenSubmenu(this);
    }
    if (qzguimenubar* bar = GetMenuBar())
    {
        qzguipulldown* other = bar->GetOpenPullDown();
        if (other != nullptr && other != this)
        {
            other->qzguiframe::Close();
        }
        bar->SetOpenPullDown(this);
    }
}

void qzguipopup::Close()
{
    m_HoverAtOpening = nullptr;
    if (qzguiselectorframe* current = GetGroup()->GetAnchor())
    {
        current->SendEvent(18, nullptr);
    }
    CloseChain();
}
