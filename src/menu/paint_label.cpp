/*
 * Copies text, size and colour at construction, so a later change of the menu metrics does not
 * reach an existing label.
 */
#include "menu/paint_label.h"

#include "menu/qzpaint.h"
#include "shell/menu_metrics.h"

#include <algorithm>

paint_label::paint_label(float y, const qzstring& text)
    : paint_control_tinted(0.0f, y, 0.01f, 0.01f)
    , m_Text(text)
    , m_TextSize(menu_metrics::Get().GetTextSize())
{
    const float* color = menu_metrics::Get().text_color;
    std::copy(color, color + 4, m_Color);
}

void paint_label::Draw(qzpaint& painter, bool /*dim*/)
{
    if (!HasFiniteCorner())
    {
        return;
    }
    // Bound by reference: the tint written next goes into the painter's own style, not a copy.
    qzpaint_style& style = painter.GetDefaultStyle();
    SetTintedColor(m_Color, style);
    painter.DrawText(m_X0, m_Y0, m_Text, m_TextSize, m_Alignment, style);
}
