#include "gui/base/qzguiscreen.h"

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
    // A key the target does not use climbs back up to the screen; it ends here rather than going round.
    if (qzgui_KeyTarget != nullptr && qzgui_KeyTarget != this && qzgui_KeyTarget->IsShown() && !m_Routing)
    {
        m_Routing = true;
        const int result = qzgui_KeyTarget->OnKeyDown(key, modifiers, character);
        m_Routing = false;
        return result;
    }
    return 0;
}
