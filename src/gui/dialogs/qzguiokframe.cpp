/*
 * Fills a prepared button row with one default OK button and relays that button's own 46 to the
 * row.
 */
#include "gui/dialogs/qzguiokframe.h"

#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/widgets/qzguibutton.h"

qzguiokframe::qzguiokframe()
{
    qzgui_PrepareButtonFrame(*this);
    m_OK = qzgui_AddFrameButton(*this, qzgui_TextOK, 6, 46);
    m_OK->SetDefaultButton(true);
    qzguiobject_Connect(m_OK, 46, this, 46);
}
