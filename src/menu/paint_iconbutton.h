#pragma once
#include "menu/paint_control.h"
#include "menu/paint_event.h"
#include "menu/qzpaint_style.h"

class qzstring_path;

// A texture icon that can be tapped, 0.12 square; focusable. Its action is the Tap handler itself: it gets the
// pointer record and its result is the tap's. Render thread.
class paint_iconbutton : public paint_control
{
public:
    // An empty name, or a file that does not load, shows the painter's default texture.
    paint_iconbutton(float x, float y, const qzstring_path& texture, paint_handler action);

    void Draw(qzpaint& painter, bool dim) override;

    qzpaint_style m_IconStyle; // holds the icon texture; its colour stays white
};
