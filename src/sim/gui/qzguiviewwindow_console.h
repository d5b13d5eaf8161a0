#pragma once
#include "core/memory/qzlist.h"
#include "core/strings/qzstring.h"
#include "sim/gui/qzguiviewwindow.h"
#include "sim/qzsim_consolewindow.h"

#include <cstdint>

class qzrenderer_font;

// One line of the console: the text as shown, when it goes (s on the console's clock) and its RGBA colour.
struct qzconsolemessage
{
    qzstring text;
    double expiry = 0.0; // s
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The console over the 3-D view: short coloured status lines, oldest at the bottom, each with a dark shadow, gone
// when their time is up. Every pilot slot has one; messages go to slot 0's (qzsimview::ShowConsoleMessage). It
// never catches the pointer. Owned by the GUI root; render thread only.
class qzguiviewwindow_console : public qzguiviewwindow, public qzsim_consolewindow
{
public:
    static constexpr uint64_t kInitialCapacity = 8; // messages; also the lines the window is first sized for

    qzguiviewwindow_console(qzsimplayer* player);
    ~qzguiviewwindow_console() override;

    // The toolkit's plain opening (no icon size, no slot search); the frame starts invisible like every view
    // window's, the title strip stays closed.
    void Open() override;
    // Drops the expired messages, then draws the rest from the oldest up until the content frame is full.
    void DrawContents() override;

    // Appends the text unless it repeats the newest message (which keeps its expiry); seconds is its life time,
    // a value that is not a number taken as 0. Expired messages go first, so a hidden console does not grow.
    void AddMessage(const qzstring& text, const float colour[4], double seconds);
    void ClearMessages();

    const qzlist<qzconsolemessage, 4>& GetMessages() const { return m_Messages; }

    // qzsim_consolewindow.
    uint64_t GetMessageCount() const override { return m_Messages.GetCount(); }

    const qzstring& GetMessageText(uint64_t index) const override;
    void RemoveMessage(uint64_t index) override;

    // The clock of the expiries (s); null puts back the system timer. Tests drive it.
    using clock_function = double (*)();
    static void SetClock(clock_function clock);
    static double Now();

    // The font the console and the flight information draw with: the simulator's text font; tests may set one.
    static qzrenderer_font* GetTextFont();
    static void SetTextFont(qzrenderer_font* font); // not owned; null: the simulator's

private:
    void DropExpired(double now);

    qzlist<qzconsolemessage, 4> m_Messages; // oldest first
};
