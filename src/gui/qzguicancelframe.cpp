/*
 * Builds a button row holding just Cancel, whose click raises 47 on the row.
 */
#include "gui/qzguicancelframe.h"

#include "gui/qzgui_buttonframe.h"
#include "gui/qzgui_standardtexts.h"
#include "gui/qzguibutton.h"

qzguicancelframe::qzguicancelframe()
{
    qzgui_PrepareButtonFrame(*this);
    m_Cancel = qzgui_AddFrameButton(*this, qzgui_TextCancel, 6, 47);
}
