/*
 * Prepares a dialog's button row and fills it, passing each button's click (5) on as an event of
 * the row that the caller chooses.
 */
#include "gui/dialogs/qzgui_buttonframe.h"

#include "core/strings/qzlocalizedtext.h"
#include "gui/widgets/qzguibutton.h"

void qzgui_PrepareButtonFrame(qzguiframe& frame)
{
    frame.SetExtraPadding({12, 12, 8, 8});
    frame.SetSizing(2, 4);
}

qzguibutton* qzgui_AddFrameButton(qzguiframe& frame, const qzlocalizedtext& text, int32_t margin, int event)
{
    auto* button = new qzguibutton(text.GetText());
    frame.AddChild(button, 5, {margin, margin, 0, 0}, 1);
    qzguiobject_Connect(button, 5, &frame, event);
    return button;
}
