#pragma once
#include "core/memory/qzlist.h"

#include <cstdint>
#include <mutex>

class qzsyswin_eventlist;

// A key held from its press to its release, with the modifier states of its press.
struct qzsyswin_heldkey
{
    int32_t key = 0;
    uint8_t ctrl = 0;
    uint8_t shift = 0;
    uint8_t alt = 0;
    int32_t character = 0;
};

// The keyboard translation: turns the window system's key messages (already in program key codes, with the
// character they type) and the extra mouse buttons into key-press and key-release events for the render
// thread, keeps the ctrl, shift and alt states and the list of held keys, and releases every held key when
// the program loses the focus. Window thread; the held list is guarded by its own mutex.
class qzsyswin_keyboard
{
public:
    // clang-format off
    static constexpr int32_t kShift = 512;
    static constexpr int32_t kCtrl = 1024;
    static constexpr int32_t kAlt = 2048;
    static constexpr int32_t kF10 = 280;
    static constexpr int32_t kMouseX1 = 298; // the first extra mouse button; the second is 299
    static constexpr int32_t kLeftSystem = 91;  // the left and right system ("Windows") keys
    static constexpr int32_t kRightSystem = 92;
    // clang-format on

    explicit qzsyswin_keyboard(qzsyswin_eventlist& events);

    // Posts a press or release of keyCode (0 posts nothing) and updates the held list. The modifier keys set
    // their state and carry 0 for all three modifier values; other keys carry the current states.
    void TranslateKey(bool press, int32_t keyCode, int32_t character);
    // A key message. altHeld: the window system reports alt down, which makes the message a system key one
    // (as are F10 and alt themselves); running: the application's running flag.
    void HandleKey(bool down, int32_t keyCode, int32_t character, bool altHeld, bool running);
    // button 1 or 2; a double click does nothing.
    void HandleExtraButton(int32_t button, bool down, bool doubleClick);
    void PushEvent(int32_t kind, int32_t keyCode, int32_t character, bool ctrl, bool shift, bool alt);
    // Posts a release for every held key with its stored modifiers, then forgets them and clears the states.
    void ReleaseHeldKeys();

    // The system keys stay with the program while it runs full screen and active, so they cannot take the
    // user out of the full-screen window; otherwise they go to the system.
    static bool HoldsOffKey(bool fullscreen, bool active, int32_t keyCode);

    // Whether the window should grab the keyboard (the system keys among it).
    static bool GrabsKeyboard(bool fullscreen, bool active) { return HoldsOffKey(fullscreen, active, kLeftSystem); }

    uint64_t GetHeldCount() const;

private:
    void PostKey(bool press, int32_t keyCode, int32_t character);

    qzsyswin_eventlist& m_Events;
    bool m_Ctrl = false; // window thread only
    bool m_Shift = false;
    bool m_Alt = false;
    mutable std::mutex m_HeldMutex;
    qzlist<qzsyswin_heldkey, 5> m_Held; // room for 16 from the start
};
