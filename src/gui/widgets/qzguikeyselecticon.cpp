#include "gui/widgets/qzguikeyselecticon.h"

#include "core/strings/qzstring.h"
#include "gui/base/qzguitext.h"
#include "system/qzsyskeycodes.h"

namespace
{
const qzlist<int32_t>* g_DefaultAllowedKeys = nullptr;

constexpr int kSelectTabKey = 263;
constexpr int kSelectBacktabKey = 270;

// Keeps the cap's width while no key is set.
qzstring NoKeyText()
{
    return qzstring("   ");
}
} // namespace

void qzguikeyselecticon_SetDefaultAllowedKeys(const qzlist<int32_t>* keys)
{
    g_DefaultAllowedKeys = keys;
}

qzguikeyselecticon::qzguikeyselecticon()
    : m_AllowedKeys(g_DefaultAllowedKeys)
{
    ApplySkin();
    // The frame hands the mode to its text; the text then takes its own below.
    SetFocusMode(1);
    SetPointerShape(7);
    SetHitMode(3); // the cap takes the pointer; its text is never tested

    qzguitext* text = GetKeyText();
    text->SetPointerShape(0);
    text->SetDragMode(0);
    text->SetHitMode(1);
    text->SetFocusMode(0);
    text->SetText(NoKeyText());
}

void qzguikeyselecticon::SetKey(int32_t key)
{
    m_Key = key;
    GetKeyText()->SetText(key <= 0 ? NoKeyText() : qzsyskeycodes_GetKeyText(key, false));
}

void qzguikeyselecticon::MarkFocusPath(int flag)
{
    qzguikeyicon::MarkFocusPath(flag);
    qzguitext* text = GetKeyText();
    if (flag != 0)
    {
        const auto length = static_cast<int64_t>(text->GetDisplayString().GetLength());
        text->SetSelection(0, length - 1);
        text->SetCaret(length);
    }
    else
    {
        text->SetSelection(0, -1);
    }
}

int qzguikeyselecticon::OnKeyDown(int key, int modifiers, int character)
{
    if (modifiers == 0)
    {
        if (key == kKeyEscape)
        {
            SendEvent(58, nullptr);
            return 1;
        }
        if (key == kSelectTabKey || key == kSelectBacktabKey)
        {
            // Focus moves on; outside a window nothing takes Tab, which still counts as used here.
            const int result = qzguikeyicon::OnKeyDown(key, modifiers, character);
            return result == 0 || result == 3 ? 1 : result;
        }
    }
    const bool allowed = m_AllowedKeys != nullptr && m_AllowedKeys->IndexOf(key) < m_AllowedKeys->GetCount();
    if (!allowed || (modifiers != 0 && !m_AcceptModifiers))
    {
        return 1;
    }
    SetKey(key + modifiers);
    SendEvent(36, this);
    SendEvent(58, nullptr);
    return 1;
}
