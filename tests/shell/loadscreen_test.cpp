/*
 * Checks the loading screen against a painter, a renderer and a clock that the tests control.
 * Begin opens a request and draws at once, and with its present flag set it also runs a command
 * buffer and pass of its own and calls the present callback. End closes one request, and the text
 * goes with the last. Painter, renderer and callback write into one journal, so a test can compare
 * the whole sequence, while rectangles and angles are kept as numbers beside it.
 */
#include "core/strings/qzstring.h"
#include "renderer/qzrenderer_framebuffer.h"
#include "shell/loadscreen.h"
#include "shell/qzprogrammodule_registry.h"
#include "shell/rcsim_frontend.h"
#include "support/qztest_logcapture.h"
#include "support/qztest_nullrenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
using loadjournal = std::vector<std::string>;

// A painter that writes its calls into the journal; fills keep their rectangles.
class journalpainter : public qzshell_painter
{
public:
    explicit journalpainter(loadjournal& log)
        : m_Log(log)
    {
    }

    void Begin(const qzrenderer_rect&, float) override { m_Log.push_back("paint Begin"); }

    void FillRect(float x, float y, float width, float height, const qzshell_paintstyle&) override
    {
        m_Log.push_back("paint FillRect");
        rects.push_back({x, y, width, height});
    }

    void FillRoundedRect(float x, float y, float width, float height, float, const qzshell_paintstyle& style) override
    {
        m_Log.push_back("paint FillRoundedRect");
        rects.push_back({x, y, width, height});
        // Entry 3 is the end y that SetGradientAxis stored, so the panel's style must have its
        // axis set before the panel is filled.
        gradient_end_y = style.gradient_axis[3];
    }

    void SetGradientAxis(qzshell_paintstyle& style, float startX, float startY, float endX, float endY) override
    {
        style.gradient_axis[0] = startX;
        style.gradient_axis[1] = startY;
        style.gradient_axis[2] = endX;
        style.gradient_axis[3] = endY;
    }

    void DrawText(float, float, const qzstring& text, float, int32_t, const float*) override
    {
        m_Log.push_back("paint DrawText " + std::to_string(text.GetLength()));
    }

    void PushTranslation(float, float) override { m_Log.push_back("paint PushTranslation"); }

    void PushRotation(float degrees) override
    {
        m_Log.push_back("paint PushRotation");
        angles.push_back(degrees);
    }

    void PopState() override { m_Log.push_back("paint PopState"); }

    void FlushBatch() override { m_Log.push_back("paint FlushBatch"); }

    void UploadTextures(qzrenderer_state*) override { m_Log.push_back("paint UploadTextures"); }

    void Execute(qzrenderer_state*) override { m_Log.push_back("paint Execute"); }

    std::vector<std::vector<float>> rects;
    std::vector<float> angles;
    float gradient_end_y = 0.0f;

private:
    loadjournal& m_Log;
};

// Writes the frame calls with their buffer and pass names and the pass's clear flags.
class journalrenderer : public qztest_nullrenderer
{
public:
    explicit journalrenderer(loadjournal& log)
        : m_Log(log)
    {
    }

    qzrenderer_state* gl_CommandBufferBegin(void*, qzrenderer_commandbuffer* record, bool) override
    {
        m_Log.push_back("CommandBufferBegin " + std::string(record->name.GetData(), record->name.GetLength()));
        if (!record->state)
        {
            record->state = std::make_unique<qzrenderer_state>(record->name);
        }
        return record->state.get();
    }

    bool gl_RenderPassBegin(qzrenderer_state*, qzrenderer_framebuffer*, int32_t, bool color, bool depth, bool stencil,
                            const float* clearColor, const qzrenderer_rect&, const char* passName) override
    {
        // Depth and stencil clears share one mark, so an entry ending in clear proves that neither
        // was asked for.
        m_Log.push_back(std::string("RenderPassBegin ") + passName + (color ? " clear" : "") +
                        (depth || stencil ? " depth" : ""));
        clear_red = clearColor[0];
        return true;
    }

    void gl_RenderPassEnd(qzrenderer_state*) override { m_Log.push_back("RenderPassEnd"); }

    void gl_CommandBufferEnd(qzrenderer_state*, uint32_t) override { m_Log.push_back("CommandBufferEnd"); }

    float clear_red = -1.0f;

private:
    loadjournal& m_Log;
};

// The journal comes first since the painter and the renderer refer to it, and screenLoad comes
// last since it takes the addresses of screen and painter and its callbacks reach clock and log.
// Destruction runs the other way round, so nothing it points to goes before it.
struct loadfixture
{
    loadfixture()
    {
        screen.aspect = 0.5625f;
        screen.viewport = qzrenderer_rect{0, 0, 1280, 720, 0.5625f};
        // The clock is read through this at each call; a test moves time by assigning to clock.
        screenLoad.SetClock([this] { return clock; });
    }

    loadjournal log;
    journalrenderer renderer{log};
    qztest_currentrenderer current{&renderer};
    journalpainter painter{log};
    qzrenderer_framebuffer screen;
    double clock = 10.0;
    qztest_logcapture quiet; // the test folder has no textures: their load lines stay here
    loadscreen screenLoad{&screen, &painter, "texture/menu_background_acft", [this] { log.push_back("present"); }};
};

