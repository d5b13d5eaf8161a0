#pragma once
#include "gui/base/qzguiframe.h"

class qzguiwindow;

// The strip that carries a window's title and its title-bar buttons; dragging it moves the window (drag mode 4):
// the drag start remembers the window's rectangle and every drag move puts the window at that rectangle plus the
// pointer's offset through the item's move (DragMoveBy: moved flag, event 61, snapping, confining). Owned by its
// window's title strip; render thread.
class qzguititlebar : public qzguiframe
{
public:
    explicit qzguititlebar(qzguiwindow* window); // not owned: the window owns the bar

    std::string_view GetTypeName() const override { return "qzguititlebar"; }

    const qzguiskin& GetSkin() const override;
    void OnDragBegin(int x, int y) override;
    void OnDragMove(int dx, int dy) override;

    qzguiwindow* GetWindow() const { return m_Window; }

private:
    qzguiwindow* m_Window;
};
