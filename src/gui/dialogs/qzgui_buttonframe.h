#pragma once
#include <cstdint>

class qzguibutton;
class qzguiframe;
class qzlocalizedtext;

// The construction the rows of dialog buttons share (qzguiokframe, qzguicancelframe, qzguiokcancelframe,
// qzguiyesnoframe, qzguiprevnextcancelframe). A row turns each button's click into one event on itself, so that a
// window binds the row once and never the single buttons. Render thread.

// Padding 12 pixels left and right and 8 above and below beyond the skin's; as wide as the parent, as tall as its
// buttons (sizing 2/4).
void qzgui_PrepareButtonFrame(qzguiframe& frame);
// A button with the entry's current text, flowing from the frame's right edge leftwards (placement 5): add the
// rightmost first. margin pixels stay free left and right of it; its click (5) raises event on the frame.
qzguibutton* qzgui_AddFrameButton(qzguiframe& frame, const qzlocalizedtext& text, int32_t margin, int event);