qzstring ScreenText(const char* text)
{
    return qzstring::ConstructFromChars(std::char_traits<char>::length(text), text);
}
} // namespace

TEST(loadscreen, EmptyTextDrawsNothingEvenWhileARequestIsOpen)
{
    loadfixture f;
    // The request counts although the text is empty, but nothing is painted and no command buffer
    // begins, in spite of the present flag.
    f.screenLoad.Begin(qzstring(), true);
    EXPECT_EQ(f.screenLoad.GetCount(), 1);
    f.screenLoad.Draw();
    EXPECT_TRUE(f.log.empty());
}

TEST(loadscreen, NestedRequestsKeepTheOuterStartAndTheNewestText)
{
    loadfixture f;
    f.screenLoad.Begin(ScreenText("outer"), false);
    f.clock = 12.5;
    f.screenLoad.Begin(ScreenText("inner text"), false);
    // The first Begin was at 10.0 and the second at 12.5. The start of the outer request is kept,
    // so 2.5 seconds have passed instead of 0.
    EXPECT_EQ(f.screenLoad.GetElapsed(), 2.5);
    f.screenLoad.End();
    EXPECT_TRUE(f.screenLoad.IsActive());
    EXPECT_EQ(f.screenLoad.GetCount(), 1);
    // The inner text stays after its own End: ten units, not the five of "outer".
    EXPECT_EQ(f.screenLoad.GetText().GetLength(), 10u);
    f.screenLoad.End();
    EXPECT_FALSE(f.screenLoad.IsActive());
    EXPECT_EQ(f.screenLoad.GetText().GetLength(), 0u);
    // An End with no request open leaves the count at 0 instead of taking it below.
    f.screenLoad.End();
    EXPECT_EQ(f.screenLoad.GetCount(), 0);
    f.log.clear();
    f.screenLoad.Draw();
    EXPECT_TRUE(f.log.empty());
}

TEST(loadscreen, SymbolTurnsInTwelveStepsAndRepeatsEverySixSeconds)
{
    std::set<float> angles;
    for (int32_t half = 0; half < 12; ++half)
    {
        // Samples the middle of each half second, 0.25 up to 5.75, clear of the edges where
        // rounding could pick the neighbouring step.
        const double t = 0.5 * half + 0.25;
        angles.insert(loadscreen::GetSymbolAngle(t));
        EXPECT_EQ(loadscreen::GetSymbolAngle(t + 6.0), loadscreen::GetSymbolAngle(t));
        // A million turns later the angle must be the same. Near 6,000,000 single precision has a
        // spacing of 0.5, so a time narrowed to float would lose the quarter second.
        EXPECT_EQ(loadscreen::GetSymbolAngle(t + 6.0e6), loadscreen::GetSymbolAngle(t));
    }
    EXPECT_EQ(angles.size(), 12u);
    // A step lasts half a second and turns by -30 degrees: 0.6 lies in step 1, and 1.0 is already
    // the start of step 2.
    EXPECT_EQ(loadscreen::GetSymbolAngle(0.6), -30.0f);
    EXPECT_EQ(loadscreen::GetSymbolAngle(1.0), -60.0f);

    loadfixture f;
    f.clock = 3.2; // step 6
    f.screenLoad.Begin(ScreenText("x"), false);
    ASSERT_EQ(f.painter.angles.size(), 1u);
    // The angle follows the clock itself, not the time since Begin, which is 0 here: 3.2 / 0.5 is
    // cut to 6, times -30.
    EXPECT_EQ(f.painter.angles[0], -180.0f);
}

TEST(loadscreen, WithoutThePresentFlagOnlyThePainterWorks)
{
    loadfixture f;
    f.screenLoad.Begin(ScreenText("loading"), false);
    const loadjournal expected = {"paint Begin",           "paint FillRoundedRect", "paint DrawText 7",
                                  "paint PushTranslation", "paint PushRotation",    "paint FillRect",
                                  "paint PopState",        "paint PopState",        "paint FlushBatch"};
    EXPECT_EQ(f.log, expected);
    EXPECT_TRUE(f.renderer.GetCalls().empty());
    // Panel centred on the screen's half height, the gradient over its height.
    ASSERT_EQ(f.painter.rects.size(), 2u);
    // Lengths are in screen widths, so the screen is 0.5625 high. Half of that is 0.28125; less
    // half the panel's height of 0.16667 the top is 0.19792, and the gradient ends at the bottom,
    // 0.36458.
    EXPECT_FLOAT_EQ(f.painter.rects[0][1], 0.5625f * 0.5f - 0.083333336f);
    EXPECT_FLOAT_EQ(f.painter.gradient_end_y, 0.5625f * 0.5f - 0.083333336f + 0.16666667f);
    EXPECT_FLOAT_EQ(f.painter.rects[1][2], 0.06f);
}

