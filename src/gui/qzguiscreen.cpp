/*
 * Starts the screen shown and active, and routes keys: Alt without modifiers goes to the menu bar
 * if there is one, other keys to the shown key target.
 */
#include "gui/qzguiscreen.h"

namespace
{
constexpr int kAltKey = 2048;
} // namespace

qzguiscreen::qzguiscreen()
{
    SetFocusMode(5);
    SetHitMode(2);
    Show();
    SetActive(true);
    MarkFocusPath(1);
}

int qzguiscreen::OnKeyDown(int key, int modifiers, int character)
{
    if (key == kAltKey && modifiers == 0 && GetMenuBar() != nullptr)
    {
        return GetMenuBar()->OnKeyDown(key, modifiers, character);
    }
    // Comparing with this keeps the screen from calling itself without end.
    if (qzgui_KeyTarget != nullptr && qzgui_KeyTarget != this && qzgui_KeyTarget->IsShown())
    {
        return qzgui_KeyTarget->OnKeyDown(key, modifiers, character);
    }
    return 0;
}
