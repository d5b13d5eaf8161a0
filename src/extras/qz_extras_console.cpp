#include "extras/qz_extras_console.h"

#include "core/qzstring.h"
#include "core/qzstring_u8.h"
#include "core/qzsysdebug.h"
#include "sim/gui/qzsimview.h"
#include "sim/qzsim_testswitch.h"

#include <string>

namespace
{
qz_extras_console::sink s_Sink;
std::string s_LastLogged; // the console shows a repeat of its last message once, and the log says it once
} // namespace

void qz_extras_console::Show(const qzstring& text, const float colour[4], double seconds, int32_t pilot)
{
    if (s_Sink.show != nullptr)
    {
        s_Sink.show(s_Sink.context, text, colour, seconds, pilot);
        return;
    }
    qzsimview::ShowConsoleMessage(text, colour, seconds, pilot);
    // The smoke test reads what the contests tell the pilot from the log.
    if (qzsim_testswitch::Get().GetMode() != qzsim_testswitch::mode::off)
    {
        const qzstring_u8 bytes = qzstring_u8::ConstructFromString(text);
        std::string line(bytes.GetData(), bytes.GetLength());
        if (line != s_LastLogged)
        {
            qzsysdebug::Debug(false, "test", "test console pilot=%d text='%s'\n", int(pilot), line.c_str());
            s_LastLogged = std::move(line);
        }
    }
}

void qz_extras_console::Clear()
{
    if (s_Sink.clear != nullptr)
    {
        s_Sink.clear(s_Sink.context);
        return;
    }
    qzsimview::ClearConsoleMessages();
    s_LastLogged.clear();
}

void qz_extras_console::SetSink(const sink& replacement)
{
    s_Sink = replacement.show != nullptr && replacement.clear != nullptr ? replacement : sink{};
}