TEST(loadscreen, PresentRunsItsOwnCommandBufferAndPassThenPresents)
{
    loadfixture f;
    f.screenLoad.Begin(ScreenText("loading"), true);
    const loadjournal present = {"paint FlushBatch",     "CommandBufferBegin cb_loadscreen",
                                 "paint UploadTextures", "RenderPassBegin loadscreen clear",
                                 "paint Execute",        "RenderPassEnd",
                                 "CommandBufferEnd",     "present"};
    // Guards the iterator arithmetic below. The comparison takes just the tail, because the
    // panel's own painting comes before it.
    ASSERT_GE(f.log.size(), present.size());
    EXPECT_EQ(loadjournal(f.log.end() - present.size(), f.log.end()), present);
    EXPECT_FLOAT_EQ(f.renderer.clear_red, 0.05f);
}

TEST(loadscreen, AuthoredBackgroundFillsTheScreenWhileActive)
{
    loadjournal log;
    journalpainter painter(log);
    qzrenderer_framebuffer screen;
    screen.aspect = 0.75f;
    const std::string background = std::string(QZ_SOURCE_DIR) + "/data/texture/menu_background_acft";
    const qztest_logcapture quiet;
    loadscreen screenLoad(&screen, &painter, qzstring_u8::ConstructFromChars(background.size(), background.c_str()),
                          nullptr);
    screenLoad.Begin(ScreenText("loading"), false);
    ASSERT_GE(log.size(), 2u);
    // Entry 0 is the painter's Begin; the background has to come before the panel or it would
    // cover it.
    EXPECT_EQ(log[1], "paint FillRect");
    ASSERT_FALSE(painter.rects.empty());
    EXPECT_EQ(painter.rects[0], (std::vector<float>{0.0f, 0.0f, 1.0f, 0.75f}));
}

TEST(loadscreen, FrontEndsLoadScreenPresentsTheScreenFramebuffer)
{
    loadjournal log;
    journalpainter painter(log);
    qztest_nullrenderer renderer;
    const qztest_currentrenderer current(&renderer);
    qzprogrammodule_registry modules;
    rcsim_frontend frontend(modules);
    const qztest_logcapture quiet;
    frontend.SetScreenSize(640, 480, 0.0, 0.0);
    loadscreen& screenLoad = frontend.CreateLoadScreen(&painter);
    EXPECT_EQ(frontend.GetLoadScreen(), &screenLoad);
    screenLoad.Begin(ScreenText("searching"), true);
    // The flag makes Begin present through the front end, which swaps once; the screen was sized
    // beforehand so that there is a framebuffer to draw into.
    EXPECT_EQ(renderer.CountCalls("gl_SwapBuffer"), 1);
}

// Under the test switch each request's first drawing is logged once, with the panel in window pixels from the top
// left; redrawing the same request adds no line.
TEST(loadscreen, TestLogNamesEachLoadScreenAndItsPanelOnce)
{
    loadfixture f;
    f.screenLoad.SetTestLog(true);
    f.screenLoad.Begin(ScreenText("loading aircraft"));
    f.screenLoad.Draw();
    f.screenLoad.Begin(ScreenText("loading scenery"));
    // 1280 x 720: the panel is 1/6 of the width in from the left, 2/3 wide and 1/6 high, centred.
    EXPECT_EQ(f.quiet.Count("test loadscreen text='loading aircraft' rect=213 253 853 213"), 1);
    // The rectangle is cut to whole pixels: 1280 / 6 is 213.3, 1280 * 2 / 3 is 853.3, and (720 -
    // 213.3) / 2 is 253.3.
    EXPECT_EQ(f.quiet.Count("test loadscreen text='loading scenery' rect=213 253 853 213"), 1);
    // Matches the common start of both lines, so a repeat from the extra Draw, even with another
    // rectangle, would raise the count.
    EXPECT_EQ(f.quiet.Count("test loadscreen"), 2);
}

// A new text while a request is open (the scenery's name once its definition is read) replaces the shown one and
// is logged at its first drawing; with no request open it is dropped.
TEST(loadscreen, SetTextReplacesTheTextOnlyWhileARequestIsOpen)
{
    loadfixture f;
    f.screenLoad.SetTestLog(true);
    f.screenLoad.SetText(ScreenText("too early"));
    EXPECT_EQ(f.screenLoad.GetText().GetLength(), 0u);
    EXPECT_EQ(f.screenLoad.GetCount(), 0);

    f.screenLoad.Begin(ScreenText("preparing"));
    f.screenLoad.SetText(ScreenText("loading scenery Meadow..."));
    // SetText opens no request of its own, so a single End is enough below.
    EXPECT_EQ(f.screenLoad.GetCount(), 1);
    EXPECT_EQ(f.screenLoad.GetText().GetLength(), 25u);
    f.screenLoad.Draw();
    f.screenLoad.Draw();
    EXPECT_EQ(f.quiet.Count("test loadscreen text='preparing'"), 1);
    EXPECT_EQ(f.quiet.Count("test loadscreen text='loading scenery Meadow...'"), 1);
    f.screenLoad.End();
    EXPECT_EQ(f.screenLoad.GetText().GetLength(), 0u);
}
