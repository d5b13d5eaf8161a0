#pragma once
#include "gui/base/qzguiframe.h"

// What a frame needs of its horizontal or vertical scroll bar; the widget bars derive from it and a maker hook
// (qzguiframe_SetScrollBarMaker) lets frames make them without knowing the widgets. A child of its frame, owned
// like every child; render thread.
class qzguiscrollbar : public qzguiframe
{
public:
    virtual bool IsInUse() const = 0;
    virtual int GetStepSize() const = 0; // pixels per arrow step
    virtual qzguiitem* GetSlider() = 0;  // its left (horizontal) or top (vertical) layout margin is the position
    // Stores the offset, clamped to 0 .. the owner's range, as the owner's leading scroll extent.
    virtual void SetScroll(int offset) = 0;
    virtual int FreeTrackLength() const = 0;
    // Gives the owner its whole content back and marks the bar unused.
    virtual void Release() = 0;
};
