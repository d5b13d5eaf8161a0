#pragma once
#include "core/memory/qzlist.h"
#include "shell/qzsyswin_mutex.h"

#include <cstdint>

// One window event for the render thread: its kind and seven values whose meaning depends on it.
struct qzsyswin_event
{
    enum kind : int32_t
    {
        kKeyPress = 0,       // key code, character, ctrl, shift, alt
        kKeyRelease = 1,     // the same
        kMouse = 2,          // x, y (y up from the bottom edge), dx, dy, wheel, 0, button code
        kWindowResized = 3,  // left, top, right, bottom (screen), client width, client height
        kFullscreenSize = 4, // width, height, frequency, monitor id
        kDeviceChange = 5,
    };

    int32_t kind = 0;
    int32_t value[7] = {};
};

// The events the window thread collects for the render thread, under the event mutex. The window side appends;
// the render thread takes all of them once a frame by swapping lists, so it never holds the window thread for
// longer than the swap. Any thread.
class qzsyswin_eventlist
{
public:
    using list = qzlist<qzsyswin_event, 4>;

    void Post(const qzsyswin_event& event);
    // Removes every pending event of the same kind first: only the newest size of a window matters.
    void PostReplacing(const qzsyswin_event& event);
    // Swaps the pending list with processing (which should be empty) and leaves nothing pending.
    void TakeAll(list& processing);

    uint64_t CountPending(int32_t kind) const;
    void Clear();

private:
    mutable qzsyswin_mutex m_Mutex{qzsyswin_mutex::role::event};
    list m_Pending;
};
