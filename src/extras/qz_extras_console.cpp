/*
 * Sends contest messages to an installed sink or, without one, to the simulator's console; the
 * sink's function pointers are tested on each call.
 */
#include "extras/qz_extras_console.h"

#include "core/strings/qzstring.h"
#include "sim/gui/qzsimview.h"

namespace
{
qz_extras_console::sink s_Sink;
} // namespace

void qz_extras_console::Show(const qzstring& text, const float colour[4], double seconds, int32_t pilot)
{
    if (s_Sink.show != nullptr)
    {
        s_Sink.show(s_Sink.context, text, colour, seconds, pilot);
        return;
    }
    qzsimview::ShowConsoleMessage(text, colour, seconds, pilot);
}

void qz_extras_console::Clear()
{
    if (s_Sink.clear != nullptr)
    {
        s_Sink.clear(s_Sink.context);
        return;
    }
    qzsimview::ClearConsoleMessages();
}

void qz_extras_console::SetSink(const sink& replacement)
{
    // Half a sink would show messages in one place and clear them in another, so it is dropped
    // whole.
    s_Sink = replacement.show != nullptr && replacement.clear != nullptr ? replacement : sink{};
}
