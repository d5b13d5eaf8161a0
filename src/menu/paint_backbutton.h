#pragma once
#include "menu/paint_control_tinted.h"
#include "menu/paint_event.h"
#include "menu/qzpaint_style.h"

#include <cstdint>

// The back arrow of a screen: one cell of the painter's default texture, a 4 x 4 grid of icons, drawn over 95 %
// of the rectangle. Its Tap slot is the screen's back action. Built by the screen's AddBackButton; render thread.
class paint_backbutton : public paint_control_tinted
{
public:
    paint_backbutton(float x, float y, float width, float height, paint_handler action);

    void Draw(qzpaint& painter, bool dim) override;

    int32_t m_Column = 0; // cell of the grid, counted from the bottom left
    int32_t m_Row = 1;
    qzpaint_style m_IconStyle; // no texture: the painter's default "texture/paint_color"
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
