#include "gui/dialogs/qzguiyesnoframe.h"

#include "gui/base/qzgui_standardtexts.h"
#include "gui/dialogs/qzgui_buttonframe.h"
#include "gui/widgets/qzguibutton.h"

qzguiyesnoframe::qzguiyesnoframe()
{
    qzgui_PrepareButtonFrame(*this);
    // Rightmost first: the row flows from its right edge.
    m_No = qzgui_AddFrameButton(*this, qzgui_TextNo, 6, 67);
    m_Yes = qzgui_AddFrameButton(*this, qzgui_TextYes, 6, 66);
    m_Yes->SetDefaultButton(true);
}
