#pragma once
#include "menu/paint_control.h"

// A node that other controls hang under: the root of every control tree, or a page of controls that a screen
// moves, hides or clips as one. Draws nothing itself and takes no input. Render thread.
class paint_group : public paint_control
{
public:
    paint_group(float x, float y, float width, float height);
};
