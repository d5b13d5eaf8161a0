#pragma once
#include "core/strings/qzstring.h"

#include <cstdint>

class qzflighttimes;
class qzguiwindow;

// What the aircraft and scenery pickers read of the program when the simulator GUI builds them: the program's
// two flight-time tables and the user's language. The program host fills it before the build; tests fill their
// own. Render thread.
struct qzpicker_context
{
    const qzflighttimes* aircraft_times = nullptr;
    const qzflighttimes* scenery_times = nullptr;
    qzstring language = "en";
};

qzpicker_context& qzpicker_GetContext();

// Sizes a picker for the screen: the wanted size, its smallest size no larger than the screen (a small screen gets
// the picker at the screen's size, whole), and a picker that leaves the flight in sight around it no taller than
// keeps the menu bar's strip free above it once centred.
void qzpicker_FitToScreen(qzguiwindow& picker, int32_t minWidth, int32_t minHeight, int32_t width, int32_t height);
