#pragma once
#include <cstdint>

class qzstring;

// The messages of pilot 0's console window, as the simulator's queries reach them. The in-flight windows
// implement it and install it while the window exists. Render thread only.
class qzsim_consolewindow
{
public:
    virtual ~qzsim_consolewindow() = default;

    virtual uint64_t GetMessageCount() const = 0;
    virtual const qzstring& GetMessageText(uint64_t index) const = 0;
    virtual void RemoveMessage(uint64_t index) = 0; // keeps the order of the others
};

namespace qzsim
{
void SetConsoleWindow(qzsim_consolewindow* console); // not owned; null when the window is gone
qzsim_consolewindow* GetConsoleWindow();
// Removes every message of pilot 0's console that equals or contains text; nothing without the window.
void RemoveConsoleMessage(const qzstring& text);
} // namespace qzsim
