#pragma once
#include "core/strings/qzstring.h"
#include "menu/paint_control_tinted.h"

#include <cstdint>

// One line of text at the control's corner; takes no input. Render thread.
class paint_label : public paint_control_tinted
{
public:
    // At x 0; the screen places it afterwards. Size and colour are the menu text's, the text centred on y.
    paint_label(float y, const qzstring& text);

    void Draw(qzpaint& painter, bool dim) override;

    const qzstring* GetText() const override { return &m_Text; }

    qzstring m_Text;
    float m_TextSize = 0.0f; // height of the text, menu units
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_Alignment = 16; // qzpaint::DrawText's code: left edge at x, middle at y
};
