/*
 * Builds a push button from its skin and one child label, which carries the text for the button's
 * whole life.
 */
#include "gui/widgets/qzguibutton.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"

qzguibutton::qzguibutton(const qzstring& text)
{
    ApplySkin();
    SetSizing(3, 3);
    m_Label = new qzguitext(text, 2, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0);
    AddChild(m_Label, 2, {}, 1);
    SetFocusMode(1);
    SetHitMode(3);
}

void qzguibutton::SetText(const qzstring& text)
{
    m_Label->SetText(text);
}

void qzguibutton::SetDefaultButton(bool isDefault)
{
    // Stored as 0 or 1 because the same number picks the skin element.
    m_Default = isDefault ? 1 : 0;
    SetSkinElement(m_Default);
}

const qzguiskin& qzguibutton::GetSkin() const
{
    return qzguiskin_Button();
}
