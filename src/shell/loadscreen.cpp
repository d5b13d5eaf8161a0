/*
 * Shows a text panel with a turning symbol while long work blocks the normal frames. Begin and End
 * count nested requests, and each Draw builds the whole picture through the painter, records it
 * into its own command buffer and calls the present callback. Nothing animates by itself: the
 * symbol moves on only when Draw is called again.
 */
#include "shell/loadscreen.h"

#include "core/memory/qzmemory.h"
#include "core/strings/qzstring_path.h"
#include "core/sys/qzsysdebug.h"
#include "core/threads/qzsystimer.h"
#include "renderer/qzrenderer.h"
#include "renderer/qzrenderer_framebuffer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Painter units are screen widths. The panel runs from 1/6 to 5/6, which centres it horizontally.
constexpr float kPanelX = 0.16666667f;
constexpr float kPanelWidth = 0.6666667f;
constexpr float kPanelHeight = 0.16666667f;
constexpr float kPanelHalfHeight = 0.083333336f;
constexpr float kPanelRadius = 0.01f;
constexpr float kTextX = 0.28666666f;
constexpr float kTextHeight = 0.03f;
constexpr float kSymbolX = 0.22666666f;
constexpr float kSymbolHalf = 0.03f;
// One over the symbol's side of 0.06, so the texture spans the square exactly once.
constexpr float kSymbolTextureScale = 16.666668f;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int64_t kSymbolSteps = 12; // of 30 degrees: one turn
} // namespace

