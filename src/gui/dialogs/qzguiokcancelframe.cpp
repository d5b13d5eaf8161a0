#include "gui/dialogs/qzguiokcancelframe.h"

#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/widgets/qzguibutton.h"

qzguiokcancelframe::qzguiokcancelframe()
{
    qzgui_PrepareButtonFrame(*this);
    // Rightmost first: the row flows from its right edge.
    m_Cancel = qzgui_AddFrameButton(*this, qzgui_TextCancel, 6, 47);
    m_OK = qzgui_AddFrameButton(*this, qzgui_TextOK, 6, 46);
    m_OK->SetDefaultButton(true);
}
