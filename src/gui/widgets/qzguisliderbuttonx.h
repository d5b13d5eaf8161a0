#pragma once
#include "gui/base/qzguiitem.h"

// The knob that marks a position along a horizontal bar: its position is the pixel of its centre inside its parent
// (left layout margin + width / 2). Dragging or the arrow keys move it and raise change 36 with the button as
// parameter, which its owner (a value bar or a slider) hears. Owned by its parent; render thread only.
class qzguisliderbuttonx : public qzguiitem
{
public:
    // The item's SetPosition (x, y) places the button directly, as a value bar does.
    using qzguiitem::SetPosition;

    std::string_view GetTypeName() const override { return "qzguisliderbuttonx"; }

    void OnDragMove(int dx, int dy) override;
    const qzguiskin& GetSkin() const override;
    void OnDragBegin(int x, int y) override;
    // Up and Right 5 pixels on, Down and Left 5 back; Space presses; other keys go to the parent.
    int OnKeyDown(int key, int modifiers, int character) override;

    // Centres the button on pixels (left margin = pixels - width / 2), then lays the parent out again.
    virtual void SetPosition(int pixels);
    virtual int GetPosition() const;

private:
    int32_t m_DragStart = 0; // position at the drag begin, pixels
};
