/*
 * Keeps a pointer to the one installed console window and deletes its messages by their text.
 */
#include "sim/qzsim_consolewindow.h"

#include "core/strings/qzstring.h"

namespace
{
qzsim_consolewindow* s_Console = nullptr;
} // namespace

namespace qzsim
{
void SetConsoleWindow(qzsim_consolewindow* console)
{
    s_Console = console;
}

qzsim_consolewindow* GetConsoleWindow()
{
    return s_Console;
}

void RemoveConsoleMessage(const qzstring& text)
{
    if (s_Console == nullptr)
    {
        return;
    }
    uint64_t i = 0;
    // The index stays put after a removal because the next message moves down into it; stepping on
    // would skip that message.
    while (i < s_Console->GetMessageCount())
    {
        const qzstring& message = s_Console->GetMessageText(i);
        if (message == text || message.Find(text) >= 0)
        {
            s_Console->RemoveMessage(i);
        }
        else
        {
            ++i;
        }
    }
}
} // namespace qzsim
