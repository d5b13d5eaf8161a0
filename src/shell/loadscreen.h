#pragma once
#include "core/memory/qzfunction.h"
#include "core/strings/qzstring.h"
#include "core/strings/qzstring_u8.h"
#include "renderer/qzrenderer_commandbuffer.h"
#include "shell/qzshell_painter.h"

#include <cstdint>
#include <mutex>

class qzrenderer_framebuffer;

// The progress panel drawn over a background picture while the render thread does long work (start-up, device
// search, scenery loading): a text and a symbol turning a step every half second, drawn into the screen
// framebuffer and presented at once. Requests nest: the outermost Begin starts it, the matching End stops it.
// Owned by the front end; render thread (the text's mutex only guards its copy for drawing).
class loadscreen
{
public:
    static constexpr float kClearColor[4] = {0.05f, 0.05f, 0.05f, 1.0f};

    // present shows the drawn frame (the front end presents its screen framebuffer).
    loadscreen(qzrenderer_framebuffer* screen, qzshell_painter* painter, const qzstring_u8& backgroundName,
               qzfunction<void()> present);
    ~loadscreen();
    loadscreen(const loadscreen&) = delete;
    loadscreen& operator=(const loadscreen&) = delete;

    // The text becomes the progress text; the outermost request starts the timing. present false only prepares the
    // painter's drawing. Draws once.
    void Begin(const qzstring& text, bool present = true);
    // Ends one request; the last one empties the text.
    void End();
    // Replaces the progress text, under the text's lock, while a request is open; nothing otherwise.
    void SetText(const qzstring& text);
    // Draws once while a request is open and the text is not empty.
    void Draw();

    // Under the test switch each load screen's first drawing, and the first after each new text, is logged: its text
    // and the panel in window pixels from the top left.
    void SetTestLog(bool on) { m_TestLog = on; }

    // Seconds since program start; tests give a fake clock.
    void SetClock(qzfunction<double()> clock) { m_Clock = std::move(clock); }

    // The symbol's angle at time t: a 30 degree step clockwise every half second.
    static float GetSymbolAngle(double time);

    int32_t GetCount() const { return m_Count; }

    bool IsActive() const { return m_Active; }

    const qzstring& GetText() const { return m_Text; }

    double GetElapsed() const { return m_Elapsed; }

private:
    double Now() const;

    qzrenderer_commandbuffer m_Commands{"cb_loadscreen"};
    qzrenderer_framebuffer* m_Screen = nullptr; // not owned
    qzshell_painter* m_Painter = nullptr;       // not owned
    qzfunction<void()> m_Present;
    qzfunction<double()> m_Clock;
    qzshell_paintstyle m_Background;
    qzshell_paintstyle m_Progress;
    qzshell_paintstyle m_Panel;
    int32_t m_Count = 0;
    bool m_PresentFlag = true;
    bool m_TestLog = false;
    bool m_Logged = false; // this request's drawing was logged
    std::mutex m_TextLock;
    bool m_Active = false;
    double m_Start = 0.0;   // s
    double m_Elapsed = 0.0; // s
    qzstring m_Text;
    qzstring_u8 m_BackgroundName;
};
