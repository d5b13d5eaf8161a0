/*
 * Builds a row with a single button whose click leaves the row as event 47.
 */
#include "gui/dialogs/qzguicancelframe.h"

#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/widgets/qzguibutton.h"

qzguicancelframe::qzguicancelframe()
{
    qzgui_PrepareButtonFrame(*this);
    m_Cancel = qzgui_AddFrameButton(*this, qzgui_TextCancel, 6, 47);
}
