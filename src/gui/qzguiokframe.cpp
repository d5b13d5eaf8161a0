/*
 * Prepares a button frame, adds an OK button as its default, and passes that button's event 46 on
 * as the frame's own.
 */
#include "gui/qzguiokframe.h"

#include "gui/qzgui_buttonframe.h"
#include "gui/qzgui_standardtexts.h"
#include "gui/qzguibutton.h"

qzguiokframe::qzguiokframe()
{
    qzgui_PrepareButtonFrame(*this);
    m_OK = qzgui_AddFrameButton(*this, qzgui_TextOK, 6, 46);
    m_OK->SetDefaultButton(true);
    qzguiobject_Connect(m_OK, 46, this, 46);
}