loadscreen::loadscreen(qzrenderer_framebuffer* screen, qzshell_painter* painter, const qzstring_u8& backgroundName,
                       qzfunction<void()> present)
    : m_Screen(screen)
    , m_Painter(painter)
    , m_Present(std::move(present))
    , m_BackgroundName(backgroundName)
{
    m_Background.texture = qztexture_ref::Load(qzstring_path::ConstructFromBytes(backgroundName));
    m_Progress.texture = qztexture_ref::Load("texture/progress");
    m_Panel.gradient = true;
    const float start[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const float end[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    std::copy(start, start + 4, m_Panel.gradient_start);
    std::copy(end, end + 4, m_Panel.gradient_end);
}

loadscreen::~loadscreen()
{
    m_Background.texture.Release();
    m_Progress.texture.Release();
    m_Panel.texture.Release();
}

double loadscreen::Now() const
{
    return m_Clock ? m_Clock() : qzsystimer::GetTime();
}

// At 3.7 s, 7.4 is cut to 7 steps, giving -210 degrees; at 6 s the 12 steps wrap round to 0.
float loadscreen::GetSymbolAngle(double time)
{
    // Whole steps first: the angle of a long-running program stays exact instead of growing without bound.
    const double steps = std::trunc(2.0 * time);
    // Infinity or NaN has no integer value, and casting it would be undefined.
    if (!std::isfinite(steps))
    {
        return 0.0f;
    }
    const int64_t step = static_cast<int64_t>(std::fmod(steps, double(kSymbolSteps)));
    return static_cast<float>(step) * -30.0f;
}

// A nested request replaces the text and the present flag but leaves the start time alone. Neither
// is restored when it ends.
void loadscreen::Begin(const qzstring& text, bool present)
{
    m_Text = text;
    m_Logged = false;
    if (m_Count == 0)
    {
        m_Active = true;
        m_Start = Now();
        m_Elapsed = m_Start;
    }
    ++m_Count;
    m_PresentFlag = present;
    Draw();
}

void loadscreen::End()
{
    // A surplus End is caught below by setting the count back to 0, so the next Begin counts as
    // outermost again.
    --m_Count;
    if (m_Count > 0)
    {
        return;
    }
    m_Count = 0;
    m_Active = false;
    m_Text = qzstring();
    // The load's files, decoded pictures and upload copies are freed by now.
    qzmemory_ReturnFreePages();
}

// Does not draw; the new text appears with the next Draw.
void loadscreen::SetText(const qzstring& text)
{
    if (m_Count <= 0)
    {
        return;
    }
    std::lock_guard<std::mutex> guard(m_TextLock);
    m_Text = text;
    m_Logged = false;
}

void loadscreen::Draw()
{
    if (m_Count <= 0 || m_Painter == nullptr || m_Screen == nullptr)
    {
        return;
    }
    qzstring text;
    {
        // Copied so that the lock is not held during the drawing.
        std::lock_guard<std::mutex> guard(m_TextLock);
        text = m_Text;
    }
    if (text.GetLength() == 0)
    {
        return;
    }
    const double now = Now();
    m_Elapsed = now - m_Start;
    const float ratio = m_Screen->aspect;
    m_Painter->Begin(m_Screen->viewport, ratio);
    if (m_Active && !m_Background.texture.IsEmpty())
    {
        m_Background.texture_origin[0] = 0.0f;
        m_Background.texture_origin[1] = 0.0f;
        // The same scale on both axes keeps the picture's proportions. Multiplied by the screen's
        // height, it gives 0.5 at any ratio.
        m_Background.texture_scale[0] = 0.5f / ratio;
        m_Background.texture_scale[1] = 0.5f / ratio;
        m_Painter->FillRect(0.0f, 0.0f, 1.0f, ratio, m_Background);
    }
    const float centre = ratio * 0.5f;
    const float panelY = centre - kPanelHalfHeight;
    // The axis runs vertically across the panel and is set anew each time because panelY depends
    // on the screen's aspect.
    m_Painter->SetGradientAxis(m_Panel, kPanelX, panelY, kPanelX, panelY + kPanelHeight);
    m_Painter->FillRoundedRect(kPanelX, panelY, kPanelWidth, kPanelHeight, kPanelRadius, m_Panel);
    m_Painter->DrawText(kTextX, centre, text, kTextHeight, qzshell_painter::kAlignLeftMiddle, kWhite);

    // Moving the origin to the symbol's centre before rotating makes it turn in place; the square
    // is then drawn around that origin. The two PopState calls undo these two pushes.
    m_Painter->PushTranslation(kSymbolX, centre);
    m_Painter->PushRotation(GetSymbolAngle(now));
    m_Progress.texture_origin[0] = -kSymbolHalf;
    m_Progress.texture_origin[1] = -kSymbolHalf;
    m_Progress.texture_scale[0] = kSymbolTextureScale;
    m_Progress.texture_scale[1] = kSymbolTextureScale;
    m_Painter->FillRect(-kSymbolHalf, -kSymbolHalf, 2.0f * kSymbolHalf, 2.0f * kSymbolHalf, m_Progress);
    m_Painter->PopState();
    m_Painter->PopState();
    m_Painter->FlushBatch();
    if (m_TestLog && !m_Logged)
    {
        // Painter units are widths of the screen, y upwards; the smoke test reads window pixels, y downwards.
        const float width = float(m_Screen->viewport.width);
        // On 1920 x 1080, ratio is 0.5625 and panelY 0.1979, so the logged rectangle is 320 380
        // 1280 320.
        qzsysdebug::Debug(false, "loadscreen", "test loadscreen text='%s' rect=%d %d %d %d\n", text,
                          int32_t(std::lround(kPanelX * width)),
                          int32_t(std::lround((ratio - panelY - kPanelHeight) * width)),
                          int32_t(std::lround(kPanelWidth * width)), int32_t(std::lround(kPanelHeight * width)));
        m_Logged = true;
    }

    qzrenderer* renderer = qzrenderer::GetCurrent();
    // Without presenting, the flushed batch stays with the painter for the caller to use.
    if (!m_PresentFlag || renderer == nullptr)
    {
        return;
    }
    qzrenderer_state* ctx = renderer->gl_CommandBufferBegin(renderer->GetSharedObject(), &m_Commands, true);
    m_Painter->UploadTextures(ctx);
    if (renderer->gl_RenderPassBegin(ctx, m_Screen, 0, m_Active, false, false, kClearColor, m_Screen->viewport,
                                     "loadscreen"))
    {
        m_Painter->Execute(ctx);
        renderer->gl_RenderPassEnd(ctx);
    }
    renderer->gl_CommandBufferEnd(ctx, 0);
    if (m_Present)
    {
        // Called only after this command buffer is closed, since the front end's callback begins
        // another one and swaps.
        m_Present();
    }
}
