#include "shell/qzsyswin_keyboard.h"

#include "shell/qzsyswin_eventlist.h"

qzsyswin_keyboard::qzsyswin_keyboard(qzsyswin_eventlist& events)
    : m_Events(events)
{
    m_Held.Reserve(16);
}

void qzsyswin_keyboard::PushEvent(int32_t kind, int32_t keyCode, int32_t character, bool ctrl, bool shift, bool alt)
{
    qzsyswin_event event;
    event.kind = kind;
    event.value[0] = keyCode;
    event.value[1] = character;
    event.value[2] = ctrl ? 1 : 0;
    event.value[3] = shift ? 1 : 0;
    event.value[4] = alt ? 1 : 0;
    m_Events.Post(event);
}

void qzsyswin_keyboard::TranslateKey(bool press, int32_t keyCode, int32_t character)
{
    if (keyCode == kShift)
    {
        m_Shift = press;
    }
    else if (keyCode == kCtrl)
    {
        m_Ctrl = press;
    }
    else if (keyCode == kAlt)
    {
        m_Alt = press;
    }
    PostKey(press, keyCode, character);
}

void qzsyswin_keyboard::PostKey(bool press, int32_t keyCode, int32_t character)
{
    if (keyCode == 0)
    {
        return;
    }
    const bool modifier = keyCode == kShift || keyCode == kCtrl || keyCode == kAlt;
    const bool ctrl = !modifier && m_Ctrl;
    const bool shift = !modifier && m_Shift;
    const bool alt = !modifier && m_Alt;
    std::lock_guard<std::mutex> lock(m_HeldMutex);
    if (!press)
    {
        // A key's release carries no text of its own: it takes the character its press typed, which the GUI's
        // text fields enter on the release, and frees that held record.
        for (uint64_t i = 0; i < m_Held.GetCount(); ++i)
        {
            if (m_Held[i].key == keyCode && (character == 0 || m_Held[i].character == character))
            {
                character = m_Held[i].character;
                m_Held.RemoveAt(i);
                break;
            }
        }
        PushEvent(qzsyswin_event::kKeyRelease, keyCode, character, ctrl, shift, alt);
        return;
    }
    PushEvent(qzsyswin_event::kKeyPress, keyCode, character, ctrl, shift, alt);
    for (uint64_t i = 0; i < m_Held.GetCount(); ++i)
    {
        if (m_Held[i].key == keyCode && m_Held[i].character == character)
        {
            return;
        }
    }
    {
        qzsyswin_heldkey held;
        held.key = keyCode;
        held.ctrl = m_Ctrl ? 1 : 0;
        held.shift = m_Shift ? 1 : 0;
        held.alt = m_Alt ? 1 : 0;
        held.character = character;
        m_Held.PushBack(held);
    }
}

// Alt held, F10 and alt itself arrive as system key messages, which the system also acts on (menus); F10 is
// kept from the system, alt is seen by both.
void qzsyswin_keyboard::HandleKey(bool down, int32_t keyCode, int32_t character, bool altHeld, bool running)
{
    const bool system = altHeld || keyCode == kF10 || keyCode == kAlt;
    if (!system)
    {
        if (!down || running)
        {
            TranslateKey(down, keyCode, character);
        }
        return;
    }
    if (down && !running)
    {
        return;
    }
    const int32_t kind = down ? qzsyswin_event::kKeyPress : qzsyswin_event::kKeyRelease;
    if (keyCode == kF10 || keyCode == kAlt)
    {
        PushEvent(kind, keyCode, 0, m_Ctrl, m_Shift, m_Alt);
        return;
    }
    m_Alt = down;
    TranslateKey(down, keyCode, character);
}

void qzsyswin_keyboard::HandleExtraButton(int32_t button, bool down, bool doubleClick)
{
    if ((button != 1 && button != 2) || doubleClick)
    {
        return;
    }
    TranslateKey(down, kMouseX1 + button - 1, 0);
}

void qzsyswin_keyboard::ReleaseHeldKeys()
{
    std::lock_guard<std::mutex> lock(m_HeldMutex);
    for (const qzsyswin_heldkey& held : m_Held)
    {
        PushEvent(qzsyswin_event::kKeyRelease, held.key, held.character, held.ctrl != 0, held.shift != 0,
                  held.alt != 0);
    }
    m_Held.Clear();
    // Their releases go to the window that has the focus now; a state left set would stick to every later key.
    m_Ctrl = false;
    m_Shift = false;
    m_Alt = false;
}

bool qzsyswin_keyboard::HoldsOffKey(bool fullscreen, bool active, int32_t keyCode)
{
    return fullscreen && active && (keyCode == kLeftSystem || keyCode == kRightSystem);
}

uint64_t qzsyswin_keyboard::GetHeldCount() const
{
    std::lock_guard<std::mutex> lock(m_HeldMutex);
    return m_Held.GetCount();
}
