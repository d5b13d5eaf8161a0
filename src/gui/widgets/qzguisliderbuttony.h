#pragma once
#include "gui/base/qzguiitem.h"

// The knob that marks a position along a vertical bar: its position is the pixel of its centre counted from the
// bottom of its parent (bottom layout margin + height / 2; y grows upwards). Dragging or the arrow keys move it
// and raise change 36 with the button as parameter. Owned by its parent; render thread only.
class qzguisliderbuttony : public qzguiitem
{
public:
    // The item's SetPosition (x, y) places the button directly, as a value bar does.
    using qzguiitem::SetPosition;

    std::string_view GetTypeName() const override { return "qzguisliderbuttony"; }

    void OnDragMove(int dx, int dy) override;
    const qzguiskin& GetSkin() const override;
    void OnDragBegin(int x, int y) override;
    // Up and Right 5 pixels on, Down and Left 5 back; Space presses; other keys go to the parent.
    int OnKeyDown(int key, int modifiers, int character) override;

    // Centres the button on pixels (bottom margin = pixels - height / 2), then lays the parent out again.
    virtual void SetPosition(int pixels);
    virtual int GetPosition() const;

private:
    int32_t m_DragStart = 0; // position at the drag begin, pixels
};
