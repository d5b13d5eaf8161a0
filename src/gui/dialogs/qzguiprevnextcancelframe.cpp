#include "gui/dialogs/qzguiprevnextcancelframe.h"

#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/widgets/qzguibutton.h"

qzguiprevnextcancelframe::qzguiprevnextcancelframe()
{
    qzgui_PrepareButtonFrame(*this);
    // Rightmost first: the row flows from its right edge. Previous sits flush against Next.
    m_Cancel = qzgui_AddFrameButton(*this, qzgui_TextCancel, 6, 47);
    m_Next = qzgui_AddFrameButton(*this, qzgui_TextNext, 6, 49);
    m_Previous = qzgui_AddFrameButton(*this, qzgui_TextPrevious, 0, 48);
    m_Next->SetDefaultButton(true);
}
