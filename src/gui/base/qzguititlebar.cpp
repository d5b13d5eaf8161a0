/*
 * Hands the bar's drags to its window, which does the moving; with a null window they do nothing.
 */
#include "gui/base/qzguititlebar.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguiwindow.h"

qzguititlebar::qzguititlebar(qzguiwindow* window)
    : m_Window(window)
{
    SetSizing(1, 0);
    SetDragMode(4);
    // Called here because virtual calls from a base constructor would miss this class's GetSkin.
    ApplySkin();
}

const qzguiskin& qzguititlebar::GetSkin() const
{
    return qzguiskin_TitleBar();
}

void qzguititlebar::OnDragBegin(int /*x*/, int /*y*/)
{
    if (m_Window != nullptr)
    {
        m_Window->StoreDragStart();
    }
}

void qzguititlebar::OnDragMove(int dx, int dy)
{
    if (m_Window != nullptr)
    {
        m_Window->DragMoveBy(dx, dy);
    }
}
