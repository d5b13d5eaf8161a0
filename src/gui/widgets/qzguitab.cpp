/*
 * Builds a tab as a skinned frame around one item, keeps its text in the title when it has one,
 * and turns the left and right keys into events 48 and 49, which the tab frame connects to its
 * stepping when the tab is registered.
 */
#include "gui/widgets/qzguitab.h"

#include "gui/base/qzguiskin.h"
#include "gui/base/qzguitext.h"

namespace
{
constexpr int kLeftKey = 258;
constexpr int kRightKey = 259;
} // namespace

qzguitab::qzguitab(const qzstring& title)
    : m_Title(new qzguitext(title, 0, 14, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0))
{
    Build(m_Title);
}

qzguitab::qzguitab(qzguiitem* item)
{
    Build(item);
}

// Shared by both constructors; a null item leaves the tab without a child.
void qzguitab::Build(qzguiitem* item)
{
    ApplySkin();
    SetHitMode(3);
    SetSizing(4, 4);
    if (item != nullptr)
    {
        AddChild(item, 4, qzguimargin(), 1);
    }
}

const qzguiskin& qzguitab::GetSkin() const
{
    return qzguiskin_Tab();
}

const qzstring& qzguitab::GetText() const
{
    return m_Title != nullptr ? m_Title->GetText() : qzguiframe::GetText();
}

void qzguitab::SetText(const qzstring& text)
{
    if (m_Title != nullptr)
    {
        m_Title->SetText(text);
        return;
    }
    qzguiframe::SetText(text);
}

int qzguitab::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0 && key == kLeftKey)
    {
        SendEvent(48, this);
    }
    else if (modifiers == 0 && key == kRightKey)
    {
        SendEvent(49, this);
    }
    return qzguiframe::OnKeyDown(key, modifiers, character);
}
