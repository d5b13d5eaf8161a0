/*
 * Draws the inherited pose through a shifted window whose size depends only weakly on the zoom.
 */
#include "sim/views/qzview_hud.h"

qzview_hud::qzview_hud()
    : qzview_no_model("view_hud", GetText(qzview_text::HUD))
{
}

void qzview_hud::ZoomStep(double step)
{
    m_Zoom = StepZoom(m_Zoom, step, 2.0, kZoomMinimum, kZoomMaximum);
}

void qzview_hud::Update(double aspect, double, qzview_groundquery)
{
    // b is half the window's width. For a window width of 1, zoom 0.5 gives 0.5 and zoom 0.25
    // still gives 0.475.
    const double b = 0.1 * m_Zoom + 0.45 * window_width;
    FinishUpdateWindow(m_Position, m_Forward, m_Up, 2.0 * b, 2.0 * b * aspect, -0.2 * b, 0.1, 300000.0);
}
