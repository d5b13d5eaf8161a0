/*
 * Turns a stored mouse position into two axis readings, so the mouse can be polled like other
 * input devices. SetPosition clamps the position and the next Update converts it.
 */
#include "system/qzsysinputdevice_mouse.h"

#include <algorithm>

qzsysinputdevice_mouse::qzsysinputdevice_mouse()
    : qzsysinputdevice(kKind, kId, "Mouse")
{
}

qzsysinputdevice_mouse& qzsysinputdevice_mouse::Get()
{
    static qzsysinputdevice_mouse s_Mouse;
    return s_Mouse;
}

int32_t qzsysinputdevice_mouse::Update(qzsysinputdevice_info& info)
{
    m_Info.axes.Clear();
    qzsysinputdevice_axis* x = m_Info.axes.PushBack(qzsysinputdevice_MakeAxis("Mouse X", "X", 0));
    // Maps the clamped range to 0…1: -32768 gives 0.0, 0 gives 0.5 and 32768 gives 1.0.
    x->value = double(m_X) * (1.0 / 65536.0) + 0.5;
    qzsysinputdevice_axis* y = m_Info.axes.PushBack(qzsysinputdevice_MakeAxis("Mouse Y", "Y", 0));
    y->value = double(m_Y) * (1.0 / 65536.0) + 0.5;
    m_Info.buttons.Clear();
    info.axes = m_Info.axes;
    info.buttons = m_Info.buttons;
    return 1;
}

void qzsysinputdevice_mouse::SetPosition(int32_t x, int32_t y)
{
    m_X = std::clamp(x, -kPositionLimit, kPositionLimit);
    m_Y = std::clamp(y, -kPositionLimit, kPositionLimit);
}
