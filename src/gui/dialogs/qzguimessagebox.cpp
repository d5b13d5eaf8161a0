#include "gui/dialogs/qzguimessagebox.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguitext.h"
#include "gui/dialogs/qzguiokframe.h"

namespace
{
constexpr qzvector4f kMessageColour{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

qzguimessagebox::qzguimessagebox(const qzstring& title, const qzstring& message)
{
    SetTitle(title);
    m_Message = qzguitext::ConstructLabel(message, 0, kMessageColour, 0);
    m_Second = qzguitext::ConstructLabel(qzstring(), 0, kMessageColour, 0);

    SetNaturalSize(360, 200);
    SetSizing(0, 4);
    SetModal(true);
    SetPlacementCode(1);

    m_OKFrame = new qzguiokframe;
    AddChild(m_OKFrame, 6, {}, 1);
    AddChild(m_Message, 12, qzguimargin(8), 1);
    // Pulled up by the message's lower margin, so that it reads as the message's last line.
    AddChild(m_Second, 12, {8, 8, -8, 8}, 1);

    // In this order: the owner's reaction to the box's 46 runs before the box closes.
    qzguiobject_Connect(m_OKFrame, 46, this, 46);
    qzguiobject_Connect(m_OKFrame, 46, this, 33);
}

void qzguimessagebox::SetText(const qzstring& text)
{
    m_Message->SetText(text);
}
