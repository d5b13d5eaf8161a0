#pragma once
#include "core/qzstring.h"

class qzflighttimes;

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
